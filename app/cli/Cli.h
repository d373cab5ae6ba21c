// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli: the program's encryption and decryption runs without
// a screen, over the same setup, keys and runner.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vorlix::cli {

// Exit statuses.
inline constexpr int kAllDone = 0; // every matching file ended with result 0
inline constexpr int kNotAll = 1;  // a file failed or was skipped, or the run was stopped
inline constexpr int kRefused = 2; // refused before any file was touched

enum class Command { Encrypt, Decrypt, Check, Run, Randomness, Help, Version };

struct Options {
    Command command = Command::Help;
    QStringList paths; // the PATHs, or SETUP.opn, as given
    std::optional<QString> files, outputFolder, outputFiles, keyfile;
    bool inPlace = false;
    bool subfolders = false;
    bool keyStdin = false;
    bool yes = false;
    bool decryptAnyway = false;
    bool noClobber = false; // new outputs leave existing files alone
    bool quiet = false;     // -q: report lines and errors only
};

// The command line without the program's name. Nothing, with error set,
// when it is not a valid command line.
std::optional<Options> ParseArguments(const QStringList &arguments, QString &error);

// The text of --help.
QString HelpText();

// The whole command: parses, checks, runs; the exit status.
int Main(int argc, char **argv);

} // namespace vorlix::cli
