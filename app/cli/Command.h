// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli's commands as data: the name, the synopsis, the
// options each takes; the parsed command line; the exit statuses.
//
// Each command lives in a file of its own (Encrypt.cpp, Decrypt.cpp,
// Check.cpp, Run.cpp, Randomness.cpp) and reads like its section of the
// manual page; they share the session (Session.h), the run over files
// (FileRun.h) and the streams (Streams.h).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorlix::cli {

// Exit statuses.
inline constexpr int kAllDone = 0; // every matching file ended with result 0
inline constexpr int kNotAll = 1;  // a file failed or was skipped, or the run was stopped
inline constexpr int kRefused = 2; // refused before any file was touched

// The options a command may take (-q, -V and -h go with every command).
enum class Opt {
    Files,
    OutputFolder,
    OutputFiles,
    InPlace,
    Subfolders,
    NoClobber,
    Keyfile,
    KeyStdin,
    Yes,
    DecryptAnyway,
    Format,
};

// --format: the report as the program writes it, or as CSV (RFC 4180).
enum class Format { Text, Csv };

// The PATH that stands for standard input (and, for encrypt and decrypt,
// standard output).
inline const QString kStream = QStringLiteral("-");

struct Command;
class Session;

// The command line, parsed and checked.
struct Options {
    const Command *command = nullptr; // none with help or version alone
    bool help = false;                // -h, --help (with a command: its own)
    bool version = false;             // -V, --version
    QStringList paths;                // the PATHs, or SETUP.opn, as given
    std::optional<QString> files, outputFolder, outputFiles, keyfile;
    bool inPlace = false;
    bool subfolders = false;
    bool keyStdin = false;
    bool yes = false;
    bool decryptAnyway = false;
    bool noClobber = false; // new outputs leave existing files alone
    bool quiet = false;     // -q: report lines and errors only
    Format format = Format::Text;

    // The data is standard input: the PATH "-".
    bool stream() const { return paths.size() == 1 && paths.first() == kStream; }
    // The key comes from standard input (--key-stdin, --keyfile -).
    bool keyFromStandardInput() const { return keyStdin || keyfile == kStream; }
};

struct Command {
    QString name;
    QString synopsis;      // what follows "vorlix-cli NAME " in the usage
    QString summary;       // what it does, for --help
    QList<Opt> takes;      // the options it takes
    QString othersRefused; // why it takes no other: "check writes nothing"
    bool onePath = false;  // exactly one PATH (else one or more)
    QString pathRule;      // the refusal of other PATH counts: "run takes one operation file"
    // Checks of the options that go beyond which ones it takes; the
    // refusal, else empty.
    QString (*check)(const Options &o) = nullptr;
    int (*run)(Session &session) = nullptr;
};

// The commands, in the order of the usage text.
const QList<const Command *> &Commands();
const Command &EncryptCommand();
const Command &DecryptCommand();
const Command &CheckCommand();
const Command &RunCommand();
const Command &RandomnessCommand();

} // namespace vorlix::cli
