// SPDX-License-Identifier: GPL-3.0-or-later
/* Vorlix - safefile: the one file layer for everything that opens, creates
 * or replaces a file (engine, companion libraries, program).
 *
 * Policy
 *   Inputs are regular files. A symbolic link to a regular file is read
 *   through like the file itself. Folders, FIFOs, devices and sockets are
 *   refused at once, before anything could block or a device could react to
 *   being opened (EISDIR for a folder, EPERM for the rest). Reading ends when
 *   the file yields no more bytes, never by its length alone.
 *
 *   Outputs are never written through a symbolic link: a link at the final
 *   component is refused (ELOOP) and it and its target stay untouched. An
 *   existing output is opened without truncation, checked (a regular file,
 *   not the caller's input), and only then cut to length 0. New and replaced
 *   outputs get mode 0600, so plaintext never stays readable by others where
 *   the file system keeps modes (FAT and some network file systems keep none;
 *   there the mode is left as the file system gives it).
 *
 *   Durability: sync() flushes a file's data to the disk; a rename or the
 *   creation of a file that must survive a crash is followed by
 *   sync_folder_of(). Errors of close() are reported for files written.
 *
 *   Whole-file replacement writes a temporary file in the same folder,
 *   flushes it, renames it over the old name and flushes the folder: after a
 *   crash or a failed write the old file is still there, complete.
 *
 * Results are 0 or the errno value of the failure unless stated otherwise.
 * Paths are zero-terminated host paths. Nothing here allocates memory or
 * throws. fd arguments are plain POSIX descriptors; -1 means none.
 */
#ifndef VORLIX_SAFE_FILE_H
#define VORLIX_SAFE_FILE_H

#include <cstddef>
#include <cstdint>

namespace vorlix::safefile {

/* Opens path for reading. The file must be regular (a link to a regular
 * file is followed). fd receives the descriptor, or -1 on failure; length,
 * when given, the open file's length.
 * Errors: ENOENT nothing there (also a dangling link), EISDIR a folder, EPERM
 * a FIFO, device or socket (refused without blocking), or the errno of
 * stat/open (ENOTDIR, EACCES, ENAMETOOLONG, ...). */
[[nodiscard]] int open_input(const char *path, int &fd, int64_t *length = nullptr) noexcept;

/* What open_input would say about path, without opening it: 0 for a regular
 * file (through a link) with its length in size, else the same errors. */
[[nodiscard]] int input_size(const char *path, int64_t &size) noexcept;

/* Opens path for writing as an empty file of mode 0600, creating it if
 * needed. Refused, with the existing file left as it was: ELOOP a symbolic
 * link at path, EISDIR a folder, EPERM a FIFO, device or socket, EPERM the
 * same file (device and inode) as input_fd when input_fd is not -1. A file
 * this call created is removed again when a later step fails. Other errors:
 * the errno of open/ftruncate (ENOENT missing folder, EACCES, ...).
 * "/proc/self/fd/N" alone is the caller's own descriptor N (an anonymous file
 * in memory): it is reopened through the process's descriptor table, which
 * no one else can change, and must be a regular file as well. */
[[nodiscard]] int create_output(const char *path, int &fd, int input_fd = -1) noexcept;

/* Creates path as a new empty file of mode 0600; EEXIST when anything is
 * there already (a link included, which is never followed). */
[[nodiscard]] int create_new(const char *path, int &fd) noexcept;

/* Opens an existing regular file for writing in place, without truncation
 * and without creating it (for overwriting a file's content before removal).
 * ENOENT nothing there, ELOOP a link, EISDIR a folder, EPERM anything else
 * that is not a regular file. */
[[nodiscard]] int open_for_overwrite(const char *path, int &fd) noexcept;

/* Reads until size bytes or the end of the file; got receives the count
 * read, also on failure. Interrupted reads are resumed. */
[[nodiscard]] int read_up_to(int fd, void *buffer, size_t size, size_t &got) noexcept;

/* Writes all size bytes, resuming after partial writes. ENOSPC for a full
 * disk (also when the system writes nothing without saying why). */
[[nodiscard]] int write_all(int fd, const void *data, size_t size) noexcept;

/* As write_all, at offset, leaving the file position alone. */
[[nodiscard]] int write_all_at(int fd, const void *data, size_t size, int64_t offset) noexcept;

/* Flushes the file's data to the disk (fdatasync). */
[[nodiscard]] int sync(int fd) noexcept;

/* Whether the file of fd lives in this kernel's memory only (tmpfs, an
 * anonymous memory file), where flushing it or its folder does nothing. */
bool in_memory(int fd) noexcept;

/* Closes a descriptor that was only read; fd becomes -1. */
void close_input(int &fd) noexcept;

/* Closes a descriptor that was written and reports the close's error (a
 * late write error of some file systems); fd becomes -1 either way. */
[[nodiscard]] int close_output(int &fd) noexcept;

/* Removes the name path (a link itself, never its target). */
int remove_file(const char *path) noexcept;

/* Flushes the folder that holds path, so that a file created or renamed
 * there survives a crash. File systems that cannot flush a folder count as
 * success. ENAMETOOLONG when the folder's path exceeds 4095 bytes. */
[[nodiscard]] int sync_folder_of(const char *path) noexcept;

/* Renames from to to, replacing what is at to: a link there is replaced
 * itself, never written through; EISDIR when to is a folder. Then flushes
 * the folder of to (and of from when it differs). A failed rename changes
 * nothing; a failed flush leaves the rename done but perhaps not durable. */
[[nodiscard]] int rename_replace(const char *from, const char *to) noexcept;

/* Replaces the file at path by size bytes of data, atomically: a temporary
 * file of mode 0600 in the same folder, written, flushed, renamed over path,
 * folder flushed. On any failure path keeps its previous content and no
 * temporary file remains. Refused like an output: ELOOP a link at path,
 * EISDIR a folder, EPERM a FIFO, device or socket. */
[[nodiscard]] int replace_whole(const char *path, const void *data, size_t size) noexcept;

/* Copies the regular file from to to (mode 0600). Without overwrite an
 * existing to gives EEXIST; with it, to is replaced in place. to must not be
 * from itself (EPERM, nothing touched) nor a link (ELOOP). The copy is
 * flushed, with its folder; on a failure after to was opened, the partial
 * to is removed. Input errors as open_input. */
[[nodiscard]] int copy_file(const char *from, const char *to, bool overwrite) noexcept;

} // namespace vorlix::safefile

#endif
