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

// Whether the file open at fd begins with 64 zero bytes.
bool StartsWithZeros(int fd) {
    char head[64];
    if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head)) {
        return false;
    }
    return std::all_of(std::begin(head), std::end(head), [](char c) { return c == 0; });
}

} // namespace

struct Recovery::Opened {
    QByteArray name;
    Descriptor fd;
    struct stat st {};
    bool open(int dir, const QByteArray &n) {
        name = n;
        return OpenInput(dir, n, fd, st) == 0;
    }
};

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

// What a numbered file beside a name is, each answer proven by the engine's
// own output (the same for the same key and input).
struct Recovery::Finding {
    enum Is { Unknown, Encryption, Plaintext, UnfinishedDecryption, PurgeRemains } is = Unknown;
    // The complete counterpart of the name's file (not an unfinished one).
    bool whole = false;
    // The name's file is what this run would make of the original: done.
    bool done = false;
};

Recovery::Finding Recovery::identify(const Opened &named, const Opened &other,
                                     Lengths &lengths) const {
    const bool e = op_.encrypting;
    const QByteArray name = ProcPath(named.fd.get()), path = ProcPath(other.fd.get());
    Finding f;
    const auto encryption = [&](Relation r) {
        f.is = Proven(r) ? Finding::Encryption : Finding::Unknown;
        f.whole = r == Relation::Same;
        f.done = f.whole && !e; // the original of a decryption that took the name
        return f.is != Finding::Unknown;
    };
    // Encrypting, most likely this run's own unfinished result.
    if (e && encryption(CompareTransform(true, name, other.fd.get(), op_.key))) {
        return f;
    }
    // The original whose encryption took the name: it encrypts to exactly
    // the name's file, or the name's file decrypts to it (whole, or with
    // its start overwritten by a purge that stopped); or an unfinished
    // decryption of the name's file.
    if (CompareTransform(true, path, named.fd.get(), op_.key) == Relation::Same) {
        return Finding{Finding::Plaintext, true, e};
    }
    const Relation decrypted = CompareTransform(false, name, other.fd.get(), op_.key);
    if (decrypted == Relation::Same || decrypted == Relation::Tail) {
        return Finding{Finding::Plaintext, true, e};
    }
    if (decrypted == Relation::Prefix) {
        return Finding{Finding::UnfinishedDecryption, false, false};
    }
    // Decrypting: an encryption of the name's file, unfinished or whole.
    if (!e && encryption(CompareTransform(true, name, other.fd.get(), op_.key))) {
        return f;
    }
    // An encrypted original made elsewhere, whose decryption has the name.
    if (CompareTransform(false, path, named.fd.get(), op_.key) == Relation::Same) {
        return Finding{Finding::Encryption, true, !e};
    }
    // What a purge stopped in its second pass leaves: zeros, then its
    // first pass's bytes, as long as the original was.
    if (StartsWithZeros(other.fd.get())) {
        if (lengths.decrypted == -2) {
            lengths.decrypted = TransformedLength(false, name, op_.key);
            lengths.encrypted = TransformedLength(true, name, op_.key);
        }
        const int64_t length = int64_t(other.st.st_size);
        if (length == lengths.decrypted || length == lengths.encrypted) {
            return Finding{Finding::PurgeRemains, true, length == lengths.decrypted ? e : !e};
        }
    }
    return Finding{};
}

void Recovery::beside(Folder &folder, const Group &group, Outcome &outcome) {
    const int dir = folder.fd.get();
    Opened named;
    if (!named.open(dir, group.base)) {
        return;
    }
    const QString done = QStringLiteral("; the file was already ") +
                         files::TxtEncDec(QStringLiteral("encrypted"), op_.encrypting) +
                         QLatin1Char('.');
    Lengths lengths;
    for (const QByteArray &n : group.numbered) {
        Opened other;
        if (!other.open(dir, n) || SameFile(other.st, named.st)) {
            continue; // a second name of one file proves nothing
        }
        const Finding f = identify(named, other, lengths);
        if (f.is == Finding::Unknown) {
            continue;
        }
        if (f.done) {
            outcome.leftOut << group.base;
        }
        const QString of = folder.shown + files::PrintableName(n) + QStringLiteral(" of ") +
                           folder.shown + files::PrintableName(group.base);
        const QString end = f.done ? done : QStringLiteral(".");
        switch (f.is) {
        case Finding::Encryption:
            discard(dir, n, other.fd.get(), false,
                    f.done ? QStringLiteral("the encrypted original ") + of +
                                 QStringLiteral(", whose decryption has the name, was removed") +
                                 end
                           : QStringLiteral("the unfinished result ") + of +
                                 QStringLiteral(" was removed."),
                    outcome);
            break;
        case Finding::Plaintext:
            discard(dir, n, other.fd.get(), true,
                    QStringLiteral("the original ") + of +
                        QStringLiteral(", whose encryption has the name, was purged") + end,
                    outcome);
            break;
        case Finding::UnfinishedDecryption:
            discard(dir, n, other.fd.get(), true,
                    QStringLiteral("the unfinished result ") + of + QStringLiteral(" was purged."),
                    outcome);
            break;
        case Finding::PurgeRemains:
            discard(dir, n, other.fd.get(), false,
                    QStringLiteral("the rest of the purged original ") + of +
                        QStringLiteral(" was removed") + end,
                    outcome);
            break;
        case Finding::Unknown:
            break;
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
        if (!files[i].open(dir, group.numbered[i])) {
            return;
        }
    }
    const QString base = folder.shown + files::PrintableName(group.base);
    const auto shown = [&](const Opened &f) { return folder.shown + files::PrintableName(f.name); };
    // x is the encryption of y: y encrypts to exactly x (the engine's own
    // output), or x decrypts to y, where y is long enough to prove it.
    const auto pair = [&](const Opened &x, const Opened &y) {
        return CompareTransform(true, ProcPath(y.fd.get()), x.fd.get(), op_.key) ==
                   Relation::Same ||
               CompareTransform(false, ProcPath(x.fd.get()), y.fd.get(), op_.key) ==
                   Relation::Same;
    };
    for (size_t x = 0; x < files.size(); ++x) {
        for (size_t y = 0; y < files.size(); ++y) {
            if (x == y || !pair(files[x], files[y])) {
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
            if (!opened && !(opened = input.open(folder.fd.get(), e.host))) {
                break;
            }
            Opened other;
            if (!other.open(out, c) || SameFile(other.st, input.st) ||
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
