// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the platform file layer.
//
// The engine's file calls go to the shared file layer (safe_file.h: inputs
// are regular files, outputs never go through links), plus one seam through
// which tests inject failures (a full disk, a failing read or flush) and
// watch the engine's reads.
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
// A regular file, or a link to one; anything else is refused without blocking.
// length receives the open file's length.
int open_input(const char *path, int &fd, int64_t &length) noexcept;
// Empty, mode 0600; never through a link, never the file of input_fd.
int create_output(const char *path, int &fd, int input_fd) noexcept;
// Reads until size bytes or the end of the file; got receives the count.
int read_up_to(int fd, uint8_t *buffer, size_t size, size_t &got) noexcept;
int write_all(int fd, const uint8_t *data, size_t size) noexcept;
// Flushes the file's data to the disk; a file that lives in memory only
// (see in_memory) is not flushed, as flushing it does nothing.
int sync(int fd, bool in_memory) noexcept;
// Flushes the folder holding path, so that a new output's name is durable.
int sync_folder_of(const char *path, bool in_memory) noexcept;
// Whether the file of fd lives in this kernel's memory only (tmpfs, an
// anonymous file).
bool in_memory(int fd) noexcept;

// The file offset of fd (where the next write goes), or -1.
int64_t position(int fd) noexcept;
// Cuts the file of fd to length bytes; 0 or the errno.
int cut(int fd, int64_t length) noexcept;

// Length of the open file, or -1.
int64_t length(int fd) noexcept;
// Length of the regular file at path, or -1.
int64_t length_of(const char *path) noexcept;
void close_input(int &fd) noexcept;
// Closes a written file; its error, if any.
int close_output(int &fd) noexcept;
void remove(const char *path) noexcept;

} // namespace vorlix::engine::platform
