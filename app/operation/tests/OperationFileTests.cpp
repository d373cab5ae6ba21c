// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - operation files: format, round trips and refusals.
#include "FilesTestSupport.h"

#include "OperationFile.h"

#include <QFile>

#include <sys/stat.h>

namespace vorlix::operation {
namespace {

using files::test::TempDrive;
namespace fs = std::filesystem;

// Checks the file that holds an operation's settings, by the bytes SaveSetupFile writes and by
// what ReadSetupFile accepts. The tests work in a TempDrive: a record is saved or hand-made
// content is put there, and reading gives an optional that is empty on refusal. ReadAll fetches
// the raw bytes, so a writer and a reader that share the same mistake do not pass merely by
// agreeing. The remaining tests cover malformed content, length limits, links and special files.
QByteArray ReadAll(const std::string &path) {
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(OperationFile, ExactFormat) {
    TempDrive d;
    SetupRecord s;
    s.blnEncrypt = true;
    s.blnOutputFilesSame = true;
    s.blnSubdirectories = false;
    s.astrDirpath[0] = "C:\\data\\";
    s.astrFilespec[0] = "*.doc";
    const QString path = QString::fromStdString(d.host("a.opn").string());
    // The quoted folder ends in a backslash right before its closing quote. Backslashes are
    // written single, so the reader must not take that pair for an escaped quote.
    ASSERT_TRUE(SaveSetupFile(path, "1.01", s));
    // The order is the version, four flags, then two pairs of folder and specification. A flag is
    // its digit between two blanks. The unset second pair still takes two lines of empty quotes,
    // which keeps the count at nine.
    EXPECT_EQ(
        ReadAll(d.host("a.opn")),
        "1.01\r\n 1 \r\n 0 \r\n 1 \r\n 0 \r\n\"C:\\data\\\"\r\n\"*.doc\"\r\n\"\"\r\n\"\"\r\n");
    const auto f = ReadSetupFile(path);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->version, "1.01");
    EXPECT_EQ(f->flags[0], 1);
    EXPECT_EQ(f->flags[2], 1);
    EXPECT_EQ(f->flags[3], 0);
    EXPECT_EQ(f->folder[0], "C:\\data\\");
    EXPECT_EQ(f->spec[0], "*.doc");
    EXPECT_EQ(f->folder[1], "");
    EXPECT_EQ(f->spec[1], "");
}

TEST(OperationFile, ReadingRefusesWhatIsNotNineGoodLines) {
    TempDrive d;
    // Values count, not lines: "commas" has four lines but gives 1 + 4 + 2 + 2 = 9 values and is
    // accepted, while "eight" lacks the last value. The version text is free, but the flags 2, -1
    // and x are refused.
    const struct {
        const char *name, *content;
        bool ok;
    } cases[] = {
        {"eight", "9.21\r\n 1 \r\n 0 \r\n 0 \r\n 1 \r\n\"C:\\a\\\"\r\n\"x\"\r\n\"C:\\a\\\"\r\n",
         false},
        {"anyversion",
         "whatever it says\r\n 1 \r\n 0 \r\n 0 \r\n 1 \r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n", true},
        {"badflag", "9.21\r\n 2 \r\n 0 \r\n 0 \r\n 1 \r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n", false},
        {"negflag", "9.21\r\n 1 \r\n 0 \r\n -1 \r\n 1 \r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n", false},
        {"notanumber", "9.21\r\n x \r\n 0 \r\n 0 \r\n 1 \r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n",
         false},
        {"lf only", "9.21\n 1 \n 0 \n 0 \n 1 \n\"\"\n\"\"\n\"\"\n\"\"\n", true},
        {"commas", "9.21\r\n1,0,0,1\r\n\"C:\\a, b\\\",\"*.*\"\r\n\"\",\"\"\r\n", true},
        {"empty", "", false},
        // An output specification that leads out of its folder.
        {"outside",
         "9.21\r\n 1 \r\n 0 \r\n 0 \r\n 0 "
         "\r\n\"C:\\a\\\"\r\n\"*.*\"\r\n\"C:\\b\\\"\r\n\"..\\*.enc\"\r\n",
         false},
        {"slash", "9.21\r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n\"\"\r\n\"\"\r\n\"\"\r\n\"a/b\"\r\n", false},
    };
    for (const auto &c : cases) {
        d.file(c.name, c.content);
        EXPECT_EQ(ReadSetupFile(QString::fromStdString(d.host(c.name).string())).has_value(), c.ok)
            << c.name;
    }
    // The comma inside the quotes belongs to the folder. Splitting at every comma would cut it
    // after C:\a and give ten values.
    const auto commas = ReadSetupFile(QString::fromStdString(d.host("commas").string()));
    ASSERT_TRUE(commas.has_value());
    EXPECT_EQ(commas->folder[0], "C:\\a, b\\");
    EXPECT_FALSE(ReadSetupFile(QString::fromStdString(d.host("missing").string())).has_value());
}

TEST(OperationFile, FieldsLongerThanAPathAreRefused) {
    TempDrive d;
    // The folder goes into both pairs, so a folder case tests the input and the output side at
    // once.
    const auto file = [](const std::string &version, const std::string &folder,
                         const std::string &spec) {
        return version + "\r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n\"" + folder + "\"\r\n\"" + spec +
               "\"\r\n\"" + folder + "\"\r\n\"x\"\r\n";
    };
    // 2 + 4094 = 4096 bytes, the longest folder taken; one more backslash makes 4097 and is
    // refused.
    const std::string atLimit = "C:" + std::string(4094, '\\');
    const struct {
        const char *name;
        std::string content;
        bool ok;
    } cases[] = {
        {"folder at the limit", file("9.21", atLimit, "*.*"), true},
        {"folder one byte over", file("9.21", atLimit + "\\", "*.*"), false},
        {"folder of 160,000 backslashes", file("9.21", "C:" + std::string(160000, '\\'), "*.*"),
         false},
        {"specification over", file("9.21", "C:\\", std::string(4097, 'a')), false},
        {"version line over", file(std::string(4097, '9'), "C:\\", "*.*"), false},
        // The largest file taken: every field at its longest, blanks after.
        {"1 MiB with fields at the limit",
         [&] {
             std::string s = file(std::string(4096, '9'), atLimit, std::string(4096, '*'));
             // The four long fields take 4 * 4096 = 16384 bytes plus quotes, flags and line ends.
             // Blanks fill the file to exactly 1,048,576 bytes and must not count as a tenth
             // value.
             return s + std::string((1 << 20) - s.size(), ' ');
         }(),
         true},
    };
    for (const auto &c : cases) {
        d.file("f.opn", c.content);
        const auto read = ReadSetupFile(QString::fromStdString(d.host("f.opn").string()));
        EXPECT_EQ(read.has_value(), c.ok) << c.name;
        if (read && c.ok) {
            EXPECT_LE(read->folder[0].size(), 4096) << c.name;
        }
    }
}

TEST(OperationFile, LinksAreReadAsTheirFileAndNeverWrittenThrough) {
    TempDrive d;
    SetupRecord s;
    s.astrFilespec[0] = "*.doc";
    const QString real = QString::fromStdString(d.host("real.opn").string());
    const QString link = QString::fromStdString(d.host("link.opn").string());
    ASSERT_TRUE(SaveSetupFile(real, "1.01", s));
    fs::create_symlink(d.host("real.opn"), d.host("link.opn"));
    const auto read = ReadSetupFile(link);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->spec[0], "*.doc");
    // A new value, so that a write through the link would show in the real file.
    s.astrFilespec[0] = "*.xls";
    EXPECT_FALSE(SaveSetupFile(link, "1.01", s));
    EXPECT_EQ(ReadSetupFile(real)->spec[0], "*.doc");
    // The refused save must also leave the link itself, not put a regular file in its place.
    EXPECT_TRUE(fs::is_symlink(d.host("link.opn")));
    // Special files are refused at once; so is a file far too large to be one.
    const vorlix::test::NoHang noHang;
    // A plain open of a FIFO for reading waits for a writer, and none comes here; /dev/zero never
    // reaches an end.
    ASSERT_EQ(::mkfifo(d.host("fifo").c_str(), 0600), 0);
    // One byte more than the largest file accepted in the length test.
    d.file("huge", std::string((1 << 20) + 1, ' '));
    for (const QString &path :
         {QString::fromStdString(d.host("fifo").string()), QStringLiteral("/dev/zero"),
          QString::fromStdString(d.host("huge").string())}) {
        EXPECT_FALSE(ReadSetupFile(path).has_value()) << path;
    }
}

} // namespace
} // namespace vorlix::operation
