// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - one file's place among the stop signals' slots (StopSignals.h),
// held from before its temporary file exists until its work is over, by
// whichever thread has the file: a proven result waiting for the commit of
// its group keeps its slot while no thread works on it.
//
// Made before the temporary is created, so a second signal never finds a
// temporary that no slot names; its end is the file's end, whatever path
// the work took.
#pragma once

#include "FolderFiles.h"
#include "StopSignals.h"

#include <QByteArray>

namespace vorlix::operation {

class WorkSlot {
public:
    explicit WorkSlot(const QByteArray &shownName)
        : name_(shownName), slot_(ReserveFile(name_)) {}
    ~WorkSlot() {
        if (!leftOut_) {
            FileWorkEnded(slot_);
        }
    }
    WorkSlot(const WorkSlot &) = delete;
    WorkSlot &operator=(const WorkSlot &) = delete;

    // Creates the file's temporary (CreateTemporary) and names it: from now
    // on a second signal removes it. The descriptor, or -1 with error set.
    int createTemporary(int folderFd, const QByteArray &base, QByteArray &name, int &error) {
        const int fd = CreateTemporary(folderFd, base, name, error);
        working(fd >= 0 ? ProcPath(folderFd, name) : QByteArray());
        return fd;
    }
    // Work without a temporary of its own (or with one made elsewhere).
    void working(const QByteArray &temporaryHostPath = QByteArray()) {
        FileInWork(slot_, temporaryHostPath, name_);
    }
    // The original is about to be set aside and replaced: a second signal
    // now waits for the file's end.
    void committing() { CommittingFile(slot_); }
    // The file is left as it is, a second signal having come before its
    // work went on: its slot keeps naming its temporary, which the end of
    // the process removes (ExitIfAsked).
    void leftOut() { leftOut_ = true; }
    int slot() const { return slot_; }
    const QByteArray &name() const { return name_; }

private:
    QByteArray name_;
    int slot_;
    bool leftOut_ = false;
};

} // namespace vorlix::operation
