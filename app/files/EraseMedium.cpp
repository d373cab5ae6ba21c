// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the medium under a folder.
#include "EraseMedium.h"

#include "DrivePaths.h"

#include <QFile>
#include <QList>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vorlix::files {
namespace {

const QString kCopyOnWrite = QStringLiteral("a copy-on-write file system");
const QString kLogStructured = QStringLiteral("a log-structured file system");
const QString kLayered = QStringLiteral("a layered file system");
const QString kNetwork = QStringLiteral("a network file system");
const QString kFlash = QStringLiteral("flash storage");
const QString kMemory = QStringLiteral("in memory that may be swapped out");

struct KnownType {
    uint32_t magic;
    const char *name;
    MediumKind kind;
    const QString &what;
};

// statfs types (linux/magic.h and the file systems' own sources) of the
// file systems where an overwrite never lands on the old blocks.
const KnownType kTypes[] = {
    {0x9123683E, "btrfs", MediumKind::CopyOnWrite, kCopyOnWrite},
    {0x2FC12FC1, "zfs", MediumKind::CopyOnWrite, kCopyOnWrite},
    {0xCA451A4E, "bcachefs", MediumKind::CopyOnWrite, kCopyOnWrite},
    {0x794C7630, "overlay", MediumKind::CopyOnWrite, kLayered},
    {0x61756673, "aufs", MediumKind::CopyOnWrite, kLayered},
    {0x00003434, "nilfs2", MediumKind::CopyOnWrite, kLogStructured},
    {0xF2F52010, "f2fs", MediumKind::CopyOnWrite, kLogStructured},
    {0x24051905, "ubifs", MediumKind::Flash, kFlash},
    {0x000072B6, "jffs2", MediumKind::Flash, kFlash},
    {0x01021994, "tmpfs", MediumKind::Memory, kMemory},
    {0x00006969, "nfs", MediumKind::Network, kNetwork},
    {0x0000517B, "smb", MediumKind::Network, kNetwork},
    {0xFF534D42, "cifs", MediumKind::Network, kNetwork},
    {0xFE534D42, "smb3", MediumKind::Network, kNetwork},
    {0x00C36400, "ceph", MediumKind::Network, kNetwork},
    {0x5346414F, "afs", MediumKind::Network, kNetwork},
    {0x6B414653, "afs", MediumKind::Network, kNetwork},
    {0x73757245, "coda", MediumKind::Network, kNetwork},
    {0x01021997, "9p", MediumKind::Network, kNetwork},
    {0x0BD00BD0, "lustre", MediumKind::Network, kNetwork},
    {0x0000564C, "ncp", MediumKind::Network, kNetwork},
};
constexpr uint32_t kFuse = 0x65735546;

// FUSE file systems (mountinfo type "fuse.NAME") whose files are elsewhere.
const char *const kNetworkFuse[] = {"sshfs", "rclone", "s3fs", "gcsfuse", "curlftpfs", "smbnetfs"};

// A loop device's image may lie on yet another loop device: a few levels,
// never a cycle.
constexpr int kDepth = 4;

Medium Erasable() {
    return Medium();
}

QByteArray ReadSmall(const QByteArray &path) {
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return f.read(PATH_MAX).trimmed();
}

QByteArray RealPath(const QByteArray &path) {
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) != nullptr ? QByteArray(resolved) : QByteArray();
}

// A mountinfo field with its octal escapes ("\040" for a space) undone.
QByteArray Unescaped(const QByteArray &field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(c);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

struct Mount {
    QByteArray type, source;
};

// The mount whose device number is dev, from mountinfo: "ID PARENT MAJ:MIN
// ROOT POINT OPTIONS [TAGS] - TYPE SOURCE OPTIONS".
std::optional<Mount> MountOf(dev_t dev, const MediumProbe &probe) {
    QFile f(QString::fromLocal8Bit(probe.mountInfo));
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray wanted = QByteArray::number(major(dev)) + ':' + QByteArray::number(minor(dev));
    std::optional<Mount> found;
    while (!f.atEnd()) {
        const QList<QByteArray> fields = f.readLine().trimmed().split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 3 || dash < 0 || dash + 2 >= fields.size() || fields[2] != wanted) {
            continue;
        }
        found = Mount{fields[dash + 1], Unescaped(fields[dash + 2])};
        // A later line with the same device is mounted over the earlier.
    }
    return found;
}

Medium OfDevice(const QByteArray &deviceDir, const MediumProbe &probe, int depth);
Medium OfFolder(int fd, const MediumProbe &probe, int depth);

