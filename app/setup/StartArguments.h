// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the program's command line, read before any window exists, so
// that --help and --version answer without a display.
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
};

// arguments: the command line without the program's name. Help and version
// are found before the window system's own options are taken out (they need
// no display); the rest is read once those options are gone.
StartArguments ParseStartArguments(const QStringList &arguments);

// What --help prints.
QString StartHelpText();

} // namespace vorlix::setup
