// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - what the operation core does to names in a folder it holds open:
// exclusive creation, renames that never replace anything (on every file
// system), the identity of a file behind a name, and the metadata a result
// takes from its input.
//
// Every name here is resolved in the folder's descriptor, never through a
// path, so a folder renamed or swapped meanwhile changes nothing.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <vector>

namespace vorlix::operation {

// A descriptor that its owner closes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : fd_(other.release()) {}
    Descriptor &operator=(Descriptor &&other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

bool SameFile(const struct stat &a, const struct stat &b);

// The path through which the engine reaches the file open at fd: never the
// name again, whatever has happened to it since.
QByteArray ProcPath(int fd);
// The path of name in the folder open at folderFd: resolved in that very
// folder, whatever has happened to the folder's own path since.
QByteArray ProcPath(int folderFd, const QByteArray &name);

// Opens name in the folder for reading, never through a link, and tells
// what it is: 0, or the engine's code for a missing or unreadable input
// (VORLIX_INPUT_NOT_FOUND, VORLIX_INPUT_OPEN_FAILED).
int OpenInput(int folderFd, const QByteArray &name, Descriptor &input, struct stat &st);

// Creates base followed by the lowest number whose name is free, free
// meaning that exclusive creation of exactly that name succeeds: nothing
// there is ever opened, emptied or removed because its name resembles a
// temporary one. The descriptor (read-write, mode 0600), or -1 with error set.
int CreateTemporary(int folderFd, const QByteArray &base, QByteArray &name, int &error);

// The names a numbered name (a temporary's, a set-aside original's) may
// stand beside: every beginning of it that digits alone follow ("a.txt12":
// "a.txt1" and "a.txt"); none for a name that ends in no digit.
std::vector<QByteArray> NumberedBases(const QByteArray &name);

// How a file system lets a name be taken without replacing what stands
// under it: renameat2's RENAME_NOREPLACE; where that is refused (some
// network and FUSE file systems), a hard link taken exclusively and the old
// name removed; where links are refused too, a plain rename after a check
// that nothing stands there (sound under the folder lock, which keeps every
// other run of ours out).
enum class RenameForm { Unknown, NoReplace, Link, Checked };

// Renames from to to in the folder without replacing anything: 0, EEXIST
// when something stands under to, or the error. form starts Unknown and
// remembers what the file system took.
int RenameNoReplace(int folderFd, const QByteArray &from, const QByteArray &to, RenameForm &form);

// Renames name to itself followed by the lowest number under which nothing
// stands (never replacing anything): 0 with aside the new name, or the error.
int MoveAside(int folderFd, const QByteArray &name, QByteArray &aside, RenameForm &form);

// Removes name only while it is still the file open at fd.
void RemoveIfSame(int folderFd, const QByteArray &name, int fd);
// Whether name is the file open at fd.
bool NamesFile(int folderFd, const QByteArray &name, int fd);
bool NameGone(int folderFd, const QByteArray &name);

// The kind of file system the descriptor lies on, as its users know it
// ("ext4", "btrfs", "nfs", "fuse", ...), or its magic number in hex.
QString FileSystemName(int fd);

// What a result took of its input's metadata in place.
struct MetadataTaken {
    bool owner = true;   // the input's owner
    bool group = true;   // the input's group
    bool attributes = true; // every extended attribute (ACLs among them)
    QString newOwner, newGroup; // the names it has instead, where not
};

// The result open at to takes, in this order, the input's owner and group,
// its extended attributes (ACLs among them), its mode and its times. Where
// the owner or the group cannot be given, the mode is narrowed so that no
// one gains access: without the group, the group's bits (and an ACL's mask)
// go; without the owner, set-user-ID goes.
MetadataTaken TakeMetadata(int from, const struct stat &input, int to);

// A new output file takes its input's permission bits and times, and its
// group where the process may give it; without it the group's bits go.
void TakeModeAndTimes(int to, const struct stat &input);

// The sentence of a report line when something was not taken (empty when
// all was).
QString MetadataNote(const MetadataTaken &taken);

} // namespace vorlix::operation
