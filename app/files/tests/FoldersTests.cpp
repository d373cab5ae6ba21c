// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - counting, listing and copying on real folder trees; drives.
#include "FilesTestSupport.h"

#include "Folders.h"
#include "ScriptedUi.h"

#include <QStandardPaths>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace vorlix::files::test {
namespace {

TEST(Folders, CountFiles) {
    TempDrive d;
    d.file("in/a.txt", "12345");
    d.file("in/b.TXT", "1234567");
    d.file("in/c.doc", "1");
    d.file("in/noext", "12");
    d.folder("in/sub.txt");
    d.folder("empty");
    QString error;
    int64_t total = -1;
    EXPECT_EQ(CountFiles(d.drive("in"), "*.*", false, error, total), 4);
    EXPECT_EQ(total, 15);
    total = 0; // the fast path leaves the total alone
    EXPECT_EQ(CountFiles(d.drive("in\\"), "*.*", false, error, total), 4);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(CountFiles(d.drive("in"), "*.txt", false, error, total), 2);
    EXPECT_EQ(total, 12);
    EXPECT_EQ(CountFiles(d.drive("in"), "*.txt", true, error, total), 1);
    EXPECT_EQ(CountFiles(d.drive("in"), "*", false, error, total), 1);
    EXPECT_EQ(CountFiles(d.drive("empty"), "*.*", false, error, total), 0);
    EXPECT_EQ(CountFiles(d.drive("missing"), "*.*", false, error, total), -1);
    EXPECT_EQ(error, "Path not found");
}

TEST(Folders, CountFilesSaysWhyWithoutABox) {
    TempDrive d;
    ui::ScriptedUi user; // fails on any box
    QString error;
    int64_t total = 0;
    EXPECT_EQ(CountFiles(d.drive("missing"), "*.*", false, error, total), -1);
    EXPECT_EQ(error, "Path not found");
    EXPECT_TRUE(user.boxes().empty());
}

TEST(Folders, ListingsLeaveOutLinksAndSpecialFiles) {
    TempDrive d;
    d.file("f/real.txt");
    d.folder("f/realdir");
    d.folder("elsewhere");
    d.file("elsewhere/secret.txt");
    fs::create_symlink(d.host("f/real.txt"), d.host("f/link.txt"));
    fs::create_directory_symlink(d.host("elsewhere"), d.host("f/linkdir"));
    ASSERT_EQ(::mkfifo(d.host("f/fifo").c_str(), 0600), 0);
    EXPECT_EQ(ListFileNames(d.drive("f")), QStringList{"real.txt"});
    EXPECT_EQ(ListSubfolderNames(d.drive("f")), QStringList{"realdir"});
    // A link to a folder is not a folder: nothing is read through it. A link
    // to a file exists as the file, as the opens read it; a FIFO and a link
    // to nothing are no files, but something is there.
    EXPECT_FALSE(FolderExists(d.drive("f\\linkdir")));
    EXPECT_TRUE(FileExists(d.drive("f\\link.txt")));
    fs::create_symlink(d.host("f/gone"), d.host("f/dangling"));
    for (const char *name : {"fifo", "dangling", "realdir"}) {
        EXPECT_FALSE(FileExists(d.drive("f\\") + name)) << name;
        EXPECT_TRUE(PathTaken(d.drive("f\\") + name)) << name;
    }
    EXPECT_FALSE(PathTaken(d.drive("f\\gone")));
    EXPECT_TRUE(ListFileNames(d.drive("f\\linkdir")).isEmpty());
    QString error;
    int64_t total = -1;
    EXPECT_EQ(CountFiles(d.drive("f\\linkdir"), "*.*", false, error, total), -1);
    EXPECT_TRUE(FileExists(d.drive("F\\REAL.TXT")));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(FolderExists(d.drive("f")));
}

TEST(Folders, ListingsAreInNameOrderRegardlessOfCase) {
    TempDrive d;
    for (const char *name : {"b.txt", "a.txt", "C.txt", "A.txt", "B.TXT", "10.txt", "9.txt"}) {
        d.file(std::string("many/") + name);
    }
    for (const char *name : {"zeta", "Alpha", "beta"}) {
        d.folder(std::string("many/") + name);
    }
    // Equal but for case: the capital first (byte order).
    EXPECT_EQ(ListFileNames(d.drive("many")),
              QStringList({"10.txt", "9.txt", "A.txt", "a.txt", "B.TXT", "b.txt", "C.txt"}));
    EXPECT_EQ(ListSubfolderNames(d.drive("many")), QStringList({"Alpha", "beta", "zeta"}));
    QStringList files, folders;
    QString error;
    ASSERT_TRUE(ListFolder(d.drive("many"), files, folders, error));
    EXPECT_EQ(files.first(), "10.txt");
    EXPECT_EQ(folders.first(), "Alpha");
}

TEST(Folders, CountSubfoldersLeavesOutUnreadableOnes) {
    if (vorlix::test::RanWhereFileModesHold()) {
        return; // as root: in a child that obeys the folder's mode
    }
    TempDrive d;
    d.folder("top/a");
    d.folder("top/b");
    d.folder("top/locked");
    d.folder("nosubs");
    fs::create_directory_symlink(d.host("top/a"), d.host("top/link"));
    ::chmod(d.host("top/locked").c_str(), 0);
    QString error;
    EXPECT_EQ(CountSubfolders(d.drive("nosubs"), false, false, error), 0);
    EXPECT_EQ(CountSubfolders(d.drive("top"), true, true, error), 1);
    EXPECT_EQ(CountSubfolders(d.drive("missing"), false, false, error), -1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(CountSubfolders(d.drive("top"), false, false, error), 2);
}

TEST(Folders, CopyMatchingFiles) {
    TempDrive d;
    d.file("src/a.tst", "alpha");
    d.file("src/b.tst", "beta");
    d.file("src/c.txt", "gamma");
    d.file("dst/b.bak", "old");
    d.folder("dst");
    // b.bak exists and overwrite is off: one file not copied.
    EXPECT_EQ(CopyMatchingFiles(d.drive("src"), "*.tst", d.drive("dst"), "*.bak", false), 1);
    std::ifstream a(d.host("dst/a.bak"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), "alpha");
    std::ifstream b(d.host("dst/b.bak"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(b), {}), "old");
    EXPECT_EQ(CopyMatchingFiles(d.drive("src"), "*.tst", d.drive("dst"), "*.bak", true), 0);
    std::ifstream b2(d.host("dst/b.bak"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(b2), {}), "beta");
    // A spec whose output name comes out empty: every file fails.
    EXPECT_EQ(CopyMatchingFiles(d.drive("src"), "*.tst", d.drive("dst"), ".", true), 2);
    EXPECT_FALSE(fs::exists(d.host("dst/c.bak")));
    EXPECT_EQ(fs::status(d.host("dst/a.bak")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Folders, CopyMatchingFilesNeverOntoItsSourceOrThroughALink) {
    TempDrive d;
    d.file("src/a.tst", "alpha");
    d.file("victim.txt", "victim");
    d.folder("dst");
    fs::create_symlink(d.host("victim.txt"), d.host("dst/a.bak"));
    // Onto itself: truncating the target would destroy the source.
    EXPECT_EQ(CopyMatchingFiles(d.drive("src"), "*.tst", d.drive("src"), "*.tst", true), 1);
    // Onto a link: refused, the link and its target as they were.
    EXPECT_EQ(CopyMatchingFiles(d.drive("src"), "*.tst", d.drive("dst"), "*.bak", true), 1);
    std::ifstream a(d.host("src/a.tst")), v(d.host("victim.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), "alpha");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v), {}), "victim");
    EXPECT_TRUE(fs::is_symlink(d.host("dst/a.bak")));
}

TEST(Folders, BrowseForFolderGivesDriveForm) {
    TempDrive d;
    d.folder("Chosen Folder");
    ui::ScriptedUi user;
    user.chooseFolder(QString::fromStdString(d.host("Chosen Folder").string()) + "/");
    user.chooseFolder(QString());
    EXPECT_EQ(BrowseForFolder("Input folder"), d.drive("Chosen Folder"));
    EXPECT_TRUE(BrowseForFolder("Output folder").isEmpty());
    EXPECT_EQ(user.browserTitles(), (QStringList{"Input folder", "Output folder"}));
}

TEST(Folders, AppDataFilePathMakesTheProgramsFolder) {
    QStandardPaths::setTestModeEnabled(true);
    const QString host = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    fs::remove_all((host + "/vorlix-test-folder").toStdString());
    const QString base = SpecialFolderPath(kAppDataFolder);
    QString expected = FromHost(host);
    while (expected.endsWith('\\')) {
        expected.chop(1);
    }
    EXPECT_EQ(base, expected);
    const QString path = AppDataFilePath("vorlix.opn", "vorlix-test-folder");
    EXPECT_EQ(path, base + "\\vorlix-test-folder\\vorlix.opn");
    EXPECT_TRUE(FolderExists(base + "\\vorlix-test-folder"));
    EXPECT_TRUE(SpecialFolderPath(5).isEmpty());
    fs::remove_all((host + "/vorlix-test-folder").toStdString());
}

TEST(Drives, FixedDrivesFloppiesAndFreeSpace) {
    TempDrive a(QLatin1Char('A'));
    // A: and B: are floppies: never the first fixed drive.
    EXPECT_EQ(FirstFixedDrive(), "C:");
    EXPECT_TRUE(DriveIsReady("C:"));
    EXPECT_TRUE(DriveIsReady("A:")); // a floppy with a disk in it
    EXPECT_FALSE(DriveIsReady("B:"));
    double freeBytes = 0, totalBytes = 0;
    EXPECT_EQ(GetDiskFreeSpace("B:", freeBytes, totalBytes), -1);
    // Free space is that of the file system holding the deepest existing
    // folder of the path, in full 64-bit counts.
    ASSERT_EQ(GetDiskFreeSpace(a.drive("no\\such\\folder\\file.enc"), freeBytes, totalBytes), 0);
    struct statvfs fs;
    ASSERT_EQ(::statvfs(a.host().c_str(), &fs), 0);
    EXPECT_EQ(totalBytes, double(fs.f_blocks) * double(fs.f_frsize));
    EXPECT_GT(freeBytes, 0);
    EXPECT_LE(freeBytes, totalBytes);
    ASSERT_EQ(GetDiskFreeSpace("C:\\dev\\shm\\", freeBytes, totalBytes), 0);
    struct statvfs shm;
    if (::statvfs("/dev/shm", &shm) == 0) {
        EXPECT_EQ(totalBytes, double(shm.f_blocks) * double(shm.f_frsize));
    }
}

} // namespace
} // namespace vorlix::files::test
