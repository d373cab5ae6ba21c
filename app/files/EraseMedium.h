// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - whether overwriting a file can erase its old data where it lies.
//
// The purge overwrites an original in place before removing it. That reaches
// the old data only where a write lands on the blocks that held it: not on a
// file system that writes changes to new blocks (btrfs, ZFS, overlayfs, ...),
// not in tmpfs (its pages may have gone to swap), not on another machine
// (network file systems), and not on flash storage, whose wear levelling
// writes to fresh cells and keeps the old ones. The file system is told by
// its statfs type, the storage by the block device's queue/rotational flag,
// reached from the folder's device through partitions to their disk,
// through device-mapper and RAID to the disks under them, and through a loop
// device to the folder of its image.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vorlix::files {

enum class MediumKind {
    Erasable,    // overwriting reaches the old data, as far as can be told
    CopyOnWrite, // changes go to new blocks; the old ones stay
    Memory,      // tmpfs
    Network,     // the data lies on another machine
    Flash,       // solid-state or flash storage
};

struct Medium {
    MediumKind kind = MediumKind::Erasable;
    QString name; // the file system's type ("btrfs") or the disk ("nvme0n1")
    QString what; // what it is, for the sentence ("a copy-on-write file system")
};

// What the check reads of the system; tests point it at fixtures.
struct MediumProbe {
    QByteArray sysfs = "/sys";                      // holds dev/block/MAJ:MIN
    QByteArray mountInfo = "/proc/self/mountinfo"; // the mounts' devices and types
    // The statfs type (f_type) of an open folder; empty: fstatfs. Nothing
    // when it cannot be told.
    std::function<std::optional<uint32_t>(int fd)> fileSystemType;
};

// The medium of an open folder (any descriptor of it, O_PATH included).
// Whatever cannot be read counts as Erasable: the check warns, it never
// refuses.
Medium MediumOfFolder(int folderFd, const MediumProbe &probe = {});
Medium MediumOfHostFolder(const QByteArray &hostPath, const MediumProbe &probe = {});

// The one sentence that says so, the same in the confirmation and in the
// report; empty for an Erasable medium.
QString OverwriteWarning(const Medium &medium);

// The sentence for a folder in drive form ("D:\Work\"); empty when
// overwriting can erase there or the folder cannot be found.
QString OverwriteWarningForFolder(const QString &drivePath);

} // namespace vorlix::files
