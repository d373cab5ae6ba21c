// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the core's file operations in a folder it holds open.
#include "FolderFiles.h"

#include "vorlixcore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace vorlix::operation {
namespace {

constexpr int kNameMax = 255;

// Errors that say "this file system does not do that", as opposed to a
// failure of this one call.
bool Unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

QString UserName(uid_t uid) {
    if (const passwd *p = ::getpwuid(uid)) {
        return QString::fromLocal8Bit(p->pw_name);
    }
    return QString::number(uid);
}

QString GroupName(gid_t gid) {
    if (const group *g = ::getgrgid(gid)) {
        return QString::fromLocal8Bit(g->gr_name);
    }
    return QString::number(gid);
}

// The names of the extended attributes of the file open at fd; false when
// they cannot be listed (none on a file system without them).
bool AttributeNames(int fd, std::vector<QByteArray> &names) {
    names.clear();
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            return errno == ENOTSUP || errno == EOPNOTSUPP;
        }
        std::vector<char> list(size_t(size) + 1);
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE) {
            continue; // grown meanwhile
        }
        if (got < 0) {
            return false;
        }
        for (ssize_t at = 0; at < got;) {
            names.emplace_back(list.data() + at);
            at += ssize_t(names.back().size()) + 1;
        }
        return true;
    }
}

// The result open at to gets exactly the extended attributes of from: what
// it has of its own (an ACL inherited from its folder's default ACL, above
// all) goes first, so that nobody keeps access the input did not give.
// False when one of them could not be given (a security label the kernel
// sets itself is not one of ours).
bool CopyAttributes(int from, int to) {
    std::vector<QByteArray> theirs, ours;
    if (!AttributeNames(from, theirs) || !AttributeNames(to, ours)) {
        return false;
    }
    bool all = true;
    for (const QByteArray &name : ours) {
        if (std::find(theirs.begin(), theirs.end(), name) == theirs.end() &&
            ::fremovexattr(to, name.constData()) != 0 && !name.startsWith("security.")) {
            all = false;
        }
    }
    std::vector<char> value;
    for (const QByteArray &name : theirs) {
        const ssize_t length = ::fgetxattr(from, name.constData(), nullptr, 0);
        if (length < 0) {
            all = false;
            continue;
        }
        value.resize(size_t(length) + 1);
        const ssize_t got = ::fgetxattr(from, name.constData(), value.data(), value.size());
        if ((got < 0 || ::fsetxattr(to, name.constData(), value.data(), size_t(got), 0) != 0) &&
            !name.startsWith("security.")) {
            all = false;
        }
    }
    return all;
}

} // namespace

void Descriptor::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QByteArray ProcPath(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}

QByteArray ProcPath(int folderFd, const QByteArray &name) {
    return ProcPath(folderFd) + '/' + name;
}

