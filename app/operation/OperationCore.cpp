// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the operation core.
#include "OperationCore.h"

#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "EngineBinding.h"
#include "FileSpec.h"
#include "Folders.h"
#include "InPlaceCheck.h"
#include "ProtectedFiles.h"
#include "Purge.h"
#include "SetupRecord.h"
#include "StopSignals.h"
#include "TextHelpers.h"

#include "vorlixcore.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix::operation {


namespace {

constexpr int kNameMax = 255;

// The path through which the engine reaches a name in a folder that the
// core holds open: the name is resolved in that very folder, whatever has
// happened to the folder's own path since.
QByteArray ProcPath(int folderFd, const QByteArray &name) {
    return "/proc/self/fd/" + QByteArray::number(folderFd) + '/' + name;
}

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Names as a reader expects them: regardless of case, then by their bytes.
bool NameBefore(const QString &a, const QByteArray &ra, const QString &b, const QByteArray &rb) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : ra < rb;
}

// Creates base followed by the lowest number whose name is free, free
// meaning that exclusive creation of exactly that name succeeds: nothing
// there is ever opened, emptied or removed because its name resembles a
// temporary one. The descriptor (read-write), or -1 with error set.
int CreateTemporary(int folderFd, const QByteArray &base, QByteArray &name, int &error) {
    for (int n = 1; n < 100000; ++n) {
        name = base + QByteArray::number(n);
        if (name.size() > kNameMax) {
            error = ENAMETOOLONG;
            return -1;
        }
        const int fd = ::openat(folderFd, name.constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                0600);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

// Renames name to itself followed by the lowest number under which nothing
// stands (never replacing anything); aside receives the new name.
bool MoveAside(int folderFd, const QByteArray &name, QByteArray &aside) {
    for (int n = 1; n < 100000; ++n) {
        aside = name + QByteArray::number(n);
        if (aside.size() > kNameMax) {
            return false;
        }
        if (::renameat2(folderFd, name.constData(), folderFd, aside.constData(),
                        RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// Removes name only while it is still the file open at fd.
void RemoveIfSame(int folderFd, const QByteArray &name, int fd) {
    struct stat mine, there;
    if (::fstat(fd, &mine) == 0 &&
        ::fstatat(folderFd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(mine, there)) {
        (void)::unlinkat(folderFd, name.constData(), 0);
    }
}

bool NameGone(int folderFd, const QByteArray &name) {
    struct stat st;
    return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == ENOENT;
}

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
};

// Opens name in the folder for reading, never through a link, and tells
// what it is: 0, or the engine's code for a missing or unreadable input.
int OpenInput(int folderFd, const QByteArray &name, Descriptor &input, struct stat &st) {
    input.fd = ::openat(folderFd, name.constData(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (input.fd < 0) {
        return errno == ENOENT ? VORLIX_INPUT_NOT_FOUND : VORLIX_INPUT_OPEN_FAILED;
    }
    if (::fstat(input.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return VORLIX_INPUT_OPEN_FAILED;
    }
    return 0;
}

// Whether the result at resultHost restores the input open at inputFd (as
// it was when read: before).
CheckOutcome Prove(bool encrypting, const QByteArray &resultHost, int inputFd,
                   const struct stat &before, const EngineKey &key, QString &reason) {
    CheckRequest check;
    check.encrypting = encrypting;
    check.result = resultHost;
    check.inputFd = inputFd;
    check.inputLength = int64_t(before.st_size);
    return ProveInPlace(check, key, reason);
}

// The engine on job, its progress told by how far it has read the input.
int32_t RunWithProgress(const EngineJob &job, int inputFd, int64_t length,
                        OperationEvents &events) {
    InputPosition position(job.input, inputFd);
    return RunEngineJob(job, [&] {
        if (const int64_t done = position.read(); done >= 0) {
            events.progress(done, length);
        }
    });
}

// Files up to this size run two at a time; a larger one fills both cores
// by itself (the engine's own stages).
constexpr int64_t kLaneFileLimit = 4 << 20;
// Files done on the lanes and not yet reported, at most (with those in
// work): enough that one lane goes on through small files while the other
// works a larger one (six left a lane idle for a tenth of an in-place run).
// A second signal names those done without a line.
constexpr size_t kLaneWindow = 24;
static_assert(kLaneWindow <= kUnreportedFiles, "a stop must be able to name every unreported file");

// Two files whose names could meet in a folder never run at once: one
// name, or one followed by digits only (the temporary and set-aside names
// of the other), letter case aside.
bool NamesMayMeet(const QString &a, const QString &b) {
    const auto follows = [](const QString &longer, const QString &shorter) {
        if (!longer.startsWith(shorter, Qt::CaseInsensitive)) {
            return false;
        }
        for (qsizetype i = shorter.size(); i < longer.size(); ++i) {
            if (!longer[i].isDigit()) {
                return false;
            }
        }
        return true;
    };
    return follows(a, b) || follows(b, a);
}

// The events of a file on a lane: no window hears them, and no question is
// ever asked there (files that may ask run on the calling thread).
class LaneEvents final : public OperationEvents {
public:
    bool ask(Question, const QString &) override {
        Q_ASSERT(false);
        return false;
    }
    bool stopRequested() override { return false; }
};

} // namespace

struct OperationCore::Entry {
    enum Kind { File, Link, Special, Unusable };
    QByteArray host;    // the exact name
    QString name;       // decoded, for matching and output names
    QString shown;      // as the report shows it (escaped where it prints badly)
    QString outputName; // File only
    Kind kind = File;
    int64_t size = 0;
};

struct OperationCore::Folder {
    QString drivePath, shown; // ending with "\" and "/"
    QByteArray host;          // its host path when planned (messages only)
    int fd = -1;
    QString error; // it could not be read: the line says why
    std::vector<Entry> entries;
    std::vector<QByteArray> subfolders;
    QStringList notes; // subfolders that are not visited, each with its line
    // Where its new output files go (the same descriptor in place).
    QString outDrivePath;
    int outFd = -1;
    bool ownsOutFd = false;
    bool outMissing = false; // a mirrored folder still to be made
    Folder *outParent = nullptr;
    QByteArray outName;      // its name in outParent's output folder
    bool locked = false;
    bool renamed = false; // new names in the output folder, not yet flushed

    ~Folder() {
        if (ownsOutFd && outFd >= 0) {
            ::close(outFd);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// One file's work and what it tells, done on the calling thread or on a
// lane.
struct OperationCore::Work {
    size_t index = 0;
    int lane = -1;
    int slot = -1; // its stop-signal slot
    int code = kDone;
    QString note, temporaryShown;
    int64_t outputLength = 0;
    std::atomic<bool> finished{false}; // the lane is done with it
};

bool OperationEvents::stopPending() {
    return StopSignalled();
}

OperationCore::OperationCore(const Operation &op, CoreSeams seams)
    : op_(op), seams_(std::move(seams)) {
    if (!seams_.fr) {
        seams_.fr = [](const QByteArray &host, int32_t min) { return files::FrHost(host, min); };
    }
    if (!seams_.purge) {
        seams_.purge = [](const QByteArray &host, int32_t value) {
            return files::PurgeHostFile(host, value) >= -3;
        };
    }
}

OperationCore::~OperationCore() = default;

QByteArray OperationCore::SignalName(const Folder &folder, const Entry &e) {
    return (folder.shown + e.shown).toUtf8();
}

QString OperationCore::Shown(const QString &drivePath) {
    return files::ShownPath(drivePath);
}

bool OperationCore::listFolder(Folder &folder) {
    const int copy = ::dup(folder.fd);
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (dir == nullptr) {
        if (copy >= 0) {
            ::close(copy);
        }
        folder.error = files::ErrorDescription(errno);
        return false;
    }
    const QString &spec = op_.inputSpec;
    const QSet<QString> named(op_.inputNames.begin(), op_.inputNames.end());
    const bool byName = !named.isEmpty();
    errno = 0;
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray raw(d->d_name);
        if (raw == "." || raw == "..") {
            continue;
        }
        struct stat st;
        if (::fstatat(folder.fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue; // gone since it was listed
        }
        const QString name = QString::fromUtf8(raw);
        const QString verb = files::TxtEncDec(QStringLiteral("encrypted"), op_.encrypting);
        if (S_ISDIR(st.st_mode)) {
            if (op_.subfolders && !byName && files::IsDriveFormName(raw)) {
                folder.subfolders.push_back(raw);
            } else if (op_.subfolders) {
                folder.notes << QStringLiteral("Vorlix cannot handle the name of the folder ") +
                                    folder.shown + files::PrintableName(raw) +
                                    QStringLiteral(": its files were not ") + verb +
                                    QLatin1Char('.');
            }
            continue;
        }
        struct stat target;
        if (op_.subfolders && S_ISLNK(st.st_mode) && ::fstatat(folder.fd, d->d_name, &target, 0) == 0 &&
            S_ISDIR(target.st_mode)) {
            folder.notes << QStringLiteral("A link to a folder, not followed: ") + folder.shown +
                                files::PrintableName(raw) + QStringLiteral(" (its files were not ") +
                                verb + QStringLiteral(").");
            continue;
        }
        Entry e;
        e.host = raw;
        e.name = name;
        e.shown = files::PrintableName(raw);
        e.size = int64_t(st.st_size);
        const bool usable = files::IsDriveFormName(raw) && !files::HasWildcards(name);
        if (byName && !named.contains(name)) {
            continue;
        }
        if (!byName && usable && !files::MatchesSpec(name, spec, false)) {
            continue;
        }
        if (!usable) {
            if (!byName && !files::UnhandledNameMatches(name, spec)) {
                continue;
            }
            e.kind = Entry::Unusable;
        } else if (S_ISREG(st.st_mode)) {
            e.kind = Entry::File;
        } else if (S_ISLNK(st.st_mode)) {
            e.kind = Entry::Link;
        } else {
            e.kind = Entry::Special;
        }
        folder.entries.push_back(std::move(e));
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        folder.error = files::ErrorDescription(error);
        folder.entries.clear();
        folder.subfolders.clear();
        return false;
    }
    std::sort(folder.entries.begin(), folder.entries.end(), [](const Entry &a, const Entry &b) {
        return NameBefore(a.name, a.host, b.name, b.host);
    });
    std::sort(folder.subfolders.begin(), folder.subfolders.end(),
              [](const QByteArray &a, const QByteArray &b) {
                  return NameBefore(QString::fromUtf8(a), a, QString::fromUtf8(b), b);
              });
    return true;
}

void OperationCore::planTree(const std::shared_ptr<Folder> &folder) {
    folders_.push_back(folder);
    if (folder->fd < 0 || !listFolder(*folder)) {
        return;
    }
    // Output names, duplicates, and what would be replaced.
    QSet<QString> seen;
    for (Entry &e : folder->entries) {
        if (e.kind != Entry::File) {
            continue;
        }
        ++facts_.matchingFiles;
        facts_.totalBytes += e.size;
        facts_.largestFile = std::max(facts_.largestFile, e.size);
        e.outputName = op_.inPlace ? e.name : files::DeriveOutputName(e.name, op_.outputSpec).name;
        if (op_.inPlace || op_.checkOnly) {
            continue;
        }
        const QString key = e.outputName.toLower();
        if (seen.contains(key) && facts_.duplicateA.isEmpty()) {
            for (const Entry &other : folder->entries) {
                if (other.kind == Entry::File && &other != &e &&
                    other.outputName.toLower() == key) {
                    facts_.duplicateA = folder->shown + other.shown;
                    break;
                }
            }
            facts_.duplicateB = folder->shown + e.shown;
        }
        seen.insert(key);
        struct stat st;
        if (folder->outFd >= 0 &&
            ::fstatat(folder->outFd, e.outputName.toUtf8().constData(), &st,
                      AT_SYMLINK_NOFOLLOW) == 0) {
            ++facts_.replacedFiles;
        }
    }
    for (const QByteArray &sub : folder->subfolders) {
        auto child = std::make_shared<Folder>();
        const QString name = QString::fromUtf8(sub);
        child->drivePath = folder->drivePath + name + QLatin1Char('\\');
        child->shown = folder->shown + files::PrintableName(sub) + QLatin1Char('/');
        child->host = folder->host + '/' + sub;
        child->fd = ::openat(folder->fd, sub.constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child->fd < 0) {
            child->error = files::ErrorDescription(errno);
        }
        if (op_.inPlace || op_.checkOnly) {
            child->outDrivePath = child->drivePath;
            child->outFd = child->fd;
        } else if (op_.mirrorTree) {
            child->outDrivePath = folder->outDrivePath + name + QLatin1Char('\\');
            child->outParent = folder.get();
            child->outName = sub;
            if (folder->outFd >= 0) {
                child->outFd = ::openat(folder->outFd, sub.constData(),
                                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            child->ownsOutFd = child->outFd >= 0;
            child->outMissing = child->outFd < 0;
        }
        planTree(child);
    }
}

PlanFacts OperationCore::plan() {
    if (planned_) {
        return facts_;
    }
    planned_ = true;
    auto top = std::make_shared<Folder>();
    top->drivePath = files::AddTrailingBackslash(op_.inputFolder);
    top->shown = files::PrintableName(Shown(top->drivePath));
    if (!top->shown.endsWith(QLatin1Char('/'))) {
        top->shown += QLatin1Char('/');
    }
    const std::optional<QString> host = files::ToHost(top->drivePath);
    if (host) {
        top->host = files::HostBytes(*host);
        // The folder the user chose may be reached through a link.
        top->fd = ::open(top->host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (top->fd < 0) {
        top->error = files::ErrorDescription(host ? errno : ENOENT);
        facts_.inputError = top->error;
    }
    if (op_.inPlace || op_.checkOnly) {
        top->outDrivePath = top->drivePath;
        top->outFd = top->fd;
    } else {
        top->outDrivePath = files::AddTrailingBackslash(op_.outputFolder);
        if (const std::optional<QString> out = files::ToHost(top->outDrivePath)) {
            top->outFd = ::open(files::HostBytes(*out).constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        top->ownsOutFd = top->outFd >= 0;
    }
    planTree(top);
    return facts_;
}

bool OperationCore::lockFolders(QString &message) {
    if (op_.checkOnly) {
        return true;
    }
    std::vector<std::pair<dev_t, ino_t>> held;
    for (const auto &f : folders_) {
        const int fd = op_.inPlace ? f->fd : f->outFd;
        if (fd < 0) {
            continue;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            continue;
        }
        const auto id = std::make_pair(st.st_dev, st.st_ino);
        if (std::find(held.begin(), held.end(), id) != held.end()) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            message = QStringLiteral("Another Vorlix run is working in the folder ") +
                      Shown(op_.inPlace ? f->drivePath : f->outDrivePath) +
                      QStringLiteral(".  Nothing was ") +
                      files::TxtEncDec(QStringLiteral("encrypted"), op_.encrypting) +
                      QStringLiteral("; try again when that run has finished.");
            return false;
        }
        held.push_back(id);
        f->locked = true;
    }
    return true;
}

RunSummary OperationCore::run(OperationEvents &events) {
    RunSummary summary;
    plan();
    if (!facts_.duplicateA.isEmpty()) {
        summary.refused = true;
        summary.duplicates = true;
        return summary;
    }
    if (!lockFolders(summary.message)) {
        summary.refused = true;
        return summary;
    }
    showPurgeAdvice_ = true;
    const ProtectedFilesScope protectedFiles; // read by both lanes
    // VORLIX_RUNNER_LANES=1 runs one file at a time; 2 runs two even on
    // one core (tests); unset: two where there are two cores.
    const int wanted = qEnvironmentVariableIntValue("VORLIX_RUNNER_LANES");
    std::unique_ptr<EngineLanes> lanes;
    if (wanted != 1) {
        lanes = std::make_unique<EngineLanes>(wanted == 2);
    }
    lanes_ = lanes && lanes->available() ? lanes.get() : nullptr;
    for (const auto &folder : folders_) {
        if (!runFolder(*folder, events, summary)) {
            summary.stopped = true;
            break;
        }
    }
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
    if (folder.entries.empty()) {
        return true;
    }
    if (folder.outMissing && !op_.inPlace) {
        // A mirrored folder is made when it first gets a file.
        Folder *parent = folder.outParent;
        if (parent != nullptr && parent->outFd >= 0 &&
            (::mkdirat(parent->outFd, folder.outName.constData(), 0700) == 0 || errno == EEXIST)) {
            folder.outFd = ::openat(parent->outFd, folder.outName.constData(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            folder.ownsOutFd = folder.outFd >= 0;
            if (folder.outFd >= 0 && ::flock(folder.outFd, LOCK_EX | LOCK_NB) != 0) {
                ::close(folder.outFd);
                folder.outFd = -1;
                folder.ownsOutFd = false;
            }
            (void)::fsync(parent->outFd);
        }
        folder.outMissing = false;
    }
    events.folderStarted(files::TxtEncDec(QStringLiteral("Encrypting"), op_.encrypting) +
                         QLatin1Char(' ') + op_.inputSpec + QStringLiteral(" in ") +
                         folder.shown);
    // Files on the lanes, in file order: the first is the one the report
    // shows in work. A lane takes the next file as soon as it is free, so
    // files done ahead of the first wait for their lines.
    std::deque<std::unique_ptr<Work>> window;
    const auto startHead = [&] {
        const Entry &e = folder.entries[window.front()->index];
        FileStart start;
        start.name = e.shown;
        start.length = e.size;
        events.fileStarted(start);
        events.working(true);
        events.progress(0, e.size);
    };
    const auto laneFree = [&](int lane) {
        for (const auto &w : window) {
            if (w->lane == lane && !w->finished.load(std::memory_order_acquire)) {
                return false;
            }
        }
        return true;
    };
    const auto finishedCount = [&] {
        return std::count_if(window.begin(), window.end(), [](const auto &w) {
            return w->finished.load(std::memory_order_acquire);
        });
    };
    // Two files whose names could meet never run at once: input or output
    // of one against input or output of the other (the output folder may
    // be the input folder).
    const auto mayMeet = [&](const Entry &e) {
        if (op_.checkOnly) {
            return false;
        }
        for (const auto &w : window) {
            const Entry &other = folder.entries[w->index];
            if (w->finished.load(std::memory_order_acquire)) {
                continue;
            }
            for (const QString *a : {&e.name, &e.outputName}) {
                for (const QString *b : {&other.name, &other.outputName}) {
                    if (NamesMayMeet(*a, *b)) {
                        return true;
                    }
                }
            }
        }
        return false;
    };
    // Whether the next file goes on a lane, decided once (it may read the
    // file).
    size_t next = 0;
    size_t decided = SIZE_MAX;
    bool decidedOnLane = false;
    const auto nextOnLane = [&] {
        if (decided != next) {
            decided = next;
            decidedOnLane = onLane(folder, folder.entries[next]);
        }
        return decidedOnLane;
    };
    bool stop = false;
    // Every file on the lanes is over: done, or abandoned by a second
    // signal (its lane waits for the exit).
    const auto settled = [&] {
        return std::all_of(window.begin(), window.end(), [](const auto &w) {
            return w->finished.load(std::memory_order_acquire) || FileAbandoned(w->slot);
        });
    };
    const auto report = [&](const Work &w) {
        const int64_t size = folder.entries[w.index].size;
        events.progress(size, size);
        events.working(false);
        finishFile(folder, w, events, summary);
        FileReported(w.index, SignalName(folder, folder.entries[w.index]));
    };
    for (;;) {
        // Start files on the free lanes, unless a stop, a pause or an exit
        // is pending.
        while (lanes_ != nullptr && !stop && next < folder.entries.size() &&
               window.size() < kLaneWindow && !ExitAfterFilesInWork() && !events.stopPending()) {
            const int lane = laneFree(0) ? 0 : laneFree(1) ? 1 : -1;
            const Entry &e = folder.entries[next];
            if (lane < 0 || !nextOnLane() || mayMeet(e)) {
                break;
            }
            auto w = std::make_unique<Work>();
            w->index = next++;
            w->lane = lane;
            w->slot = lane + 1;
            ++summary.filesListed;
            Work *p = w.get();
            window.push_back(std::move(w));
            if (window.size() == 1) {
                startHead();
            }
            lanes_->post(
                lane,
                [this, &folder, p] {
                    LaneEvents quiet;
                    work(folder, folder.entries[p->index], quiet, *p);
                    LaneFileFinished(p->index, SignalName(folder, folder.entries[p->index]));
                    FileWorkEnded();
                },
                p->finished);
        }
        // Report the files that are done, in order. Files already in work
        // are finished and reported after a stop too.
        while (!window.empty() && window.front()->finished.load(std::memory_order_acquire)) {
            report(*window.front());
            window.pop_front();
            if (!window.empty()) {
                startHead();
            }
            stop = stop || events.stopRequested();
        }
        if (ExitAfterFilesInWork() && settled()) {
            // A second signal: what is done gets its line, then the end.
            for (const auto &w : window) {
                if (w->finished.load(std::memory_order_acquire)) {
                    if (w != window.front()) {
                        FileStart start;
                        start.name = folder.entries[w->index].shown;
                        start.length = folder.entries[w->index].size;
                        events.fileStarted(start);
                    }
                    report(*w);
                }
            }
            ExitIfAsked();
        }
        if (!window.empty()) {
            const auto seen = finishedCount();
            lanes_->waitUntil([&] {
                return finishedCount() > seen || (ExitAfterFilesInWork() && settled());
            });
            continue;
        }
        if (stop) {
            flushOutput(folder, events);
            return false;
        }
        if (next >= folder.entries.size()) {
            break;
        }
        // A file that runs alone.
        if (runFile(folder, next++, events, summary) == Next::Stop) {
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

void OperationCore::flushOutput(Folder &folder, OperationEvents &events) {
    if (!folder.renamed || folder.outFd < 0) {
        return;
    }
    folder.renamed = false;
    if (::fsync(folder.outFd) != 0 && errno != EINVAL && errno != EROFS) {
        events.note(QStringLiteral("Warning: the folder ") + Shown(folder.outDrivePath) +
                    QStringLiteral(" could not be flushed to the disk (") + files::ErrorDescription(errno) +
                    QStringLiteral("); a crash now could lose the new names in it."),
                    false);
    }
}

OperationCore::Next OperationCore::runFile(Folder &folder, size_t index, OperationEvents &events,
                                           RunSummary &summary) {
    const Next next = runOneFile(folder, index, events, summary);
    if (next == Next::Stop) {
        flushOutput(folder, events);
    }
    return next;
}

bool OperationCore::onLane(const Folder &folder, const Entry &e) {
    if (e.kind != Entry::File || e.size == 0 || e.size > kLaneFileLimit ||
        (!op_.encrypting && e.size < 3)) {
        return false;
    }
    if (op_.inPlace && op_.encrypting && showPurgeAdvice_ && IsAntivirusWatchedType(e.name)) {
        return false; // may ask before its purge
    }
    // A file that seems not encrypted asks before it is decrypted.
    return op_.encrypting || e.size < kMinFilesizeForRandomness ||
           seams_.fr(ProcPath(folder.fd, e.host), kMinFilesizeForRandomness) >=
               kMinVorlixRandomness;
}

void OperationCore::work(const Folder &folder, const Entry &e, OperationEvents &events, Work &w) {
    if (op_.checkOnly) {
        w.code = checkOnly(folder, e, w.outputLength);
    } else if (op_.inPlace) {
        bool asked = false;
        w.code = inPlace(folder, e, events, w.note, w.temporaryShown, asked);
        struct stat st;
        if (w.code == kDone &&
            ::fstatat(folder.fd, e.host.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            w.outputLength = int64_t(st.st_size);
        }
    } else {
        w.code = newFile(folder, e, events, w.note, w.temporaryShown, w.outputLength);
    }
}

OperationCore::Next OperationCore::runOneFile(Folder &folder, size_t index,
                                              OperationEvents &events, RunSummary &summary) {
    const Entry &e = folder.entries[index];
    const bool encrypting = op_.encrypting;
    FileStart start;
    start.name = e.shown;
    ++summary.filesListed;
    Work w;
    w.index = index;

    if (e.kind != Entry::File) {
        w.code = e.kind == Entry::Link      ? kLinkNotFollowed
                 : e.kind == Entry::Special ? kSpecialFile
                                            : kUnusableName;
        events.fileStarted(start);
    } else if (e.size == 0) {
        w.code = kEmptyFile;
        events.fileStarted(start);
    } else if (!encrypting && e.size < 3) {
        w.code = kTooSmall;
        events.fileStarted(start);
    } else {
        start.length = e.size;
        events.fileStarted(start);
        const QByteArray inputHost = ProcPath(folder.fd, e.host);
        // A check asks too: a plaintext file may "decrypt" without an error,
        // and is no good encrypted file.
        if (!encrypting && e.size >= kMinFilesizeForRandomness &&
            seams_.fr(inputHost, kMinFilesizeForRandomness) < kMinVorlixRandomness &&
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
        work(folder, e, events, w);
        events.progress(e.size, e.size);
        events.working(false);
    }
    finishFile(folder, w, events, summary);
    FileDone();
    return events.stopRequested() ? Next::Stop : Next::Go;
}

void OperationCore::finishFile(Folder &folder, const Work &w, OperationEvents &events,
                               RunSummary &summary) {
    const Entry &e = folder.entries[w.index];
    FileResult r;
    r.length = e.size;
    r.code = w.code;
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
    d.outputLength = w.outputLength;
    if (r.code == kDone) {
        r.outputName = op_.inPlace || op_.checkOnly ? QString() : d.outputName;
        r.outputLength = w.outputLength;
    }
    d.temporaryPath = w.temporaryShown;
    d.reason = w.note;
    if (op_.checkOnly && r.code == kDone) {
        r.text = QStringLiteral("OK");
    } else {
        r.text = ResultText(r.code, d);
    }
    if (r.code <= -16 && r.code >= -99 && !op_.checkOnly && !w.temporaryShown.isEmpty()) {
        // Beside the input the name alone says where.
        QString where = w.temporaryShown;
        if (where.startsWith(folder.shown) && !where.mid(folder.shown.size()).contains(QLatin1Char('/'))) {
            where = where.mid(folder.shown.size());
        }
        r.text += kLineEnd + kContinuation + QStringLiteral("Partial plaintext may be in ") +
                  where + QLatin1Char('.');
    }
    if (!w.note.isEmpty() && r.code != kNotChecked) {
        r.text += kLineEnd + kContinuation + w.note;
    }
    events.fileFinished(r);
}

int OperationCore::checkOnly(const Folder &folder, const Entry &e, int64_t &plainLength) {
    const QByteArray inputHost = ProcPath(folder.fd, e.host);
    if (inputHost.size() > VORLIX_MAX_INPUT_PATH) {
        return kPathTooLong;
    }
    FileInWork(QByteArray(), SignalName(folder, e));
    return DecryptIntoNothing(inputHost, e.size, op_.key, {}, &plainLength);
}

int OperationCore::inPlace(const Folder &folder, const Entry &e, OperationEvents &events,
                           QString &note, QString &temporaryShown, bool &purgeAsked) {
    const bool encrypting = op_.encrypting;
    const int dir = folder.fd;
    Descriptor input;
    struct stat before;
    if (const int refused = OpenInput(dir, e.host, input, before)) {
        return refused;
    }
    if (const int refused =
            check_in_place_input(folder.drivePath + e.name, before.st_dev, before.st_ino)) {
        return refused;
    }
    QByteArray temporary;
    int error = 0;
    const Descriptor made(CreateTemporary(dir, e.host, temporary, error));
    if (made.fd < 0) {
        return error == ENAMETOOLONG ? kPathTooLong : kNoTemporaryName;
    }
    temporaryShown = folder.shown + files::PrintableName(temporary);
    const QByteArray inputHost = ProcPath(dir, e.host);
    const QByteArray resultHost = ProcPath(dir, temporary);
    // The proof reads the result as the engine's input.
    if (inputHost.size() > VORLIX_MAX_INPUT_PATH || resultHost.size() > VORLIX_MAX_INPUT_PATH) {
        RemoveIfSame(dir, temporary, made.fd);
        temporaryShown.clear();
        return kPathTooLong;
    }
    FileInWork(resultHost, SignalName(folder, e));
    EngineJob job;
    job.encrypt = encrypting;
    job.input = inputHost;
    job.output = resultHost;
    job.key = op_.key;
    job.inputLength = int64_t(before.st_size);
    const int32_t code = RunWithProgress(job, input.fd, int64_t(before.st_size), events);
    // What a wrong key or a failed check made is purged as plaintext would
    // be after a decryption; ciphertext is simply removed.
    const auto discard = [&] {
        struct stat mine, there;
        if (::fstat(made.fd, &mine) == 0 &&
            ::fstatat(dir, temporary.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(mine, there)) {
            if (!encrypting) {
                (void)seams_.purge(resultHost, 1000);
            }
            RemoveIfSame(dir, temporary, made.fd);
        }
        temporaryShown.clear();
    };
    if (code != VORLIX_OK) {
        if (code <= -16 && code >= -99) {
            return code; // the partial plaintext stays in the temporary file
        }
        RemoveIfSame(dir, temporary, made.fd);
        temporaryShown.clear();
        return code;
    }
    struct stat result, there;
    if (::fstat(made.fd, &result) != 0 ||
        ::fstatat(dir, temporary.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(result, there)) {
        temporaryShown.clear();
        return encrypting ? kVerificationFailed : kDecryptionUnproven;
    }
    if (seams_.beforeCheck) {
        seams_.beforeCheck(resultHost);
    }
    // Nothing is destroyed before its replacement is proven.
    QString reason;
    switch (Prove(encrypting, resultHost, input.fd, before, op_.key, reason)) {
    case CheckOutcome::Proven:
        break;
    case CheckOutcome::Failed:
        discard();
        return encrypting ? kVerificationFailed : kDecryptionUnproven;
    case CheckOutcome::NotChecked:
        discard();
        note = reason;
        return kNotChecked;
    }
    const bool linked = before.st_nlink > 1;
    if (!linked && encrypting && showPurgeAdvice_ && IsAntivirusWatchedType(e.name)) {
        // Asked before the last look at the input: an edit made while the
        // advice is open is seen.
        purgeAsked = true;
        showPurgeAdvice_ = events.ask(Question::PurgeAdvice, folder.shown + e.shown);
    }
    if (seams_.beforePurge) {
        seams_.beforePurge(inputHost);
    }
    // An input that changed while it was read (or since) is not the one the
    // result restores.
    const auto changed = [&](bool byName) {
        struct stat after, named;
        return ::fstat(input.fd, &after) != 0 || after.st_size != before.st_size ||
               after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
               after.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
               (byName && (::fstatat(dir, e.host.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                           !SameFile(named, before)));
    };
    if (changed(true)) {
        discard();
        return kChangedWhileRead;
    }
    // From the move aside on, a second signal waits for the file's end:
    // abandoning the result then would leave the name empty.
    CommittingFile();
    // The original moves aside under a name of its own (the name and the
    // lowest free number, taken exclusively) before anything of it is
    // destroyed: from here on a writer who opens its name makes a new file,
    // and the result takes the name only where nothing stands.
    QByteArray aside;
    if (!MoveAside(dir, e.host, aside)) {
        discard();
        return kNoTemporaryName;
    }
    const QString asideShown = folder.shown + files::PrintableName(aside);
    if (changed(false)) {
        // Written through a descriptor opened before the move.
        if (::renameat2(dir, aside.constData(), dir, e.host.constData(), RENAME_NOREPLACE) != 0) {
            note = QStringLiteral("The original is in the file ") + asideShown +
                   QLatin1Char('.');
        }
        discard();
        return kChangedWhileRead;
    }
    // The result takes the input's mode and times (it was 0600 while written).
    (void)::fchmod(made.fd, before.st_mode & 07777);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    (void)::futimens(made.fd, times);
    if (seams_.beforeRename) {
        seams_.beforeRename(inputHost);
    }
    if (::renameat2(dir, temporary.constData(), dir, e.host.constData(), RENAME_NOREPLACE) != 0) {
        // Something took the name meanwhile: it stays, and so do both files.
        note = QStringLiteral("The original, not purged, is in the file ") + asideShown +
               QLatin1Char('.');
        const bool floppy = !folder.drivePath.isEmpty() &&
                            folder.drivePath.at(0).toUpper() <= QLatin1Char('B');
        return floppy ? kFloppyRenameFailed : kRenameFailed;
    }
    temporaryShown.clear();
    if (::fsync(dir) != 0 && errno != EINVAL && errno != EROFS) {
        note = QStringLiteral("Warning: the folder could not be flushed to the disk (") +
               files::ErrorDescription(errno) + QStringLiteral("); a crash now could lose the new name.");
    }
    // Now the original goes.
    struct stat now;
    if (linked || (::fstat(input.fd, &now) == 0 && now.st_nlink > 1)) {
        // Overwriting would empty the other names of the file too: this
        // name alone goes.
        if (::unlinkat(dir, aside.constData(), 0) != 0) {
            temporaryShown = asideShown;
            return kPurgeFailed;
        }
        note += (note.isEmpty() ? QString() : kLineEnd + kContinuation) +
                QStringLiteral("Not purged: the file has other links, which keep its original "
                               "content.");
        return kDone;
    }
    if ((before.st_mode & S_IWUSR) == 0) {
        // The owner's write permission stands for the read-only attribute.
        (void)::fchmod(input.fd, (before.st_mode & 07777) | S_IWUSR);
    }
    const bool purged = seams_.purge(ProcPath(dir, aside), encrypting ? 1000 : 0);
    if (!purged || !NameGone(dir, aside)) {
        temporaryShown = asideShown; // what is left of the original
        return kPurgeFailed;
    }
    return kDone;
}

int OperationCore::newFile(const Folder &folder, const Entry &e, OperationEvents &events, QString &note,
                           QString &temporaryShown, int64_t &outputLength) {
    const int dir = folder.fd;
    const int out = folder.outFd;
    if (out < 0) {
        return VORLIX_OUTPUT_OPEN_FAILED;
    }
    Descriptor input;
    struct stat before;
    if (const int refused = OpenInput(dir, e.host, input, before)) {
        return refused;
    }
    const QByteArray outputName = e.outputName.toUtf8();
    struct stat existing;
    const bool exists =
        ::fstatat(out, outputName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    // An output never replaces the held keyfile or the program.
    if (const int refused = check_program_or_keyfile(folder.outDrivePath + e.outputName, exists,
                                                     existing.st_dev, existing.st_ino)) {
        return refused;
    }
    if (exists && SameFile(existing, before)) {
        return VORLIX_OUTPUT_OPEN_FAILED; // the output would be the input itself
    }
    if (exists && S_ISDIR(existing.st_mode)) {
        return VORLIX_OUTPUT_OPEN_FAILED;
    }
    if (exists && op_.noClobber) {
        return kOutputExists;
    }
    QByteArray temporary;
    int error = 0;
    const Descriptor made(CreateTemporary(out, outputName, temporary, error));
    if (made.fd < 0) {
        return error == ENAMETOOLONG ? int(kPathTooLong) : int(VORLIX_OUTPUT_OPEN_FAILED);
    }
    const auto shownTemporary = [&] {
        QString shown = Shown(folder.outDrivePath);
        if (!shown.endsWith(QLatin1Char('/'))) {
            shown += QLatin1Char('/');
        }
        return shown + files::PrintableName(temporary);
    };
    const QByteArray inputHost = ProcPath(dir, e.host);
    const QByteArray outputHost = ProcPath(out, temporary);
    if (inputHost.size() > VORLIX_MAX_INPUT_PATH || outputHost.size() > VORLIX_MAX_INPUT_PATH) {
        RemoveIfSame(out, temporary, made.fd);
        return kPathTooLong;
    }
    FileInWork(outputHost, SignalName(folder, e));
    EngineJob job;
    job.encrypt = op_.encrypting;
    job.input = inputHost;
    job.output = outputHost;
    job.key = op_.key;
    job.inputLength = int64_t(before.st_size);
    const int32_t code = RunWithProgress(job, input.fd, int64_t(before.st_size), events);
    if (code != VORLIX_OK) {
        if (code <= -16 && code >= -99) {
            temporaryShown = shownTemporary(); // partial plaintext, never under the final name
            return code;
        }
        RemoveIfSame(out, temporary, made.fd);
        return code;
    }
    if (!op_.encrypting && exists) {
        // With no authentication, a wrong key can decrypt "cleanly" into
        // garbage: an existing file is replaced only by a proven result.
        QString reason;
        const CheckOutcome proof = Prove(false, outputHost, input.fd, before, op_.key, reason);
        if (proof != CheckOutcome::Proven) {
            (void)seams_.purge(outputHost, 1000);
            RemoveIfSame(out, temporary, made.fd);
            if (proof == CheckOutcome::NotChecked) {
                note = reason;
                return kNotChecked;
            }
            note = QStringLiteral("The existing file ") + files::PrintableName(e.outputName) +
                   QStringLiteral(" was left as it was.");
            return kDecryptionUnproven;
        }
    }
    struct stat result;
    if (::fstat(made.fd, &result) == 0) {
        outputLength = int64_t(result.st_size);
    }
    CommittingFile();
    if (::renameat(out, temporary.constData(), out, outputName.constData()) != 0) {
        RemoveIfSame(out, temporary, made.fd);
        return VORLIX_OUTPUT_OPEN_FAILED;
    }
    // The output folder is flushed once after its last file (FlushOutputs):
    // until then a crash could leave a result under its temporary name,
    // complete and flushed, never lose it.
    (void)note;
    return kDone;
}

} // namespace vorlix::operation
