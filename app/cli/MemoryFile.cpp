// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - an anonymous file in memory.
#include "MemoryFile.h"

#include "secure_wipe.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix::cli {
namespace {

// Keeps bytes in an anonymous memory file that other code can open by a path under /proc/self/fd.
// Bytes come in through append, or through fill, which reads a descriptor in pieces of up to 64
// KiB and hands each to append; copyTo writes them out again from offset 0. A step that fails
// leaves its reason in error_. A file marked Secret is zeroed before its descriptor is closed.
constexpr size_t kChunk = 64 * 1024;

// A buffer that passes through secrets: wiped when it goes.
struct Buffer {
    uint8_t bytes[kChunk];
    ~Buffer() { secure_wipe(bytes, sizeof bytes); }
};

// write may take fewer bytes than offered, so the loop moves on by what was taken. A result of 0
// ends it as a failure, since trying again could loop for ever.
bool WriteAll(int fd, const uint8_t *bytes, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, bytes, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        bytes += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

MemoryFile::MemoryFile(const char *name, Holds holds) : holds_(holds) {
    fd_ = ::memfd_create(name, MFD_CLOEXEC);
    if (fd_ < 0) {
        fail("no memory file", errno);
    }
}

MemoryFile::~MemoryFile() {
    if (fd_ < 0) {
        return;
    }
    if (holds_ == Holds::Secret) {
        wipe();
    }
    ::close(fd_);
}

// The error number comes in by value, because building the strings may change errno.
void MemoryFile::fail(const char *what, int error) {
    error_ = QString::fromLatin1(what) + QStringLiteral(": ") +
             QString::fromLocal8Bit(std::strerror(error));
}

QByteArray MemoryFile::path() const {
    return "/proc/self/fd/" + QByteArray::number(fd_);
}

int64_t MemoryFile::size() const {
    struct stat st;
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? int64_t(st.st_size) : -1;
}

bool MemoryFile::append(const uint8_t *bytes, size_t n) {
    if (fd_ < 0) {
        return false;
    }
    if (!WriteAll(fd_, bytes, n)) {
        fail("the memory is full", errno);
        return false;
    }
    return true;
}

bool MemoryFile::fill(int fd, int64_t limit, bool (*keepGoing)()) {
    Buffer buffer;
    int64_t got = 0;
    while (limit < 0 || got < limit) {
        // With a limit of 100000 the first read asks for 65536 bytes and, if all come, the second
        // for 34464, so nothing past the limit is taken from fd.
        const size_t want =
            limit < 0 ? kChunk : size_t(std::min<int64_t>(int64_t(kChunk), limit - got));
        const ssize_t n = ::read(fd, buffer.bytes, want);
        if (n < 0 && errno == EINTR) {
            if (keepGoing != nullptr && !keepGoing()) {
                // Drops the reason of an earlier failure, which would make this stop look like a
                // failed read.
                error_.clear();
                return false;
            }
            continue;
        }
        if (n < 0) {
            fail("cannot read", errno);
            return false;
        }
        if (n == 0) {
            break;
        }
        if (!append(buffer.bytes, size_t(n))) {
            return false;
        }
        got += n;
    }
    return true;
}

bool MemoryFile::copyTo(int fd) {
    Buffer buffer;
    off_t at = 0;
    for (;;) {
        // pread keeps its own offset, so the file's offset stays at the end, where append goes on
        // writing.
        const ssize_t n = ::pread(fd_, buffer.bytes, kChunk, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fail("cannot read the memory file", errno);
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!WriteAll(fd, buffer.bytes, size_t(n))) {
            fail("cannot write", errno);
            return false;
        }
        at += n;
    }
}

void MemoryFile::wipe() {
    if (fd_ < 0) {
        return;
    }
    // The same pages, overwritten in place, before they are given back.
    static const uint8_t zeros[kChunk] = {};
    const int64_t length = size();
    for (int64_t at = 0; at < length;) {
        // The last piece is cut to what is left, so that the zeros do not make the file longer.
        const size_t n = size_t(std::min<int64_t>(int64_t(kChunk), length - at));
        const ssize_t w = ::pwrite(fd_, zeros, n, off_t(at));
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            break;
        }
        at += w;
    }
    (void)!::ftruncate(fd_, 0);
}

} // namespace vorlix::cli
