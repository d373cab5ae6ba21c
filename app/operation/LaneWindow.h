// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the files that run ahead on the engine's two lanes while the
// report follows in file order.
//
// The rule of questions: the core asks its front end a question only from
// the thread that runs the operation, never from a lane. So a file that may
// lead to a question (one that seems not encrypted before its decryption,
// one whose purge may bring the advice) runs on the calling thread, alone;
// RunsOnLane decides it, once per file, before the file begins.
#pragma once

#include "Commit.h"
#include "EngineWorker.h"
#include "Plan.h"
#include "StopSignals.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vorlix::operation {

// Files up to this size run two at a time; a larger one fills both cores
// by itself (the engine's own stages).
inline constexpr int64_t kLaneFileLimit = 4 << 20;
// Files done on the lanes and not yet reported, at most (with those in
// work): enough that one lane goes on through small files while the other
// works a larger one (six left a lane idle for a tenth of an in-place run).
// A second signal names those done without a line.
inline constexpr size_t kLaneWindow = 24;
static_assert(kLaneWindow <= kUnreportedFiles, "a stop must be able to name every unreported file");
static_assert(kLaneWindow + 1 <= size_t(kWorkSlots), "each file in work holds a stop slot");

// Whether the file may run on a lane: a small regular file that can lead to
// no question. purgeAdvice: the purge advice may still be shown.
bool RunsOnLane(const Operation &op, const Folder &folder, const Entry &e, bool purgeAdvice,
                const CoreSeams &seams);

// In place, the proven results that wait are committed together once this
// many wait (or sooner, when no more could join them soon): two flushes of
// the folder and a flush per purge pass for the whole group instead of for
// each file.
inline constexpr size_t kCommitGroup = 8;

struct LaneFile {
    size_t index = 0; // in its folder's entries
    int lane = -1;
    FileOutcome outcome;
    std::atomic<bool> finished{false}; // the lane is done with it
    std::atomic<int> slot{-1};        // its stop slot until the lane is done with it
    // In place: the proven result, until the calling thread commits it.
    std::unique_ptr<ProvenResult> proven;
    bool inCommit = false;  // its group is being committed
    // Abandoned by a second signal before its lane began it or before its
    // commit: no line.
    bool abandoned = false;

    bool waitingForCommit() const {
        return finished.load(std::memory_order_acquire) && proven != nullptr && !inCommit;
    }
    // Its outcome is final: it may be reported.
    bool done() const {
        return finished.load(std::memory_order_acquire) && proven == nullptr && !abandoned;
    }
};

class LaneWindow {
public:
    explicit LaneWindow(EngineLanes &lanes) : lanes_(lanes) {}
    // The caller has waited for every file it posted.
    ~LaneWindow() = default;
    LaneWindow(const LaneWindow &) = delete;
    LaneWindow &operator=(const LaneWindow &) = delete;

    bool empty() const { return files_.empty(); }
    bool full() const { return files_.size() >= kLaneWindow; }
    // The first in file order: the one the report shows in work.
    LaneFile &head() { return *files_.front(); }
    const std::deque<std::unique_ptr<LaneFile>> &files() const { return files_; }
    // A lane with no file in work, or -1.
    int freeLane() const;
    // Two files whose names could meet in a folder never run at once: one
    // name, or one followed by digits only (the temporary and set-aside
    // names of the other), letter case aside; input or output of one against
    // input or output of the other.
    bool meets(const Folder &folder, const Entry &e) const;
    // Runs work for the file at index on lane; the file, prepared already
    // and holding stop slot slot, joins the window.
    LaneFile &post(size_t index, int lane, int slot, std::function<void(LaneFile &)> work);
    // The head leaves the window once it is finished.
    void pop() { files_.pop_front(); }
    // A mark of how many files the lanes have finished so far: take it
    // before looking at the files, then wait past it.
    uint64_t mark() const { return lanes_.finished(); }
    // Serves the calling thread's events until a file finishes after mark,
    // or orElse() holds.
    void waitPast(uint64_t mark, const std::function<bool()> &orElse);
    // Every file in the window is over: finished, or abandoned by a second
    // signal, and no group is in commit.
    bool settled() const;
    // No file is in work on a lane.
    bool idle() const;

    // The commit of proven results, one group at a time, on the lanes'
    // commit thread. How many wait for it:
    size_t waitingForCommit() const;
    bool committing() const { return group_ != nullptr; }
    // Starts commit on all those waiting (none may be in commit).
    void commitWaiting(std::function<void(const std::vector<ProvenResult *> &)> commit);
    // When the group's commit has ended, its files take their outcomes (and
    // a stop names them until they are reported); false when it has not.
    bool collectCommitted();

private:
    struct Group {
        std::vector<LaneFile *> files;
        std::vector<ProvenResult *> results;
        std::atomic<bool> done{false};
    };
    EngineLanes &lanes_;
    std::deque<std::unique_ptr<LaneFile>> files_;
    std::unique_ptr<Group> group_;
};

} // namespace vorlix::operation
