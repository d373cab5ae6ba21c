// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the one place where the program calls the engine, vorlixcore.
//
// The engine works on one file at a time and keeps one state for the whole
// process: every call here comes from the user-interface thread, one after
// the other. While a file is in the engine, the call runs on a worker thread
// and the calling thread keeps serving its events.
#pragma once

#include <QString>
#include <QByteArray>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <sys/types.h>
#include <functional>

namespace vorlix::runner {

// Loads libvorlixcore.so from the program's folder and binds its six
// exports. Empty on success; otherwise the text of the "Fatal error" box
// naming the missing library or export.
QString LoadEngine();
// The same from another folder (tests).
QString LoadEngineFrom(const QString &hostFolder);

// allocate_buffers: true when the engine holds its buffers.
bool AllocateBuffers();
// deallocate_buffers: the engine wipes and releases them.
void DeallocateBuffers();
// Quit: the held key and everything derived from it are wiped first, then
// the engine wipes its key material and buffers and releases them.
void ForgetKeyAndReleaseEngine();
// key_is_text of the engine.
bool KeyIsText(const uint8_t *key, int32_t count);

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
// While one lives, the files of the program and the held keyfile are looked
// up once, not at every check (a run holds one).
class ProtectedFilesScope {
public:
    ProtectedFilesScope();
    ~ProtectedFilesScope();
    ProtectedFilesScope(const ProtectedFilesScope &) = delete;
    ProtectedFilesScope &operator=(const ProtectedFilesScope &) = delete;
};

// Input bytes of the current file read by the engine so far, and its length.
using EngineProgress = std::function<void(int64_t done, int64_t total)>;

// One file through the engine with the held key (exactly 64 characters by
// now), input and output in drive form. inPlace runs the refusals first.
// The result: 0, 1, 2, 7, or the engine's negative code.
int16_t process_file_with_engine(const QString &input, const QString &output, bool encrypting,
                                 bool inPlace, const EngineProgress &progress = {});

} // namespace vorlix::runner
