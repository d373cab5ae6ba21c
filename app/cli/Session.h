// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - what every command of vorlix-cli is given: its options, the
// output, the text front end of the user-interface adapter, and the steps
// that several commands take (start-up, the key, the failure lines).
#pragma once

#include "Command.h"
#include "Output.h"
#include "TextUi.h"

#include <QString>

namespace vorlix::cli {

class Session {
public:
    Session(const Options &o, Output &out, TextUi &textUi) : options(o), output(out), ui(textUi) {}

    const Options &options;
    Output &output;
    TextUi &ui;

    // The libraries, the program texts and (engine) the engine with its
    // buffers, as the program loads them at start; false after the "Fatal
    // error" line.
    bool start(bool engine);

    // The key of --keyfile or --key-stdin, held in the key state, and its
    // description said; false once its refusal has been said. Without
    // either option nothing is held (the checks of "Do it!" then ask).
    bool takeKey(bool encrypting);

    // A key is held, or the program's "key not specified" message is said
    // (false).
    bool keyHeld(bool encrypting);

    // "vorlix-cli: FILE: reason" on standard error; file is shown escaped.
    void fileFailed(const QString &file, const QString &reason);

    // A key or data read from standard input is refused when a stop signal
    // comes while it is waited for.
    static bool NotStopped();
};

// A host path made absolute against the current folder.
QString Absolute(const QString &path);

// The drive form of a host folder, with its trailing backslash; empty when
// the program cannot name it.
QString DriveFolder(const QString &hostFolder);

// The folder (host form) and specification of PATH: a folder with the
// specification of --files (or allFiles when there is none), or one file.
// The refusal, else empty.
QString InputOf(const Options &o, const QString &given, const QString &allFiles, QString &folder,
                QString &spec);

// The refusal of a host path whose names the program cannot use.
QString Unusable(const QString &hostPath);

} // namespace vorlix::cli
