// Vorlix engine - the platform file layer.
//
// Plain POSIX calls, plus one seam through which tests inject failures
// (a full disk, a failing read or flush) and watch the engine's reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix::engine::platform {

enum class Op { Read, Write, Sync };

// Called before each read, write and flush with its size (0 for a flush).
// Returning an errno value makes the operation fail with it; 0 lets it run.
using FaultHook = int (*)(void *context, Op op, size_t size);
void set_fault_hook(FaultHook hook, void *context) noexcept;

// Each returns 0 or the errno of the failure.
int open_input(const char *path, int &fd) noexcept;
int create_output(const char *path, int &fd) noexcept;
// Reads until size bytes or the end of the file; got receives the count.
int read_up_to(int fd, uint8_t *buffer, size_t size, size_t &got) noexcept;
int write_all(int fd, const uint8_t *data, size_t size) noexcept;
int sync(int fd) noexcept;

// True when the read position of fd has reached the file's length.
bool at_end(int fd) noexcept;
// Length of the open file, or -1.
int64_t length(int fd) noexcept;
// True when fd and the file at path are one and the same file.
bool same_file(int fd, const char *path) noexcept;
void close(int &fd) noexcept;
void remove(const char *path) noexcept;

} // namespace vorlix::engine::platform
