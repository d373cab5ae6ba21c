// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the platform file layer.
#include "platform_file.h"

#include "safe_file.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix::engine::platform {
namespace {

// Forwards the engine's file calls to safefile, while the offset, cut and open-file length go
// straight to the system. Reads, writes and both kinds of flush ask the hook first, and a nonzero
// answer is returned without touching the file.
FaultHook g_hook = nullptr;
void *g_hook_context = nullptr;

int injected(Op op, size_t size) {
    return g_hook != nullptr ? g_hook(g_hook_context, op, size) : 0;
}

} // namespace

// Takes no lock, so change the hook only while no thread is in a file call.
void set_fault_hook(FaultHook hook, void *context) noexcept {
    g_hook = hook;
    g_hook_context = context;
}

int open_input(const char *path, int &fd, int64_t &length) noexcept {
    return safefile::open_input(path, fd, &length);
}

int create_output(const char *path, int &fd, int input_fd) noexcept {
    return safefile::create_output(path, fd, input_fd);
}

int read_up_to(int fd, uint8_t *buffer, size_t size, size_t &got) noexcept {
    // Cleared before the hook is asked, so an injected failure reports no bytes.
    got = 0;
    if (int e = injected(Op::Read, size)) {
        return e;
    }
    return safefile::read_up_to(fd, buffer, size, got);
}

int write_all(int fd, const uint8_t *data, size_t size) noexcept {
    if (int e = injected(Op::Write, size)) {
        return e;
    }
    return safefile::write_all(fd, data, size);
}

int sync(int fd, bool in_memory) noexcept {
    if (int e = injected(Op::Sync, 0)) {
        return e;
    }
    return in_memory ? 0 : safefile::sync(fd);
}

int sync_folder_of(const char *path, bool in_memory) noexcept {
    if (int e = injected(Op::Sync, 0)) {
        return e;
    }
    return in_memory ? 0 : safefile::sync_folder_of(path);
}

bool in_memory(int fd) noexcept {
    return safefile::in_memory(fd);
}

int64_t position(int fd) noexcept {
    return int64_t(::lseek(fd, 0, SEEK_CUR));
}

int cut(int fd, int64_t length) noexcept {
    // The file offset stays put: writing on from beyond the cut would leave a gap of zeros.
    return ::ftruncate(fd, off_t(length)) == 0 ? 0 : errno;
}

int64_t length(int fd) noexcept {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

int64_t length_of(const char *path) noexcept {
    int64_t size = 0;
    // -1 keeps a failure distinct from an empty file's 0.
    return safefile::input_size(path, size) == 0 ? size : -1;
}

void close_input(int &fd) noexcept {
    safefile::close_input(fd);
}

int close_output(int &fd) noexcept {
    return safefile::close_output(fd);
}

void remove(const char *path) noexcept {
    (void)safefile::remove_file(path);
}

} // namespace vorlix::engine::platform
