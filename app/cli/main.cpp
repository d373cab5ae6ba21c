// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli, the command for scripts.
#include "Cli.h"

int main(int argc, char **argv) {
    return vorlix::cli::Main(argc, argv);
}
