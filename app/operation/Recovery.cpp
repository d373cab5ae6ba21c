// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - leftovers of an interrupted run, put right.
#include "Recovery.h"

#include "DrivePaths.h"
#include "FileSpec.h"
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

// The beginnings of a numbered name that digits alone follow ("a.txt12":
// "a.txt1" and "a.txt").
std::vector<QByteArray> Bases(const QByteArray &name) {
    std::vector<QByteArray> bases;
    for (qsizetype k = name.size(); k > 1 && name[k - 1] >= '0' && name[k - 1] <= '9';) {
        --k;
        bases.push_back(name.left(k));
    }
    return bases;
}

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
        if (!name.isEmpty() && name.back() >= '0' && name.back() <= '9' &&
            ::fstatat(folderFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool Recovery::discard(int dir, const QByteArray &name, bool plaintext) {
    if (plaintext) {
        (void)seams_.purge(ProcPath(dir, name), 1000);
    }
    if (!NameGone(dir, name)) {
        (void)::unlinkat(dir, name.constData(), 0);
    }
    return NameGone(dir, name);
}

bool Recovery::putRight(Folder &folder, QStringList &lines, QList<QByteArray> &restored) {
    if (op_.checkOnly || !folder.fd.valid()) {
        return false;
    }
    if (op_.inPlace) {
        return inPlace(folder, lines, restored);
    }
    newFiles(folder, lines);
    return false;
}

bool Recovery::inPlace(Folder &folder, QStringList &lines, QList<QByteArray> &restored) {
    const int dir = folder.fd.get();
    const QSet<QString> named(folder.named.begin(), folder.named.end());
    const auto worksOn = [&](const QByteArray &base) {
        const QString name = QString::fromUtf8(base);
        if (!named.isEmpty()) {
            return named.contains(name);
        }
        return files::IsDriveFormName(base) && !files::HasWildcards(name) &&
               files::MatchesSpec(name, op_.inputSpec, false);
    };
    const auto isFile = [&](const QByteArray &base) {
        return std::any_of(folder.entries.begin(), folder.entries.end(), [&](const Entry &e) {
            return e.kind == Entry::File && e.host == base;
        });
    };
    // The names this run works on, each with the numbered files beside it.
    std::map<QByteArray, std::vector<QByteArray>> groups;
    for (const QByteArray &n : folder.numbered) {
        for (const QByteArray &base : Bases(n)) {
            if (isFile(base) || (worksOn(base) && NameGone(dir, base))) {
                groups[base].push_back(n);
            }
        }
    }
    if (groups.empty()) {
        return false;
    }
    const auto shown = [&](const QByteArray &name) {
        return folder.shown + files::PrintableName(name);
    };
    QSet<QByteArray> gone;
    bool changed = false;
    const auto drop = [&](const QByteArray &name, bool plaintext, const QString &what) {
        if (discard(dir, name, plaintext)) {
            gone.insert(name);
            changed = true;
            lines << kAfter + what;
        } else {
            lines << kAfter + what.left(what.size() - 1) +
                         QStringLiteral(", but it could not be removed.");
        }
    };
    for (auto &[base, candidates] : groups) {
        std::sort(candidates.begin(), candidates.end());
        std::vector<QByteArray> left;
        for (const QByteArray &c : candidates) {
            if (!gone.contains(c)) {
                left.push_back(c);
            }
        }
        if (left.empty()) {
            continue;
        }
        Descriptor original;
        struct stat originalStat;
        if (OpenInput(dir, base, original, originalStat) == 0) {
            // The name holds a file: what stands beside it may be its
            // unfinished result, or an original whose result took the name.
            const QByteArray source = ProcPath(original.get());
            for (const QByteArray &c : left) {
                Descriptor other;
                struct stat otherStat;
                if (OpenInput(dir, c, other, otherStat) != 0) {
                    continue;
                }
                if (SameFile(originalStat, otherStat)) {
                    drop(c, false, shown(c) + QStringLiteral(" was a second name of ") +
                                       shown(base) + QStringLiteral(" and was removed."));
                    continue;
                }
                const bool e = op_.encrypting;
                const Relation ours = CompareTransform(e, source, other.get(), op_.key);
                if (Proven(ours)) {
                    drop(c, !e,
                         QStringLiteral("the unfinished result ") + shown(c) +
                             QStringLiteral(" of ") + shown(base) +
                             (e ? QStringLiteral(" was removed.") : QStringLiteral(" was purged.")));
                    continue;
                }
                // The other function's: its unfinished result, or the
                // decryption of what the name holds.
                const Relation theirs = CompareTransform(!e, source, other.get(), op_.key);
                if (Proven(theirs)) {
                    const bool plaintext = e; // decryptions are plaintext
                    const QString what =
                        theirs == Relation::Same && e
                            ? QStringLiteral("the original ") + shown(c) + QStringLiteral(" of ") +
                                  shown(base) +
                                  QStringLiteral(", whose encryption has the name, was purged.")
                            : QStringLiteral("the unfinished result ") + shown(c) +
                                  QStringLiteral(" of ") + shown(base) +
                                  (plaintext ? QStringLiteral(" was purged.")
                                             : QStringLiteral(" was removed."));
                    drop(c, plaintext, what);
                    continue;
                }
                // An encrypted original whose decryption took the name.
                if (CompareTransform(false, ProcPath(other.get()), original.get(), op_.key) ==
                    Relation::Same) {
                    drop(c, false, QStringLiteral("the original ") + shown(c) +
                                       QStringLiteral(" of ") + shown(base) +
                                       QStringLiteral(", whose decryption has the name, was removed."));
                }
            }
            continue;
        }
        if (!NameGone(dir, base) || left.size() > 6) {
            continue;
        }
        // The name is missing: the run stopped between setting the original
        // aside and giving its name to the result.
        std::vector<Descriptor> fds;
        std::vector<QByteArray> names;
        for (const QByteArray &c : left) {
            Descriptor fd;
            struct stat st;
            if (OpenInput(dir, c, fd, st) == 0) {
                fds.push_back(std::move(fd));
                names.push_back(c);
            }
        }
        bool done = false;
        RenameForm form = folder.rename.load();
        for (size_t x = 0; x < names.size() && !done; ++x) {
            for (size_t y = 0; y < names.size() && !done; ++y) {
                if (x == y || CompareTransform(false, ProcPath(fds[x].get()), fds[y].get(),
                                               op_.key) != Relation::Same) {
                    continue;
                }
                // x decrypts to y: the ciphertext takes the name, the
                // plaintext goes.
                done = true;
                if (RenameNoReplace(dir, names[x], base, form) != 0) {
                    lines << kAfter + shown(names[x]) + QStringLiteral(" could not take its name ") +
                                 shown(base) + QLatin1Char('.');
                    break;
                }
                changed = true;
                gone.insert(names[x]);
                restored << base;
                drop(names[y], true,
                     shown(names[x]) + QStringLiteral(" took the name ") + shown(base) +
                         QStringLiteral(" (it decrypts to ") + shown(names[y]) +
                         QStringLiteral(", which was purged)."));
            }
        }
        for (size_t x = 0; x < names.size() && !done; ++x) {
            for (size_t y = 0; y < names.size() && !done; ++y) {
                if (x == y || CompareTransform(op_.encrypting, ProcPath(fds[y].get()),
                                               fds[x].get(), op_.key) != Relation::Prefix) {
                    continue;
                }
                // x is the unfinished result of y: the original takes its
                // name back.
                done = true;
                if (RenameNoReplace(dir, names[y], base, form) != 0) {
                    lines << kAfter + shown(names[y]) +
                                 QStringLiteral(" could not take back its name ") + shown(base) +
                                 QLatin1Char('.');
                    break;
                }
                changed = true;
                gone.insert(names[y]);
                restored << base;
                drop(names[x], !op_.encrypting,
                     QStringLiteral("the original ") + shown(names[y]) +
                         QStringLiteral(" took back its name ") + shown(base) +
                         QStringLiteral(" (its unfinished result ") + shown(names[x]) +
                         (op_.encrypting ? QStringLiteral(" was removed).")
                                         : QStringLiteral(" was purged).")));
            }
        }
        folder.rename.store(form);
        if (!done && names.size() >= 2) {
            QStringList shownNames;
            for (const QByteArray &n : names) {
                shownNames << shown(n);
            }
            lines << kAfter + shown(base) + QStringLiteral(" is missing, and ") +
                         shownNames.join(QStringLiteral(", ")) +
                         QStringLiteral(" could not be put right with this key: they were left "
                                        "as they are.");
        }
    }
    return changed;
}

void Recovery::newFiles(Folder &folder, QStringList &lines) {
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
        Descriptor input;
        struct stat inputStat;
        bool opened = false;
        for (const QByteArray &c : numbered) {
            const std::vector<QByteArray> bases = Bases(c);
            if (std::find(bases.begin(), bases.end(), output) == bases.end()) {
                continue;
            }
            if (!opened) {
                opened = OpenInput(folder.fd.get(), e.host, input, inputStat) == 0;
                if (!opened) {
                    break;
                }
            }
            Descriptor other;
            struct stat otherStat;
            if (OpenInput(out, c, other, otherStat) != 0 || SameFile(otherStat, inputStat)) {
                continue;
            }
            if (!Proven(CompareTransform(op_.encrypting, ProcPath(input.get()), other.get(),
                                         op_.key))) {
                continue;
            }
            const QString what = QStringLiteral("the unfinished output ") + outShown +
                                 files::PrintableName(c) + QStringLiteral(" of ") + folder.shown +
                                 e.shown +
                                 (op_.encrypting ? QStringLiteral(" was removed.")
                                                 : QStringLiteral(" was purged."));
            lines << kAfter + (discard(out, c, !op_.encrypting)
                                   ? what
                                   : what.left(what.size() - 1) +
                                         QStringLiteral(", but it could not be removed."));
        }
    }
}

} // namespace vorlix::operation
