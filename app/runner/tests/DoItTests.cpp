// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - "Do it!": the checks in their order, the confirmation, the space
// estimate and the key extension.
#include "RunnerTestSupport.h"

#include "Preflight.h"

namespace vorlix::runner::test {
namespace {

using ui::Answer;
using ui::Icon;
namespace fs = std::filesystem;

// Drives setup::DoIt with a prepared setup and checks what the user is asked, which files appear
// or change, and what the report object holds afterwards. A test fills the setup through Set,
// queues the answers in the order the boxes will come up, calls DoIt, and then reads the recorded
// boxes and the folders. The fixture starts with two matching input files, an empty subfolder and
// an empty output folder. Free space comes from a stub, so a test can make the disk look full and
// see which folder was asked about. The reliability test's marking is checked directly on the
// setup, without a run.
class DoItTest : public RunnerTest {
protected:
    DoItTest() {
        // The sizes matter to the space tests: 3000 and 4000 bytes make the 7000 that
        // SpaceEstimate sets against the free space.
        d.file("in/a.txt", Prose(3000));
        d.file("in/b.txt", Prose(4000));
        d.folder("in/sub");
        d.folder("out");
        env.main = main.get();
        env.report = report.get();
        // Stands in for the real disk query. It records the path it was asked about, so a
        // queriedDrive that is still empty proves that no free space was requested.
        env.freeSpace = [this](const QString &drive, double &bytes) {
            queriedDrive = drive;
            bytes = freeBytes;
            return true;
        };
    }
    setup::OperationEnvironment env;
    // Large enough that the estimate passes unless a test lowers it.
    double freeBytes = 1e12;
    QString queriedDrive;
};

TEST_F(DoItTest, ChecksInTheirOrder) {
    struct Case {
        const char *name;
        std::function<void()> prepare;
        const char *title;
        std::string text;
        Icon icon;
    };
    const Case cases[] = {
        {"no input", [] {}, "Error", "Input file(s) not specified.", Icon::Exclamation},
        {"no matching file",
         [&] { Set(d.drive("in\\"), "*.doc", d.drive("out\\"), "", true, false); },
         "Nothing to do", "The input folder contains no matching files.", Icon::Exclamation},
        {"the key before the output",
         [&] {
             // The output specification is left empty here too, so two checks would fail; getting
             // the key message shows that the key is checked first. The next case has the same
             // setup with a key held, and reaches the output message.
             Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "", true, false);
             keys::TheKey().Source = keys::KeySource::None;
         },
         "Encryption key not specified", "Please specify the encryption key.", Icon::None},
        {"no output",
         [&] { Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "", true, false); },
         "Error", "Output file(s) not specified.", Icon::Exclamation},
        // With subfolders, another output folder receives the same tree.
        {"subfolders into another folder",
         [&] { Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false, true); },
         "Confirm operation",
         "Encrypting *.txt in the folder " + Shown("in/").toStdString() +
             " (2 files) and in all lower subfolders, into the same folders under " +
             Shown("out/").toStdString() + ".  The output files are specified as *.enc",
         Icon::None},
    };
    for (const Case &c : cases) {
        // Setup and key are shared by all cases, so both are put back before each one; otherwise
        // the key source cleared by one case would decide the result of the next.
        Set("", "", "", "", true, false);
        HoldKey("ABCDEFGHIJKLMNOP");
        c.prepare();
        // The boxes of all cases pile up in one list, so the count is compared with the one before
        // the call: exactly one new box means that DoIt ended at that check.
        const size_t before = user.boxes().size();
        // Queued before the call, because DoIt asks for the answer while it runs.
        user.answerBox(Answer::Ok);
        setup::DoIt(env);
        ASSERT_EQ(user.boxes().size(), before + 1) << c.name;
        const ui::MessageBoxRequest &box = user.boxes().back();
        EXPECT_EQ(box.title, c.title) << c.name;
        EXPECT_EQ(box.text, QString::fromStdString(c.text)) << c.name;
        EXPECT_EQ(box.icon, c.icon) << c.name;
    }
    // The last case gets as far as the confirmation, but it is answered with Ok and not Yes, so
    // nothing may have been written.
    EXPECT_TRUE(fs::is_empty(d.host("out")));
    // Decrypting names the decryption key.
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.dec", false, false);
    keys::TheKey().Source = keys::KeySource::None;
    user.answerBox(Answer::Ok);
    setup::DoIt(env);
    EXPECT_EQ(user.boxes().back().title, "Decryption key not specified");
    EXPECT_EQ(user.boxes().back().text, "Please specify the decryption key.");
}

