// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the program's drive-form paths on the host's file system.
#include "DrivePaths.h"

#include <QDir>
#include <QStringList>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorlix::files {
namespace {

std::map<QChar, QString> &Table() {
    static std::map<QChar, QString> table{{QLatin1Char('C'), QStringLiteral("/")}};
    return table;
}

QString Join(const QString &folder, const QString &name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool Exists(const QString &hostPath) {
    struct stat st;
    return ::lstat(HostBytes(hostPath).constData(), &st) == 0;
}

bool IsAscii(const char *s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (uint8_t(s[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string LowerAscii(const char *s, size_t n) {
    std::string lower(s, n);
    for (char &c : lower) {
        c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    }
    return lower;
}

// The names of a folder: ASCII names by their lower-case form, so that a
// lookup in a large folder costs one probe; other names in a list.
struct FolderListing {
    std::unordered_multimap<std::string, QByteArray> ascii;
    std::vector<QByteArray> other;
};

FolderListing ReadListing(DIR *dir) {
    FolderListing listing;
    while (const dirent *e = ::readdir(dir)) {
        const size_t n = std::strlen(e->d_name);
        if (IsAscii(e->d_name, n)) {
            listing.ascii.emplace(LowerAscii(e->d_name, n), QByteArray(e->d_name, qsizetype(n)));
        } else {
            listing.other.emplace_back(e->d_name);
        }
    }
    return listing;
}

// Folder listings kept while a FolderListingScope lives.
int g_listingScopes = 0;
std::map<QString, FolderListing> &Listings() {
    static std::map<QString, FolderListing> listings;
    return listings;
}

// The names in a folder (nothing when it cannot be read); scratch holds
// them when no scope keeps them.
const FolderListing *FolderNames(const QString &folder, FolderListing &scratch) {
    if (g_listingScopes > 0) {
        const auto it = Listings().find(folder);
        if (it != Listings().end()) {
            return &it->second;
        }
    }
    DIR *dir = ::opendir(HostBytes(folder).constData());
    if (dir == nullptr) {
        return nullptr;
    }
    FolderListing listing = ReadListing(dir);
    ::closedir(dir);
    if (g_listingScopes > 0) {
        return &(Listings()[folder] = std::move(listing));
    }
    scratch = std::move(listing);
    return &scratch;
}

// The one name in folder that equals name but for case; empty when there is
// none; nothing when there are several.
std::optional<QString> CaseInsensitiveMatch(const QString &folder, const QString &name) {
    FolderListing scratch;
    const FolderListing *listing = FolderNames(folder, scratch);
    if (listing == nullptr) {
        return QString();
    }
    const QByteArray wanted = name.toUtf8();
    QString found;
    int matches = 0;
    const auto consider = [&](const QByteArray &raw) {
        if (IsDriveFormName(raw)) {
            found = QString::fromUtf8(raw);
            ++matches;
        }
    };
    const auto compareFolded = [&](const QByteArray &raw) {
        if (QString::fromUtf8(raw).compare(name, Qt::CaseInsensitive) == 0) {
            consider(raw);
        }
    };
    if (IsAscii(wanted.constData(), size_t(wanted.size()))) {
        const auto [first, last] =
            listing->ascii.equal_range(LowerAscii(wanted.constData(), size_t(wanted.size())));
        for (auto it = first; it != last; ++it) {
            consider(it->second);
        }
    } else {
        for (const auto &[lower, raw] : listing->ascii) {
            compareFolded(raw);
        }
    }
    // Other letters may fold onto ASCII ones (a Kelvin sign onto k).
    for (const QByteArray &raw : listing->other) {
        compareFolded(raw);
    }
    if (matches > 1) {
        return std::nullopt;
    }
    return found;
}

} // namespace

namespace DriveTable {

void Set(QChar letter, const QString &hostFolder) {
    letter = letter.toUpper();
    if (hostFolder.isEmpty()) {
        Table().erase(letter);
    } else {
        Table()[letter] = hostFolder;
    }
}

void Reset() {
    Table() = {{QLatin1Char('C'), QStringLiteral("/")}};
}

QString HostRoot(QChar letter) {
    const auto it = Table().find(letter.toUpper());
    return it == Table().end() ? QString() : it->second;
}

} // namespace DriveTable

FolderListingScope::FolderListingScope() {
    ++g_listingScopes;
}

FolderListingScope::~FolderListingScope() {
    if (--g_listingScopes == 0) {
        Listings().clear();
    }
}

QByteArray HostBytes(const QString &hostPath) {
    return hostPath.toUtf8();
}

bool IsDriveFormName(const QByteArray &hostName) {
    if (hostName.isEmpty() || hostName.contains('\\') || hostName.contains(':')) {
        return false;
    }
    return QString::fromUtf8(hostName).toUtf8() == hostName;
}

std::optional<QString> ToHost(const QString &drivePath) {
    if (drivePath.size() < 2 || drivePath[1] != QLatin1Char(':') || !drivePath[0].isLetter() ||
        drivePath[0].unicode() > 'z') {
        return std::nullopt;
    }
    QString host = DriveTable::HostRoot(drivePath[0]);
    if (host.isEmpty()) {
        return std::nullopt;
    }
    const QString rest = drivePath.mid(2);
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('\\'))) {
        return std::nullopt;
    }
    // "." and ".." are resolved here, by the text alone, as a file dialog
    // would: ".." above the drive's root stays at the root, so no path ever
    // leads out of its drive's folder, and no link is followed to find a
    // parent.
    QStringList parts;
    for (const QString &part : rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty()) {
                parts.removeLast();
            }
        } else if (part != QLatin1String(".")) {
            parts << part;
        }
    }
    for (const QString &part : parts) {
        if (part.contains(QLatin1Char('/')) || part.contains(QChar(0))) {
            return std::nullopt;
        }
    }
    // Where the path, or its folder, exists as written, each of its folders
    // does: one lookup instead of one per component (a run converts every
    // path it touches).
    qsizetype exact = 0;
    QString written = host;
    for (const QString &part : parts) {
        if (!written.endsWith(QLatin1Char('/'))) {
            written += QLatin1Char('/');
        }
        written += part;
    }
    const QString writtenFolder = written.left(written.lastIndexOf(QLatin1Char('/')));
    if (!parts.isEmpty() && Exists(written)) {
        exact = parts.size();
        host = written;
    } else if (parts.size() > 1 && Exists(writtenFolder)) {
        exact = parts.size() - 1;
        host = writtenFolder;
    }
    // Once a component is not there, nothing below it is either: the rest is
    // taken as written, without a lookup for each (so that a path of many
    // missing folders costs no more than its length).
    bool missing = false;
    for (qsizetype i = exact; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (missing) {
            host += QLatin1Char('/') + part;
            continue;
        }
        QString next = Join(host, part);
        if (!Exists(next)) {
            const std::optional<QString> match = CaseInsensitiveMatch(host, part);
            if (!match) {
                return std::nullopt;
            }
            if (!match->isEmpty()) {
                next = Join(host, *match);
            } else {
                missing = true;
            }
        }
        host = std::move(next);
    }
    if (rest.endsWith(QLatin1Char('\\')) && !host.endsWith(QLatin1Char('/'))) {
        host += QLatin1Char('/');
    }
    return host;
}

QString ShownPath(const QString &path) {
    if (path.size() < 2 || path[1] != QLatin1Char(':') || !path[0].isLetter() ||
        path[0].unicode() > 'z') {
        return path;
    }
    QString root = DriveTable::HostRoot(path[0]);
    if (root.isEmpty()) {
        return path;
    }
    QString rest = path.mid(2);
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('\\'))) {
        return path;
    }
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) {
        root.chop(1);
    }
    if (rest.isEmpty()) {
        return root == QLatin1String("/") ? root : root + QLatin1Char('/');
    }
    return root == QLatin1String("/") ? rest : root + rest;
}

