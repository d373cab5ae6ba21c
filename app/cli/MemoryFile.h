// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - an anonymous file in memory (memfd_create) that the engine and
// the keyfile rules read and write by a path, /proc/self/fd/N: a stream or
// a keyfile from a pipe is never written to a file system.
//
// Memory, not disk: it is bounded by the memory the system can give (its
// pages may reach swap like any other memory). A file that holds a secret
// (plaintext, key bytes) is overwritten with zeros and emptied when it is
// released, so that its pages go back to the system wiped.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vorlix::cli {

class MemoryFile {
public:
    enum class Holds { Public, Secret };
    // name: what /proc shows for it ("vorlix-input").
    MemoryFile(const char *name, Holds holds);
    ~MemoryFile(); // wipes a secret, then closes
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    // False (and error() says why) when the file could not be made.
    bool valid() const { return fd_ >= 0; }
    QString error() const { return error_; }
    int fd() const { return fd_; }
    // The path that names it for as long as it lives.
    QByteArray path() const;
    // Its length now; -1 when it cannot be told.
    int64_t size() const;

    // Appends everything that fd gives up to its end, or at most limit bytes
    // (-1: no limit). keepGoing is asked whenever a read is interrupted by a
    // signal; false stops the reading (the result is then false with an
    // empty error). False with error() set when a read or a write failed.
    bool fill(int fd, int64_t limit, bool (*keepGoing)());
    // Appends bytes; false with error() set when they could not be held.
    bool append(const uint8_t *bytes, size_t n);
    // Writes the whole file to fd from its start; false with error() set.
    bool copyTo(int fd);
    // Overwrites the bytes with zeros and empties the file (done by the
    // destructor for a secret).
    void wipe();

private:
    void fail(const char *what, int error);

    int fd_ = -1;
    Holds holds_;
    QString error_;
};

} // namespace vorlix::cli
