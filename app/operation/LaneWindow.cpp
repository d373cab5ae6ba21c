// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the files that run ahead on the engine's lanes.
#include "LaneWindow.h"

#include "Purge.h"
#include "SetupRecord.h"

#include <algorithm>

namespace vorlix::operation {
namespace {

// Decides which files may run ahead on the lanes and tracks them in posting order until the caller
// pops them. A lane works on a posted file until its finished flag is set; a file that then holds
// a proven result waits for a group commit, after which collectCommitted takes over its outcome.
// Work on the lanes holds raw pointers to files and groups, so neither may be destroyed before its
// flag is set.
bool NamesMayMeet(const QString &a, const QString &b) {
    const auto follows = [](const QString &longer, const QString &shorter) {
        if (!longer.startsWith(shorter, Qt::CaseInsensitive)) {
            return false;
        }
        // Equal names skip this loop and meet; "a.txt" also meets "a.txt12", but not "a.txt1b".
        for (qsizetype i = shorter.size(); i < longer.size(); ++i) {
            if (!longer[i].isDigit()) {
                return false;
            }
        }
        return true;
    };
    return follows(a, b) || follows(b, a);
}

} // namespace

// The cheap tests come first: the randomness value is asked for only when decrypting a file of at
// least kMinFilesizeForRandomness bytes.
bool RunsOnLane(const Operation &op, const Folder &folder, const Entry &e, bool purgeAdvice,
                const CoreSeams &seams) {
    if (e.kind != Entry::File || e.size == 0 || e.size > kLaneFileLimit ||
        (!op.encrypting && e.size < 3)) {
        return false;
    }
    if (op.inPlace && op.encrypting && purgeAdvice && IsAntivirusWatchedType(e.name)) {
        return false; // may ask before its purge
    }
    // A file that seems not encrypted asks before it is decrypted.
    return op.encrypting || e.size < kMinFilesizeForRandomness ||
           seams.fr(ProcPath(folder.fd.get(), e.host), kMinFilesizeForRandomness) >=
               kMinVorlixRandomness;
}

int LaneWindow::freeLane() const {
    for (int lane = 0; lane < 2; ++lane) {
        const bool busy = std::any_of(files_.begin(), files_.end(), [lane](const auto &f) {
            return f->lane == lane && !f->finished.load(std::memory_order_acquire);
        });
        if (!busy) {
            return lane;
        }
    }
    return -1;
}

// The folder must be the one the window's files came from, since their indexes are looked up in
// its entries. A file in commit still holds its proven result, so its names count too.
bool LaneWindow::meets(const Folder &folder, const Entry &e) const {
    for (const auto &f : files_) {
        // A result waiting for its commit has names still to take.
        if (f->finished.load(std::memory_order_acquire) && !f->proven) {
            continue;
        }
        const Entry &other = folder.entries[f->index];
        for (const QString *a : {&e.name, &e.outputName}) {
            for (const QString *b : {&other.name, &other.outputName}) {
                if (NamesMayMeet(*a, *b)) {
                    return true;
                }
            }
        }
    }
    return false;
}

LaneFile &LaneWindow::post(size_t index, int lane, int slot,
                           std::function<void(LaneFile &)> work) {
    auto file = std::make_unique<LaneFile>();
    file->index = index;
    file->lane = lane;
    // Set before the file is handed over, as the lane may begin at once.
    file->slot.store(slot);
    LaneFile *p = file.get();
    // The deque holds pointers, so p stays valid while other files join or leave.
    files_.push_back(std::move(file));
    if (!lanes_.post(lane, [p, work = std::move(work)] { work(*p); }, p->finished)) {
        // Never met (one file per free lane), and never a file told done
        // that was not worked.
        p->outcome.code = kEngineUnavailable;
        // Stored after the code, so whoever sees the flag also sees the outcome.
        p->finished.store(true, std::memory_order_release);
    }
    return *p;
}

void LaneWindow::waitPast(uint64_t mark, const std::function<bool()> &orElse) {
    // A finish between taking the mark and this wait is not lost: with mark 5 the count is already
    // 6, and the wait ends at once.
    lanes_.waitUntil([&] { return lanes_.finished() > mark || orElse(); });
}

bool LaneWindow::settled() const {
    return !group_ && std::all_of(files_.begin(), files_.end(), [](const auto &f) {
        return f->finished.load(std::memory_order_acquire) || FileAbandoned(f->slot.load());
    });
}

void LaneWindow::commitWaiting(std::function<void(const std::vector<ProvenResult *> &)> commit) {
    group_ = std::make_unique<Group>();
    for (const auto &f : files_) {
        if (f->waitingForCommit()) {
            // Keeps the file out of the next group and out of the waiting count.
            f->inCommit = true;
            group_->files.push_back(f.get());
            group_->results.push_back(f->proven.get());
        }
    }
    Group *group = group_.get();
    lanes_.post(
        EngineLanes::kCommitLane, [group, commit = std::move(commit)] { commit(group->results); },
        group->done);
}

bool LaneWindow::collectCommitted() {
    if (!group_ || !group_->done.load(std::memory_order_acquire)) {
        return false;
    }
    for (LaneFile *f : group_->files) {
        f->outcome = f->proven->outcome;
        f->abandoned = f->proven->abandoned;
        if (!f->abandoned) {
            // Done and not yet in the report: named by a stop from now on,
            // before its slot is given back.
            LaneFileFinished(f->index, f->proven->slot->name());
        }
        // Only after the outcome is copied: this destroys the result and lets done() hold, unless
        // the file was abandoned.
        f->proven.reset();
        f->inCommit = false;
    }
    group_.reset();
    return true;
}

size_t LaneWindow::waitingForCommit() const {
    return size_t(std::count_if(files_.begin(), files_.end(),
                                [](const auto &f) { return f->waitingForCommit(); }));
}

// Stricter than settled() about files: an abandoned one counts as in work until its lane finishes
// it. A running commit is not looked at.
bool LaneWindow::idle() const {
    return std::all_of(files_.begin(), files_.end(), [](const auto &f) {
        return f->finished.load(std::memory_order_acquire);
    });
}

} // namespace vorlix::operation