TEST_F(DoItTest, SameAsInputBecomesInPlaceBeforeTheSubfolderCheck) {
    // Folder and specification differ from the input only in case, and the test creates no
    // separate IN folder, so they count as the same. Compare
    // FoldersDifferingOnlyInCaseStaySeparate, where both folders exist.
    Set(d.drive("in\\"), "*.TXT", d.drive("IN\\"), "*.txt", true, false, true);
    user.answerBox(Answer::No); // the confirmation
    setup::DoIt(env);
    EXPECT_TRUE(main->setup.blnOutputFilesSame);
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].form, "frmConfirmOperation");
}

// The switch to in place is said on the main screen, not only done.
TEST_F(DoItTest, SwitchToInPlaceIsSaidInTheRemark) {
    // The last argument asks for separate output files, so the flag read below can only have been
    // turned on by DoIt.
    Set(d.drive("in\\"), "*.txt", d.drive("in\\"), "*.txt", true, false);
    user.answerBox(Answer::No);
    setup::DoIt(env);
    EXPECT_TRUE(main->setup.blnOutputFilesSame);
    EXPECT_EQ(main->labels.lblOutputFilesSame, "Yes");
    EXPECT_EQ(main->labels.lblOutputFilesSame2,
              "(Switched to Yes: the output is specified as the input.)");
}

// Chosen files: the confirmation says so, whether they are overwritten, and
// lists them before anything happens.
TEST_F(DoItTest, ConfirmationOfChosenFilesListsThem) {
    d.file("in/sub/c.txt", Prose(100));
    Set(d.drive("in\\"), "*.*", d.drive("in\\"), "*.*", true, true);
    // The selection takes the place of folder and pattern: *.* would also match b.txt, and c.txt
    // lies in a subfolder although subfolders are off.
    main->setup.selection = QStringList{d.drive("in\\a.txt"), d.drive("in\\sub\\c.txt")};
    user.answerBox(Answer::No);
    setup::DoIt(env);
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text,
              "Encrypting the chosen files in the folder " + Shown("in/") +
                  " (2 files) .  The output files will have the same names as the input files (so "
                  "the input files will be overwritten)\n\n" +
                  Shown("in/a.txt") + "\n" + Shown("in/sub/c.txt"));
    EXPECT_EQ(ReadAll(d.host("in/a.txt")), Prose(3000));
    // Twenty: ten of them, and how many more.
    main->setup.selection.clear();
    // The same path twenty times is enough, as the list is counted and shown without removing
    // duplicates.
    for (int i = 0; i < 20; ++i) {
        main->setup.selection.append(d.drive("in\\a.txt"));
    }
    main->setup.blnOutputFilesSame = false;
    main->setup.astrFilespec[kOutput] = "*.enc";
    user.answerBox(Answer::No);
    setup::DoIt(env);
    const QStringList lines = user.boxes().back().text.split('\n');
    EXPECT_TRUE(lines[0].endsWith("The output files are specified as *.enc in the same folder"))
        << qPrintable(lines[0]);
    // One sentence, one blank line, ten names and the closing count: 1 + 1 + 10 + 1 = 13.
    EXPECT_EQ(lines.size(), 13);
    EXPECT_EQ(lines.back(), "and 10 more");
}

