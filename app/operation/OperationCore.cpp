// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the operation core.
#include "OperationCore.h"

#include "Commit.h"
#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "EraseMedium.h"
#include "FileSpec.h"
#include "Folders.h"
#include "LaneWindow.h"
#include "Plan.h"
#include "ProtectedFiles.h"
#include "Recovery.h"
#include "SetupRecord.h"
#include "StopSignals.h"
#include "TextHelpers.h"
#include "WorkSlot.h"

#include "vorlixcore.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace vorlix::operation {
namespace {

// The events of a file on a lane: no window hears them, and no question is
// ever asked there (RunsOnLane keeps files that may ask on the calling
// thread).
class LaneEvents final : public OperationEvents {
public:
    bool ask(Question, const QString &) override {
        Q_ASSERT(false);
        return false;
    }
    bool stopRequested() override { return false; }
};

// The line of an entry that is no file to work on.
int EntryCode(const Entry &e) {
    switch (e.kind) {
    case Entry::Link:
        return kLinkNotFollowed;
    case Entry::Special:
        return kSpecialFile;
    case Entry::Unusable:
        return kUnusableName;
    case Entry::Vanished:
        return e.error == ENOENT ? int(VORLIX_INPUT_NOT_FOUND) : int(kVanished);
    case Entry::File:
        break;
    }
    return kDone;
}

} // namespace

bool OperationEvents::stopPending() {
    return StopSignalled();
}

OperationCore::OperationCore(const Operation &op, CoreSeams seams)
    : op_(op), seams_(std::move(seams)), plan_(std::make_unique<Plan>(op_)) {
    if (!seams_.fr) {
        seams_.fr = [](const QByteArray &host, int32_t min) { return files::FrHost(host, min); };
    }
    if (!seams_.purgeFiles && seams_.purge) {
        seams_.purgeFiles = [purge = seams_.purge](const QList<QByteArray> &hosts,
                                                   int32_t value) {
            std::vector<bool> purged;
            for (const QByteArray &host : hosts) {
                purged.push_back(purge(host, value));
            }
            return purged;
        };
    }
    if (!seams_.purge) {
        seams_.purge = [](const QByteArray &host, int32_t value) {
            return files::PurgeHostFile(host, value) >= -3;
        };
    }
    if (!seams_.purgeFiles) {
        seams_.purgeFiles = [](const QList<QByteArray> &hosts, int32_t value) {
            std::vector<bool> purged;
            for (const int16_t r : files::PurgeHostFiles(hosts, value)) {
                purged.push_back(r >= -3);
            }
            return purged;
        };
    }
}

OperationCore::~OperationCore() = default;

QString OperationCore::Shown(const QString &drivePath) {
    return files::ShownPath(drivePath);
}

PlanFacts OperationCore::plan() {
    planned_ = true;
    return plan_->build();
}

RunSummary OperationCore::run(OperationEvents &events) {
    RunSummary summary;
    const PlanFacts facts = plan();
    if (!facts.overlap.isEmpty()) {
        summary.refused = true;
        summary.message = facts.overlap;
        return summary;
    }
    if (!facts.duplicateA.isEmpty()) {
        summary.refused = true;
        summary.duplicates = true;
        return summary;
    }
    QStringList warnings;
    if (!plan_->lock(summary.message, warnings)) {
        summary.refused = true;
        return summary;
    }
    for (const QString &w : warnings) {
        events.note(w, false);
    }
    purgeAdvice_ = true;
    const ProtectedFilesScope protectedFiles; // read by both lanes
    // VORLIX_RUNNER_LANES=1 runs one file at a time; 2 runs two even on
    // one core (tests); unset: two where there are two cores.
    const int wanted = qEnvironmentVariableIntValue("VORLIX_RUNNER_LANES");
    std::unique_ptr<EngineLanes> lanes;
    if (wanted != 1) {
        lanes = std::make_unique<EngineLanes>(wanted == 2);
    }
    lanes_ = lanes && lanes->available() ? lanes.get() : nullptr;
    for (const auto &folder : plan_->folders()) {
        if (!runFolder(*folder, events, summary)) {
            summary.stopped = true;
            break;
        }
    }
    plan_->finishOutputs();
    lanes_ = nullptr;
    return summary;
}

