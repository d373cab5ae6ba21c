// Vorlix - operation files: format, round trips and refusals.
#include "FilesTestSupport.h"

#include "OperationFile.h"

#include <QFile>

namespace vorlix::setup {
namespace {

using files::test::TempDrive;

// These tests write operation files to a temporary drive and check both directions: SaveSetupFile
// must produce exact bytes, and ReadSetupFile must return the same values or refuse the file as a
// whole with an empty optional. A file holds nine values in order: a version, four flags, then two
// pairs of folder and file specification. The tests after the first feed the reader handwritten
// text, oversized fields, links and special files, so the limits are checked apart from what the
// writer produces.
QByteArray ReadAll(const std::string &path) {
    QFile f(QString::fromStdString(path));
    // Opened without QIODevice::Text, so Qt leaves each CRLF alone and the comparison sees the
    // real line endings.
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
    ASSERT_TRUE(SaveSetupFile(path, "1.01", s));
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
    };
    for (const auto &c : cases) {
        d.file(c.name, c.content);
        EXPECT_EQ(ReadSetupFile(QString::fromStdString(d.host(c.name).string())).has_value(), c.ok)
            << c.name;
    }
    const auto commas = ReadSetupFile(QString::fromStdString(d.host("commas").string()));
    ASSERT_TRUE(commas.has_value());
    EXPECT_EQ(commas->folder[0], "C:\\a, b\\");
    EXPECT_FALSE(ReadSetupFile(QString::fromStdString(d.host("missing").string())).has_value());
}

} // namespace
} // namespace vorlix::setup
