// Vorlix engine - the platform file layer.
#include "platform_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix::engine::platform {
namespace {

FaultHook g_hook = nullptr;
void *g_hook_context = nullptr;

int injected(Op op, size_t size) {
    return g_hook != nullptr ? g_hook(g_hook_context, op, size) : 0;
}

} // namespace

void set_fault_hook(FaultHook hook, void *context) noexcept {
    g_hook = hook;
    g_hook_context = context;
}

int open_input(const char *path, int &fd) noexcept {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

int create_output(const char *path, int &fd) noexcept {
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd < 0 ? errno : 0;
}

int read_up_to(int fd, uint8_t *buffer, size_t size, size_t &got) noexcept {
    got = 0;
    if (int e = injected(Op::Read, size)) {
        return e;
    }
    while (got < size) {
        ssize_t r = ::read(fd, buffer + got, size - got);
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

int write_all(int fd, const uint8_t *data, size_t size) noexcept {
    if (int e = injected(Op::Write, size)) {
        return e;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t r = ::write(fd, data + done, size - done);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (r == 0) {
            return ENOSPC;
        }
        done += size_t(r);
    }
    return 0;
}

int sync(int fd) noexcept {
    if (int e = injected(Op::Sync, 0)) {
        return e;
    }
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

bool at_end(int fd) noexcept {
    struct stat st;
    off_t pos = ::lseek(fd, 0, SEEK_CUR);
    if (pos < 0 || ::fstat(fd, &st) != 0) {
        return true;
    }
    return pos >= st.st_size;
}

int64_t length(int fd) noexcept {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

bool same_file(int fd, const char *path) noexcept {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(path, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

void close(int &fd) noexcept {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void remove(const char *path) noexcept {
    ::unlink(path);
}

} // namespace vorlix::engine::platform
