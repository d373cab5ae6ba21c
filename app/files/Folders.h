// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - folders, files, drives and free space, in drive-form paths.
//
// Listings hold regular files and real folders only: links, devices, fifos
// and sockets are left out, and links to folders are never followed, so that
// no operation reaches through a link. Names that cannot be written in drive
// form are left out too. Names come sorted as a reader expects them: regardless
// of case first, then by their bytes.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <sys/types.h>

namespace vorlix::files {

// Appends "\" to a non-empty path that lacks it.
// What a failed file-system call means, as messages and report lines say it
// ("Path not found", "Permission denied", ...).
QString ErrorDescription(int error);

QString AddTrailingBackslash(const QString &path);

// A regular file, or a link to one: what can be opened as an input. A
// folder, a FIFO, a device or a dangling link is no file.
bool FileExists(const QString &path);
// Anything at all at path (a file, folder, link or special file).
bool PathTaken(const QString &path);
bool FolderExists(const QString &path);

// Files of folder matching spec; -1 when the folder cannot be read (errorText
// then says why; the caller tells the user). With spec
// "*.*" and totalSize not -1 on entry, the count of all files and totalSize
// untouched; else totalSize becomes the total size of the counted files.
int32_t CountFiles(const QString &folder, const QString &spec, bool stopAtFirst,
                   QString &errorText, int64_t &totalSize);

// Readable subfolders of folder; -1 when it cannot be read. No folder here
// has a system attribute, so excludeSystem changes nothing.
int32_t CountSubfolders(const QString &folder, bool excludeSystem, bool stopAtFirst,
                        QString &errorText);

QStringList ListFileNames(const QString &folder);
// The regular files left out of the listings because their names cannot be
// written in drive form (they hold ":" or "\", or are not valid UTF-8), in
// name order; the file list shows them as not choosable.
QStringList ListUnshownFileNames(const QString &folder);
// The entries that are neither regular files nor folders: symbolic links
// (never followed) and FIFOs, sockets and devices, in name order.
void ListOtherEntries(const QString &folder, QStringList &links, QStringList &specials);
// The file and subfolder names of folder in one reading; false with
// errorText when it cannot be read.
bool ListFolder(const QString &folder, QStringList &fileNames, QStringList &folderNames,
                QString &errorText, QStringList *unshownFileNames = nullptr);
// Device and inode of the file or folder at a drive-form path (a link counts
// as what it reaches); false when there is none.
bool FileIdentity(const QString &path, dev_t &device, ino_t &inode);
// Whether two folders (drive form) are one folder on the disk; when either
// cannot be reached, whether their texts agree regardless of case.
bool SameFolder(const QString &a, const QString &b);

// Renames from over to (both drive form, one file system), then flushes the
// folder so the new name survives a crash; a link at to is replaced, never
// written through. False when the rename failed, or when the flush failed
// (then the rename is done but may not survive a crash).
bool RenameReplacing(const QString &from, const QString &to);
// The length of a regular file (a link to one counts as the file); -1 when
// there is none.
int64_t FileLength(const QString &path);
QStringList ListSubfolderNames(const QString &folder);

// Copies the files of src matching inSpec to dst under names derived from
// outSpec; returns the number of matching files not copied (-1 when src
// cannot be read). A copy is never made onto its source, through a link or
// into a special file; copies are flushed, mode 0600, and a failed copy
// leaves no partial target.
int32_t CopyMatchingFiles(const QString &src, const QString &inSpec, const QString &dst,
                          const QString &outSpec, bool overwrite);

// The folder the user chooses in the folder browser, in drive form without
// a trailing "\"; empty when cancelled or not reachable in drive form.
QString BrowseForFolder(const QString &title);

// 26: the per-user application-data folder (the host's generic data folder,
// ~/.local/share); empty for any other id.
inline constexpr int kAppDataFolder = 26;
QString SpecialFolderPath(int id);

// base\subfolder\fileName under the application-data folder (or the first
// fixed drive); the folder is made when missing.
QString AppDataFilePath(const QString &fileName, const QString &subfolder);

// "C:" here: the first drive that is a fixed disk (A: and B: never are).
QString FirstFixedDrive();
bool DriveIsReady(const QString &drive);

// Free bytes available to the caller and total bytes of the file system that
// holds the deepest existing folder of path; 0, or -1 when there is none.
int GetDiskFreeSpace(const QString &path, double &freeBytes, double &totalBytes);

} // namespace vorlix::files
