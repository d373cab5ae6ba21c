// Vorlix - the program's drive-form paths on the host's file system.
#include "DrivePaths.h"

#include <QDir>
#include <QStringList>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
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

bool EqualIgnoringAsciiCase(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Folder listings kept while a FolderListingScope lives.
int g_listingScopes = 0;
std::map<QString, std::vector<QByteArray>> &Listings() {
    static std::map<QString, std::vector<QByteArray>> listings;
    return listings;
}

// The names in a folder (nothing when it cannot be read); scratch holds
// them when no scope keeps them.
const std::vector<QByteArray> *FolderNames(const QString &folder,
                                           std::vector<QByteArray> &scratch) {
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
    std::vector<QByteArray> names;
    while (const dirent *e = ::readdir(dir)) {
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    if (g_listingScopes > 0) {
        return &(Listings()[folder] = std::move(names));
    }
    scratch = std::move(names);
    return &scratch;
}

// The one name in folder that equals name but for case; empty when there is
// none; nothing when there are several. ASCII names (nearly all) are
// compared byte by byte, so a large folder is read quickly.
std::optional<QString> CaseInsensitiveMatch(const QString &folder, const QString &name) {
    std::vector<QByteArray> scratch;
    const std::vector<QByteArray> *names = FolderNames(folder, scratch);
    if (names == nullptr) {
        return QString();
    }
    const QByteArray wanted = name.toUtf8();
    const bool asciiName = IsAscii(wanted.constData(), size_t(wanted.size()));
    QString found;
    int matches = 0;
    for (const QByteArray &raw : *names) {
        bool equal = false;
        if (asciiName && IsAscii(raw.constData(), size_t(raw.size()))) {
            equal = raw.size() == wanted.size() &&
                    EqualIgnoringAsciiCase(raw.constData(), wanted.constData(), size_t(raw.size()));
        } else {
            equal = QString::fromUtf8(raw).compare(name, Qt::CaseInsensitive) == 0;
        }
        if (equal && IsDriveFormName(raw)) {
            found = QString::fromUtf8(raw);
            ++matches;
        }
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
        written = Join(written, part);
    }
    if (!parts.isEmpty() && Exists(written)) {
        exact = parts.size();
        host = written;
    } else if (parts.size() > 1 && Exists(written.left(written.lastIndexOf(QLatin1Char('/'))))) {
        exact = parts.size() - 1;
        host = written.left(written.lastIndexOf(QLatin1Char('/')));
    }
    for (qsizetype i = exact; i < parts.size(); ++i) {
        const QString &part = parts[i];
        QString next = Join(host, part);
        if (!Exists(next)) {
            const std::optional<QString> match = CaseInsensitiveMatch(host, part);
            if (!match) {
                return std::nullopt;
            }
            if (!match->isEmpty()) {
                next = Join(host, *match);
            }
        }
        host = next;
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
