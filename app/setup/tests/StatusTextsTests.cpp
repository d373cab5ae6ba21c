// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - remarks of the main screen, path shortening and size texts.
#include "FilesTestSupport.h"

#include "StatusTexts.h"

#include <QLocale>

namespace vorlix::setup {
namespace {

using files::test::TempDrive;

// Randomness values by file, as fileutil would give them.
RandomnessOf Values(std::map<QString, double> values) {
    // The map is captured by copy, so the returned function still works after the parameter is
    // gone. A path without an entry answers -11; in SingleFileRemarks that is missing.txt, whose
    // remark is "(File not found.)".
    return [values](const QString &path, int32_t) {
        const auto it = values.find(path);
        return it == values.end() ? -11.0 : it->second;
    };
}

// The expected offset is the length of the pattern times kCharWidth plus 300, so "*.txt" with 5
// characters gives 5 * kCharWidth + 300. "*.*" is the exception: 5 widths for its 3 characters,
// and no 300. The last two cases set the limit of the description: a pattern of 20 characters
// still has one, a pattern of 21 has none, though its offset is still computed.
TEST(StatusTexts, PatternRemarksOnTheInputSide) {
    SetupRecord s;
    s.astrDirpath[kInput] = "C:\\data\\";
    const struct {
        const char *spec, *remark;
        int offset;
    } cases[] = {
        {"*.*", "(All files.)", 5 * kCharWidth},
        {"*.txt", "(All files with extension \"txt\".)", 5 * kCharWidth + 300},
        {"a*.d*", "(All files of the form \"a*.d*\".)", 5 * kCharWidth + 300},
        {"abcdefghij?lmnopqrst", "(All files of the form \"abcdefghij?lmnopqrst\".)",
         20 * kCharWidth + 300},
        {"abcdefghij?lmnopqrstu", "", 21 * kCharWidth + 300},
    };
    for (const auto &c : cases) {
        s.astrFilespec[kInput] = c.spec;
        const SideStatus st = ComputeSideStatus(s, kInput, "(none)", Values({}));
        EXPECT_EQ(st.remark, QString(c.remark)) << c.spec;
        EXPECT_EQ(st.remarkOffset, c.offset) << c.spec;
        EXPECT_EQ(st.files, QString(c.spec));
    }
    // No wildcard descriptions on the output side.
    s.astrDirpath[kOutput] = "C:\\out\\";
    s.astrFilespec[kOutput] = "*.enc";
    EXPECT_EQ(ComputeSideStatus(s, kOutput, "(none)", Values({})).remark, "");
    // Nothing specified.
    const SideStatus empty = ComputeSideStatus(SetupRecord{}, kInput, "(none)", Values({}));
    // With nothing specified, the text passed as third argument stands for both the folder and the
    // files.
    EXPECT_EQ(empty.directory, "(none)");
    EXPECT_EQ(empty.files, "(none)");
    EXPECT_EQ(empty.remark, "");
}

// The sizes in the remarks come from real files on the temporary drive, while the randomness comes
// from the table below. No file is created for missing.txt or locked, so their remarks rest on the
// values -11 and -12 alone.
TEST(StatusTexts, SingleFileRemarks) {
    TempDrive d;
    d.file("f/empty.txt", "");
    d.file("f/text.txt", std::string(100, 'a'));
    d.file("f/mid.bin", std::string(2048, 'b'));
    d.file("f/enc.bin", std::string(3000, 'c'));
    d.file("f/small.enc", std::string(100, 'd'));
    const QString f = d.drive("f\\");
    // The keys must be spelled exactly as ComputeSideStatus builds the path, folder plus name, or
    // the lookup falls back to -11. The negative values select a remark instead of measuring
    // anything: -14 for the empty file, -12 for a read error, -15 for the 100-byte text.
    const RandomnessOf values = Values({{f + "empty.txt", -14},
                                        {f + "text.txt", -15},
                                        {f + "mid.bin", 0.85},
                                        {f + "enc.bin", 0.97},
                                        {f + "locked", -12},
                                        {f + "small.enc", -15}});
    const struct {
        const char *name, *remark;
    } cases[] = {
        {"empty.txt", "(File is empty.)"},
        {"missing.txt", "(File not found.)"},
        {"locked", "(Error reading file.)"},
        {"text.txt", "100 bytes  (Seems not Vorlix-encrypted.)"},
        {"mid.bin", "2.00 KB"}, // between 0.8 and 0.89: the size alone
        {"enc.bin", "2.93 KB  (Seems to be either encrypted or compressed.)"},
    };
    SetupRecord s;
    s.astrDirpath[kInput] = f;
    for (const auto &c : cases) {
        s.astrFilespec[kInput] = c.name;
        const SideStatus st = ComputeSideStatus(s, kInput, "(none)", values);
        EXPECT_EQ(st.currentFilePath, f + c.name);
        EXPECT_EQ(st.remarkOffset, int(qstrlen(c.name)) * kCharWidth + 300);
        EXPECT_EQ(st.remark, QString(c.remark)) << c.name;
    }
    // Output side: "exists already" only when a value was computed.
    s.astrDirpath[kOutput] = f;
    s.astrFilespec[kOutput] = "enc.bin";
    // The value 0.97 counts as computed, so the file is reported. small.enc is on the drive as
    // well, but its -15 is no computed value and the remark stays empty. With blnOutputFilesSame
    // set, even enc.bin gets no remark.
    EXPECT_EQ(ComputeSideStatus(s, kOutput, "", values).remark, "(File exists already.)");
    s.astrFilespec[kOutput] = "small.enc";
    EXPECT_EQ(ComputeSideStatus(s, kOutput, "", values).remark, "");
    s.blnOutputFilesSame = true;
    s.astrFilespec[kOutput] = "enc.bin";
    EXPECT_EQ(ComputeSideStatus(s, kOutput, "", values).remark, "");
}

TEST(StatusTexts, FloppyFilesAreNotTouched) {
    SetupRecord s;
    s.astrDirpath[kInput] = "a:\\docs\\";
    s.astrFilespec[kInput] = "letter.doc";
    bool asked = false;
    const SideStatus st = ComputeSideStatus(s, kInput, "", [&](const QString &, int32_t) {
        asked = true;
        return 0.5;
    });
    // The callback stands for reading the file, so it must not be called for a path on a:, written
    // here in lower case. The offset is still computed, from the 10 characters of letter.doc.
    EXPECT_FALSE(asked);
    EXPECT_EQ(st.remark, "");
    EXPECT_EQ(st.remarkOffset, 10 * kCharWidth + 300);
}

TEST(StatusTexts, SizeTexts) {
    EXPECT_EQ(SizeText(0, 2), "0 bytes");
    // The unit changes at exactly 1024: 1023 is still given in bytes, 1024 becomes "1.00 KB".
    // Bytes are written without decimals whatever the second argument says. Megabytes are the
    // largest unit tested, so 3000 MB stays in MB.
    EXPECT_EQ(SizeText(1, 2), "1 bytes");
    EXPECT_EQ(SizeText(1023, 2), "1023 bytes");
    EXPECT_EQ(SizeText(1024, 2), "1.00 KB");
    EXPECT_EQ(SizeText(1048575, 0), "1,024 KB"); // 1023.999 rounds up, grouped
    EXPECT_EQ(SizeText(5.5 * 1048576, 2), "5.50 MB");
    EXPECT_EQ(SizeText(3000.0 * 1048576, 1), "3,000.0 MB");
    EXPECT_EQ(FileSizeText("", 2), "");
    EXPECT_EQ(FileSizeText("C:\\no\\such\\file", 2), "");
    // The locale's grouping and decimal characters; the C locale groups too.
    const struct {
        QLocale locale;
        const char *text;
    } locales[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "1,234,567.50 MB"},
        {QLocale::c(), "1,234,567.50 MB"},
        {QLocale(QLocale::German, QLocale::Germany), "1.234.567,50 MB"},
    };
    for (const auto &c : locales) {
        // This changes the default for the whole process, so SizeText has to read the default
        // locale at each call for the three cases to differ.
        QLocale::setDefault(c.locale);
        EXPECT_EQ(SizeText(1234567.5 * 1048576, 2), c.text) << c.locale.name();
    }
    // Back to the locale set in main, on which the other expected texts rely. EXPECT_EQ goes on
    // after a failure, so this line is still reached; an ASSERT in the loop would leave the test
    // before it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(StatusTexts, SingleFileHint) {
    EXPECT_EQ(SingleFileHint(true, false),
              "To decrypt multiple files specify input folder and input files.");
    EXPECT_EQ(SingleFileHint(false, true), "");
}

} // namespace
} // namespace vorlix::setup
