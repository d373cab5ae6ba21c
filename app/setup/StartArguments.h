// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the program's command line, read by Qt's parser before any window
// exists, so that --help, --version and a wrong option answer without a
// display:
//
//   vorlix [--encrypt | --decrypt] [--] [PATH...]     vorlix FILE.opn
//
// Options go anywhere before "--"; after it every argument is a PATH. -V,
// --version, -h and --help are the same as in vorlix-cli. The window
// system's own options (-platform, -display, ...) are Qt's: they are taken
// out of the arguments once the application exists.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vorlix::setup {

struct StartArguments {
    enum class Action { Start, Help, Version, Error };
    Action action = Action::Start;
    // --encrypt or --decrypt: the function the program starts with.
    std::optional<bool> encrypt;
    // A single FILE.opn without a function: the operation file to load.
    QString operationFile;
    // Anything else: files or folders that become the input (host paths).
    QStringList inputs;
    // For Error: what was wrong, one line without the program's name.
    QString error;
    // For Error: the only unknown options are the window system's, which
    // the application takes out of the arguments; parse again once it
    // exists.
    bool windowSystemOptions = false;
};

// Exit status of a command line that is not understood, as vorlix-cli's.
inline constexpr int kStartRefused = 2;

// arguments: the command line without the program's name. Help and version
// win over anything else wrong before "--".
StartArguments ParseStartArguments(const QStringList &arguments);

// What --help prints.
QString StartHelpText();

} // namespace vorlix::setup
