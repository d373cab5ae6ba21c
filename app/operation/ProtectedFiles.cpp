// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the files that are never encrypted, decrypted or replaced in place.
#include "ProtectedFiles.h"

#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "FileSpec.h"
#include "Folders.h"
#include "KeyState.h"

#include "RunTexts.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorlix::operation {
namespace {

QStringList &OwnFiles() {
    static QStringList files;
    return files;
}

} // namespace

const QStringList &excluded_extensions() {
    static const QStringList list = {QStringLiteral("bat"), QStringLiteral("bin"),
                                     QStringLiteral("com"), QStringLiteral("dll"),
                                     QStringLiteral("drv"), QStringLiteral("exe"),
                                     QStringLiteral("ini"), QStringLiteral("ovl"),
                                     QStringLiteral("pif"), QStringLiteral("swp"),
                                     QStringLiteral("sys")};
    return list;
}

const QStringList &ProgramOwnFiles() {
    QStringList &files = OwnFiles();
    if (files.isEmpty()) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0) {
            files << files::FromHost(QString::fromUtf8(buffer, int(n)));
        }
        const QString folder = files::ProgramFolder() + QLatin1Char('/');
        for (const char *name : {"vorlix", "vorlix-cli", "libvorlixcore.so", "libfileutil.so",
                                 "libmd5util.so", "librandutil.so", "vorlix.dat"}) {
            files << files::FromHost(folder + QLatin1String(name));
        }
        files.removeAll(QString());
    }
    return files;
}

void SetProgramOwnFilesForTesting(const QStringList &drivePaths) {
    OwnFiles() = drivePaths;
}

namespace {

QString HeldKeyfile() {
    const keys::KeyState &k = keys::TheKey();
    if (k.Source != keys::KeySource::Keyfile) {
        return QString();
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(k.KeyfilePath.data()),
                             qsizetype(k.KeyfilePath.size()));
}

// A file never to be replaced: its path and, when it exists, its identity.
struct Protected {
    QString path;
    int code = 0; // 1 a file of the program, 2 the held keyfile
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

std::vector<Protected> CollectProtected() {
    std::vector<Protected> all;
    const auto add = [&all](const QString &path, int code) {
        Protected p{path, code};
        p.exists = files::FileIdentity(path, p.device, p.inode);
        all.push_back(p);
    };
    for (const QString &own : ProgramOwnFiles()) {
        add(own, 1);
    }
    if (const QString keyfile = HeldKeyfile(); !keyfile.isEmpty()) {
        add(keyfile, 2);
    }
    return all;
}

// Kept while a ProtectedFilesScope lives: neither the program nor the held
// key can change during a run.
int g_protectedScopes = 0;
std::vector<Protected> &KeptProtected() {
    static std::vector<Protected> kept;
    return kept;
}
// The held keyfile's bytes, for a keyfile that came through a pipe and has
// no name to compare; empty when the key was typed.
keys::KeyText &KeptKeyfileBytes() {
    static keys::KeyText bytes;
    return bytes;
}

void CollectKeyfileBytes(keys::KeyText &to) {
    const keys::KeyState &k = keys::TheKey();
    to.clear();
    if (k.Source == keys::KeySource::Keyfile) {
        to = k.KeyfileHead;
    }
}

} // namespace

ProtectedFilesScope::ProtectedFilesScope() {
    if (g_protectedScopes++ == 0) {
        KeptProtected() = CollectProtected();
        CollectKeyfileBytes(KeptKeyfileBytes());
    }
}

ProtectedFilesScope::~ProtectedFilesScope() {
    if (--g_protectedScopes == 0) {
        KeptProtected().clear();
        KeptKeyfileBytes().clear();
    }
}

int check_keyfile_content(int fd) {
    keys::KeyText collected;
    const keys::KeyText &key =
        g_protectedScopes > 0 ? KeptKeyfileBytes() : (CollectKeyfileBytes(collected), collected);
    const size_t n = key.size();
    if (n == 0) {
        return 0;
    }
    uint8_t buffer[keys::KeyText::capacity()];
    keys::KeyText head; // wiped when it goes
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, buffer + got, n - got, off_t(got));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            break;
        }
        got += size_t(r);
    }
    head.assign(buffer, got);
    secure_wipe(buffer, sizeof buffer); // on every path: it may hold key bytes
    if (got != n || !key.equals(head.data(), head.size())) {
        return 0;
    }
    // A keyfile shorter than a key is the whole file.
    struct stat st;
    const bool whole = n == keys::KeyText::capacity() ||
                       (::fstat(fd, &st) == 0 && int64_t(st.st_size) == int64_t(n));
    return whole ? kCurrentKeyfile : 0;
}

// A path names a protected file by its text (letter case aside), or by the
// file it reaches, through a link or a second hard link as well.
int check_program_or_keyfile(const QString &path, bool exists, dev_t device, ino_t inode) {
    std::vector<Protected> collected;
    const std::vector<Protected> &all =
        g_protectedScopes > 0 ? KeptProtected() : (collected = CollectProtected());
    if (!exists) {
        // A name still to be made: by its text, letter case aside.
        for (const Protected &p : all) {
            if (p.path.compare(path, Qt::CaseInsensitive) == 0) {
                return p.code;
            }
        }
        return 0;
    }
    // A file that exists is the protected one only if it is the same file:
    // another file whose name differs in letter case is not.
    for (const Protected &p : all) {
        if (p.exists && p.device == device && p.inode == inode) {
            return p.code;
        }
    }
    return 0;
}

int check_program_or_keyfile(const QString &path) {
    dev_t device = 0;
    ino_t inode = 0;
    const bool exists = files::FileIdentity(path, device, inode);
    return check_program_or_keyfile(path, exists, device, inode);
}

namespace {

int ExcludedExtension(const QString &path) {
    const QString extension = files::ExtensionOf(files::FileNameOf(path, false), true);
    return !extension.isEmpty() && excluded_extensions().contains(extension) ? 7 : 0;
}

} // namespace

int check_in_place_input(const QString &path) {
    if (const int r = check_program_or_keyfile(path)) {
        return r;
    }
    return ExcludedExtension(path);
}

int check_in_place_input(const QString &path, dev_t device, ino_t inode) {
    if (const int r = check_program_or_keyfile(path, true, device, inode)) {
        return r;
    }
    return ExcludedExtension(path);
}

} // namespace vorlix::operation
