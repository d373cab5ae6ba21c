// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli: the program's encryption, decryption, check and
// randomness report without a screen, over the same setup, keys and
// operation core (man vorlix-cli).
#pragma once

#include "Command.h"

#include <QString>

namespace vorlix::cli {

// "1.01": major, ".", minor, then the digit 1, as the program shows it.
QString Version();

// The whole command: parses, checks, runs; the exit status.
int Main(int argc, char **argv);

} // namespace vorlix::cli
