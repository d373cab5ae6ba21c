// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - safefile: the one file layer (policy in safe_file.h).
#include "safe_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix::safefile {
namespace {

// Size of the path buffers on the stack, terminator included. A path part that does not fit is
// refused, not cut short.
constexpr size_t kPathMax = 4096;

// Why a file of this type is no input or output: 0 for a regular file.
int refusal(mode_t mode) noexcept {
    // Callers pass modes from stat, lstat or fstat. FIFOs, devices and sockets all end up as
    // EPERM; only a folder gets its own code.
    if (S_ISREG(mode)) {
        return 0;
    }
    return S_ISDIR(mode) ? EISDIR : EPERM;
}

// What lstat finds at an output path: 0 for nothing or a regular file.
bool all_digits(const char *s) noexcept {
    // Without this an empty string would pass, and the bare prefix "/proc/self/fd/" would count as
    // a descriptor path.
    if (*s == '\0') {
        return false;
    }
    for (; *s != '\0'; ++s) {
        if (*s < '0' || *s > '9') {
            return false;
        }
    }
    return true;
}

bool is_own_descriptor_path(const char *path) noexcept {
    static constexpr char kPrefix[] = "/proc/self/fd/";
    // sizeof counts the terminator, hence the - 1. "/proc/self/fd/3" matches, while
    // "/proc/self/fd/3/x" does not.
    return std::strncmp(path, kPrefix, sizeof kPrefix - 1) == 0 &&
           all_digits(path + sizeof kPrefix - 1);
}

// lstat looks at the link itself, so a symbolic link is refused with ELOOP even when it points to
// a regular file or to nothing.
int output_refusal(const char *path) noexcept {
    struct stat st;
    if (::lstat(path, &st) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    return S_ISLNK(st.st_mode) ? ELOOP : refusal(st.st_mode);
}

// "/proc/self/fd/N" names a descriptor of this process (an anonymous file in
// memory, say): the link is the process's own descriptor table, which no
// one else can change, so it is followed.
int reopen_own_descriptor(const char *path, int &fd, int input_fd) noexcept {
    const int f = ::open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (f < 0) {
        return errno;
    }
    struct stat st;
    int e = ::fstat(f, &st) != 0 ? errno : refusal(st.st_mode);
    if (e == 0 && input_fd >= 0) {
        struct stat in;
        if (::fstat(input_fd, &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino) {
            e = EPERM;
        }
    }
    if (e == 0 && st.st_size != 0 && ::ftruncate(f, 0) != 0) {
        e = errno;
    }
    if (e != 0) {
        ::close(f);
        return e;
    }
    fd = f;
    return 0;
}

// Descriptors opened with O_NONBLOCK go back to blocking reads and writes.
// They are opened without any other status flag that F_SETFL changes
// (O_APPEND, O_ASYNC, O_DIRECT, O_NOATIME), so setting none clears
// O_NONBLOCK alone, in one call.
void make_blocking(int fd) noexcept {
    (void)::fcntl(fd, F_SETFL, 0);
}

// The folder part of path into out ("." when there is none); false when it
// does not fit.
bool folder_of(const char *path, char (&out)[kPathMax]) noexcept {
    const char *slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        out[0] = '.';
        out[1] = '\0';
        return true;
    }
    // The root keeps its slash: "/x" gives "/", while "a/b" gives "a".
    const size_t n = slash == path ? 1 : size_t(slash - path);
    if (n >= kPathMax) {
        return false;
    }
    std::memcpy(out, path, n);
    out[n] = '\0';
    return true;
}

// The error arrives by value, so an errno taken from the failed call survives whatever close does
// to errno. The result can be returned directly.
int fail_closing(int &fd, int error) noexcept {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    return error;
}

} // namespace

int open_input(const char *path, int &fd, int64_t *length) noexcept {
    fd = -1;
    int64_t size = 0;
    if (int e = input_size(path, size)) {
        return e; // refused before opening: a device is never opened
    }
    // O_NONBLOCK: should a FIFO take the file's place meanwhile, the open
    // still returns at once and the check below refuses it.
    int f = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (f < 0) {
        return errno;
    }
    struct stat st;
    if (::fstat(f, &st) != 0) {
        return fail_closing(f, errno);
    }
    if (int e = refusal(st.st_mode)) {
        return fail_closing(f, e);
    }
    make_blocking(f);
    if (length != nullptr) {
        *length = int64_t(st.st_size);
    }
    fd = f;
    return 0;
}

int input_size(const char *path, int64_t &size) noexcept {
    size = 0;
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is accepted and yields the size of
    // its target.
    if (path == nullptr || ::stat(path, &st) != 0) {
        return path == nullptr ? ENOENT : errno;
    }
    if (int e = refusal(st.st_mode)) {
        return e;
    }
    size = int64_t(st.st_size);
    return 0;
}

int create_output(const char *path, int &fd, int input_fd) noexcept {
    fd = -1;
    if (is_own_descriptor_path(path)) {
        return reopen_own_descriptor(path, fd, input_fd);
    }
    if (int e = output_refusal(path)) {
        return e;
    }
    bool created = true;
    int f = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (f < 0 && errno == EEXIST) {
        created = false;
        // No O_TRUNC: nothing is cut before the checks below have passed.
        f = ::open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    }
    if (f < 0) {
        return errno;
    }
    int e = 0;
    struct stat st;
    if (::fstat(f, &st) != 0) {
        e = errno;
    } else if ((e = refusal(st.st_mode)) == 0 && input_fd >= 0) {
        struct stat in;
        if (::fstat(input_fd, &in) != 0) {
            e = errno;
        } else if (in.st_dev == st.st_dev && in.st_ino == st.st_ino) {
            e = EPERM; // writing would destroy the input
        }
    }
    // A new file is empty and of mode 0600 already: neither call is made.
    if (e == 0 && st.st_size != 0 && ::ftruncate(f, 0) != 0) {
        e = errno;
    }
    if (e != 0) {
        fail_closing(f, e);
        if (created) {
            ::unlink(path);
        }
        return e;
    }
    // Best effort: file systems without modes refuse; the file is still ours.
    if ((st.st_mode & 07777) != 0600) {
        (void)::fchmod(f, 0600);
    }
    if (!created) {
        make_blocking(f); // only the second open asked for O_NONBLOCK
    }
    fd = f;
    return 0;
}

// Never touches an existing file: that case returns EEXIST. On failure fd holds the -1 from open.
int create_new(const char *path, int &fd) noexcept {
    fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    return fd < 0 ? errno : 0;
}

// Opens an existing file without creating or cutting it, so bytes that are not written over keep
// their old values. A missing file is ENOENT, unlike in create_output.
int open_for_overwrite(const char *path, int &fd) noexcept {
    fd = -1;
    struct stat st;
    if (::lstat(path, &st) != 0) {
        return errno;
    }
    if (S_ISLNK(st.st_mode)) {
        return ELOOP;
    }
    if (int e = refusal(st.st_mode)) {
        return e;
    }
    int f = ::open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (f < 0) {
        return errno;
    }
    // Repeats the type check on the open descriptor, as the lstat above only described what the
    // path named at that moment.
    if (::fstat(f, &st) != 0) {
        return fail_closing(f, errno);
    }
    if (int e = refusal(st.st_mode)) {
        return fail_closing(f, e);
    }
    make_blocking(f);
    fd = f;
    return 0;
}

// Loops over short reads, so success with got < size means the end of the file was reached, and
// callers use that to stop. After an error got still tells how many bytes arrived before it.
int read_up_to(int fd, void *buffer, size_t size, size_t &got) noexcept {
    got = 0;
    auto *p = static_cast<uint8_t *>(buffer);
    while (got < size) {
        const ssize_t r = ::read(fd, p + got, size - got);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (r == 0) {
            break;
        }
        got += size_t(r);
    }
    return 0;
}

int write_all(int fd, const void *data, size_t size) noexcept {
    const auto *p = static_cast<const uint8_t *>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t w = ::write(fd, p + done, size - done);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // No progress without an error would repeat forever, so it is reported as a full disk.
        if (w == 0) {
            return ENOSPC;
        }
        done += size_t(w);
    }
    return 0;
}

