// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the typed key of vorlix-cli: one line of standard input, asked
// for without echo on a terminal (twice when encrypting).
//
// The key never comes from the command line, where the process list would
// show it. Key text is UTF-8 on input and held as Windows-1252 bytes, as a
// key typed into the program is.
#pragma once

#include "KeyState.h"
#include "Output.h"
#include "SecretBytes.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vorlix::cli {

// Bytes of one typed line at most (a longer line is refused).
inline constexpr size_t kMaxTypedBytes = 1024;
using TypedText = keys::SecretBytes<kMaxTypedBytes>;

// UTF-8 text as Windows-1252 bytes. False when the text is not valid UTF-8
// or holds a character that Windows-1252 has no byte for; out is then empty.
bool Utf8ToWindows1252(const uint8_t *utf8, size_t length, TypedText &out);

// Reads one line from fd into line (without its line end). Returns false
// when the line is longer than kMaxTypedBytes or the read failed.
bool ReadKeyLine(int fd, TypedText &line);

// Reads the key from standard input and holds it as a keyboard key
// (normalised, checksummed). On a terminal the prompts go to standard error
// and the entry is not echoed; when encrypting the key is asked twice and
// both entries must match. Empty on success; otherwise the message that
// refuses the key.
QString ReadTypedKey(bool encrypting, Output &output);

// How long a keyfile that is a pipe (--keyfile <(...)) may take to give
// its bytes before the command gives up on it: kPipeKeyfileWaitMs, or the
// milliseconds of VORLIX_CLI_TEST_PIPE_WAIT_MS (set by tests only, so that
// they need not wait the full time).
inline constexpr int kPipeKeyfileWaitMs = 5000;
int PipeKeyfileWaitMs();

// True when path (followed through links) is a FIFO or a pipe.
bool IsPipe(const QByteArray &hostPath);

// Reads a keyfile that is a pipe: its first 64 bytes, or all it gives up to
// its end, waiting at most waitMs in all (for a writer, and for the bytes).
// The file layer refuses FIFOs as inputs, since opening or reading one may
// block for ever; here the wait is bounded. Empty on success, with bytes
// holding what was read; otherwise the reason (bytes then empty).
QString ReadPipeKeyfile(const QByteArray &hostPath, int waitMs, keys::KeyText &bytes);

// Reads a keyfile given as standard input (--keyfile -): its first 64
// bytes, or all it gives up to its end. Empty on success, with bytes
// holding what was read; otherwise the reason (bytes then empty), also when
// a stop signal came while it waited.
QString ReadStandardInputKeyfile(keys::KeyText &bytes);

// Holds typed text (Windows-1252) as the key, as the typing dialogs do; the
// message for text that is not a usable key (fewer than 16 or more than 64
// characters that count), else empty.
QString TakeTypedKey(const TypedText &typed);

} // namespace vorlix::cli
