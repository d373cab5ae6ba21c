// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - folders, files, drives and free space, in drive-form paths.
#include "Folders.h"

#include <QCoreApplication>

#include "DrivePaths.h"
#include "FileSpec.h"
#include "UiCommon.h"
#include "safe_file.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

namespace vorlix::files {

namespace {
// Lends the free functions here a tr() in the translation context "Files". Changing that name
// would cut their messages off from translations stored under it.
struct FoldersTr {
    Q_DECLARE_TR_FUNCTIONS(Files)
};
} // namespace

// Read also passes codes it chose itself: ENOENT for a path without a host form and ENOTDIR for
// something that is no folder. Both give the same message.
QString ErrorDescription(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FoldersTr::tr("Path not found");
    case EACCES:
    case EPERM:
        return FoldersTr::tr("Permission denied");
    case ELOOP:
        return FoldersTr::tr("A symbolic link, which is not followed");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

namespace {

struct Listing {
    QStringList files;
    // Parallel to files: sizes[i] belongs to files[i], so whatever reorders or extends one must do
    // the same to the other. Holds 0 for a file whose size was not read.
    std::vector<int64_t> sizes;
    QStringList folders;
    QStringList unshown; // regular files whose names the drive form cannot hold
    QStringList links, specials; // symbolic links; FIFOs, sockets and devices
};


// Names as a reader expects them: regardless of case, then by their bytes.
bool NameBefore(const QString &a, const QString &b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    // The byte comparison settles names that differ only in case, so "A.txt" comes before "a.txt"
    // in every listing, whatever order the file system gave.
    return c != 0 ? c < 0 : a.toUtf8() < b.toUtf8();
}

// Sorts a list of indexes and then rebuilds files and sizes from it, because sorting the names
// alone would part them from their sizes.
void SortNames(Listing &listing) {
    std::vector<size_t> order(size_t(listing.files.size()));
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return NameBefore(listing.files[qsizetype(a)], listing.files[qsizetype(b)]);
    });
    QStringList files;
    std::vector<int64_t> sizes;
    for (size_t i : order) {
        files << listing.files[qsizetype(i)];
        sizes.push_back(listing.sizes[i]);
    }
    listing.files = files;
    listing.sizes = sizes;
    std::sort(listing.folders.begin(), listing.folders.end(), NameBefore);
}

// Reads a folder in the file system's order. False with errorText when it
// cannot be read.
bool Read(const QString &folder, Listing &out, QString &errorText, bool wantSizes) {
    const std::optional<QString> host = ToHost(folder);
    if (!host) {
        errorText = ErrorDescription(ENOENT);
        return false;
    }
    struct stat self;
    // lstat looks at the entry itself; stat would report a link to a folder as a folder and let it
    // past the check below.
    if (::lstat(HostBytes(*host).constData(), &self) != 0) {
        errorText = ErrorDescription(errno);
        return false;
    }
    if (!S_ISDIR(self.st_mode)) {
        errorText = ErrorDescription(ENOTDIR); // a link to a folder is not a folder here
        return false;
    }
    DIR *dir = ::opendir(HostBytes(*host).constData());
    if (dir == nullptr) {
        errorText = ErrorDescription(errno);
        return false;
    }
    const int fd = ::dirfd(dir);
    errno = 0;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray raw(e->d_name);
        if (raw == "." || raw == "..") {
            continue;
        }
        if (!IsDriveFormName(raw)) {
            struct stat other;
            // Some file systems leave d_type as DT_UNKNOWN, and then fstatat must tell.
            // AT_SYMLINK_NOFOLLOW keeps a link to a file from counting as a regular one. Folders,
            // links and special files with such names go into no list at all.
            if (e->d_type == DT_REG ||
                (e->d_type == DT_UNKNOWN &&
                 ::fstatat(fd, e->d_name, &other, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISREG(other.st_mode))) {
                // Bytes that are not valid UTF-8 become the replacement character, which
                // UnhandledNameMatches looks for. The text is therefore for display and may not
                // lead back to the file.
                out.unshown << QString::fromUtf8(raw);
            }
            continue;
        }
        struct stat st;
        unsigned char type = e->d_type;
        // Saves a system call per entry when the folder already gave the type and no size is
        // wanted. st is filled only when this is true, so the tests below check needStat before
        // they look at st.
        const bool needStat = type == DT_UNKNOWN || (type == DT_REG && wantSizes);
        if (needStat) {
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue; // gone since it was listed
            }
            // Links and special files become DT_UNKNOWN here; the tests below then tell them apart
            // by st_mode.
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        // Links must be tested first: the last condition of the next branch takes anything that is
        // not a folder and would put them among the specials.
        if (type == DT_LNK || (type == DT_UNKNOWN && needStat && S_ISLNK(st.st_mode))) {
            out.links << QString::fromUtf8(raw);
        } else if (type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK ||
                   (type == DT_UNKNOWN && needStat && !S_ISDIR(st.st_mode))) {
            out.specials << QString::fromUtf8(raw);
        }
        if (type == DT_REG) {
            out.files << QString::fromUtf8(raw);
            // An entry is added even when the size was not read, to keep the two lists the same
            // length.
            out.sizes.push_back(needStat ? int64_t(st.st_size) : 0);
        } else if (type == DT_DIR) {
            out.folders << QString::fromUtf8(raw);
        }
    }
    // Taken before closedir, which may change errno.
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        errorText = ErrorDescription(error);
        return false;
    }
    SortNames(out);
    std::sort(out.unshown.begin(), out.unshown.end(), NameBefore);
    std::sort(out.links.begin(), out.links.end(), NameBefore);
    std::sort(out.specials.begin(), out.specials.end(), NameBefore);
    return true;
}

