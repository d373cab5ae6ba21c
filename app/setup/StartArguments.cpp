// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the program's command line.
#include "StartArguments.h"

namespace vorlix::setup {

// Turns the command line into one action with its details, in two passes. The first looks only for
// help and version, so that an unknown option in front of --help still gives Help and not an
// error. The second sorts the arguments into the function, paths and errors, and returns at the
// first error. Afterwards the paths become either the one operation file or the inputs, not both.
StartArguments ParseStartArguments(const QStringList &arguments) {
    StartArguments r;
    // Help and version win wherever they stand before "--".
    for (const QString &a : arguments) {
        // After "--" the text "--help" is a path like any other, so the search must end here.
        if (a == QLatin1String("--")) {
            break;
        }
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            r.action = StartArguments::Action::Help;
            return r;
        }
        if (a == QLatin1String("-v") || a == QLatin1String("--version")) {
            r.action = StartArguments::Action::Version;
            return r;
        }
    }
    bool optionsEnd = false;
    QStringList positional;
    for (const QString &a : arguments) {
        // A lone "-" counts as a path, and so does everything after the first "--", a second "--"
        // included.
        if (optionsEnd || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            positional.append(a);
        } else if (a == QLatin1String("--")) {
            optionsEnd = true;
        } else if (a == QLatin1String("--encrypt") || a == QLatin1String("--decrypt")) {
            const bool encrypt = a == QLatin1String("--encrypt");
            // Giving the same function twice is accepted; only the opposite of the stored one is
            // an error.
            if (r.encrypt && *r.encrypt != encrypt) {
                r.action = StartArguments::Action::Error;
                r.error = QStringLiteral("--encrypt and --decrypt exclude each other");
                return r;
            }
            r.encrypt = encrypt;
        } else {
            r.action = StartArguments::Action::Error;
            r.error = QStringLiteral("unknown option '%1'").arg(a);
            return r;
        }
    }
    // Without a function, one operation file is loaded as it always was.
    if (!r.encrypt && positional.size() == 1 &&
        positional[0].endsWith(QLatin1String(".opn"), Qt::CaseInsensitive)) {
        // "X.OPN" counts too. Two operation files, or one together with --encrypt, end up in
        // inputs instead.
        r.operationFile = positional[0];
    } else {
        r.inputs = positional;
    }
    return r;
}

QString StartHelpText() {
    return QStringLiteral(
        "Usage: vorlix [FILE.opn]\n"
        "       vorlix [--encrypt | --decrypt] [--] [PATH...]\n"
        "Encrypts and decrypts files and folders with a key (the desktop program;\n"
        "vorlix-cli runs the same operations without a screen).\n"
        "\n"
        "  FILE.opn       start with the setup of this operation file loaded\n"
        "  PATH...        start with this file or folder as the input (a folder with\n"
        "                 all its files; several files or folders: their folder)\n"
        "  --encrypt      start with the function Encryption\n"
        "  --decrypt      start with the function Decryption\n"
        "  -h, --help     print this help and exit\n"
        "  -v, --version  print the version and exit\n");
}

} // namespace vorlix::setup