bool OperationCore::runFolder(Folder &folder, OperationEvents &events, RunSummary &summary) {
    if (!folder.error.isEmpty()) {
        events.note(QStringLiteral("Cannot read the folder ") + folder.shown +
                        QStringLiteral(": ") + folder.error + QLatin1Char('.'),
                    true);
        ++summary.notDone;
        return !events.stopRequested();
    }
    for (const QString &line : folder.notes) {
        events.note(line, true);
        ++summary.notDone;
    }
    // Files the engine will be given (an empty one or a too short one is
    // only a line).
    const bool hasFiles =
        std::any_of(folder.entries.begin(), folder.entries.end(), [this](const Entry &e) {
            return e.kind == Entry::File && e.size >= (op_.encrypting ? 1 : 3);
        });
    if (hasFiles && !op_.inPlace && !op_.checkOnly && folder.outFd < 0) {
        // A mirrored folder is made when it is to get a file, its missing
        // parents with it.
        (void)plan_->makeOutput(folder);
    }
    // In place every folder with numbered files may hold what an
    // interrupted run left, whatever else it holds; new outputs only
    // beside the outputs of this run's files.
    if (op_.inPlace ? !folder.numbered.empty() : hasFiles) {
        const Recovery::Outcome put = Recovery(op_, seams_).putRight(folder);
        if (put.changed) {
            plan_->relist(folder);
        }
        // Done by the interrupted run, or left as they are: not this run's.
        std::erase_if(folder.entries,
                      [&](const Entry &e) { return put.leftOut.contains(e.host); });
        for (const QString &line : put.lines) {
            events.note(line, false);
        }
    }
    if (folder.entries.empty()) {
        return true;
    }
    if (hasFiles && op_.inPlace && !op_.checkOnly) {
        // Said once per folder, before its first purge.
        if (const QString w = files::OverwriteWarning(files::MediumOfFolder(folder.fd.get()));
            !w.isEmpty()) {
            events.note(w, false);
        }
    }
    events.folderStarted(files::TxtEncDec(QStringLiteral("Encrypting"), op_.encrypting) +
                         QLatin1Char(' ') + op_.inputSpec + QStringLiteral(" in ") +
                         folder.shown);
    size_t next = 0;
    for (;;) {
        if (lanes_ != nullptr && !runOnLanes(folder, next, events, summary)) {
            flushOutput(folder, events);
            return false;
        }
        if (next >= folder.entries.size()) {
            break;
        }
        // A stop asked for while no file was in work (during the planning,
        // between folders) comes before the next file, not after it.
        if (events.stopPending() && events.stopRequested()) {
            flushOutput(folder, events);
            return false;
        }
        // A file that runs alone.
        if (runAlone(folder, next++, events, summary) == Next::Stop) {
            flushOutput(folder, events);
            return false;
        }
    }
    QStringList inputs, outputs;
    for (const Entry &e : folder.entries) {
        if (e.kind == Entry::File) {
            inputs << e.name;
            outputs << e.outputName;
        }
    }
    flushOutput(folder, events);
    events.folderFinished(inputs, outputs);
    return true;
}

