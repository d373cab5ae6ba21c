// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the texts of a run, written out as the user reads them.
#include "FilesTestSupport.h"

#include "Purge.h"
#include "RunTexts.h"

namespace vorlix::operation {
namespace {

// Compares the sentences shown before, during and after a run with their full expected text, down
// to double blanks and line breaks. Most tests fill a small record or pass plain numbers and check
// the returned string, so any change of wording, plural or rounding shows up here. Digit grouping
// such as 1,234,567 relies on the English locale that the test program's main sets. The last test
// is about file types instead: it checks which extensions count as watched by antivirus programs.
TEST(RunTexts, FormatDurationKeepsAtMostTwoUnits) {
    // Units that are zero are skipped, and the first two left are kept. 3725 seconds are 1 hour, 2
    // minutes and 5 seconds, so the seconds are dropped; 7201 seconds have no minutes, so the
    // single second becomes the second unit.
    const struct {
        int64_t seconds;
        const char *text;
    } cases[] = {
        {0, "0 seconds"},
        {1, "1 second"},
        {59, "59 seconds"},
        {60, "1 minute"},
        {75, "1 minute and 15 seconds"},
        {3600, "1 hour"},
        {3725, "1 hour and 2 minutes"},
        {7201, "2 hours and 1 second"},
        {86400 + 3600 + 60 + 1, "1 day and 1 hour"},
        {2 * 86400 + 120, "2 days and 2 minutes"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
    }
}

TEST(RunTexts, ResultTextOfEveryCode) {
    ResultDetails d;
    d.outputName = "notes.enc";
    d.outputLength = 1234567;
    d.temporaryPath = "D:\\w\\notes.txt1";
    d.extension = "exe";
    d.drive = 'A';
    const QString corrupt = "\n              Ciphertext is corrupt or decryption key is incorrect.";
    // Some codes share a text: -6 with -16, -7 with -17 and -8 with -18. From -21 to -29 the code
    // carries a count, -20 - code, so -22 means 2 errors and -21 is spelled "One"; -30 lies past
    // that range and is unknown.
    const struct {
        int code;
        bool encrypting;
        QString text;
    } cases[] = {
        {0, true, "-> notes.enc  1,234,567 bytes"},
        {1, true, "This is the Vorlix executable.  Encryption not performed."},
        {2, false, "This is the current keyfile.  Decryption not performed."},
        {3, true, "This file is empty (0 bytes)."},
        {4, false, "This file is too small to have been Vorlix-encrypted."},
        {5, true, "Unable to get temporary output filename."},
        {6, true, "Error when renaming temporary output file. The result of the encryption "
                  "operation is in the file D:\\w\\notes.txt1."},
        {7, false, "Vorlix does not decrypt-in-place files with extension \"exe\"."},
        {8, true, "Error: probably insufficient space on the floppy disk in drive A.  The result "
                  "of the encryption operation is in the file D:\\w\\notes.txt1."},
        {9, true, "Verification failed: the encrypted file did not decrypt to the original.  "
                  "The input file was kept."},
        {10, false, "Verification failed: the decrypted file did not encrypt back to the input "
                    "(is the key right?).  The input file was kept."},
        {-3, true, "Input file not found."},
        {-4, true, "Unable to open input file."},
        {-5, true, "Unable to open output file."},
        {-6, true, "Read error."},
        {-16, false, "Read error."},
        {-7, true, "Write error."},
        {-17, false, "Write error."},
        {-8, false, "Invalid block size.\n              Decryption key is incorrect or ciphertext "
                    "is corrupt."},
        {-18, false, "Invalid block size.\n              Decryption key is incorrect or "
                     "ciphertext is corrupt."},
        {-9, true, "Write error: disk full."},
        {-21, false, "One block expansion error occurred." + corrupt},
        {-22, false, "2 block expansion errors occurred." + corrupt},
        {-29, false, "9 block expansion errors occurred." + corrupt},
        {-30, false, "Unknown error #-30."},
        {13, true, "The file changed while it was read.  It was kept as it is and not "
                   "encrypted."},
        {16, false, "A symbolic link, which Vorlix never follows.  Decryption not performed."},
        {17, true, "Not a regular file (a FIFO, socket or device).  Encryption not performed."},
        {99, false, "Unknown error #99."},
    };
    for (const auto &c : cases) {
        // One record serves all cases; only the direction changes, which selects "Encryption" or
        // "Decryption" in the texts that name it.
        d.encrypting = c.encrypting;
        EXPECT_EQ(ResultText(c.code, d), c.text) << c.code;
    }
    // The name "notes.enc" is still set in the record, so the flag alone must keep it out of the
    // text.
    d.newOutputFile = false; // in place: no output name
    EXPECT_EQ(ResultText(0, d), "-> 1,234,567 bytes");
}

TEST(RunTexts, DescriptionSentences) {
    OperationArgs a{"D:\\Work", "*.*", "D:\\Work", "*.*", true, false, true};
    // The blank before the full stop is expected: it stands where the words about lower subfolders
    // would follow.
    EXPECT_EQ(DescribeOperation(a, 12),
              "Encrypting all files in the folder D:\\Work (12 files) .  The output files will "
              "have the same names as the input files (so the input files will be overwritten)");
    EXPECT_EQ(DescribeOperation(a, 1),
              "Encrypting all files in the folder D:\\Work (1 file) .  The output file will have "
              "the same name as the input file (so the input file will be overwritten)");
    a.subfolders = true; // one file, but subfolders too: plural
    EXPECT_EQ(DescribeOperation(a, 1),
              "Encrypting all files in the folder D:\\Work (1 file) and in all lower subfolders.  "
              "The output files will have the same names as the input files (so the input files "
              "will be overwritten)");
    // Zero files take the plural. The subfolder setting is still on from the case above, and 62
    // characters reach just into its words.
    EXPECT_EQ(DescribeOperation(a, 0).left(62),
              "Encrypting all files in the folder D:\\Work (0 files) and in al");

    // With other names or another folder for the output, the text gives the output specification
    // and folder and says nothing of overwriting.
    OperationArgs b{"D:\\Work", "*.dat", "E:\\Out", "*.txt", false, false, false};
    EXPECT_EQ(DescribeOperation(b, 1), "Decrypting *.dat in the folder D:\\Work (1 file) .  The "
                                       "output file is specified as *.txt in the folder E:\\Out");
    EXPECT_EQ(DescribeOperation(b, 3), "Decrypting *.dat in the folder D:\\Work (3 files) .  The "
                                       "output files are specified as *.txt in the folder E:\\Out");
    b.outputFolder = "d:\\work"; // another letter case is another folder here
    EXPECT_TRUE(DescribeOperation(b, 3).endsWith(" in the folder d:\\work"));
    // Same folder and "*.*" together give the short ending; the case before had only a different
    // spelling of the folder and had to name it.
    b.outputFolder = "D:\\Work";
    b.outputSpec = "*.*";
    EXPECT_TRUE(DescribeOperation(b, 3).endsWith(
        "The output files will have the same names in the same folder"));
    EXPECT_EQ(PerformQuestion(false), "Perform this decryption operation?");
}

TEST(RunTexts, SpaceEstimate) {
    // Exactly enough space gives no text; one byte more is needed for the first message.
    EXPECT_FALSE(InsufficientSpaceText("D:", 1048576, 1048576));
    EXPECT_EQ(InsufficientSpaceText("D:", 1048577, 1048576),
              "Estimated space required on drive D: is 1 MB, but there is only  1 MB available.");
    // The two figures are rounded differently. 3,000,000 bytes are about 2.86 MB and appear as 2,
    // while 1,500,000 bytes become 1465 whole KB, and 1465 / 1024 = 1.4306640625.
    EXPECT_EQ(InsufficientSpaceText("E:", 3000000, 1500000),
              "Estimated space required on drive E: is 2 MB, but there is only  1.4306640625 MB "
              "available.");
    // 2.5 KB free rounds to the even 2 KB.
    EXPECT_EQ(InsufficientSpaceText("D:", 2100, 2560),
              "Estimated space required on drive D: is 2 KB, but there is only  2 KB available.");
}

TEST(RunTexts, Summary) {
    // The count covers line breaks, including the leading one that a run of several files has:
    // that case has 1 + 4 = 5. A null pointer is accepted when the count is not wanted.
    int lines = 0;
    EXPECT_EQ(SummaryText({true, true, 1, 1, 100, 2.0}, &lines), "Total KB encrypted: 0.10\n");
    EXPECT_EQ(lines, 1);
    // 1,023,999 / 1024 is just under 1000 and rounds to 1,000.00 with its decimals, while
    // 1,024,000 bytes below are exactly 1000 KB and show none. The 75.4 seconds lose their
    // fraction.
    EXPECT_EQ(SummaryText({true, false, 2, 2, 1023999, 75.4}, &lines),
              "\nNumber of files processed: 2\nNumber of files decrypted: 2\n"
              "Total KB decrypted: 1,000.00\nElapsed time: 1 minute and 15 seconds\n");
    EXPECT_EQ(lines, 5);
    EXPECT_EQ(SummaryText({true, true, 2, 2, 1024000, 3.0}, nullptr),
              "\nNumber of files processed: 2\nNumber of files encrypted: 2\n"
              "Total KB encrypted: 1,000\n");
    // With no file completed, a single-file run states the count 0 instead of a KB total.
    EXPECT_EQ(SummaryText({true, true, 1, 0, 0, 9}, nullptr), "Number of files encrypted: 0\n");
    EXPECT_EQ(SummaryText({false, true, 3, 0, 0, 9}, nullptr), "\nNumber of files processed: 3\n");
}

TEST(Purge, AntivirusWatchedTypes) {
    // Letter case does not matter.
    for (const char *yes : {"D:\\LETTER.DOC", "D:\\budget.xls", "D:\\x.xlt", "D:\\a.ovl",
                            "D:\\setup.386", "D:\\b.Exe"}) {
        EXPECT_TRUE(IsAntivirusWatchedType(yes)) << yes;
    }
    // The whole extension must match: "docx" and "do" are near misses of DOC, and a missing or
    // empty extension never counts.
    for (const char *no : {"D:\\notes.txt", "D:\\README", "D:\\a.docx", "D:\\a.do", "D:\\a."}) {
        EXPECT_FALSE(IsAntivirusWatchedType(no)) << no;
    }
}

} // namespace
} // namespace vorlix::operation
