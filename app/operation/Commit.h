// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - one file through the engine and its commit: the result written
// into a temporary file created exclusively beside its final name, proven
// where the input is to be destroyed, given the input's metadata, and only
// then put under its final name.
//
// In place the order is: the result proven; the input looked at once more
// (a file changed or grown while it was read is kept); the result given the
// input's owner, group, ACL and extended attributes, mode and times; the
// original moved aside under a name of its own; the result renamed to the
// input's name (never over anything); that name flushed; and only then the
// original purged. A failure at any step leaves the original whole.
#pragma once

#include "Operation.h"
#include "Plan.h"
#include "WorkSlot.h"

#include <QString>

#include <cstdint>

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

// One file's work, on the calling thread or on an engine lane.
struct FileWork {
    const Operation &op;
    const CoreSeams &seams;
    Folder &folder;
    const Entry &entry;
    OperationEvents &events; // progress (a lane's events are silent)
    WorkSlot &slot;
    // The purge advice may still be shown (read and set only on the calling
    // thread; a lane never asks, see LaneWindow.h).
    bool *purgeAdvice = nullptr;

    FileOutcome run();

private:
    FileOutcome inPlace();
    FileOutcome newFile();
    FileOutcome checkOnly();
};

} // namespace vorlix::operation
