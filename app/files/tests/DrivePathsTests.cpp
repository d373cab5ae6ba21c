// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - drive-form paths on the host, both ways.
#include "FilesTestSupport.h"

namespace vorlix::files::test {
namespace {

namespace fs = std::filesystem;

// Checks the mapping between drive-form paths and host paths. ToHost looks names up on the disk
// and gives no value when the path is not absolute, the drive is unknown or the name is ambiguous.
// FromHost goes the other way and prefers D: to C: for a file below both roots, while ShownPath
// works from the table without the disk. The table is shared by the process: TempDrive maps D:
// into it and resets it when the test ends.
TEST(DrivePaths, DefaultTableHasOnlyC) {
    DriveTable::Reset();
    EXPECT_EQ(DriveTable::HostRoot('C'), "/");
    EXPECT_TRUE(DriveTable::HostRoot('A').isEmpty());
    EXPECT_EQ(FromHost("/home/ann/x.txt"), "C:\\home\\ann\\x.txt");
    EXPECT_EQ(FromHost("/"), "C:\\");
    EXPECT_EQ(FromHost("/home/ann/"), "C:\\home\\ann\\");
    EXPECT_EQ(ToHost("C:\\"), std::optional<QString>("/"));
    EXPECT_FALSE(ToHost("A:\\x").has_value());
    // Without a letter, a colon and a backslash the path has no fixed start, so it is refused and
    // not resolved against some current folder.
    EXPECT_FALSE(ToHost("relative\\x").has_value());
    EXPECT_FALSE(ToHost("C:relative").has_value());
}

TEST(DrivePaths, LooksUpNamesWithoutRegardToCase) {
    TempDrive d;
    d.file("Data/Report.TXT");
    const std::string root = d.host().string();
    // Exact, then the display form (all lower case), then any case.
    EXPECT_EQ(ToHost(d.drive("Data\\Report.TXT")),
              QString::fromStdString(root + "/Data/Report.TXT"));
    EXPECT_EQ(ToHost(d.drive("data\\report.txt")),
              QString::fromStdString(root + "/Data/Report.TXT"));
    EXPECT_EQ(ToHost(d.drive("DATA\\")), QString::fromStdString(root + "/Data/"));
    // A name still to be made is taken as written.
    EXPECT_EQ(ToHost(d.drive("data\\New.enc")), QString::fromStdString(root + "/Data/New.enc"));
    // Back again.
    EXPECT_EQ(FromHost(QString::fromStdString(root + "/Data/Report.TXT")), "D:\\Data\\Report.TXT");
}

TEST(DrivePaths, AmbiguousNamesAreRefusedUnlessExact) {
    TempDrive d;
    d.file("notes.txt", "lower");
    d.file("NOTES.TXT", "upper");
    EXPECT_EQ(ToHost(d.drive("notes.txt")), QString::fromStdString(d.host("notes.txt").string()));
    EXPECT_EQ(ToHost(d.drive("NOTES.TXT")), QString::fromStdString(d.host("NOTES.TXT").string()));
    // Neither file is spelled Notes.txt and both match when case is ignored. Picking one could
    // open the wrong file, so there is no answer.
    EXPECT_FALSE(ToHost(d.drive("Notes.txt")).has_value());
}

TEST(DrivePaths, NamesThatCannotBeWrittenInDriveFormAreLeftAlone) {
    TempDrive d;
    d.file("back\\slash.txt");
    d.file("co:lon.txt");
    EXPECT_FALSE(IsDriveFormName("back\\slash.txt"));
    EXPECT_FALSE(IsDriveFormName("co:lon.txt"));
    // A lone 0xff is not valid UTF-8, so the name could not pass through a QString and come back
    // as the same bytes.
    EXPECT_FALSE(IsDriveFormName(QByteArray("bad\xff.txt")));
    EXPECT_TRUE(IsDriveFormName(QByteArray("gr\xc3\xbc\xc3\x9f.txt")));
    EXPECT_TRUE(FromHost(QString::fromStdString(d.host("co:lon.txt").string())).isEmpty());
    // On the host the slash would act as a separator and lead one folder deeper than the drive
    // form says.
    EXPECT_FALSE(ToHost(d.drive("a/b")).has_value());
}

TEST(DrivePaths, DotsAreResolvedByTheTextAndNeverLeaveTheDrive) {
    TempDrive d;
    d.file("a/b/x.txt");
    // The host would take link/.. as the folder a, since the link leads to a/b. By the text it is
    // the drive's own folder, so the last case below gives /a/b/x.txt and not /a/a/b/x.txt.
    fs::create_directory_symlink(d.host("a/b"), d.host("link"));
    const std::string root = d.host().string();
    const struct {
        const char *drivePath, *host;
    } cases[] = {
        {"a\\.\\b\\x.txt", "/a/b/x.txt"},
        {"a\\b\\..\\b\\x.txt", "/a/b/x.txt"},
        {"a\\..\\..\\..\\x.txt", "/x.txt"}, // not above the drive's folder
        {"..\\", "/"},
        {"a\\b\\..\\", "/a/"},
        {"link\\..\\a\\b\\x.txt", "/a/b/x.txt"}, // the link's own parent, by the text
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ToHost(d.drive(c.drivePath)), QString::fromStdString(root + c.host))
            << c.drivePath;
    }
    // Host paths with dots belong to the drive they lead into.
    EXPECT_EQ(FromHost(QString::fromStdString(root + "/a/../a/b/./x.txt")), "D:\\a\\b\\x.txt");
    // One ".." from the root of D: leaves the drive, so the path must map just as its plain
    // spelling does, without D:.
    EXPECT_EQ(FromHost(QString::fromStdString(root + "/../outside")),
              FromHost(QString::fromStdString(d.host().parent_path().string() + "/outside")));
    EXPECT_FALSE(FromHost(QString::fromStdString(root + "/../outside")).startsWith("D:"));
}

TEST(DrivePaths, ShownPathIsTheHostFormByTheTableAlone) {
    TempDrive d;
    const QString root = QString::fromStdString(d.host().string());
    // A bare "C:" or "d:" stands for the drive's root, in either case of the letter. Text that has
    // no mapped drive, such as a pattern or an empty text, comes back unchanged.
    const struct {
        QString path, shown;
    } cases[] = {
        {"C:\\home\\Ann\\letters\\", "/home/Ann/letters/"},
        {"C:\\home\\ann\\x.txt", "/home/ann/x.txt"},
        {"C:", "/"},
        {"C:\\", "/"},
        {"D:\\not\\there\\yet.txt", root + "/not/there/yet.txt"}, // nothing is looked up
        {"d:", root + "/"},
        {"E:\\x", "E:\\x"}, // no such drive
        {"*.txt", "*.txt"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ShownPath(c.path), c.shown) << c.path;
    }
}

} // namespace
} // namespace vorlix::files::test
