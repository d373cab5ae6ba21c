// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - leftovers of an interrupted run, put right.
#include "Recovery.h"

#include "DrivePaths.h"
#include "FileSpec.h"
#include "Folders.h"
#include "InPlaceCheck.h"
#include "TextHelpers.h"

#include <QSet>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace vorlix::operation {
namespace {

const QString kAfter = QStringLiteral("After an interrupted run: ");

// At most this many numbered files of one missing name are paired up (each
// pair costs a decryption).
constexpr size_t kMostCandidates = 6;

bool Proven(Relation r) {
    return r == Relation::Same || r == Relation::Prefix;
}

// Names of regular files that end in a digit, in a folder other than an
// input folder.
std::vector<QByteArray> NumberedNames(int folderFd) {
    std::vector<QByteArray> names;
    const int copy = ::dup(folderFd);
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (dir == nullptr) {
        if (copy >= 0) {
            ::close(copy);
        }
        return names;
    }
    ::rewinddir(dir);
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        struct stat st;
        if (!NumberedBases(name).empty() &&
            ::fstatat(folderFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A regular file of the folder, open for reading.
struct Opened {
    QByteArray name;
    Descriptor fd;
    struct stat st {};
};

bool Open(int dir, const QByteArray &name, Opened &out) {
    out.name = name;
    return OpenInput(dir, name, out.fd, out.st) == 0;
}

} // namespace

struct Recovery::Group {
    QByteArray base;
    std::vector<QByteArray> numbered;
};

void Recovery::discard(int dir, const QByteArray &name, int fd, bool plaintext,
                       const QString &what, Outcome &outcome) {
    if (NamesFile(dir, name, fd)) {
        if (plaintext) {
            (void)seams_.purge(ProcPath(dir, name), 1000);
        }
        if (!NameGone(dir, name) && NamesFile(dir, name, fd)) {
            (void)::unlinkat(dir, name.constData(), 0);
        }
    }
    if (NameGone(dir, name)) {
        outcome.changed = true;
        outcome.lines << kAfter + what;
    } else {
        outcome.lines << kAfter + what.left(what.size() - 1) +
                             QStringLiteral(", but it could not be removed.");
    }
}

Recovery::Outcome Recovery::putRight(Folder &folder) {
    Outcome outcome;
    if (op_.checkOnly || !folder.fd.valid()) {
        return outcome;
    }
    if (!op_.inPlace) {
        newFiles(folder, outcome);
        return outcome;
    }
    const int dir = folder.fd.get();
    const QSet<QString> named(folder.named.begin(), folder.named.end());
    // Only names this run works on: a file it lists, or a missing name its
    // specification (or selection) takes.
    const auto worksOn = [&](const QByteArray &base) {
        const QString name = QString::fromUtf8(base);
        if (!named.isEmpty()) {
            return named.contains(name);
        }
        return files::IsDriveFormName(base) && !files::HasWildcards(name) &&
               files::MatchesSpec(name, op_.inputSpec, false);
    };
    std::map<QByteArray, Group> groups;
    for (const QByteArray &n : folder.numbered) {
        for (const QByteArray &base : NumberedBases(n)) {
            if (worksOn(base)) {
                Group &g = groups[base];
                g.base = base;
                g.numbered.push_back(n);
            }
        }
    }
    QSet<QByteArray> taken; // numbered files already dealt with
    for (auto &[base, group] : groups) {
        Group left{base, {}};
        for (const QByteArray &n : group.numbered) {
            if (!taken.contains(n)) {
                left.numbered.push_back(n);
            }
        }
        if (left.numbered.empty()) {
            continue;
        }
        const qsizetype before = outcome.lines.size();
        struct stat st;
        if (::fstatat(dir, base.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISREG(st.st_mode)) {
                beside(folder, left, outcome);
            }
        } else if (errno == ENOENT) {
            nameMissing(folder, left, outcome);
        }
        if (outcome.lines.size() > before) {
            for (const QByteArray &n : left.numbered) {
                taken.insert(n);
            }
        }
    }
    return outcome;
}

void Recovery::beside(Folder &folder, const Group &group, Outcome &outcome) {
    const int dir = folder.fd.get();
    const bool e = op_.encrypting;
    Opened named;
    if (!Open(dir, group.base, named)) {
        return;
    }
    const QString base = folder.shown + files::PrintableName(group.base);
    const QByteArray source = ProcPath(named.fd.get());
    for (const QByteArray &n : group.numbered) {
        Opened other;
        if (!Open(dir, n, other) || SameFile(other.st, named.st)) {
            continue; // a second name of one file proves nothing
        }
        const QString shown = folder.shown + files::PrintableName(n);
        const QString of = shown + QStringLiteral(" of ") + base;
        // This run's own unfinished (or finished, not yet named) result.
        if (Proven(CompareTransform(e, source, other.fd.get(), op_.key))) {
            discard(dir, n, other.fd.get(), !e,
                    QStringLiteral("the unfinished result ") + of +
                        (e ? QStringLiteral(" was removed.") : QStringLiteral(" was purged.")),
                    outcome);
            continue;
        }
        // N's decryption beside it: the plaintext original of an
        // encryption whose result took the name (whole, or half purged), or
        // the unfinished result of a decryption of N.
        const Relation decrypted = CompareTransform(false, source, other.fd.get(), op_.key);
        if (decrypted == Relation::Same || decrypted == Relation::Tail) {
            if (e) {
                outcome.leftOut << group.base; // encrypted by the interrupted run
            }
            discard(dir, n, other.fd.get(), true,
                    QStringLiteral("the original ") + of +
                        QStringLiteral(", whose encryption has the name, was purged") +
                        (e ? QStringLiteral("; the file was already encrypted.")
                           : QStringLiteral(".")),
                    outcome);
            continue;
        }
        if (decrypted == Relation::Prefix) {
            discard(dir, n, other.fd.get(), true,
                    QStringLiteral("the unfinished result ") + of + QStringLiteral(" was purged."),
                    outcome);
            continue;
        }
        // An encryption of N beside it, when this run decrypts: the
        // unfinished result of an encryption of N.
        if (!e && Proven(CompareTransform(true, source, other.fd.get(), op_.key))) {
            discard(dir, n, other.fd.get(), false,
                    QStringLiteral("the unfinished result ") + of + QStringLiteral(" was removed."),
                    outcome);
            continue;
        }
        // The encrypted original of a decryption whose result took the name.
        if (CompareTransform(false, ProcPath(other.fd.get()), named.fd.get(), op_.key) ==
            Relation::Same) {
            if (!e) {
                outcome.leftOut << group.base; // decrypted by the interrupted run
            }
            discard(dir, n, other.fd.get(), false,
                    QStringLiteral("the original ") + of +
                        QStringLiteral(", whose decryption has the name, was removed") +
                        (!e ? QStringLiteral("; the file was already decrypted.")
                            : QStringLiteral(".")),
                    outcome);
        }
    }
}

void Recovery::nameMissing(Folder &folder, const Group &group, Outcome &outcome) {
    const int dir = folder.fd.get();
    if (group.numbered.size() < 2 || group.numbered.size() > kMostCandidates) {
        return; // one file alone beside a missing name proves nothing
    }
    std::vector<Opened> files(group.numbered.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!Open(dir, group.numbered[i], files[i])) {
            return;
        }
    }
    const QString base = folder.shown + files::PrintableName(group.base);
    const auto shown = [&](const Opened &f) { return folder.shown + files::PrintableName(f.name); };
    for (size_t x = 0; x < files.size(); ++x) {
        for (size_t y = 0; y < files.size(); ++y) {
            if (x == y || CompareTransform(false, ProcPath(files[x].fd.get()), files[y].fd.get(),
                                           op_.key) != Relation::Same) {
                continue;
            }
            // x decrypts to y: an original and its result, set aside and
            // not yet named. The name gets what this run would have made.
            const Opened &kept = op_.encrypting ? files[x] : files[y];
            const Opened &gone = op_.encrypting ? files[y] : files[x];
            RenameForm form = folder.rename.load();
            const int failed = NamesFile(dir, kept.name, kept.fd.get())
                                   ? RenameNoReplace(dir, kept.name, group.base, form)
                                   : ENOENT;
            folder.rename.store(form);
            if (failed != 0) {
                outcome.lines << kAfter + shown(kept) +
                                     QStringLiteral(" could not take its name ") + base +
                                     QStringLiteral(" (") + files::ErrorDescription(failed) +
                                     QStringLiteral(").");
                return;
            }
            outcome.changed = true;
            outcome.leftOut << group.base;
            discard(dir, gone.name, gone.fd.get(), op_.encrypting,
                    shown(kept) + QStringLiteral(" took the name ") + base +
                        (op_.encrypting ? QStringLiteral(" (its plaintext ") +
                                              shown(gone) + QStringLiteral(" was purged)")
                                        : QStringLiteral(" (its ciphertext ") + shown(gone) +
                                              QStringLiteral(" was removed)")) +
                        QStringLiteral("; the file was already ") +
                        files::TxtEncDec(QStringLiteral("encrypted"), op_.encrypting) +
                        QLatin1Char('.'),
                    outcome);
            return;
        }
    }
    // Nothing proves that they are what an interrupted run left: files of
    // the user's own ("chapter1", "chapter2"), worked on as any other.
}

void Recovery::newFiles(Folder &folder, Outcome &outcome) {
    const int out = folder.outFd;
    if (out < 0) {
        return;
    }
    struct stat in, there;
    const bool same = ::fstat(folder.fd.get(), &in) == 0 && ::fstat(out, &there) == 0 &&
                      SameFile(in, there);
    const std::vector<QByteArray> numbered = same ? folder.numbered : NumberedNames(out);
    if (numbered.empty()) {
        return;
    }
    QString outShown = files::ShownPath(folder.outDrivePath);
    if (!outShown.endsWith(QLatin1Char('/'))) {
        outShown += QLatin1Char('/');
    }
    for (const Entry &e : folder.entries) {
        if (e.kind != Entry::File || e.outputName.isEmpty()) {
            continue;
        }
        const QByteArray output = e.outputName.toUtf8();
        Opened input;
        bool opened = false;
        for (const QByteArray &c : numbered) {
            const std::vector<QByteArray> bases = NumberedBases(c);
            if (std::find(bases.begin(), bases.end(), output) == bases.end()) {
                continue;
            }
            if (!opened && !(opened = Open(folder.fd.get(), e.host, input))) {
                break;
            }
            Opened other;
            if (!Open(out, c, other) || SameFile(other.st, input.st) ||
                !Proven(CompareTransform(op_.encrypting, ProcPath(input.fd.get()), other.fd.get(),
                                         op_.key))) {
                continue;
            }
            discard(out, c, other.fd.get(), !op_.encrypting,
                    QStringLiteral("the unfinished output ") + outShown + files::PrintableName(c) +
                        QStringLiteral(" of ") + folder.shown + e.shown +
                        (op_.encrypting ? QStringLiteral(" was removed.")
                                        : QStringLiteral(" was purged.")),
                    outcome);
        }
    }
}

} // namespace vorlix::operation
