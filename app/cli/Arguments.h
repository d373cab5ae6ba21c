// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli's command line, read by Qt's parser.
//
//   vorlix-cli [-q] COMMAND [OPTIONS] [--] PATH...
//
// Options go after the command (-q, -V and -h anywhere before "--"), before
// or between the PATHs; "--" ends them, and everything after it is a PATH,
// also "-V" or "--help". A value follows its option as the next argument or
// after "=". An option that is unknown, given twice, or not taken by the
// command is refused, as is an option before the command.
#pragma once

#include "Command.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vorlix::cli {

// The command line without the program's name. Nothing, with error set
// (one line without the program's name), when it is not a valid command
// line. Help and version are answered whatever else is wrong before "--".
std::optional<Options> ParseArguments(const QStringList &arguments, QString &error);

// The text of --help: the whole usage, or a command's own (its synopsis,
// what it does, its options).
QString HelpText(const Command *command = nullptr);

// How the help names an option: "--files SPEC", "--in-place".
QString OptionText(Opt option);

} // namespace vorlix::cli
