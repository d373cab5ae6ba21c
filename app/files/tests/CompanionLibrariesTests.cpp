// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the companion libraries, loaded from beside the program.
#include "FilesTestSupport.h"

#include "CompanionLibraries.h"

#include <cstdio>

namespace vorlix::files::test {
namespace {

// Exercises the functions that come from shared libraries beside the program, and the loaders that
// say what is wrong when a library, a function or a text file is not as expected. The library
// check answers with an empty text on success and with a sentence for the user otherwise. The
// folder searched and the loaded texts belong to the whole process, so a test that changes them
// puts the real ones back before it ends.
TEST(CompanionLibraries, LoadAndAnswer) {
    ASSERT_EQ(CheckCompanionLibraries(), QString());
    // md5util: the RFC 1321 value of "abc".
    uint8_t digest[16];
    Md5Digest(reinterpret_cast<const uint8_t *>("abc"), 3, digest);
    char hex[33];
    for (int i = 0; i < 16; ++i) {
        // Size 3 is two digits and a NUL. Each call writes over the NUL of the one before, and the
        // last, at i = 15, puts its own at hex[32], the final element.
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    EXPECT_STREQ(hex, "900150983cd24fb0d6963f7d28e17f72");

    TempDrive d;
    d.file("a.txt", std::string(300, 'a'));
    d.file("b.txt", std::string(300, 'a') + "b");
    // The drive lookup ignores case, so A.TXT reaches a.txt. For one byte value repeated 0.0 is a
    // real result; failures are negative.
    EXPECT_EQ(Fr(d.drive("A.TXT"), 256), 0.0);
    EXPECT_EQ(Fr(d.drive("none.txt"), 256), -11.0);
    // The files agree in 300 bytes and b.txt has one more, so they part at offset 300, counted
    // from 0.
    EXPECT_EQ(CompareFiles(d.drive("a.txt"), d.drive("b.txt")), 300);
    EXPECT_EQ(NewFilepathExtension(d.drive("a.txt")), 1);
    EXPECT_TRUE(NewFileCreatable(d.drive("c.txt")));
    // Comes last because it removes a.txt, which the checks above need.
    EXPECT_EQ(PurgeFile(d.drive("a.txt"), 1000), 0);
    EXPECT_FALSE(fs::exists(d.host("a.txt")));
}

TEST(CompanionLibraries, ProgramTextsBesideTheProgram) {
    const QString dat = ProgramFolder() + "/vorlix.dat";
    ASSERT_GT(LoadProgramTexts(dat), 0);
    EXPECT_EQ(ProgramText(310, false), "vorlix");
    EXPECT_TRUE(ProgramText(9999, true).isEmpty());
    EXPECT_EQ(LoadProgramTexts(dat + ".missing"), -1);
    // A text number out of range names the file and its line.
    TempDrive d;
    d.file("vorlix.dat", "# texts\n2: Vorlix\n40000: far out\n");
    const QString damaged = QString::fromStdString(d.host("vorlix.dat").string());
    EXPECT_EQ(ProgramTextLoadError(LoadProgramTexts(damaged), damaged),
              "The program text file " + damaged + " is damaged at line 3.");
    // The texts are shared by the process, so the good file is loaded again after the damaged one.
    ASSERT_GT(LoadProgramTexts(dat), 0);
}

TEST(CompanionLibraries, MissingLibraryOrFunctionIsNamed) {
    TempDrive d;
    const QString folder = QString::fromStdString(d.host().string());
    UseCompanionFolderForTesting(folder);
    EXPECT_EQ(CheckCompanionLibraries(),
              "The library libfileutil.so cannot be loaded from " + folder + ".");
    // A library of the right name without the functions.
    fs::copy_file((ProgramFolder() + "/librandutil.so").toStdString(), d.host("libfileutil.so"));
    // Set again after each change to the folder's files, though the path is the same, so that the
    // next check starts from what is there now.
    UseCompanionFolderForTesting(folder);
    EXPECT_EQ(CheckCompanionLibraries(), "The library libfileutil.so has no function fr.");
    // Calls do not crash: they answer as for a file that cannot be read.
    EXPECT_EQ(Fr("C:\\etc\\hostname", 0), -12.0);
    // copy_file fails on an existing target, hence the removal. With the real library in place the
    // check gets past it and names the next one.
    fs::remove(d.host("libfileutil.so"));
    fs::copy_file((ProgramFolder() + "/libfileutil.so").toStdString(), d.host("libfileutil.so"));
    UseCompanionFolderForTesting(folder);
    EXPECT_EQ(CheckCompanionLibraries(),
              "The library libmd5util.so cannot be loaded from " + folder + ".");
    UseCompanionFolderForTesting(QString());
    EXPECT_EQ(CheckCompanionLibraries(), QString());
}

TEST(CompanionLibraries, LoadErrorMessages) {
    // Larger codes hold a kind and a line: -1503 is 1500 + 3, -1500 is 1000 + 500, -503 is 500 + 3
    // and -500 is 10 + 490. Codes without a text of their own, such as -5, are shown as numbers.
    const struct {
        int32_t code;
        const char *text;
    } cases[] = {
        {0, "No program text was read."},
        {-1, "Cannot open file containing program text.\n/opt/vorlix/vorlix.dat"},
        {-2, "Particular memory allocation error."},
        {-3, "Too much program text."},
        {-4, "Text not recovered."},
        {-6, "File is empty."},
        {-7, "Error reading file."},
        {-8, "General memory allocation error."},
        {-1503, "Duplicate in program text at line 3."},
        {-1002, "String too long at line 2."},
        {-1500, "String too long at line 500."},
        {-503, "Missing string at line 3."},
        {-12, "The program text file /opt/vorlix/vorlix.dat is damaged at line 2."},
        {-500, "The program text file /opt/vorlix/vorlix.dat is damaged at line 490."},
        {-5, "Error -5"},
        {-10, "Error -10"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ProgramTextLoadError(c.code, "/opt/vorlix/vorlix.dat"), QString(c.text)) << c.code;
    }
}

} // namespace
} // namespace vorlix::files::test
