// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the medium under a folder, on a made-up sysfs and mountinfo.
#include "FilesTestSupport.h"

#include "EraseMedium.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vorlix::files {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kExt4 = 0xEF53, kBtrfs = 0x9123683E, kTmpfs = 0x01021994, kNfs = 0x6969,
                   kOverlay = 0x794C7630, kFuse = 0x65735546;

void Write(const fs::path &p, const std::string &text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A sysfs of two disks, each with a partition: sda rotates, nvme0n1 is
// flash; dm-0 lies on both partitions, dm-1 on sda's alone; loop0's image is
// in a folder of the test's.
class EraseMedium : public ::testing::Test {
protected:
    EraseMedium() {
        const fs::path block = sys / "devices/pci0000:00/block";
        Write(block / "sda/queue/rotational", "1\n");
        Write(block / "sda/sda2/partition", "2\n");
        Write(block / "nvme0n1/queue/rotational", "0\n");
        Write(block / "nvme0n1/nvme0n1p1/partition", "1\n");
        const fs::path virt = sys / "devices/virtual/block";
        fs::create_directories(virt / "dm-0/slaves");
        fs::create_directory_symlink(block / "sda/sda2", virt / "dm-0/slaves/sda2");
        fs::create_directory_symlink(block / "nvme0n1/nvme0n1p1", virt / "dm-0/slaves/nvme0n1p1");
        Write(virt / "dm-0/queue/rotational", "1\n"); // its own flag is not what counts
        fs::create_directories(virt / "dm-1/slaves");
        fs::create_directory_symlink(block / "sda/sda2", virt / "dm-1/slaves/sda2");
        fs::create_directories(images);
        fs::create_directories(folder);
        Write(virt / "loop0/loop/backing_file", (images / "disk.img").string() + "\n");
        Write(virt / "loop0/queue/rotational", "0\n");
        fs::create_directories(sys / "dev/block");
        probe.sysfs = QByteArray::fromStdString(sys.string());
        probe.mountInfo = QByteArray::fromStdString((root / "mountinfo").string());
        Write(root / "mountinfo", "");
        struct stat st;
        ::stat(folder.c_str(), &st);
        device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    }

    // The test folder's device is the given one of the sysfs ("" for none).
    void DeviceIs(const std::string &target) {
        const fs::path link = sys / "dev/block" / device;
        fs::remove(link);
        if (!target.empty()) {
            fs::create_directory_symlink(sys / target, link);
        }
    }

    Medium Of(uint32_t type) {
        probe.fileSystemType = [type](int) { return std::optional<uint32_t>(type); };
        return MediumOfHostFolder(QByteArray::fromStdString(folder.string()), probe);
    }

    vorlix::test::TempFolder root;
    const fs::path sys = root / "sys", folder = root / "folder", images = root / "images";
    MediumProbe probe;
    std::string device; // MAJ:MIN of the test folder
};

TEST_F(EraseMedium, FileSystemTypesThatNeverOverwriteInPlace) {
    DeviceIs("devices/pci0000:00/block/sda/sda2");
    const struct {
        uint32_t type;
        const char *sentence; // empty: overwriting can erase
    } cases[] = {
        {kBtrfs, "Overwriting cannot erase the old data here (btrfs, a copy-on-write file "
                 "system)."},
        {kTmpfs, "Overwriting cannot erase the old data here (tmpfs, in memory that may be "
                 "swapped out)."},
        {kNfs, "Overwriting cannot erase the old data here (nfs, a network file system)."},
        {kOverlay, "Overwriting cannot erase the old data here (overlay, a layered file "
                   "system)."},
        {kExt4, ""}, // on the rotating disk
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OverwriteWarning(Of(c.type)), QString::fromUtf8(c.sentence)) << c.type;
    }
}

