// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli, the command for scripts.
#include "Cli.h"
#include "Output.h"

int main(int argc, char **argv) {
    // A report or message that could not be written fails the command.
    return vorlix::cli::FinishOutput(vorlix::cli::Main(argc, argv));
}