// The block device of sysfs (its real path): a loop device stands for the
// folder of its image, a device-mapper or RAID device for the devices under
// it (slaves), a partition for its disk.
Medium OfDevice(const QByteArray &deviceDir, const MediumProbe &probe, int depth) {
    if (deviceDir.isEmpty() || depth > kDepth) {
        return Erasable();
    }
    QByteArray image = ReadSmall(deviceDir + "/loop/backing_file");
    if (!image.isEmpty()) {
        image.replace(" (deleted)", "");
        const qsizetype slash = image.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? image.left(slash) : QByteArray("/");
        const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return Erasable();
        }
        const Medium m = OfFolder(fd, probe, depth + 1);
        ::close(fd);
        return m;
    }
    if (DIR *slaves = ::opendir((deviceDir + "/slaves").constData())) {
        Medium found;
        bool any = false;
        while (const dirent *d = ::readdir(slaves)) {
            const QByteArray name(d->d_name);
            if (name == "." || name == "..") {
                continue;
            }
            any = true;
            const Medium m = OfDevice(RealPath(deviceDir + "/slaves/" + name), probe, depth + 1);
            if (m.kind != MediumKind::Erasable && found.kind == MediumKind::Erasable) {
                found = m;
            }
        }
        ::closedir(slaves);
        if (any) {
            return found;
        }
    }
    QByteArray disk = deviceDir;
    if (::access((deviceDir + "/partition").constData(), F_OK) == 0) {
        disk = deviceDir.left(deviceDir.lastIndexOf('/'));
    }
    if (ReadSmall(disk + "/queue/rotational") == "0") {
        Medium m;
        m.kind = MediumKind::Flash;
        m.name = QString::fromLocal8Bit(disk.mid(disk.lastIndexOf('/') + 1));
        m.what = kFlash;
        return m;
    }
    return Erasable();
}

QByteArray DeviceDir(dev_t dev, const MediumProbe &probe) {
    return RealPath(probe.sysfs + "/dev/block/" + QByteArray::number(major(dev)) + ':' +
                    QByteArray::number(minor(dev)));
}

Medium OfFolder(int fd, const MediumProbe &probe, int depth) {
    std::optional<uint32_t> type;
    if (probe.fileSystemType) {
        type = probe.fileSystemType(fd);
    } else {
        struct statfs fs;
        if (::fstatfs(fd, &fs) == 0) {
            type = uint32_t(fs.f_type);
        }
    }
    if (!type) {
        return Erasable();
    }
    for (const KnownType &t : kTypes) {
        if (t.magic == *type) {
            Medium m;
            m.kind = t.kind;
            m.name = QString::fromLatin1(t.name);
            m.what = t.what;
            return m;
        }
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        return Erasable();
    }
    QByteArray device = DeviceDir(st.st_dev, probe);
    if (*type == kFuse || device.isEmpty()) {
        // No block device of its own (FUSE, or a device number of the file
        // system's own): the mount tells what it is and what it lies on.
        const std::optional<Mount> mount = MountOf(st.st_dev, probe);
        if (!mount) {
            return Erasable();
        }
        if (mount->type.startsWith("fuse.")) {
            const QByteArray sub = mount->type.mid(5);
            for (const char *name : kNetworkFuse) {
                if (sub == name) {
                    Medium m;
                    m.kind = MediumKind::Network;
                    m.name = QString::fromLatin1(name);
                    m.what = kNetwork;
                    return m;
                }
            }
            return Erasable(); // what it does with a write cannot be told
        }
        struct stat source;
        if (mount->source.startsWith("/dev/") && ::stat(mount->source.constData(), &source) == 0 &&
            S_ISBLK(source.st_mode)) {
            device = DeviceDir(source.st_rdev, probe);
        }
    }
    return OfDevice(device, probe, depth);
}

} // namespace

Medium MediumOfFolder(int folderFd, const MediumProbe &probe) {
    return OfFolder(folderFd, probe, 0);
}

Medium MediumOfHostFolder(const QByteArray &hostPath, const MediumProbe &probe) {
    const int fd = ::open(hostPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Erasable();
    }
    const Medium m = OfFolder(fd, probe, 0);
    ::close(fd);
    return m;
}

QString OverwriteWarning(const Medium &medium) {
    if (medium.kind == MediumKind::Erasable) {
        return QString();
    }
    return QStringLiteral("Overwriting cannot erase the old data here (%1, %2).")
        .arg(medium.name, medium.what);
}

QString OverwriteWarningForFolder(const QString &drivePath) {
    const std::optional<QString> host = ToHost(drivePath);
    if (!host) {
        return QString();
    }
    return OverwriteWarning(MediumOfHostFolder(HostBytes(*host)));
}

} // namespace vorlix::files
