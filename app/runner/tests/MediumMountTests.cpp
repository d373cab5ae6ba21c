// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the purge's medium on real mounts: a tmpfs, a btrfs image and
// ext4 images inside each, mounted for the run. Needs root, mkfs.btrfs and
// loop devices; without them the whole program reports itself skipped (77).
#include "RunnerTestSupport.h"

#include "EraseMedium.h"
#include "Preflight.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdlib>
#include <sys/mount.h>
#include <unistd.h>

namespace vorlix::runner::test {
namespace {

namespace fs = std::filesystem;
using ui::Answer;

const QString kBtrfs = QStringLiteral(
    "Overwriting cannot erase the old data here (btrfs, a copy-on-write file system).");
const QString kTmpfs = QStringLiteral("Overwriting cannot erase the old data here "
                                      "(tmpfs, in memory that may be swapped out).");

bool Shell(const std::string &command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The mounts, made before the tests and removed after them.
struct Mounts {
    fs::path root, tmpfs, btrfs, ext4InTmpfs, ext4InBtrfs;
    std::vector<fs::path> mounted;

    // Empty when all is mounted; else why it cannot be.
    std::string make() {
        if (::geteuid() != 0) {
            return "not root: cannot mount";
        }
        if (!Shell("command -v mkfs.btrfs") || !Shell("command -v mkfs.ext4")) {
            return "no mkfs.btrfs or mkfs.ext4 on this machine";
        }
        char name[] = "/tmp/vorlix-mounts-XXXXXX";
        if (::mkdtemp(name) == nullptr) {
            return "no temporary folder";
        }
        root = name;
        tmpfs = root / "tmpfs";
        btrfs = root / "btrfs";
        ext4InTmpfs = root / "ext4-in-tmpfs";
        ext4InBtrfs = root / "ext4-in-btrfs";
        for (const fs::path &p : {tmpfs, btrfs, ext4InTmpfs, ext4InBtrfs}) {
            fs::create_directory(p);
        }
        if (::mount("tmpfs", tmpfs.c_str(), "tmpfs", 0, "size=64m") != 0) {
            return "cannot mount a tmpfs here";
        }
        mounted.push_back(tmpfs);
        const fs::path image = root / "btrfs.img";
        if (!Shell("truncate -s 128M " + image.string() + " && mkfs.btrfs -q " + image.string()) ||
            !Shell("mount -o loop " + image.string() + " " + btrfs.string())) {
            return "cannot make or loop-mount a btrfs image here";
        }
        mounted.push_back(btrfs);
        for (const auto &[where, at] : {std::pair{tmpfs, ext4InTmpfs}, std::pair{btrfs, ext4InBtrfs}}) {
            const fs::path img = where / "ext4.img";
            if (!Shell("truncate -s 16M " + img.string() + " && mkfs.ext4 -q " + img.string()) ||
                !Shell("mount -o loop " + img.string() + " " + at.string())) {
                return "cannot make or loop-mount an ext4 image";
            }
            mounted.push_back(at);
        }
        return std::string();
    }

    ~Mounts() {
        for (auto p = mounted.rbegin(); p != mounted.rend(); ++p) {
            ::umount2(p->c_str(), MNT_DETACH);
        }
        if (!root.empty()) {
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    }
};

Mounts *g_mounts = nullptr;

QString Warning(const fs::path &folder) {
    return files::OverwriteWarning(
        files::MediumOfHostFolder(QByteArray::fromStdString(folder.string())));
}

TEST(MediumMounts, SentenceByFileSystemAndByTheImageUnderALoopDevice) {
    const Mounts &m = *g_mounts;
    EXPECT_EQ(Warning(m.tmpfs), kTmpfs);
    EXPECT_EQ(Warning(m.btrfs), kBtrfs);
    // ext4 itself overwrites in place, but on a loop device its blocks are
    // the image's, in the medium the image lies in.
    EXPECT_EQ(Warning(m.ext4InTmpfs), kTmpfs);
    EXPECT_EQ(Warning(m.ext4InBtrfs), kBtrfs);
}

class MediumRun : public RunnerTest {
protected:
    MediumRun() {
        env.main = main.get();
        env.report = report.get();
        env.freeSpace = [](const QString &, double &bytes) {
            bytes = 1e12;
            return true;
        };
    }
    // The folder in drive form, with a.txt and b.txt in it.
    QString Folder(const fs::path &host) {
        const fs::path w = host / "work";
        fs::create_directories(w);
        std::ofstream(w / "a.txt") << Prose(3000);
        std::ofstream(w / "b.txt") << Prose(5000);
        return files::FromHost(QString::fromStdString(w.string() + "/"));
    }
    setup::OperationEnvironment env;
};

// Before the run the confirmation says it, after it the report, once for
// the folder and before its first file; both ways in place, never for new
// output files.
TEST_F(MediumRun, ConfirmationAndReportSayItOnBtrfs) {
    const QString folder = Folder(g_mounts->btrfs);
    ASSERT_FALSE(folder.isEmpty());
    for (const bool encrypting : {true, false}) {
        Set(folder, "*.txt", folder, "*.txt", encrypting, true);
        user.answerBox(Answer::Yes);
        setup::DoIt(env);
        ASSERT_FALSE(user.boxes().empty());
        EXPECT_TRUE(user.boxes().back().text.endsWith("(so the input files will be overwritten)"
                                                      "\n\n" + kBtrfs))
            << user.boxes().back().text;
        const QString text = report->text();
        EXPECT_EQ(text.count(kBtrfs), 1) << text;
        EXPECT_LT(text.indexOf(kBtrfs), text.indexOf("a.txt")) << text;
        EXPECT_EQ(report->intNumFilesDone, 2) << text;
    }
    Set(folder, "*.txt", folder, "*.enc", true, false);
    user.answerBox(Answer::Yes);
    setup::DoIt(env);
    EXPECT_FALSE(user.boxes().back().text.contains(kBtrfs));
    EXPECT_FALSE(report->text().contains(kBtrfs));
    EXPECT_EQ(report->intNumFilesDone, 2);
}

TEST_F(MediumRun, ReportSaysItForTmpfs) {
    const QString folder = Folder(g_mounts->tmpfs);
    Set(folder, "*.txt", folder, "*.txt", true, true);
    user.answerBox(Answer::Yes);
    setup::DoIt(env);
    EXPECT_TRUE(user.boxes().back().text.endsWith("\n\n" + kTmpfs));
    EXPECT_EQ(report->text().count(kTmpfs), 1) << report->text();
}

} // namespace
} // namespace vorlix::runner::test

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    vorlix::runner::test::Mounts mounts;
    if (const std::string why = mounts.make(); !why.empty()) {
        std::printf("skipped: %s\n", why.c_str());
        return 77; // ctest's SKIP_RETURN_CODE
    }
    vorlix::runner::test::g_mounts = &mounts;
    return RUN_ALL_TESTS();
}