int OpenInput(int folderFd, const QByteArray &name, Descriptor &input, struct stat &st) {
    input.reset(::openat(folderFd, name.constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!input.valid()) {
        return errno == ENOENT ? VORLIX_INPUT_NOT_FOUND : VORLIX_INPUT_OPEN_FAILED;
    }
    if (::fstat(input.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return VORLIX_INPUT_OPEN_FAILED;
    }
    return 0;
}

std::vector<QByteArray> NumberedBases(const QByteArray &name) {
    std::vector<QByteArray> bases;
    for (qsizetype k = name.size(); k > 1 && name[k - 1] >= '0' && name[k - 1] <= '9';) {
        --k;
        bases.push_back(name.left(k));
    }
    return bases;
}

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

int RenameNoReplace(int folderFd, const QByteArray &from, const QByteArray &to, RenameForm &form) {
    if (form == RenameForm::Unknown || form == RenameForm::NoReplace) {
        if (::renameat2(folderFd, from.constData(), folderFd, to.constData(), RENAME_NOREPLACE) ==
            0) {
            form = RenameForm::NoReplace;
            return 0;
        }
        if (!Unsupported(errno)) {
            return errno;
        }
        form = RenameForm::Link;
    }
    if (form == RenameForm::Link) {
        // link() never replaces: it fails with EEXIST where a name stands.
        if (::linkat(folderFd, from.constData(), folderFd, to.constData(), 0) == 0) {
            if (::unlinkat(folderFd, from.constData(), 0) != 0) {
                const int error = errno;
                (void)::unlinkat(folderFd, to.constData(), 0);
                return error;
            }
            return 0;
        }
        if (errno != EPERM && errno != EMLINK && !Unsupported(errno)) {
            return errno;
        }
        form = RenameForm::Checked;
    }
    struct stat st;
    if (::fstatat(folderFd, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    if (errno != ENOENT) {
        return errno;
    }
    return ::renameat(folderFd, from.constData(), folderFd, to.constData()) == 0 ? 0 : errno;
}

int MoveAside(int folderFd, const QByteArray &name, QByteArray &aside, RenameForm &form) {
    for (int n = 1; n < 100000; ++n) {
        aside = name + QByteArray::number(n);
        if (aside.size() > kNameMax) {
            return ENAMETOOLONG;
        }
        const int error = RenameNoReplace(folderFd, name, aside, form);
        if (error != EEXIST) {
            return error;
        }
    }
    return EEXIST;
}

bool NamesFile(int folderFd, const QByteArray &name, int fd) {
    struct stat mine, there;
    return ::fstat(fd, &mine) == 0 &&
           ::fstatat(folderFd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(mine, there);
}

void RemoveIfSame(int folderFd, const QByteArray &name, int fd) {
    if (NamesFile(folderFd, name, fd)) {
        (void)::unlinkat(folderFd, name.constData(), 0);
    }
}

bool NameGone(int folderFd, const QByteArray &name) {
    struct stat st;
    return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == ENOENT;
}

QString FileSystemName(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) {
        return QStringLiteral("unknown");
    }
    static const struct {
        unsigned long magic;
        const char *name;
    } known[] = {
        {0xEF53, "ext4"},          {0x9123683E, "btrfs"},    {0x58465342, "xfs"},
        {0x01021994, "tmpfs"},     {0x6969, "nfs"},          {0x65735546, "fuse"},
        {0xFE534D42, "smb2"},      {0xFF534D42, "cifs"},     {0x517B, "smb"},
        {0x794C7630, "overlayfs"}, {0x2FC12FC1, "zfs"},      {0x4D44, "vfat"},
        {0x2011BAB0, "exfat"},     {0x7366746E, "ntfs"},     {0x5346544E, "ntfs"},
        {0xF2F52010, "f2fs"},      {0x01021997, "9p"},       {0x00C36400, "ceph"},
        {0xF15F, "ecryptfs"},      {0x73717368, "squashfs"}, {0x5346414F, "afs"},
        {0x47504653, "gpfs"},      {0x0BD00BD0, "lustre"},   {0x564C, "ncp"},
    };
    const unsigned long magic = (unsigned long)(fs.f_type) & 0xFFFFFFFFUL;
    for (const auto &k : known) {
        if (k.magic == magic) {
            return QString::fromLatin1(k.name);
        }
    }
    return QStringLiteral("0x") + QString::number(magic, 16);
}

MetadataTaken TakeMetadata(int from, const struct stat &input, int to) {
    MetadataTaken taken;
    if (::fchown(to, input.st_uid, input.st_gid) != 0) {
        // Not the owner (only root gives files away): the group, where the
        // process may give it.
        (void)!::fchown(to, uid_t(-1), input.st_gid);
    }
    struct stat now;
    if (::fstat(to, &now) != 0) {
        now = input;
        now.st_uid = ::geteuid();
        now.st_gid = ::getegid();
    }
    taken.owner = now.st_uid == input.st_uid;
    taken.group = now.st_gid == input.st_gid;
    if (!taken.owner) {
        taken.newOwner = UserName(now.st_uid);
    }
    if (!taken.group) {
        taken.newGroup = GroupName(now.st_gid);
    }
    taken.attributes = CopyAttributes(from, to);
    mode_t mode = input.st_mode & 07777;
    if (!taken.group) {
        // Another group must not read what the input's group could.
        mode &= mode_t(~(S_IRWXG | S_ISGID));
    }
    if (!taken.owner) {
        mode &= mode_t(~S_ISUID);
    }
    // After the attributes: on a file with an ACL the group's bits are its
    // mask, so the narrowing reaches the ACL's named entries too.
    (void)::fchmod(to, mode);
    const struct timespec times[2] = {input.st_atim, input.st_mtim};
    (void)::futimens(to, times);
    return taken;
}

void TakeModeAndTimes(int to, const struct stat &input) {
    mode_t mode = input.st_mode & 0777;
    // The group's bits were given to the input's group: another group (the
    // output folder's, say) does not get them.
    struct stat now;
    if (::fstat(to, &now) == 0 && now.st_gid != input.st_gid &&
        (::fchown(to, uid_t(-1), input.st_gid) != 0 || ::fstat(to, &now) != 0 ||
         now.st_gid != input.st_gid)) {
        mode &= mode_t(~S_IRWXG);
    }
    (void)::fchmod(to, mode);
    const struct timespec times[2] = {input.st_atim, input.st_mtim};
    (void)::futimens(to, times);
}

QString MetadataNote(const MetadataTaken &taken) {
    QString note;
    if (!taken.owner) {
        note += QStringLiteral("Its owner could not be kept: the file now belongs to ") +
                taken.newOwner + QLatin1Char('.');
    }
    if (!taken.group) {
        if (!note.isEmpty()) {
            note += QLatin1Char(' ');
        }
        note += QStringLiteral("Its group could not be kept (it is now ") + taken.newGroup +
                QStringLiteral("), so the group's access was removed.");
    }
    if (!taken.attributes) {
        if (!note.isEmpty()) {
            note += QLatin1Char(' ');
        }
        note += QStringLiteral("Not all of its extended attributes could be kept.");
    }
    return note;
}

} // namespace vorlix::operation
