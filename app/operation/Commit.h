// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - one file through the engine and its commit: the result written
// into a temporary file created exclusively beside its final name, proven
// where the input is to be destroyed, given the input's metadata, and only
// then put under its final name.
//
// In place the order is: the result proven; the input looked at once more
// (a file changed or grown while it was read is kept); the result given the
// input's owner, group, ACL and extended attributes, mode and times. Then
// the commit, which takes the proven results of a folder together
// (CommitTogether): the folder flushed, so that every result's temporary
// name is on the disk; each original moved aside under a name of its own
// and its result renamed to its name (never over anything); the folder
// flushed again, so that the new names are on the disk; and only then the
// originals purged, each pass written to all of them before they are
// flushed. A failure at any step leaves the original whole, and at every
// moment each file is under its name or in a numbered file beside it.
#pragma once

#include "Operation.h"
#include "Plan.h"
#include "WorkSlot.h"

#include <QString>

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vorlix::operation {

// What happened to one file.
struct FileOutcome {
    int code = kDone;
    // Continuation text of its report line (why a check could not run,
    // what could not be kept, where an original was left).
    QString note;
    // Shown path of a file left beside it: partial plaintext of a failed
    // decryption, the result when its rename failed, what is left of an
    // original that could not be purged.
    QString leftover;
    int64_t outputLength = -1;
};

// An in-place result, proven and given its input's metadata, that waits
// for its commit: both files held open, and the file's stop slot, which a
// second signal finds while no thread works on the file.
struct ProvenResult {
    ProvenResult(Folder &f, const Entry &e) : folder(f), entry(e) {}
    Folder &folder;
    const Entry &entry;
    Descriptor input;   // the original
    struct stat before {}; // the original as it was read
    Descriptor made;    // the result, under its temporary name
    QByteArray temporary;
    QByteArray aside; // the original's name once it is set aside
    std::shared_ptr<WorkSlot> slot;
    FileOutcome outcome; // so far; the commit completes it
    // A second signal abandoned it before its commit: no line, the process
    // is ending.
    bool abandoned = false;
};

// What a file needs before the engine: its input open and looked at, and
// its temporary made (in place beside it, else in its output folder). The
// calling thread prepares each file before a lane takes it, so that the
// lanes do the engine's work and make no names.
struct Prepared {
    bool ready = false; // else outcome says how the file ended
    FileOutcome outcome;
    Descriptor input;
    struct stat before {};
    Descriptor made;
    QByteArray temporary;
    bool exists = false; // new files: something stands under the output name
};

// One file's work: prepared on the calling thread, then run there or on an
// engine lane.
struct FileWork {
    const Operation &op;
    const CoreSeams &seams;
    Folder &folder;
    const Entry &entry;
    WorkSlot &slot;
    Prepared &prepared;
    // The purge advice may still be shown (read and set only on the calling
    // thread; a lane never asks, see LaneWindow.h).
    bool *purgeAdvice = nullptr;

    // Opens the input, looks at it and makes the temporary: false when that
    // ends the file (prepared.outcome says how).
    bool prepare();
    // The file's outcome; in place, a proven result is left in proven for
    // CommitTogether instead (the outcome then says kDone so far). events
    // hears the progress (a lane's are silent).
    FileOutcome run(OperationEvents &events, std::unique_ptr<ProvenResult> &proven);

private:
    bool prepareInPlace();
    bool prepareNewFile();
    FileOutcome inPlace(OperationEvents &events, std::unique_ptr<ProvenResult> &proven);
    FileOutcome newFile(OperationEvents &events);
    FileOutcome checkOnly();
};

// Commits the proven results of one folder together, in the order above,
// on the lanes' commit thread (or, for a file that runs alone, on the
// thread that runs the operation); each one's outcome is completed. A
// second signal waits for the end of the whole group; a file it abandoned
// a moment before is left out (abandoned).
void CommitTogether(const std::vector<ProvenResult *> &group, const Operation &op,
                    const CoreSeams &seams);

} // namespace vorlix::operation