bool OperationCore::runOnLanes(Folder &folder, size_t &next, OperationEvents &events,
                               RunSummary &summary) {
    LaneWindow window(*lanes_);
    const auto startHead = [&] {
        const Entry &e = folder.entries[window.head().index];
        FileStart start;
        start.name = e.shown;
        start.length = e.size;
        events.fileStarted(start);
        events.working(true);
        events.progress(0, e.size);
    };
    const auto reportLane = [&](const LaneFile &f) {
        const int64_t size = folder.entries[f.index].size;
        events.progress(size, size);
        events.working(false);
        report(folder, f.index, f.outcome, events, summary);
        FileReported(f.index, SignalName(folder, folder.entries[f.index]));
    };
    // Whether the next file goes on a lane, decided once (it may read the
    // file).
    size_t decided = SIZE_MAX;
    bool decidedOnLane = false;
    const auto nextOnLane = [&] {
        if (decided != next) {
            decided = next;
            decidedOnLane =
                RunsOnLane(op_, folder, folder.entries[next], purgeAdvice_, seams_);
        }
        return decidedOnLane;
    };
    bool stop = false;
    for (;;) {
        if (!stop && window.empty() && events.stopPending() && events.stopRequested()) {
            return false;
        }
        // Taken before any file is looked at: a file that finishes from
        // here on ends the wait below.
        const uint64_t mark = window.mark();
        // Start files on the free lanes, unless a stop, a pause or an exit
        // is pending.
        while (!stop && next < folder.entries.size() && !window.full() &&
               !ExitAfterFilesInWork() && !events.stopPending()) {
            const int lane = window.freeLane();
            if (lane < 0 || !nextOnLane() ||
                (!op_.checkOnly && window.meets(folder, folder.entries[next]))) {
                break;
            }
            ++summary.filesListed;
            const bool first = window.empty();
            const size_t index = next++;
            // Its input opened and its temporary made here, the lane does the
            // rest.
            const Entry &e = folder.entries[index];
            auto slot = std::make_shared<WorkSlot>(SignalName(folder, e));
            auto prepared = std::make_shared<Prepared>();
            FileWork{op_, seams_, folder, e, *slot, *prepared, nullptr}.prepare();
            const int slotIndex = slot->slot();
            window.post(index, lane, slotIndex, [this, &folder, index, slot = std::move(slot),
                                                 prepared = std::move(prepared)](
                                                    LaneFile &f) mutable {
                // A second signal before the lane began: the file stays as it
                // is, its temporary named in its slot until the end.
                if (ExitAfterFilesInWork() || FileAbandoned(slot->slot())) {
                    if (prepared->ready) {
                        slot->leftOut();
                    }
                    f.abandoned = true;
                    return;
                }
                LaneEvents quiet;
                FileWork work{op_, seams_, folder, folder.entries[index], *slot, *prepared,
                              nullptr};
                f.outcome = work.run(quiet, f.proven);
                if (f.proven) {
                    // It waits for the commit of its group, in its own slot.
                    f.proven->slot = std::move(slot);
                    return;
                }
                LaneFileFinished(index, slot->name());
                f.slot.store(-1);
                slot.reset();
            });
            if (first) {
                startHead();
            }
        }
        // In place, proven results are committed together (CommitTogether)
        // on the lanes' commit thread while the lanes go on: when enough of
        // them wait, or no more could join them soon.
        window.collectCommitted();
        const size_t waiting = window.waitingForCommit();
        if (waiting > 0 && !window.committing() && !ExitAfterFilesInWork() &&
            (waiting >= kCommitGroup || window.full() || window.idle() || stop ||
             events.stopPending())) {
            window.commitWaiting([this](const std::vector<ProvenResult *> &group) {
                CommitTogether(group, op_, seams_);
            });
        }
        // Report the files that are done, in order. Files already in work
        // are finished and reported after a stop too.
        while (!window.empty() && window.head().done()) {
            reportLane(window.head());
            window.pop();
            if (!window.empty()) {
                startHead();
            }
            stop = stop || events.stopRequested();
        }
        if (ExitAfterFilesInWork() && window.settled()) {
            // A second signal: what is done gets its line, then the end.
            // Results still waiting for their commit are abandoned.
            bool head = true;
            for (const auto &f : window.files()) {
                if (f->done()) {
                    if (!head) {
                        FileStart start;
                        start.name = folder.entries[f->index].shown;
                        start.length = folder.entries[f->index].size;
                        events.fileStarted(start);
                    }
                    reportLane(*f);
                }
                head = false;
            }
            ExitIfAsked();
        }
        if (!window.empty()) {
            if (seams_.beforeLaneWait) {
                seams_.beforeLaneWait([&window] {
                    return std::all_of(window.files().begin(), window.files().end(),
                                       [](const auto &f) {
                                           return f->finished.load(std::memory_order_acquire);
                                       });
                });
            }
            window.waitPast(mark, [&] { return ExitAfterFilesInWork() && window.settled(); });
            continue;
        }
        return !stop;
    }
}

