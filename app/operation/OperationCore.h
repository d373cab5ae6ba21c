// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the operation core: one encryption or decryption run over a set
// of files, known to no window.
//
// An Operation is a value: what to do, on which files, with which key. The
// core plans the run (Plan.h: every folder listed once, each matching file
// resolved once, its folder's descriptor and its exact name as listed) and
// carries that reference through the engine, the in-place proof, the purge
// and the rename (Commit.h). Letter case is ignored only where names are
// matched against a specification or compared for duplicate outputs; files
// are opened, created, renamed and removed by their exact names, and the
// engine is given the descriptor the core opened, never the name again.
//
// Its promises: every result is written into a temporary file created
// exclusively beside its final name and renamed there only after success,
// so no partial output ever stands under a final name and a failure never
// touches a file that was there before; in place, nothing is destroyed
// before its replacement is proven (InPlaceCheck.h), nor when the input
// changed while it was read, and the result takes the original's owner,
// group, ACL, extended attributes, mode and times; every folder written in
// is locked against a second run, and every folder read against a writer
// (flock), before any file is touched; an output tree that overlaps the
// input tree is refused; what an interrupted run left is put right first
// (Recovery.h); every matching name gets a report line, links and special
// files included (never followed, never processed).
//
// Where the machine has two cores, small files run two at a time on two
// engine lanes (LaneWindow.h); the report stays in file order, and a file
// that may ask a question, a large file and anything else runs alone.
//
// The core tells its front end what happens (OperationEvents) and asks it
// typed questions; the report window, the command line and the reliability
// test are such front ends.
#pragma once

#include "Operation.h"

#include <QString>

#include <memory>

namespace vorlix::operation {

class EngineLanes;
class Plan;
struct FileOutcome;
struct Folder;

class OperationCore {
public:
    explicit OperationCore(const Operation &op, CoreSeams seams = {});
    ~OperationCore();
    OperationCore(const OperationCore &) = delete;
    OperationCore &operator=(const OperationCore &) = delete;

    // Lists the operation's folders (each once) without touching a file.
    PlanFacts plan();
    // Runs the operation (planning first when plan() was not called).
    RunSummary run(OperationEvents &events);

    // The shown form of a path (host form).
    static QString Shown(const QString &drivePath);

private:
    enum class Next { Go, Stop };
    bool runFolder(Folder &folder, OperationEvents &events, RunSummary &summary);
    bool runOnLanes(Folder &folder, size_t &next, OperationEvents &events, RunSummary &summary);
    Next runAlone(Folder &folder, size_t index, OperationEvents &events, RunSummary &summary);
    void report(Folder &folder, size_t index, const FileOutcome &outcome,
                OperationEvents &events, RunSummary &summary);
    void flushOutput(Folder &folder, OperationEvents &events);

    Operation op_;
    CoreSeams seams_;
    std::unique_ptr<Plan> plan_;
    bool planned_ = false;
    bool purgeAdvice_ = true;
    EngineLanes *lanes_ = nullptr; // during a run, where there are two
};

} // namespace vorlix::operation
