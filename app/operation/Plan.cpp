// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the plan of an operation.
#include "Plan.h"

#include "DrivePaths.h"
#include "FileSpec.h"
#include "Folders.h"
#include "TextHelpers.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

namespace vorlix::operation {
namespace {

// Names as a reader expects them: regardless of case, then by their bytes.
bool NameBefore(const QString &a, const QByteArray &ra, const QString &b, const QByteArray &rb) {
    // Case decides only after everything else: "Read.txt" and "READ.TXT" compare equal here, so
    // the raw bytes break the tie and "READ.TXT" comes first ('E' is 0x45, 'e' is 0x65). Two names
    // in one folder always differ in bytes, so their order does not depend on the order readdir
    // gives.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : ra < rb;
}

QString Encrypted(bool encrypting) {
    return files::TxtEncDec(QStringLiteral("encrypted"), encrypting);
}

// Whether the folder open at from, or (above) one of the folders above
// it, is the folder target: by identity, so a second path to one folder (a
// bind mount, a share mounted twice) is the same folder.
bool Reaches(int from, const struct stat &target, bool self) {
    // The climb works on its own copy, which each step up replaces; the caller's descriptor stays
    // open.
    Descriptor at(::dup(from));
    bool first = true;
    while (at.valid()) {
        struct stat st;
        if (::fstat(at.get(), &st) != 0) {
            return false;
        }
        // With self false only the starting folder is passed over; the folders above it are
        // compared either way.
        if ((self || !first) && SameFile(st, target)) {
            return true;
        }
        first = false;
        // ".." is opened from the descriptor, so the climb follows the real tree on the disk and
        // not the text of a path, which may lead through links.
        Descriptor parent(::openat(at.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat up;
        // The root is its own parent, so equal identities end the climb. A parent that cannot be
        // opened ends it too, with the same answer.
        if (!parent.valid() || ::fstat(parent.get(), &up) != 0 || SameFile(up, st)) {
            return false; // the root
        }
        at = std::move(parent);
    }
    return false;
}

// The deepest folder of a host path that exists, open; whole: it is the
// path itself.
Descriptor DeepestFolder(QByteArray path, bool &whole) {
    whole = true;
    for (;;) {
        Descriptor fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // Only a missing part of the path is a reason to try a shorter one. Other errors, such as
        // EACCES, hand back the invalid descriptor, and overlap then reports nothing.
        if (fd.valid() || (errno != ENOENT && errno != ENOTDIR)) {
            return fd;
        }
        whole = false;
        const qsizetype slash = path.lastIndexOf('/');
        if (slash < 0 || path == "/") {
            return Descriptor();
        }
        // With only "/a" existing, "/a/b/c" is shortened to "/a/b", then to "/a", which opens with
        // whole false. The slash at index 0 needs its own case, as left(0) would give an empty
        // path instead of the root.
        path = slash == 0 ? QByteArray("/") : path.left(slash);
    }
}

} // namespace

// No separator is added: topFolder and planTree both end shown with "/".
QByteArray SignalName(const Folder &folder, const Entry &e) {
    return (folder.shown + e.shown).toUtf8();
}

// Only a reference is kept, so the operation must outlive the plan and stay unchanged while it is
// used.
Plan::Plan(const Operation &op) : op_(op) {}

// Fills the folder from its open descriptor. Everything from an earlier listing is cleared first,
// so relist can call it again; false means that folder.error is set and that there are no entries
// or subfolders.
bool Plan::list(Folder &folder) {
    folder.entries.clear();
    folder.subfolders.clear();
    folder.notes.clear();
    folder.numbered.clear();
    folder.error.clear();
    // closedir closes the descriptor that fdopendir was given. The copy takes that fate, and
    // folder.fd stays open for the later fstatat, openat and flock calls.
    const int copy = ::dup(folder.fd.get());
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (dir == nullptr) {
        if (copy >= 0) {
            ::close(copy);
        }
        folder.error = files::ErrorDescription(errno);
        return false;
    }
    // The copy shares the descriptor's position: a second listing starts
    // from the top too.
    ::rewinddir(dir);
    struct stat self;
    if (::fstat(folder.fd.get(), &self) == 0) {
        // The permission bits are kept for finishOutputs, which gives them to the mirrored folder.
        // When fstat fails the earlier value stays, 0700 for a new Folder.
        folder.mode = self.st_mode & 07777;
    }
    const QString &spec = op_.inputSpec;
    const QSet<QString> named(folder.named.begin(), folder.named.end());
    const bool byName = !named.isEmpty();
    const QString verb = Encrypted(op_.encrypting);
    int error = 0;
    for (;;) {
        // Set by readdir alone: a failed look at one entry is that entry's.
        errno = 0;
        const dirent *d = ::readdir(dir);
        if (d == nullptr) {
            // readdir returns null both at the end and on failure; only errno, set to 0 before the
            // call, tells the two apart.
            error = errno;
            break;
        }
        const QByteArray raw(d->d_name);
        if (raw == "." || raw == "..") {
            continue;
        }
        // Bytes that are not valid UTF-8 are lost in decoding, so this form serves matching and
        // output names, while raw remains the name to open the file by.
        const QString name = QString::fromUtf8(raw);
        const bool usable = files::IsDriveFormName(raw) && !files::HasWildcards(name);
        // A selection matches by exact name and ignores the specification. Otherwise a name that
        // cannot be used is still matched, by its own function, so that it gets an entry of kind
        // Unusable instead of being dropped silently.
        const bool matches = byName ? named.contains(name)
                                    : (usable ? files::MatchesSpec(name, spec, false)
                                              : files::UnhandledNameMatches(name, spec));
        struct stat st;
        if (::fstatat(folder.fd.get(), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone since it was listed (another program renames files here),
            // or it cannot be looked at: a line of its own where it matches.
            if (matches) {
                Entry e;
                e.host = raw;
                e.name = name;
                e.shown = files::PrintableName(raw);
                e.kind = Entry::Vanished;
                e.error = errno;
                folder.entries.push_back(std::move(e));
            }
            continue;
        }
        // A folder never becomes an entry, even when its name matches the specification or the
        // selection. Subfolders are taken whatever the specification says, because it applies to
        // the files in them.
        if (S_ISDIR(st.st_mode)) {
            if (op_.subfolders && !byName && files::IsDriveFormName(raw)) {
                folder.subfolders.push_back(raw);
            } else if (op_.subfolders && !byName) {
                folder.notes << QStringLiteral("Vorlix cannot handle the name of the folder ") +
                                    folder.shown + files::PrintableName(raw) +
                                    QStringLiteral(": its files were not ") + verb +
                                    QLatin1Char('.');
            }
            continue;
        }
        // This stands before the test of matches on purpose: a numbered name need not match the
        // specification itself, and countNumbered later tests the names it derives from it.
        if (S_ISREG(st.st_mode) && !NumberedBases(raw).empty()) {
            folder.numbered.push_back(raw);
        }
        struct stat target;
        // The first look described the link itself; this one follows it. A link to a file, or one
        // that leads nowhere, falls through and becomes an entry of kind Link if its name matches.
        if (op_.subfolders && !byName && S_ISLNK(st.st_mode) &&
            ::fstatat(folder.fd.get(), d->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode)) {
            folder.notes << QStringLiteral("A link to a folder, not followed: ") + folder.shown +
                                files::PrintableName(raw) + QStringLiteral(" (its files were not ") +
                                verb + QStringLiteral(").");
            continue;
        }
        if (!matches) {
            continue;
        }
        Entry e;
        e.host = raw;
        e.name = name;
        e.shown = files::PrintableName(raw);
        e.size = int64_t(st.st_size);
        // An unusable name outweighs the type: even a regular file is then Unusable, and
        // countOutputs neither counts it nor gives it an output name.
        if (!usable) {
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
    ::closedir(dir);
    // A listing that broke off is thrown away whole, because a partial one would look like a
    // complete folder with fewer files.
    if (error != 0) {
        folder.error = files::ErrorDescription(error);
        folder.entries.clear();
        folder.subfolders.clear();
        return false;
    }
    if (byName) {
        // A chosen file that is not there at all gets its line too.
        for (const QString &n : folder.named) {
            // Entries that vanished during the listing above are found here as well, so no chosen
            // file gets two lines.
            const bool found = std::any_of(folder.entries.begin(), folder.entries.end(),
                                           [&](const Entry &e) { return e.name == n; });
            if (!found) {
                Entry e;
                e.host = n.toUtf8();
                e.name = n;
                e.shown = files::PrintableName(e.host);
                e.kind = Entry::Vanished;
                e.error = ENOENT;
                folder.entries.push_back(std::move(e));
            }
        }
    }
    std::sort(folder.entries.begin(), folder.entries.end(), [](const Entry &a, const Entry &b) {
        return NameBefore(a.name, a.host, b.name, b.host);
    });
    // planTree visits the subfolders in this order, which makes it the order of the run as well.
    std::sort(folder.subfolders.begin(), folder.subfolders.end(),
              [](const QByteArray &a, const QByteArray &b) {
                  return NameBefore(QString::fromUtf8(a), a, QString::fromUtf8(b), b);
              });
    return true;
}

// Counts the leftovers that belong to this operation. Only a run in place looks for them, so
// otherwise the count stays 0.
void Plan::countNumbered(const Folder &folder) {
    if (!op_.inPlace) {
        return;
    }
    const QSet<QString> named(folder.named.begin(), folder.named.end());
    for (const QByteArray &n : folder.numbered) {
        // One numbered name can yield several possible base names. The first that belongs to the
        // input counts the file, and the break keeps it from being counted twice.
        for (const QByteArray &base : NumberedBases(n)) {
            const QString name = QString::fromUtf8(base);
            if (named.isEmpty() ? files::MatchesSpec(name, op_.inputSpec, false)
                                : named.contains(name)) {
                ++facts_.numberedFiles;
                break;
            }
        }
    }
}

// Gives each regular file its output name and adds it to the facts. The names already given are
// kept per output folder, so input folders that share one are checked against each other. It adds
// to the totals, so it must run once per folder.
void Plan::countOutputs(Folder &folder) {
    QHash<QString, QString> &seen = outputs_[folder.outDrivePath.toLower()];
    for (Entry &e : folder.entries) {
        if (e.kind != Entry::File) {
            continue;
        }
        ++facts_.matchingFiles;
        facts_.totalBytes += e.size;
        facts_.largestFile = std::max(facts_.largestFile, e.size);
        e.outputName = op_.inPlace ? e.name : files::DeriveOutputName(e.name, op_.outputSpec).name;
        // In place and when only checking, no new names arise, so there is nothing to collide with
        // or replace.
        if (op_.inPlace || op_.checkOnly) {
            continue;
        }
        // Names that differ only in case count as duplicates: "A.enc" and "a.enc" share the key
        // "a.enc", although the disk here could hold both.
        const QString key = e.outputName.toLower();
        const QString shown = folder.shown + e.shown;
        if (const auto other = seen.constFind(key); other != seen.constEnd()) {
            // Only the first colliding pair is kept for the message. Later ones leave it alone,
            // and the key stays with the input that gave it first.
            if (facts_.duplicateA.isEmpty()) {
                facts_.duplicateA = *other;
                facts_.duplicateB = shown;
            }
        } else {
            seen.insert(key, shown);
        }
        struct stat st;
        // A negative outFd means that the output folder is not open, as when it has still to be
        // made; nothing is counted as replaced then. A link under the output name counts by
        // itself, wherever it leads.
        if (folder.outFd >= 0 &&
            ::fstatat(folder.outFd, e.outputName.toUtf8().constData(), &st,
                      AT_SYMLINK_NOFOLLOW) == 0) {
            ++facts_.replacedFiles;
        }
    }
}

void Plan::planTree(const std::shared_ptr<Folder> &folder) {
    // The folder is recorded before it is listed, so one that cannot be read stays in the plan
    // with its error. Parents also come before their subfolders.
    folders_.push_back(folder);
    if (!folder->fd.valid() || !list(*folder)) {
        return;
    }
    countOutputs(*folder);
    countNumbered(*folder);
    for (const QByteArray &sub : folder->subfolders) {
        auto child = std::make_shared<Folder>();
        const QString name = QString::fromUtf8(sub);
        child->drivePath = folder->drivePath + name + QLatin1Char('\\');
        child->shown = folder->shown + files::PrintableName(sub) + QLatin1Char('/');
        child->host = folder->host + '/' + sub;
        // Opened from the parent's descriptor and without following links: if the name was
        // exchanged for a link since the listing, the open fails and the folder gets an error
        // instead of leading elsewhere.
        child->fd.reset(::openat(folder->fd.get(), sub.constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child->fd.valid()) {
            child->error = files::ErrorDescription(errno);
        }
        if (op_.inPlace || op_.checkOnly || op_.outputBeside) {
            child->outDrivePath = child->drivePath;
            child->outFd = child->fd.get();
        } else if (op_.mirrorTree) {
            child->outDrivePath = folder->outDrivePath + name + QLatin1Char('\\');
            // A plain pointer is enough, since folders_ holds the parent for the life of the plan.
            child->outParent = folder.get();
            child->outName = sub;
            // While the parent's output folder is missing, this one is missing too and outFd stays
            // -1, which is the mark by which makeOutput knows that it has work to do.
            if (folder->outFd >= 0) {
                child->ownOut.reset(::openat(folder->outFd, sub.constData(),
                                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                child->outFd = child->ownOut.get();
            }
        }
        planTree(child);
    }
}

// Opens a folder where the input starts, together with its output folder. A failure does not stop
// planning: it is kept in the folder, and the first one also in facts_.inputError.
std::shared_ptr<Folder> Plan::topFolder(const QString &drivePath, const QStringList &named) {
    auto top = std::make_shared<Folder>();
    top->drivePath = files::AddTrailingBackslash(drivePath);
    top->shown = files::PrintableName(files::ShownPath(top->drivePath));
    if (!top->shown.endsWith(QLatin1Char('/'))) {
        top->shown += QLatin1Char('/');
    }
    top->named = named;
    const std::optional<QString> host = files::ToHost(top->drivePath);
    if (host) {
        top->host = files::HostBytes(*host);
        // The folder the user chose may be reached through a link.
        top->fd.reset(::open(top->host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!top->fd.valid()) {
        // A drive path without a host path never reached open, so errno would mean nothing; it is
        // reported as not found.
        top->error = files::ErrorDescription(host ? errno : ENOENT);
        if (facts_.inputError.isEmpty()) {
            facts_.inputError = top->error;
        }
    }
    if (op_.inPlace || op_.checkOnly || op_.outputBeside) {
        top->outDrivePath = top->drivePath;
        top->outFd = top->fd.get();
    } else {
        top->outDrivePath = files::AddTrailingBackslash(op_.outputFolder);
        if (const std::optional<QString> out = files::ToHost(top->outDrivePath)) {
            top->ownOut.reset(
                ::open(files::HostBytes(*out).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            top->outFd = top->ownOut.get();
        }
    }
    return top;
}

// The text of the refusal, or an empty string when the trees do not overlap. Only a mirrored tree
// in another folder is examined.
QString Plan::overlap(const Folder &top) const {
    if (!op_.subfolders || !op_.mirrorTree || op_.inPlace || op_.checkOnly || op_.outputBeside ||
        !top.fd.valid()) {
        return QString();
    }
    const std::optional<QString> outHost = files::ToHost(top.outDrivePath);
    if (!outHost) {
        return QString();
    }
    // The output folder may not exist yet, so its deepest existing parent stands in for it. With
    // input /data and output /data/new, still missing, that parent is /data, the input folder
    // itself; this is why the starting folder counts in the first test below.
    bool whole = false;
    const Descriptor out = DeepestFolder(files::HostBytes(*outHost), whole);
    struct stat in, there;
    if (!out.valid() || ::fstat(top.fd.get(), &in) != 0 || ::fstat(out.get(), &there) != 0) {
        return QString();
    }
    if (whole && SameFile(in, there)) {
        return QString(); // beside the inputs, each in its own folder
    }
    const QString inShown = files::ShownPath(top.drivePath);
    const QString outShown = files::ShownPath(top.outDrivePath);
    const QString nothing = QStringLiteral("  Nothing was ") + Encrypted(op_.encrypting);
    if (Reaches(out.get(), in, true)) {
        return QStringLiteral("The output folder ") + outShown +
               QStringLiteral(" lies inside the input folder ") + inShown +
               QStringLiteral(": its files would be read again as input.") + nothing +
               QStringLiteral("; choose an output folder outside ") + inShown + QLatin1Char('.');
    }
    if (whole && Reaches(top.fd.get(), there, false)) {
        return QStringLiteral("The input folder ") + inShown +
               QStringLiteral(" lies inside the output folder ") + outShown +
               QStringLiteral(": the output tree would be written over the input.") + nothing +
               QStringLiteral("; choose an output folder outside ") + inShown + QLatin1Char('.');
    }
    return QString();
}

PlanFacts Plan::build() {
    // A second call returns the same facts; planning again would add every folder and every count
    // a second time.
    if (built_) {
        return facts_;
    }
    built_ = true;
    if (!op_.inputFiles.isEmpty()) {
        // A selection: its files by folder, in the order of their first
        // appearance.
        std::vector<std::pair<QString, QStringList>> groups;
        for (const QString &path : op_.inputFiles) {
            const QString folder = files::FolderOf(path, false);
            const QString name = files::FileNameOf(path, false);
            auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) {
                // Exact case, because on this disk "Docs" and "docs" can be two folders.
                return g.first.compare(folder, Qt::CaseSensitive) == 0;
            });
            if (group == groups.end()) {
                groups.emplace_back(folder, QStringList());
                // emplace_back may move the vector's contents, so the iterator has to be taken
                // anew.
                group = groups.end() - 1;
            }
            if (!group->second.contains(name)) {
                group->second << name;
            }
        }
        for (const auto &[folder, names] : groups) {
            planTree(topFolder(folder, names));
        }
        return facts_;
    }
    const std::shared_ptr<Folder> top = topFolder(op_.inputFolder, op_.inputNames);
    facts_.overlap = overlap(*top);
    if (!facts_.overlap.isEmpty()) {
        // The refused input is recorded but not listed, so all the counts stay 0.
        folders_.push_back(top);
        return facts_;
    }
    planTree(top);
    return facts_;
}

// Only the output names are derived again. countOutputs would add the files to the facts twice and
// find each name a duplicate of itself. References to the old entries are invalid after this.
void Plan::relist(Folder &folder) {
    if (!folder.fd.valid()) {
        return;
    }
    list(folder);
    for (Entry &e : folder.entries) {
        if (e.kind == Entry::File) {
            e.outputName =
                op_.inPlace ? e.name : files::DeriveOutputName(e.name, op_.outputSpec).name;
        }
    }
}

bool Plan::lock(QString &message, QStringList &warnings) {
    // One lock per folder on the disk, the stronger where it is both read
    // and written (two locks of one process on one folder would exclude
    // each other).
    struct Need {
        dev_t dev;
        ino_t ino;
        int fd;
        bool exclusive;
        QString shown;
    };
    std::vector<Need> needs;
    const auto need = [&needs](int fd, bool exclusive, const QString &shown) {
        struct stat st;
        // Mirrored output folders that do not exist yet have no descriptor and are passed over;
        // makeOutput locks them once they are made.
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            return;
        }
        for (Need &n : needs) {
            if (n.dev == st.st_dev && n.ino == st.st_ino) {
                // If a folder was first needed for reading and then for writing, the one request
                // becomes exclusive. All needs are gathered before the first flock so that this is
                // settled in time.
                if (exclusive && !n.exclusive) {
                    n = Need{st.st_dev, st.st_ino, fd, true, shown};
                }
                return;
            }
        }
        needs.push_back(Need{st.st_dev, st.st_ino, fd, exclusive, shown});
    };
    for (const auto &f : folders_) {
        need(f->fd.get(), op_.inPlace, files::ShownPath(f->drivePath));
        if (!op_.inPlace && !op_.checkOnly) {
            need(f->outFd, true, files::ShownPath(f->outDrivePath));
        }
    }
    for (const Need &n : needs) {
        // LOCK_NB refuses at once instead of waiting. A lock lasts as long as its descriptor's
        // open file, so the plan must stay alive for the whole run.
        if (::flock(n.fd, (n.exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
            continue;
        }
        if (errno == EWOULDBLOCK) {
            message = QStringLiteral("Another Vorlix run is working in the folder ") + n.shown +
                      QStringLiteral(".  Nothing was ") + Encrypted(op_.encrypting) +
                      QStringLiteral("; try again when that run has finished.");
            return false;
        }
        // Some network file systems lock only files open for writing, which
        // a folder cannot be: the run goes on, and says so.
        warnings << QStringLiteral("Warning: the folder ") + n.shown +
                        QStringLiteral(" cannot be locked on its file system (") +
                        FileSystemName(n.fd) +
                        QStringLiteral("): make sure that no other Vorlix run works there now.");
    }
    return true;
}

// Works upwards first: for out/a/b it asks for a, which asks for out, and then makes each on the
// way back. A folder that already has a descriptor is done, and one that failed before fails again
// without another attempt.
bool Plan::makeOutput(Folder &folder) {
    if (folder.outFd >= 0) {
        return true;
    }
    if (!folder.outError.isEmpty()) {
        return false;
    }
    Folder *parent = folder.outParent;
    // A top folder has no outParent, so a missing output folder chosen by the user is an error
    // here and is not created.
    if (parent == nullptr) {
        folder.outError = files::ErrorDescription(ENOENT);
        return false;
    }
    if (!makeOutput(*parent)) {
        folder.outError = parent->outError;
        return false;
    }
    bool made = false;
    // A folder that appeared since planning (EEXIST) is used but not counted as made, so
    // finishOutputs leaves its mode alone.
    if (::mkdirat(parent->outFd, folder.outName.constData(), 0700) == 0) {
        made = true;
    } else if (errno != EEXIST) {
        folder.outError = files::ErrorDescription(errno);
        return false;
    }
    folder.ownOut.reset(::openat(parent->outFd, folder.outName.constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.ownOut.valid()) {
        folder.outError = files::ErrorDescription(errno);
        return false;
    }
    // The folder did not exist when lock() ran, so its lock is taken now. Errors other than a lock
    // held elsewhere let the run go on.
    if (::flock(folder.ownOut.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        folder.ownOut.reset();
        folder.outError = QStringLiteral("another Vorlix run is working there");
        return false;
    }
    folder.outFd = folder.ownOut.get();
    if (made) {
        // The new name survives a crash before any file is written in it.
        (void)::fsync(parent->outFd);
        folder.outMade = true;
        made_.push_back(&folder);
    }
    return true;
}

void Plan::finishOutputs() {
    // Parents are added before their children, so going backwards reaches the deepest first.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        Folder &f = **it;
        // The mode was read through the input folder's descriptor; without one the output folder
        // keeps 0700.
        if (f.outFd >= 0 && f.fd.valid()) {
            (void)::fchmod(f.outFd, f.mode);
        }
    }
    made_.clear();
}

} // namespace vorlix::operation