OperationCore::Next OperationCore::runAlone(Folder &folder, size_t index,
                                            OperationEvents &events, RunSummary &summary) {
    const Entry &e = folder.entries[index];
    const bool encrypting = op_.encrypting;
    FileStart start;
    start.name = e.shown;
    ++summary.filesListed;
    FileOutcome outcome;
    if (e.kind != Entry::File) {
        outcome.code = EntryCode(e);
        events.fileStarted(start);
    } else if (e.size == 0) {
        outcome.code = kEmptyFile;
        events.fileStarted(start);
    } else if (!encrypting && e.size < 3) {
        outcome.code = kTooSmall;
        events.fileStarted(start);
    } else {
        start.length = e.size;
        events.fileStarted(start);
        // A check asks too: a plaintext file may "decrypt" without an error,
        // and is no good encrypted file.
        if (!encrypting && e.size >= kMinFilesizeForRandomness &&
            seams_.fr(ProcPath(folder.fd.get(), e.host), kMinFilesizeForRandomness) <
                kMinVorlixRandomness &&
            !events.ask(Question::Anomaly, folder.shown + e.shown)) {
            FileResult r;
            r.length = e.size;
            r.skipped = true;
            r.text = QStringLiteral("skipped (file seems not encrypted)");
            ++summary.notDone;
            events.fileFinished(r);
            const bool last = index + 1 >= folder.entries.size();
            if (!last && events.ask(Question::Abort, folder.shown + e.shown)) {
                return Next::Stop;
            }
            return events.stopRequested() ? Next::Stop : Next::Go;
        }
        events.working(true);
        events.progress(0, e.size);
        {
            auto slot = std::make_shared<WorkSlot>(SignalName(folder, e));
            Prepared prepared;
            FileWork work{op_, seams_, folder, e, *slot, prepared, &purgeAdvice_};
            std::unique_ptr<ProvenResult> proven;
            work.prepare();
            outcome = work.run(events, proven);
            if (proven) {
                proven->slot = std::move(slot);
                CommitTogether({proven.get()}, op_, seams_);
                if (proven->abandoned) {
                    // Its temporary is gone, its original as it was: no line,
                    // the process is ending.
                    ExitIfAsked();
                    return Next::Stop;
                }
                outcome = proven->outcome;
            }
        }
        events.progress(e.size, e.size);
        events.working(false);
    }
    report(folder, index, outcome, events, summary);
    FileReported(index, SignalName(folder, e));
    ExitIfAsked();
    return events.stopRequested() ? Next::Stop : Next::Go;
}

void OperationCore::report(Folder &folder, size_t index, const FileOutcome &outcome,
                           OperationEvents &events, RunSummary &summary) {
    const Entry &e = folder.entries[index];
    FileResult r;
    r.length = e.size;
    r.code = outcome.code;
    ResultDetails d;
    d.encrypting = op_.encrypting;
    d.newOutputFile = !op_.inPlace;
    d.outputName = files::PrintableName(e.outputName);
    d.extension = files::ExtensionOf(e.name, true);
    d.drive = folder.drivePath.isEmpty() ? QChar() : folder.drivePath.at(0).toUpper();
    r.done = r.code == kDone || r.code == kRenameFailed || r.code == kFloppyRenameFailed;
    if (r.done) {
        ++summary.filesDone;
        summary.bytesDone += e.size;
    } else {
        ++summary.notDone;
    }
    if (r.code == kDone && !op_.inPlace && !op_.checkOnly) {
        folder.renamed = true; // a new name to flush with the folder
    }
    if (r.code == kDone && !op_.checkOnly) {
        r.outputName = op_.inPlace ? e.shown : d.outputName;
        r.outputLength = outcome.outputLength;
    } else if (r.code == kDone) {
        r.outputLength = outcome.outputLength; // what the check decrypted
    }
    d.outputLength = std::max<int64_t>(0, outcome.outputLength);
    d.temporaryPath = outcome.leftover;
    const bool noteInText = r.code == kNotChecked || r.code == kSetAsideFailed;
    d.reason = r.code == kVanished ? files::ErrorDescription(e.error) : outcome.note;
    if (op_.checkOnly && r.code == kDone) {
        r.text = QStringLiteral("OK");
    } else if (op_.checkOnly && r.code == kDecryptionUnproven) {
        r.text = QStringLiteral("Verification failed: the file decrypts, but not back to itself "
                                "(is the key right?).");
    } else {
        r.text = ResultText(r.code, d);
    }
    if (r.code <= -16 && r.code >= -99 && !op_.checkOnly && !outcome.leftover.isEmpty()) {
        // Beside the input the name alone says where.
        QString where = outcome.leftover;
        if (where.startsWith(folder.shown) &&
            !where.mid(folder.shown.size()).contains(QLatin1Char('/'))) {
            where = where.mid(folder.shown.size());
        }
        r.text += kLineEnd + kContinuation + QStringLiteral("Partial plaintext may be in ") +
                  where + QLatin1Char('.');
    }
    if (!outcome.note.isEmpty() && !noteInText) {
        r.text += kLineEnd + kContinuation + outcome.note;
    }
    events.fileFinished(r);
}

void OperationCore::flushOutput(Folder &folder, OperationEvents &events) {
    if (!folder.renamed || folder.outFd < 0) {
        return;
    }
    folder.renamed = false;
    if (::fsync(folder.outFd) != 0 && errno != EINVAL && errno != EROFS) {
        events.note(QStringLiteral("Warning: the folder ") + Shown(folder.outDrivePath) +
                        QStringLiteral(" could not be flushed to the disk (") +
                        files::ErrorDescription(errno) +
                        QStringLiteral("); a crash now could lose the new names in it."),
                    false);
    }
}

} // namespace vorlix::operation