// The deepest existing folder of a host path.
QString DeepestExistingFolder(QString host) {
    for (;;) {
        struct stat st;
        // stat follows links, unlike the check in Read, because the free space that counts is
        // where the link leads.
        if (::stat(HostBytes(host).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            return host;
        }
        // Starting at size - 2 skips a trailing slash, so "/a/b/" goes up to "/a" and not to
        // "/a/b".
        const qsizetype slash = host.lastIndexOf(QLatin1Char('/'), host.size() - 2);
        if (slash < 0) {
            return QString();
        }
        // Directly below the root, left(0) would give an empty path, so "/" is put in its place.
        host = slash == 0 ? QStringLiteral("/") : host.left(slash);
    }
}

bool IsFloppy(QChar letter) {
    return letter.toUpper() == QLatin1Char('A') || letter.toUpper() == QLatin1Char('B');
}

} // namespace


QString AddTrailingBackslash(const QString &path) {
    // An empty path stays empty; a "\" added to it would make it look like a root.
    return path.isEmpty() || path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
}

bool FileExists(const QString &path) {
    if (path.isEmpty()) {
        return false;
    }
    // Exactly what the opens accept: a regular file, or a link to one.
    const std::optional<QString> host = ToHost(path);
    int64_t size = 0;
    // input_size returns 0 on success; only that matters here, and the size is dropped.
    return host && safefile::input_size(HostBytes(*host).constData(), size) == 0;
}

bool PathTaken(const QString &path) {
    const std::optional<QString> host = ToHost(path);
    struct stat st;
    // lstat makes a dangling link count as taken. False also covers a path that could not be
    // examined, for instance for lack of permission, so it does not prove the name free.
    return !path.isEmpty() && host && ::lstat(HostBytes(*host).constData(), &st) == 0;
}