// A run of chosen files touches exactly those: in place, and with new
// names beside each file across folders.
TEST_F(DoItTest, RunsExactlyTheChosenFiles) {
    d.file("other/c.txt", Prose(500));
    // The input folder is the drive's root, which holds neither chosen file. The outputs must land
    // beside their inputs, so an a.enc in the root would be wrong.
    Set(d.drive(""), "*.*", d.drive(""), "*.enc", true, false);
    main->setup.selection = QStringList{d.drive("in\\a.txt"), d.drive("other\\c.txt")};
    user.answerBox(Answer::Yes);
    setup::DoIt(env);
    EXPECT_EQ(report->intNumFilesDone, 2);
    EXPECT_TRUE(fs::exists(d.host("in/a.enc")));
    EXPECT_TRUE(fs::exists(d.host("other/c.enc")));
    EXPECT_FALSE(fs::exists(d.host("in/b.enc")));
    EXPECT_FALSE(fs::exists(d.host("a.enc")));

    Set(d.drive("in\\"), "*.*", d.drive("in\\"), "*.*", true, true);
    main->setup.selection = QStringList{d.drive("in\\a.txt")};
    user.answerBox(Answer::Yes);
    setup::DoIt(env);
    // The count starts again with each run: 1 here, not 3 after the two files of the run before.
    EXPECT_EQ(report->intNumFilesDone, 1);
    // In place the name stays the same, so only the content can show that the file was encrypted.
    EXPECT_NE(ReadAll(d.host("in/a.txt")), Prose(3000));
    EXPECT_EQ(ReadAll(d.host("in/b.txt")), Prose(4000)) << "not chosen: untouched";
}

TEST_F(DoItTest, ConfirmationDescribesTheOperation) {
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    user.answerBox(Answer::No);
    setup::DoIt(env);
    ASSERT_EQ(user.boxes().size(), 1u);
    const ui::MessageBoxRequest &box = user.boxes()[0];
    EXPECT_EQ(box.title, "Confirm operation");
    EXPECT_EQ(box.text, "Encrypting *.txt in the folder " + Shown("in/") +
                            " (2 files) .  The output files are specified as *.enc in the folder " +
                            Shown("out/"));
    EXPECT_EQ(box.informative, "Perform this encryption operation?");
    EXPECT_EQ(box.defaultButton, Answer::Yes);
    EXPECT_TRUE(fs::is_empty(d.host("out"))); // No: nothing happens
    // The caption is set even though the operation was declined.
    EXPECT_EQ(report->caption, "Encrypting *.txt");
}

TEST_F(DoItTest, RunsAndExtendsTheKey) {
    HoldKey("ABCDEFGHIJKLMNOPQRST"); // 20 characters
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    bool shown = false;
    env.showReport = [&] { shown = true; };
    user.answerBox(Answer::Yes);
    setup::DoIt(env);
    EXPECT_TRUE(shown);
    const keys::KeyText &key = keys::TheKey().Key;
    // The key is repeated up to 64 characters: three times 20 gives 60, and the first four fill
    // the rest.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(key.data()), key.size()),
              "ABCDEFGHIJKLMNOPQRST" "ABCDEFGHIJKLMNOPQRST" "ABCDEFGHIJKLMNOPQRST" "ABCD");
    EXPECT_EQ(report->intNumFilesDone, 2);
    EXPECT_EQ(queriedDrive, d.drive("out\\")) << "the output folder's own file system";
    EXPECT_TRUE(fs::exists(d.host("out/a.enc")));
    // A 64-character key stays as it is, and a decryption with it restores.
    Set(d.drive("out\\"), "*.enc", d.drive("out\\"), "*.txt", false, false);
    user.answerBox(Answer::Yes);
    setup::DoIt(env);
    EXPECT_EQ(ReadAll(d.host("out/a.txt")), Prose(3000));
}

TEST_F(DoItTest, SpaceEstimate) {
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    freeBytes = 7000;       // 7000 bytes needed: 6.8 KB against 7 KB
    user.answerBox(Answer::Yes);
    setup::DoIt(env);
    EXPECT_EQ(report->intNumFilesDone, 2);

    // The first run left its output here; the folder must be empty again for the check that the
    // refused run wrote nothing.
    fs::remove_all(d.host("out"));
    d.folder("out");
    freeBytes = 6000;
    // Two answers, used in order: Yes to the confirmation, then Ok to the space message, which
    // comes only after it.
    user.answerBox(Answer::Yes);
    user.answerBox(Answer::Ok);
    setup::DoIt(env);
    EXPECT_EQ(user.boxes().back().title, "Insufficient disk space");
    // Both figures read 6 KB although they differ: the 7000 bytes needed are 6.84 KB with the
    // fraction cut off, the 6000 free bytes are 5.86 KB rounded up.
    EXPECT_EQ(user.boxes().back().text, "Estimated space required on drive " + Shown("out/") +
                                        " is 6 KB, but there is only  6 KB available.");
    EXPECT_TRUE(fs::is_empty(d.host("out")));

    // In place on a fixed drive: no estimate at all.
    queriedDrive.clear();
    // Free space still stands at 6000 bytes, less than the two files together, so an estimate made
    // here could have stopped the run.
    Set(d.drive("in\\"), "*.txt", d.drive("in\\"), "*.txt", true, true);
    user.answerBox(Answer::Yes);
    setup::DoIt(env);
    EXPECT_EQ(queriedDrive, "");
    EXPECT_EQ(report->intNumFilesDone, 2);
}