TEST_F(EraseMedium, Ext4ByTheDiskUnderIt) {
    const struct {
        const char *device;
        MediumKind kind;
        const char *name;
    } cases[] = {
        {"devices/pci0000:00/block/sda/sda2", MediumKind::Erasable, ""},
        {"devices/pci0000:00/block/sda", MediumKind::Erasable, ""},
        {"devices/pci0000:00/block/nvme0n1/nvme0n1p1", MediumKind::Flash, "nvme0n1"},
        {"devices/pci0000:00/block/nvme0n1", MediumKind::Flash, "nvme0n1"},
        // Device-mapper: flash when any disk under it is.
        {"devices/virtual/block/dm-0", MediumKind::Flash, "nvme0n1"},
        {"devices/virtual/block/dm-1", MediumKind::Erasable, ""},
        // No such device, as for a file system without one.
        {"", MediumKind::Erasable, ""},
    };
    for (const auto &c : cases) {
        DeviceIs(c.device);
        const Medium m = Of(kExt4);
        EXPECT_EQ(m.kind, c.kind) << c.device;
        EXPECT_EQ(m.name, QString::fromLatin1(c.name)) << c.device;
    }
    DeviceIs("devices/pci0000:00/block/nvme0n1/nvme0n1p1");
    EXPECT_EQ(OverwriteWarning(Of(kExt4)),
              "Overwriting cannot erase the old data here (nvme0n1, flash storage).");
}

TEST_F(EraseMedium, LoopDeviceIsTheMediumOfItsImage) {
    // Its own flag says "not rotating" (as for any image in memory); what
    // counts is where the image lies.
    DeviceIs("devices/virtual/block/loop0");
    const std::string imageFolder = images.string();
    const auto typeOf = [imageFolder](uint32_t image) {
        return [imageFolder, image](int fd) {
            char target[4096] = {};
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(self.c_str(), target, sizeof target - 1);
            return std::optional<uint32_t>(n > 0 && imageFolder == target ? image : kExt4);
        };
    };
    const QByteArray path = QByteArray::fromStdString(folder.string());
    probe.fileSystemType = typeOf(kTmpfs);
    EXPECT_EQ(MediumOfHostFolder(path, probe).name, "tmpfs");
    // An image in a folder of the same loop device: a cycle ends as unknown.
    probe.fileSystemType = typeOf(kExt4);
    EXPECT_EQ(MediumOfHostFolder(path, probe).kind, MediumKind::Erasable);
}

TEST_F(EraseMedium, FuseByItsMountType) {
    DeviceIs("");
    const struct {
        const char *type;
        const char *name; // empty: cannot be told, nothing said
    } cases[] = {{"fuse.sshfs", "sshfs"}, {"fuse.rclone", "rclone"}, {"fuse.gocryptfs", ""}};
    for (const auto &c : cases) {
        Write(root / "mountinfo",
              "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
              "61 22 " + device + " / /home/u/remote rw,nosuid - " + c.type + " host:/x rw\n");
        const Medium m = Of(kFuse);
        EXPECT_EQ(m.name, QString::fromLatin1(c.name)) << c.type;
        EXPECT_EQ(m.kind, *c.name ? MediumKind::Network : MediumKind::Erasable) << c.type;
    }
}

TEST(EraseMediumHere, ShippedProbeTellsTmpfs) {
    // The real statfs: /dev/shm, where it is a tmpfs (as /proc/self/mounts
    // says).
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    bool tmpfs = false;
    while (std::getline(mounts, line)) {
        tmpfs = tmpfs || line.find(" /dev/shm tmpfs ") != std::string::npos;
    }
    if (!tmpfs) {
        GTEST_SKIP() << "/dev/shm is no tmpfs here";
    }
    EXPECT_EQ(OverwriteWarning(MediumOfHostFolder("/dev/shm")),
              "Overwriting cannot erase the old data here (tmpfs, in memory that may be "
              "swapped out).");
    EXPECT_EQ(OverwriteWarning(MediumOfHostFolder("/no/such/folder")), QString());
}

} // namespace
} // namespace vorlix::files
