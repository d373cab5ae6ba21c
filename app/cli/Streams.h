// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the PATH "-": standard input through the engine, held in
// anonymous memory on the way (MemoryFile.h), never in a file; the engine is
// given the memory's /proc/self/fd paths.
//
// The whole input is read before the engine starts, and the whole result is
// made before any of it is written: standard output gets the result of a
// stream that succeeded, or nothing at all. Input and result are in memory
// at once, so a stream is bounded by the memory that the system can give,
// about twice its size. Plaintext in memory (the input of an encryption,
// the result of a decryption or a check) is wiped when it is released.
#pragma once

#include "FileRun.h"
#include "MemoryFile.h"
#include "Session.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace vorlix::cli {

// The name of the stream in report lines and messages.
inline const QString kStreamShown = QStringLiteral("standard input");

// Standard input held in memory (plaintext when secret); nothing, once the
// reason has been said, when it could not be read (stopped: by a signal).
std::unique_ptr<MemoryFile> ReadStandardInput(Session &session, MemoryFile::Holds holds,
                                              bool &stopped);

// What became of a stream.
struct StreamResult {
    int status = kRefused;              // kRefused: nothing was read (the refusal is said)
    bool stopped = false;               // by a signal, before the engine started
    int code = 0;                       // the result code (0 also for skipped)
    bool skipped = false;               // a decryption that does not look encrypted, not tried
    int64_t length = 0;                 // input bytes
    QString text;                       // the result as a report line has it after the size
    std::unique_ptr<MemoryFile> result; // the engine's output (code 0)
};

// Standard input through the engine, with the key of the options and the
// program's gates (empty, too small, does not look encrypted); the result
// stays in memory.
StreamResult StreamThroughEngine(Session &session, Function function);

// encrypt -, decrypt -: standard input to standard output, with no report
// lines (standard output holds the data); a failure is one line on standard
// error. The exit status.
int PassStream(Session &session, Function function);

// The options of encrypt and decrypt that a stream does not take: the
// refusal, else empty.
QString StreamRefusal(const Options &o);

} // namespace vorlix::cli