// Here two folders may differ only in the case of their names: such a pair is
// not "the same as input", and nothing is done in place.
TEST_F(DoItTest, FoldersDifferingOnlyInCaseStaySeparate) {
    // Needs a host file system that tells docs from Docs.
    d.file("docs/a.txt", Prose(500));
    d.folder("Docs");
    Set(d.drive("docs\\"), "*.txt", d.drive("Docs\\"), "*.txt", true, false);
    user.answerBox(Answer::Yes);
    setup::DoIt(env);
    EXPECT_FALSE(main->setup.blnOutputFilesSame);
    EXPECT_EQ(ReadAll(d.host("docs/a.txt")), Prose(500));
    EXPECT_TRUE(fs::exists(d.host("Docs/a.txt")));
}

// In place the temporary file lies beside the input, so a floppy's own
// free space is asked, for its largest file.
TEST_F(DoItTest, InPlaceOnAFloppyEstimatesTheLargestFileOnTheFloppy) {
    files::test::TempDrive floppy(QLatin1Char('A'));
    floppy.file("f/a.txt", Prose(3000));
    floppy.file("f/b.txt", Prose(5000));
    Set(floppy.drive("f\\"), "*.txt", floppy.drive("f\\"), "*.txt", true, true);
    freeBytes = 4000; // enough for the sum of neither, and not for the largest
    user.answerBox(Answer::Yes);
    user.answerBox(Answer::Ok);
    setup::DoIt(env);
    EXPECT_EQ(queriedDrive, floppy.drive("f\\"));
    // The largest file alone counts: 5000 bytes are 4.88 KB, cut to 4, against 4000 free bytes,
    // 3.91 KB rounded to 4. The sum of 8000 bytes would have read 7 KB.
    EXPECT_EQ(user.boxes().back().text, "Estimated space required on drive " +
                                            floppy.shown("f\\") +
                                            " is 4 KB, but there is only  4 KB available.");
}

TEST_F(DoItTest, DuplicateNamesEndTheHandlerAfterTheEstimate) {
    // Without a wildcard in the output specification, both inputs map to x.enc.
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "x.enc", true, false);
    user.answerBox(Answer::Yes);
    user.answerBox(Answer::Ok);
    setup::DoIt(env);
    // The message names the two files that clash.
    EXPECT_EQ(user.boxes().back().text,
              "Output file specification \"x.enc\" produces duplicate output filenames!\n\n" +
                  Shown("in/a.txt") + "\n" + Shown("in/b.txt"));
    // Still empty: the clash ends the operation before free space is asked for.
    EXPECT_EQ(queriedDrive, "");
    EXPECT_TRUE(fs::is_empty(d.host("out")));
}

TEST_F(DoItTest, ReliabilityTestMarking) {
    d.folder("vorlixtest");
    Set(d.drive("vorlixtest\\"), "*.TST", d.drive("vorlixtest\\"), "*.enc", true, false);
    EXPECT_TRUE(MarksReliabilityTest(main->setup));
    main->setup.blnEncrypt = false;
    EXPECT_FALSE(MarksReliabilityTest(main->setup));
    // Put back before the next condition is changed, so that each refusal has a single cause.
    main->setup.blnEncrypt = true;
    main->setup.blnSubdirectories = true;
    EXPECT_FALSE(MarksReliabilityTest(main->setup));
    main->setup.blnSubdirectories = false;
    // The folder's name is compared with its case.
    main->setup.astrDirpath[kInput] = d.drive("VorlixTest\\");
    EXPECT_FALSE(MarksReliabilityTest(main->setup));
}

} // namespace
} // namespace vorlix::runner::test
