// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the files that are never encrypted, decrypted or replaced in
// place: the program's own files and the keyfile of the held key (known by
// their paths and by the files they are), and the excluded extensions.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace vorlix::operation {

// The extensions (lower case, no dot) never encrypted or decrypted in place.
const QStringList &excluded_extensions();

// The program's own files (drive form): its executables (both commands), and the libraries
// and program texts it loads from its folder. None of them is ever changed
// in place: nothing locks a loaded library here.
const QStringList &ProgramOwnFiles();
void SetProgramOwnFilesForTesting(const QStringList &drivePaths);

// The in-place refusals of path (drive form): 0, or 1 (a file of the
// program), 2 (the keyfile of the held key), 7 (an excluded extension).
// Files are compared by their text (letter case aside) and by the file they
// reach, so that another path to the keyfile (a link, a second hard link)
// is refused as well.
int check_in_place_input(const QString &path);
// 1 or 2 of the same checks alone, for an output that would replace the file.
int check_program_or_keyfile(const QString &path);
// The same for a file already resolved: its drive-form path (compared by its
// text) and, when exists, the file it is (device and inode).
int check_program_or_keyfile(const QString &path, bool exists, dev_t device, ino_t inode);
int check_in_place_input(const QString &path, dev_t device, ino_t inode);
// 2 when the file open at fd is the held keyfile by its bytes (a keyfile
// given through a pipe has no name to compare): it begins with the
// keyfile's first 64 bytes, or is all of a shorter keyfile; else 0.
int check_keyfile_content(int fd);
// While one lives, the files of the program and the held keyfile are looked
// up once, not at every check (a run holds one).
class ProtectedFilesScope {
public:
    ProtectedFilesScope();
    ~ProtectedFilesScope();
    ProtectedFilesScope(const ProtectedFilesScope &) = delete;
    ProtectedFilesScope &operator=(const ProtectedFilesScope &) = delete;
};

} // namespace vorlix::operation