QString FromHost(const QString &hostPathAsGiven) {
    if (!hostPathAsGiven.startsWith(QLatin1Char('/'))) {
        return QString();
    }
    // "." and ".." resolved first, so that the drive that holds the path is
    // the one it really leads into.
    const bool isFolder = hostPathAsGiven.endsWith(QLatin1Char('/'));
    QString hostPath = QDir::cleanPath(hostPathAsGiven);
    if (isFolder && !hostPath.endsWith(QLatin1Char('/'))) {
        hostPath += QLatin1Char('/');
    }
    // The drive whose folder holds the path most closely.
    QChar letter;
    QString root;
    for (const auto &[l, folder] : Table()) {
        QString f = folder;
        while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) {
            f.chop(1);
        }
        const bool holds =
            f == QLatin1String("/") || hostPath == f || hostPath.startsWith(f + QLatin1Char('/'));
        if (holds && (root.isNull() || f.size() > root.size())) {
            letter = l;
            root = f;
        }
    }
    if (root.isNull()) {
        return QString();
    }
    const QString rel = root == QLatin1String("/") ? hostPath : hostPath.mid(root.size());
    QString out = QString(letter) + QLatin1Char(':');
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (!IsDriveFormName(part.toUtf8())) {
            return QString();
        }
        out += QLatin1Char('\\') + part;
    }
    if (parts.isEmpty() || hostPath.endsWith(QLatin1Char('/'))) {
        out += QLatin1Char('\\');
    }
    return out;
}

} // namespace vorlix::files
