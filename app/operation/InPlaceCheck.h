// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the proof that an in-place result restores its input, before the
// input is destroyed.
//
// The engine reverses the result into an anonymous file in memory
// (memfd_create), which a second thread reads as it grows and releases
// behind itself: files of any size are checked in little memory, and
// nothing of the check is left on a file system, whatever kills the
// process.
#pragma once

#include "EngineWorker.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace vorlix::operation {

enum class CheckOutcome {
    Proven,     // the result restores the input
    Failed,     // it does not (after a decryption: most likely a wrong key)
    NotChecked, // the check could not run; reason says why
};

struct CheckRequest {
    bool encrypting = true;  // the operation: the check runs the other way
    QByteArray result;       // host path of the result (the engine reads it)
    int inputFd = -1;        // the input, read for the comparison
    int64_t inputLength = 0; // its length when the operation read it
};

// After an encryption the result is decrypted and compared with the input
// byte for byte; after a decryption it is encrypted again, which must give
// exactly the input's length (with a wrong key the records come out
// otherwise; the header filler may differ between implementations, so the
// bytes themselves are not compared).
CheckOutcome ProveInPlace(const CheckRequest &request, const EngineKey &key, QString &reason);

// How the file open at otherFd stands to what the engine makes of source
// (host path) under key: the same bytes; a proper beginning of them (an
// unfinished write of that very result: the engine's output is the same
// for the same key and input); the same length and the same bytes from some
// point to the end (a file whose purge stopped in its first pass); or none
// of these. A file of fewer than 64 bytes proves nothing: Differs.
// NotChecked when it could not be told (no memory, unreadable). The engine
// is stopped as soon as the answer is known.
enum class Relation { Same, Prefix, Tail, Differs, NotChecked };
Relation CompareTransform(bool encrypt, const QByteArray &source, int otherFd,
                          const EngineKey &key);

// The length of what the engine makes of source under key; -1 when it
// fails (nothing of it is kept).
int64_t TransformedLength(bool encrypt, const QByteArray &source, const EngineKey &key);

// A check of a small encrypted file: decrypted into anonymous memory, which
// is then encrypted again, as the in-place proof does (with a wrong key a
// file of one record often decrypts without an error). The engine's code,
// or kDecryptionUnproven when it does not encrypt back to its own length.
int32_t CheckDecryption(const QByteArray &source, int sourceFd, int64_t length,
                        const EngineKey &key, int64_t *plainLength);

// Decrypts the file at hostPath into anonymous memory released as it fills:
// nothing is written anywhere. The engine's result code (-5 when there is no
// memory for it); plainLength, when given, gets the bytes the decryption
// gave (-1 when they could not be counted).
int32_t DecryptIntoNothing(const QByteArray &hostPath, int64_t length, const EngineKey &key,
                           const std::function<void()> &tick = {}, int64_t *plainLength = nullptr);

} // namespace vorlix::operation