int write_all_at(int fd, const void *data, size_t size, int64_t offset) noexcept {
    const auto *p = static_cast<const uint8_t *>(data);
    size_t done = 0;
    while (done < size) {
        // Each round moves the position by what is already written: at offset 100, a first write
        // of 30 bytes continues at 130. pwrite leaves the descriptor's own file position alone.
        const ssize_t w = ::pwrite(fd, p + done, size - done, off_t(offset) + off_t(done));
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (w == 0) {
            return ENOSPC;
        }
        done += size_t(w);
    }
    return 0;
}

int sync(int fd) noexcept {
    // Flushes the data and the metadata needed to read it back, such as the size. The name in the
    // folder needs sync_folder_of as well.
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

bool in_memory(int fd) noexcept {
    // Only files of the kernel's own memory (tmpfs, anonymous files) take
    // seals. The file system's type would not do: a share of a host's tmpfs
    // (9p) reports tmpfs, and its data does need a flush.
    return ::fcntl(fd, F_GET_SEALS) >= 0;
}

void close_input(int &fd) noexcept {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The descriptor becomes -1 whatever close returns, so a second call does nothing and returns 0.
int close_output(int &fd) noexcept {
    if (fd < 0) {
        return 0;
    }
    const int r = ::close(fd);
    fd = -1;
    // After EINTR the descriptor is gone on Linux and the data was flushed
    // by the caller's sync: nothing is lost.
    return r == 0 || errno == EINTR ? 0 : errno;
}

int remove_file(const char *path) noexcept {
    return ::unlink(path) == 0 ? 0 : errno;
}

// A created, renamed or removed name is an entry in its folder, so it survives a crash for certain
// only after the folder is flushed too.
int sync_folder_of(const char *path) noexcept {
    char folder[kPathMax];
    if (!folder_of(path, folder)) {
        return ENAMETOOLONG;
    }
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int e = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (e == EINVAL || e == EROFS || e == ENOTSUP) {
        e = 0; // a folder this file system cannot flush
    }
    return e;
}

int rename_replace(const char *from, const char *to) noexcept {
    struct stat st;
    if (::lstat(to, &st) == 0 && S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    if (::rename(from, to) != 0) {
        return errno;
    }
    // The folder with the new name is flushed before the one that lost the old name. An error from
    // here on comes after the rename has taken place.
    int e = sync_folder_of(to);
    char a[kPathMax], b[kPathMax];
    // The comparison is textual: "a" and "./a" count as different, which costs only one more
    // flush.
    if (e == 0 && folder_of(from, a) && folder_of(to, b) && std::strcmp(a, b) != 0) {
        e = sync_folder_of(from);
    }
    return e;
}

// Writes the new content to a temporary file and renames it over path, so a reader sees the old or
// the new content whole. The result is a new file with mode 0600; other hard links to the old one
// keep the old content.
int replace_whole(const char *path, const void *data, size_t size) noexcept {
    if (int e = output_refusal(path)) {
        return e;
    }
    // The temporary file: ".<name>.XXXXXX" beside path.
    char temp[kPathMax];
    const char *slash = std::strrchr(path, '/');
    const size_t folder_length = slash == nullptr ? 0 : size_t(slash - path + 1);
    const char *name = path + folder_length;
    static const char kSuffix[] = ".XXXXXX";
    // sizeof kSuffix includes the terminator. For "/a/b" the sum is 3 + 1 + 1 + 8 = 13, the exact
    // size of "/a/.b.XXXXXX" with its end.
    if (folder_length + 1 + std::strlen(name) + sizeof kSuffix > sizeof temp) {
        return ENAMETOOLONG;
    }
    std::memcpy(temp, path, folder_length);
    temp[folder_length] = '.';
    std::memcpy(temp + folder_length + 1, name, std::strlen(name));
    std::memcpy(temp + folder_length + 1 + std::strlen(name), kSuffix, sizeof kSuffix);

    int fd = ::mkostemp(temp, O_CLOEXEC); // mode 0600
    if (fd < 0) {
        return errno;
    }
    int e = write_all(fd, data, size);
    if (e == 0) {
        // The data must be on disk before the rename, or a crash could leave the final name on
        // incomplete content.
        e = sync(fd);
    }
    // The close runs in either case, but its error counts only when nothing failed earlier.
    if (int c = close_output(fd); e == 0) {
        e = c;
    }
    if (e == 0 && ::rename(temp, path) != 0) {
        e = errno;
    }
    if (e != 0) {
        ::unlink(temp);
        return e;
    }
    return sync_folder_of(path);
}

int copy_file(const char *from, const char *to, bool overwrite) noexcept {
    int in = -1, out = -1;
    if (int e = open_input(from, in)) {
        return e;
    }
    // The input is opened first so that create_output can compare it with the target and refuse to
    // copy a file onto itself.
    const int opened = overwrite ? create_output(to, out, in) : create_new(to, out);
    if (opened != 0) {
        close_input(in);
        return opened;
    }
    uint8_t buffer[65536];
    int e = 0;
    for (;;) {
        size_t got = 0;
        // Reading nothing ends a copy whose size is a multiple of the buffer: 131072 bytes take
        // two full reads and an empty one. For 100000 bytes the second read gives 34464, and the
        // short count ends the loop below.
        if ((e = read_up_to(in, buffer, sizeof buffer, got)) != 0 || got == 0) {
            break;
        }
        if ((e = write_all(out, buffer, got)) != 0 || got < sizeof buffer) {
            break;
        }
    }
    close_input(in);
    if (e == 0) {
        e = sync(out);
    }
    if (int c = close_output(out); e == 0) {
        e = c;
    }
    if (e == 0) {
        e = sync_folder_of(to);
    }
    if (e != 0) {
        ::unlink(to); // a partial copy is no copy
    }
    return e;
}

} // namespace vorlix::safefile
