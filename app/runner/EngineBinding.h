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

// Before the input of an in-place operation is destroyed: proves, in a
// private folder in memory-backed storage (the user's runtime folder, else
// /dev/shm), that the temporary file restores it. After an encryption the
// temporary file is decrypted with the held key and compared with the input
// byte for byte; after a decryption it is encrypted again, which must give
// records of exactly the input's length (a wrong key gives others). 0 when
// proven; 9 (encryption) or 10 (decryption) when not; 1 when it could not be
// checked, with the reason in note.
int VerifyInPlace(bool encrypting, const QString &input, const QString &temporary,
                  QString &note);

// Tests: the folders tried for the check, in place of the runtime folder and
// /dev/shm (an empty list goes back to those).
void SetVerifyRoomsForTesting(const QList<QByteArray> &hostFolders);

// Tests: damages the temporary file before it is verified.
void SetBeforeVerifyForTesting(std::function<void(const QString &temporaryHost)> hook);

} // namespace vorlix::runner