bool FolderExists(const QString &path) {
    const std::optional<QString> host = ToHost(path);
    struct stat st;
    if (!host || ::lstat(HostBytes(*host).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    // Opening it tests that it can be read: a folder that is there but may not be listed counts as
    // not existing.
    DIR *dir = ::opendir(HostBytes(*host).constData());
    if (dir == nullptr) {
        return false;
    }
    ::closedir(dir);
    return true;
}

// totalSize is read before it is written: -1 on entry asks for sizes even with "*.*". With files
// of 10 and 20 bytes matching, the result is 2 and totalSize 30; with stopAtFirst it is 1 and the
// size of the first match alone. When the folder cannot be read, totalSize keeps its value.
int32_t CountFiles(const QString &folder, const QString &spec, bool stopAtFirst,
                   QString &errorText, int64_t &totalSize) {
    Listing listing;
    // When just the number of files is wanted, neither matching nor sizes are needed, and Read can
    // be told to leave the sizes out.
    const bool fast = spec == QLatin1String("*.*") && totalSize != -1;
    if (!Read(folder, listing, errorText, !fast)) {
        return -1;
    }
    if (fast) {
        // stopAtFirst has no effect on this path; the full count comes back.
        return int32_t(listing.files.size());
    }
    totalSize = 0;
    int32_t count = 0;
    for (qsizetype i = 0; i < listing.files.size(); ++i) {
        if (MatchesSpec(listing.files[i], spec, false)) {
            ++count;
            totalSize += listing.sizes[size_t(i)];
            if (stopAtFirst) {
                break;
            }
        }
    }
    return count;
}

// Reads every subfolder once through CountFiles to learn whether it is readable, so the cost grows
// with what the subfolders hold. With stopAtFirst it ends at the first readable one.
int32_t CountSubfolders(const QString &folder, bool, bool stopAtFirst, QString &errorText) {
    errorText.clear();
    Listing listing;
    if (!Read(folder, listing, errorText, false)) {
        return -1;
    }
    const QString base = AddTrailingBackslash(folder);
    int32_t count = 0;
    for (const QString &name : listing.folders) {
        QString ignored;
        // Must not be -1, or CountFiles would read the size of every file for nothing.
        int64_t size = 0;
        // An unreadable subfolder is left out of the count; its error text is dropped and the
        // others are still tried.
        if (CountFiles(base + name, QStringLiteral("*.*"), false, ignored, size) != -1) {
            ++count;
        }
        if (count == 1 && stopAtFirst) {
            break;
        }
    }
    return count;
}

QStringList ListFileNames(const QString &folder) {
    Listing listing;
    QString error;
    // An empty list can mean an empty folder or an unreadable one; ListFolder tells the two apart.
    return Read(folder, listing, error, false) ? listing.files : QStringList();
}

bool ListFolder(const QString &folder, QStringList &fileNames, QStringList &folderNames,
                QString &errorText, QStringList *unshownFileNames) {
    Listing listing;
    // On failure the caller's lists keep what they held, and only errorText is set.
    if (!Read(folder, listing, errorText, false)) {
        return false;
    }
    fileNames = listing.files;
    folderNames = listing.folders;
    if (unshownFileNames != nullptr) {
        *unshownFileNames = listing.unshown;
    }
    return true;
}

bool FileIdentity(const QString &path, dev_t &device, ino_t &inode) {
    const std::optional<QString> host = ToHost(path);
    struct stat st;
    if (!host || ::stat(HostBytes(*host).constData(), &st) != 0) {
        return false;
    }
    // Both numbers are needed, because inode numbers are unique only within one file system.
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

bool SameFolder(const QString &a, const QString &b) {
    dev_t da = 0, db = 0;
    ino_t ia = 0, ib = 0;
    // Comparing identities finds one folder behind two spellings or behind a link. If even one
    // side cannot be reached, the texts decide, and then "C:\Work" and "C:\Work\" count as
    // different.
    if (FileIdentity(a, da, ia) && FileIdentity(b, db, ib)) {
        return da == db && ia == ib;
    }
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool RenameReplacing(const QString &from, const QString &to) {
    const std::optional<QString> source = ToHost(from);
    const std::optional<QString> target = ToHost(to);
    if (!source || !target) {
        return false;
    }
    return safefile::rename_replace(HostBytes(*source).constData(),
                                    HostBytes(*target).constData()) == 0;
}

int64_t FileLength(const QString &path) {
    const std::optional<QString> host = ToHost(path);
    int64_t size = 0;
    if (!host || safefile::input_size(HostBytes(*host).constData(), size) != 0) {
        // -1 and not 0, because 0 is the length of an empty file.
        return -1;
    }
    return size;
}

QStringList ListUnshownFileNames(const QString &folder) {
    Listing listing;
    QString error;
    return Read(folder, listing, error, false) ? listing.unshown : QStringList();
}

void ListOtherEntries(const QString &folder, QStringList &links, QStringList &specials) {
    Listing listing;
    QString error;
    // When the folder cannot be read, both lists stay as the caller passed them.
    if (Read(folder, listing, error, false)) {
        links = listing.links;
        specials = listing.specials;
    }
}

QStringList ListSubfolderNames(const QString &folder) {
    Listing listing;
    QString error;
    return Read(folder, listing, error, false) ? listing.folders : QStringList();
}

int32_t CopyMatchingFiles(const QString &src, const QString &inSpec, const QString &dst,
                          const QString &outSpec, bool overwrite) {
    // File names are appended directly below, so both folders need their trailing "\".
    const QString from = AddTrailingBackslash(src), to = AddTrailingBackslash(dst);
    Listing listing;
    QString error;
    if (!Read(from, listing, error, false)) {
        return -1;
    }
    int32_t notCopied = 0;
    for (const QString &name : listing.files) {
        // Files that do not match are passed over and do not add to the count returned.
        if (!MatchesSpec(name, inSpec, false)) {
            continue;
        }
        const DerivedName out = DeriveOutputName(name, outSpec);
        const std::optional<QString> source = ToHost(from + name);
        const std::optional<QString> target = ToHost(to + out.name);
        // The order matters: the targets are dereferenced only after both are known to exist, and
        // no copy is tried for a negative status. Status 1, the same name, is allowed, since the
        // folders may differ. Two sources can derive one target: "a.txt" and "b.txt" under "x.*"
        // both give "x.txt", and without overwrite the second then counts as not copied.
        if (out.status < 0 || !source || !target || (!overwrite && FileExists(to + out.name)) ||
            safefile::copy_file(HostBytes(*source).constData(), HostBytes(*target).constData(),
                                overwrite) != 0) {
            ++notCopied;
        }
    }
    return notCopied;
}

QString BrowseForFolder(const QString &title) {
    // Each title ("Specify input folder", ...) is a purpose of its own.
    QString host = ui::BrowseForFolder(title, title);
    if (host.isEmpty()) {
        return QString();
    }
    QString path = FromHost(QDir::cleanPath(host));
    // Stops at three characters so that "C:\" keeps its root form for the test below: "C:\Work\"
    // becomes "C:\Work", and "C:\" becomes "C:".
    while (path.size() > 3 && path.endsWith(QLatin1Char('\\'))) {
        path.chop(1);
    }
    if (path.endsWith(QLatin1String(":\\"))) {
        path.chop(1); // callers append the "\"
    }
    return path;
}

QString SpecialFolderPath(int id) {
    if (id != kAppDataFolder) {
        return QString();
    }
    const QString host = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString path = host.isEmpty() ? QString() : FromHost(QDir::cleanPath(host));
    // Unlike in BrowseForFolder there is no lower limit, so a root also loses its "\";
    // AppDataFilePath puts in its own.
    while (path.endsWith(QLatin1Char('\\'))) {
        path.chop(1);
    }
    return path;
}

QString AppDataFilePath(const QString &fileName, const QString &subfolder) {
    QString base = SpecialFolderPath(kAppDataFolder);
    if (base.isEmpty()) {
        base = FirstFixedDrive();
    }
    const QString folder = base + QLatin1Char('\\') + subfolder;
    if (!FolderExists(folder)) {
        if (const std::optional<QString> host = ToHost(folder)) {
            // mkpath also makes missing parent folders. Its result is not looked at: the path is
            // returned either way, and a failure shows when the file is opened.
            QDir().mkpath(*host);
        }
    }
    return folder + QLatin1Char('\\') + fileName;
}

QString FirstFixedDrive() {
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QChar letter = QLatin1Char(c);
        // A letter counts as a fixed disk when the drive table gives it a host root. The result
        // has no trailing "\", as in "D:".
        if (!IsFloppy(letter) && !DriveTable::HostRoot(letter).isEmpty()) {
            return QString(letter) + QLatin1Char(':');
        }
    }
    return QString();
}

// Looks only at the first character for the drive table. A mapped letter other than A or B is
// ready without touching the disk; for the rest, the free-space query must succeed.
bool DriveIsReady(const QString &drive) {
    if (drive.isEmpty()) {
        return false;
    }
    if (!IsFloppy(drive[0]) && !DriveTable::HostRoot(drive[0]).isEmpty()) {
        return true;
    }
    double freeBytes = 0, totalBytes = 0;
    return GetDiskFreeSpace(drive, freeBytes, totalBytes) == 0;
}

int GetDiskFreeSpace(const QString &path, double &freeBytes, double &totalBytes) {
    // A bare "C:" gets its "\" so that it names the root of the drive.
    const std::optional<QString> host = ToHost(path.size() == 2 ? path + QLatin1Char('\\') : path);
    if (!host) {
        return -1;
    }
    // Lets a caller ask about a folder that has yet to be made: the nearest existing parent
    // answers for it.
    const QString folder = DeepestExistingFolder(*host);
    struct statvfs fs;
    if (folder.isEmpty() || ::statvfs(HostBytes(folder).constData(), &fs) != 0) {
        return -1;
    }
    // f_bavail leaves out blocks reserved for privileged users, which f_bfree would include. Both
    // counts are in units of f_frsize: 1000 blocks of 4096 give 4096000 bytes. Converting before
    // multiplying keeps large disks from overflowing an integer.
    freeBytes = double(fs.f_bavail) * double(fs.f_frsize);
    totalBytes = double(fs.f_blocks) * double(fs.f_frsize);
    return 0;
}

} // namespace vorlix::files
