// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - operations on real folders through the report run: reports,
// in-place work and every refusal, with the real engine.
#include "RunnerTestSupport.h"

#include "Folders.h"
#include "Purge.h"
#include "vorlixcore.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <sys/stat.h>
#include <sys/statfs.h>

namespace vorlix::runner::test {
namespace {

using ui::Answer;
namespace fs = std::filesystem;

TEST_F(RunnerTest, GoldenReportOfNewOutputFiles) {
    d.file("in/alpha.txt", Prose(1234));
    d.file("in/a-very-long-name.txt", Prose(50));
    d.file("in/empty.txt", "");
    d.file("in/skip.dat", "not matching");
    d.folder("out");
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    // Paths are shown in host form; the literal below is the rest of the text.
    EXPECT_EQ(Run(), "Encrypting *.txt in " + Shown("in/") + QString("\n"
                             "a-very-long-name.txt  50 bytes   -> a-very-long-name.enc  401 bytes\n"
                             "alpha.txt     1,234 bytes   -> alpha.enc  894 bytes\n"
                             "empty.txt     This file is empty (0 bytes).\n"
                             "\n"
                             "\n"
                             "Number of files processed: 3\n"
                             "Number of files encrypted: 2\n"
                             "Total KB encrypted: 1.25\n"
                             "\n"
                             "12/16/2026, 10:30\n"));
    EXPECT_EQ(report->buttons.lblPausedDone, "Done");
    EXPECT_TRUE(report->buttons.copyVisible);
    EXPECT_TRUE(report->buttons.closeVisible);
    EXPECT_FALSE(report->buttons.stopVisible);
    EXPECT_EQ(fs::file_size(d.host("out/alpha.enc")), 894u);
    EXPECT_FALSE(fs::exists(d.host("out/empty.enc")));
}

TEST_F(RunnerTest, InPlaceTreeRoundTripRestoresEveryByte) {
    d.file("tree/a.txt", Prose(20000));
    d.file("tree/b.dat", std::string("\0\1\2\3 binary", 12));
    d.file("tree/sub/c.txt", Prose(7));
    d.file("tree/sub/deeper/d.txt", Prose(100000));
    const auto before = Tree("tree");
    Set(d.drive("tree\\"), "*.*", d.drive("tree\\"), "*.*", true, true, true);
    const QString encrypted = Run();
    EXPECT_EQ(report->intNumFilesDone, 4) << encrypted.toStdString();
    const auto middle = Tree("tree");
    ASSERT_EQ(middle.size(), before.size()); // no temporary file left
    for (const auto &[name, content] : before) {
        EXPECT_NE(middle.at(name), content) << name;
    }
    EXPECT_TRUE(encrypted.contains("\n\nEncrypting *.* in " + Shown("tree/sub/deeper/") + "\nd.txt "))
        << encrypted.toStdString();
    // The result keeps the file's mode (it was 0600 only while written).
    EXPECT_EQ(fs::status(d.host("tree/a.txt")).permissions(),
              fs::status(d.host("tree/b.dat")).permissions());

    main->setup.blnEncrypt = false;
    const QString decrypted = Run();
    EXPECT_EQ(report->intNumFilesDone, 4) << decrypted.toStdString();
    EXPECT_EQ(Tree("tree"), before);
    // The in-place line names no output file.
    EXPECT_TRUE(decrypted.contains("a.txt         ")) << decrypted.toStdString();
    EXPECT_TRUE(decrypted.contains(" bytes   -> 20,000 bytes\n")) << decrypted.toStdString();
}

TEST_F(RunnerTest, DuplicateOutputNamesRefuseTheFolder) {
    d.file("in/a.txt", "one");
    d.file("in/b.txt", "two");
    d.file("in/sub/c.txt", "three");
    d.folder("out");
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "same.enc", true, false);
    user.answerBox(Answer::Ok);
    const QString text = Run();
    EXPECT_EQ(report->intOperationResult, -1);
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].title, "Error");
    EXPECT_EQ(user.boxes()[0].text,
              "Output file specification \"same.enc\" produces duplicate output filenames!\n\n" +
                  Shown("in/a.txt") + "\n" + Shown("in/b.txt"));
    EXPECT_TRUE(fs::is_empty(d.host("out")));
    EXPECT_FALSE(text.contains("a.txt"));
}

TEST_F(RunnerTest, NamesDifferingOnlyInCaseAreDuplicates) {
    d.file("in/Notes.txt", "one");
    d.file("in/notes.TXT", "two");
    d.folder("out");
    Set(d.drive("in\\"), "*.*", d.drive("out\\"), "*.enc", true, false);
    user.answerBox(Answer::Ok);
    Run();
    EXPECT_EQ(report->intOperationResult, -1);
    EXPECT_TRUE(fs::is_empty(d.host("out")));
}

// The randomness gate while decrypting: a file that does not look
// encrypted is decrypted only when the user says so.
TEST_F(RunnerTest, AnomalyGate) {
    d.file("in/a.txt", Prose(300));
    d.file("in/b.txt", Prose(300));
    d.file("in/c.txt", Prose(300));
    d.folder("out");
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.dec", false, false);

    // No, then "Abort?" No: the next file passes the gate afresh; Yes for
    // it tries the decryption; No for the last file asks no "Abort?".
    user.answerBox(Answer::No);
    user.answerBox(Answer::No);
    user.answerBox(Answer::Yes);
    user.answerBox(Answer::No);
    QString text = Run();
    QStringList titles;
    for (const auto &b : user.boxes()) {
        titles << b.title;
    }
    EXPECT_EQ(titles, QStringList({"Anomaly", "Abort?", "Anomaly", "Anomaly"}));
    // Each names its file on a line of its own, over the report.
    EXPECT_EQ(user.boxes()[0].text,
              "This file appears NOT to be encrypted?\nAttempt to decrypt it anyway?\n\n" +
                  Shown("in/a.txt"));
    EXPECT_EQ(user.boxes()[0].owner, "frmReport");
    EXPECT_EQ(user.boxes()[0].defaultButton, Answer::No);
    EXPECT_EQ(user.boxes()[1].text, "Abort this decryption operation?\n\n" + Shown("in/a.txt"));
    EXPECT_EQ(user.boxes()[1].owner, "frmReport");
    EXPECT_EQ(user.boxes()[1].defaultButton, Answer::Yes);
    EXPECT_TRUE(text.contains("a.txt         300 bytes   skipped (file seems not encrypted)\n"));
    EXPECT_TRUE(text.contains("c.txt         300 bytes   skipped (file seems not encrypted)\n"));
    EXPECT_FALSE(fs::exists(d.host("out/a.dec")));
    EXPECT_FALSE(fs::exists(d.host("out/c.dec")));
    EXPECT_EQ(report->intNumFilesListed, 3);

    // Abort: nothing after the first file.
    user.answerBox(Answer::No);
    user.answerBox(Answer::Yes);
    text = Run();
    EXPECT_TRUE(text.contains("skipped (file seems not encrypted)\nNumber of files decrypted: 0\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("b.txt"));
    EXPECT_EQ(report->intNumFilesListed, 1);
}

TEST_F(RunnerTest, SmallFilesNeverMeetTheGate) {
    d.file("in/a.txt", Prose(255)); // below the size that has a randomness value
    d.file("in/b.txt", "ab");       // too small to be encrypted
    d.folder("out");
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.dec", false, false);
    const QString text = Run();
    EXPECT_TRUE(user.boxes().empty());
    EXPECT_TRUE(text.contains("b.txt         This file is too small to have been "
                              "Vorlix-encrypted.\n"));
    EXPECT_TRUE(text.contains("a.txt         255 bytes   Invalid block size.\n"
                              "              Decryption key is incorrect or ciphertext is "
                              "corrupt.\n"))
        << text.toStdString();
}

TEST_F(RunnerTest, StopAndPauseTakeEffectAtTheNextFile) {
    const vorlix::test::RunnerLanes oneAtATime("1"); // two lanes: StopFinishesTheFilesInWork
    for (const char *name : {"in/1.txt", "in/2.txt", "in/3.txt"}) {
        d.file(name, Prose(2000));
    }
    d.folder("out");
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    int yields = 0;
    report->services.onYield = [&] {
        if (++yields == 1) {
            report->StopClicked();
        }
    };
    QString text = Run();
    EXPECT_EQ(report->intNumFilesListed, 1);
    EXPECT_EQ(report->buttons.lblPausedDone, "Stopped");
    EXPECT_FALSE(fs::exists(d.host("out/2.enc")));

    // Pause after the first file; ten seconds pass; Continue.
    yields = 0;
    report->services.onYield = [&] {
        ++yields;
        if (yields == 1) {
            report->PauseContinueClicked();
            EXPECT_EQ(report->buttons.stopCaption, "Stop");
            EXPECT_EQ(report->buttons.pauseCaption, "Continue");
        } else if (yields == 2) {
            EXPECT_EQ(report->intNumFilesListed, 1); // still waiting
            // Paused, with the totals so far.
            EXPECT_EQ(report->buttons.lblPausedDone, "Paused");
            EXPECT_TRUE(report->progress.totals.startsWith("Number of files processed: 1"))
                << qPrintable(report->progress.totals);
            EXPECT_TRUE(report->progress.totals.contains("Total KB encrypted: "));
            user.setMonotonic(10.0);
        } else if (yields == 3) {
            report->PauseContinueClicked();
        }
    };
    user.setMonotonic(0.0);
    text = Run();
    EXPECT_EQ(report->intNumFilesDone, 3);
    EXPECT_EQ(report->progress.totals, "");
    EXPECT_FALSE(text.contains("Elapsed time")) << "the pause does not count";
    EXPECT_EQ(report->buttons.lblPausedDone, "Done");

    // Stop while paused ends the wait with one line end.
    yields = 0;
    report->services.onYield = [&] {
        if (++yields == 1) {
            report->PauseContinueClicked();
        } else if (yields == 2) {
            report->StopClicked();
        }
    };
    text = Run();
    EXPECT_EQ(report->intNumFilesListed, 1);
    EXPECT_TRUE(text.contains(" bytes\n\nTotal KB encrypted: ")) << text.toStdString();
}

TEST_F(RunnerTest, ElapsedTimeAboveThreeSeconds) {
    d.file("in/1.txt", Prose(100));
    d.folder("out");
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    report->services.onYield = [&] { user.setMonotonic(75.4); };
    user.setMonotonic(0.0);
    EXPECT_TRUE(Run().contains("\nElapsed time: 1 minute and 15 seconds\n"));
}

// Names that the program's paths cannot hold are left as they are, each
// with its own line, and count as files not done.
TEST_F(RunnerTest, NamesThatCannotBeHandledAreReported) {
    d.file("in/plain.txt", Prose(100));
    d.file("in/10:30 notes.txt", Prose(100));
    d.file("in/back\\slash.txt", Prose(100));
    d.file("in/bad\xff.txt", Prose(100));
    d.file("in/other:name.doc", Prose(100));
    d.file("in/what?.txt", Prose(100));
    d.folder("out");
    std::vector<int> results;
    report->services.fileFinished = [&results](int result, bool) { results.push_back(result); };
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    const auto before = Tree("in");
    const QString text = Run();
    const QString why = "Encryption not performed: Vorlix cannot handle a name that holds \":\", "
                        "\"\\\", \"?\" or \"*\", or is not valid UTF-8.\n";
    // In their place among the names, each with its line.
    EXPECT_TRUE(text.contains("/in/\n10:30 notes.txt  " + why + "back\\slash.txt  " + why +
                              "bad\\xff.txt   " + why + "plain.txt     100 bytes   -> "))
        << text.toStdString();
    EXPECT_TRUE(text.contains(" bytes\nwhat?.txt     " + why + "\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("other:name.doc")) << "only names that *.txt matches";
    EXPECT_EQ(Tree("in"), before);
    EXPECT_EQ(report->intNumFilesDone, 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), kUnusableName), 4);
}

TEST_F(RunnerTest, WrongKeyNamesThePartialPlaintext) {
    d.file("in/a.txt", Prose(30000));
    d.folder("out");
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    Run();
    HoldKey(std::string(64, 'W'));
    Set(d.drive("out\\"), "*.enc", d.drive("out\\"), "*.dec", false, false);
    const QString text = Run();
    EXPECT_TRUE(text.contains("a.enc         7,536 bytes   Invalid block size.\n"
                              "              Decryption key is incorrect or ciphertext is corrupt.\n"
                              "              Partial plaintext may be in a.dec1.\n"))
        << text.toStdString();
    // Never under the final name.
    EXPECT_TRUE(fs::exists(d.host("out/a.dec1")));
    EXPECT_FALSE(fs::exists(d.host("out/a.dec")));
    EXPECT_EQ(report->intNumFilesDone, 0);
    EXPECT_EQ(report->buttons.lblPausedDone, "");
}

// In place the partial plaintext is in the temporary file beside the input,
// which the line names; the ciphertext stays as it was.
TEST_F(RunnerTest, WrongKeyInPlaceNamesTheTemporaryFile) {
    d.file("w/a.txt", Prose(30000));
    Set(d.drive("w\\"), "a.txt", d.drive("w\\"), "a.txt", true, true);
    Run();
    const std::string cipher = ReadAll(d.host("w/a.txt"));
    HoldKey(std::string(64, 'W'));
    main->setup.blnEncrypt = false;
    const QString text = Run();
    const QRegularExpressionMatch m =
        QRegularExpression("Partial plaintext may be in (a\\.txt\\d+)\\.\n").match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_TRUE(fs::exists(d.host("w/" + m.captured(1).toStdString())));
    EXPECT_EQ(ReadAll(d.host("w/a.txt")), cipher);
}

// The refusals of in-place work, each by a real condition.
TEST_F(RunnerTest, InPlaceRefusals) {
    d.file("in/tool.EXE", Prose(500));
    d.file("in/key.txt", Prose(500));
    d.file("in/own.so", Prose(500));
    Set(d.drive("in\\"), "*.*", d.drive("in\\"), "*.*", true, true);
    keys::KeyState &k = keys::TheKey();
    k.Source = keys::KeySource::Keyfile;
    const QByteArray keyfile = d.drive("in\\KEY.TXT").toUtf8();
    k.KeyfilePath.assign(reinterpret_cast<const uint8_t *>(keyfile.constData()),
                         size_t(keyfile.size()));
    SetProgramOwnFilesForTesting({d.drive("IN\\OWN.SO")});
    const auto before = Tree("in");
    const QString text = Run();
    EXPECT_TRUE(text.contains(
        "key.txt       500 bytes   This is the current keyfile.  Encryption not performed.\n"));
    EXPECT_TRUE(text.contains(
        "own.so        500 bytes   This is the Vorlix executable.  Encryption not performed.\n"));
    EXPECT_TRUE(text.contains("tool.EXE      500 bytes   Vorlix does not encrypt-in-place files "
                              "with extension \"exe\".\n"));
    EXPECT_EQ(Tree("in"), before);
    // The same .EXE into a new output file is encrypted.
    d.folder("out");
    Set(d.drive("in\\"), "tool.EXE", d.drive("out\\"), "*.enc", true, false);
    Run();
    EXPECT_TRUE(fs::exists(d.host("out/tool.enc")));
}

TEST_F(RunnerTest, UnwritableOutputAndVanishedInput) {
    const vorlix::test::RunnerLanes oneAtATime("1"); // b.txt goes between two files
    d.file("in/a.txt", Prose(500));
    d.file("in/b.txt", Prose(500));
    d.folder("out/a.enc"); // a folder where the output should go
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    report->services.onYield = [&] { fs::remove(d.host("in/b.txt")); };
    const QString text = Run();
    EXPECT_TRUE(text.contains("a.txt         500 bytes   Unable to open output file.\n"));
    // The size is the one listed when the run began.
    EXPECT_TRUE(text.contains("b.txt         500 bytes   Input file not found.\n"))
        << text.toStdString();
}

// In place, the input goes only when its replacement is there: a failed
// purge, rename or proof keeps the user's data in one of the files.
TEST_F(RunnerTest, InPlaceFailuresNeverLoseTheFile) {
    const std::string plain = Prose(5000);
    d.file("w/notes.txt", plain);
    Set(d.drive("w\\"), "notes.txt", d.drive("w\\"), "notes.txt", true, true);

    report->services.seams.purge = [](const QByteArray &, int32_t) { return false; };
    QString text = Run();
    // The result has the name; the original, moved aside, is named.
    EXPECT_TRUE(text.contains("The original file could not be purged.  What is left of it is in "
                              "the file " +
                              Shown("w/notes.txt2") + "."))
        << text.toStdString();
    EXPECT_EQ(ReadAll(d.host("w/notes.txt2")), plain);
    EXPECT_NE(ReadAll(d.host("w/notes.txt")), plain);
    EXPECT_FALSE(fs::exists(d.host("w/notes.txt1")));
    EXPECT_EQ(report->intNumFilesDone, 0);
    fs::remove(d.host("w/notes.txt"));
    fs::rename(d.host("w/notes.txt2"), d.host("w/notes.txt"));

    // Something takes the name between the purge and the rename: it is
    // never replaced, and the result stays where the line says.
    report->services.seams.purge = {};
    report->services.seams.beforeRename = [&](const QByteArray &) {
        d.file("w/notes.txt", "someone else's");
    };
    text = Run();
    report->services.seams.beforeRename = {};
    EXPECT_TRUE(text.contains("Error when renaming temporary output file. The result of the "
                              "encryption operation is in the file " +
                              Shown("w/notes.txt1") + "."))
        << text.toStdString();
    EXPECT_EQ(ReadAll(d.host("w/notes.txt")), "someone else's");
    EXPECT_GT(fs::file_size(d.host("w/notes.txt1")), 0u);
    EXPECT_TRUE(text.contains("The original, not purged, is in the file " + Shown("w/notes.txt2") +
                              "."))
        << text.toStdString();
    EXPECT_EQ(ReadAll(d.host("w/notes.txt2")), plain);
    EXPECT_EQ(report->intNumFilesDone, 1); // counted as processed
    fs::remove(d.host("w/notes.txt1"));
    fs::remove(d.host("w/notes.txt2"));

    // The proof: the result is damaged before it is checked.
    d.file("w/notes.txt", plain);
    report->services.seams.beforeCheck = [](const QByteArray &host) {
        std::fstream f(host.toStdString(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1000); // in the first record's body
        f.put('\x5a');
    };
    text = Run();
    report->services.seams.beforeCheck = {};
    EXPECT_TRUE(text.contains("Verification failed: the encrypted file did not decrypt to the "
                              "original.  The input file was kept."))
        << text.toStdString();
    EXPECT_EQ(ReadAll(d.host("w/notes.txt")), plain);
    EXPECT_FALSE(fs::exists(d.host("w/notes.txt1")));
    EXPECT_EQ(report->intNumFilesDone, 0);
}

TEST_F(RunnerTest, ReadOnlyInputIsReplacedInPlace) {
    if (vorlix::test::RanWhereFileModesHold()) {
        return; // as root: in a child that obeys the file's mode
    }
    d.file("w/locked.txt", Prose(900));
    fs::permissions(d.host("w/locked.txt"), fs::perms::owner_read | fs::perms::group_read);
    Set(d.drive("w\\"), "locked.txt", d.drive("w\\"), "locked.txt", true, true);
    const QString text = Run();
    EXPECT_EQ(report->intNumFilesDone, 1) << text.toStdString();
    EXPECT_NE(ReadAll(d.host("w/locked.txt")), Prose(900));
    EXPECT_EQ(Tree("w").size(), 1u) << "no temporary file left";
}

// The format has no authentication: with a wrong key a small file can
// decrypt "cleanly" into garbage. In place, the ciphertext must not go.
TEST_F(RunnerTest, InPlaceDecryptionWithAWrongKeyKeepsTheFile) {
    d.file("w/note.txt", "secret");
    Set(d.drive("w\\"), "note.txt", d.drive("w\\"), "note.txt", true, true);
    Run();
    const std::string cipher = ReadAll(d.host("w/note.txt"));
    ASSERT_NE(cipher, "secret");
    const std::string wrong = WrongKeyThatDecryptsCleanly(d.host("w/note.txt"), d.host("scratch"));
    ASSERT_FALSE(wrong.empty()) << "no wrong key decrypted without complaint";
    HoldKey(wrong);
    main->setup.blnEncrypt = false;
    const QString text = Run();
    EXPECT_TRUE(text.contains("Verification failed: the decrypted file did not encrypt back to the "
                              "input (is the key right?).  The input file was kept.\n"))
        << text.toStdString();
    EXPECT_EQ(ReadAll(d.host("w/note.txt")), cipher);
    EXPECT_EQ(Tree("w").size(), 1u) << "the garbage is not left behind";
    EXPECT_EQ(report->intNumFilesDone, 0);
}

// The held keyfile is never encrypted or overwritten: not through another
// path to it, not when an output specification makes an output its own
// input, and not as the output of another file.
TEST_F(RunnerTest, TheHeldKeyfileIsNeverReplaced) {
    d.file("k/my.key", Prose(64));
    d.file("k/my.txt", Prose(300));
    d.file("k/other.txt", Prose(300));
    fs::create_hard_link(d.host("k/my.key"), d.host("k/second.key"));
    keys::KeyState &k = keys::TheKey();
    k.Source = keys::KeySource::Keyfile;
    const QByteArray keyfile = d.drive("k\\my.key").toUtf8();
    k.KeyfilePath.assign(reinterpret_cast<const uint8_t *>(keyfile.constData()),
                         size_t(keyfile.size()));

    Set(d.drive("k\\"), "second.key", d.drive("k\\"), "second.key", true, true);
    EXPECT_TRUE(Run().contains("This is the current keyfile.  Encryption not performed."));

    // Output files named by *.key: my.key would become its own output, and
    // my.txt's output would replace it.
    for (const char *input : {"my.k*", "my.txt"}) {
        Set(d.drive("k\\"), input, d.drive("k\\"), "*.key", true, false);
        const QString text = Run();
        EXPECT_TRUE(text.contains("This is the current keyfile.  Encryption not performed.\n"))
            << input << "\n" << text.toStdString();
        EXPECT_EQ(report->intNumFilesDone, 0) << input;
    }
    EXPECT_EQ(ReadAll(d.host("k/my.key")), Prose(64));
    Set(d.drive("k\\"), "other.txt", d.drive("k\\"), "*.key", true, false);
    Run();
    EXPECT_TRUE(fs::exists(d.host("k/other.key"))) << "other outputs are made";
}

// Purging overwrites a file's content, which every hard link shares: a file
// with other links loses only this name, and the line says so.
TEST_F(RunnerTest, HardLinkedInputKeepsItsOtherNames) {
    d.file("h/a.txt", Prose(800));
    d.folder("elsewhere");
    fs::create_hard_link(d.host("h/a.txt"), d.host("elsewhere/backup.txt"));
    Set(d.drive("h\\"), "a.txt", d.drive("h\\"), "a.txt", true, true);
    const QString text = Run();
    EXPECT_TRUE(text.contains("\n              Not purged: the file has other links, which keep "
                              "its original content.\n"))
        << text.toStdString();
    EXPECT_EQ(ReadAll(d.host("elsewhere/backup.txt")), Prose(800));
    EXPECT_NE(ReadAll(d.host("h/a.txt")), Prose(800));
    EXPECT_EQ(report->intNumFilesDone, 1);
}

// Names that only resemble a temporary name are never touched: a name is
// free only when exclusive creation of exactly that name succeeds.
TEST_F(RunnerTest, LookAlikeTemporaryNamesAreNeverTouched) {
    d.file("w/a.txt", Prose(400));
    d.file("w/A.TXT1", "unrelated");
    d.file("w/a.txt1", "taken");
    fs::create_symlink(d.host("w/target"), d.host("w/a.txt2")); // a dangling link
    Set(d.drive("w\\"), "a.txt", d.drive("w\\"), "a.txt", true, true);
    const QString text = Run();
    EXPECT_EQ(report->intNumFilesDone, 1) << text.toStdString();
    EXPECT_EQ(ReadAll(d.host("w/A.TXT1")), "unrelated");
    EXPECT_EQ(ReadAll(d.host("w/a.txt1")), "taken");
    EXPECT_TRUE(fs::is_symlink(d.host("w/a.txt2")));
    EXPECT_FALSE(fs::exists(d.host("w/target")));
    EXPECT_FALSE(fs::exists(d.host("w/a.txt3"))) << "the temporary became a.txt";
    EXPECT_NE(ReadAll(d.host("w/a.txt")), Prose(400));
}

// A floppy's result is written beside the input too; a failed rename there
// gets the floppy's text.
TEST_F(RunnerTest, FloppyRenameFailure) {
    TempDrive floppy(QLatin1Char('A'));
    floppy.file("x/notes.txt", Prose(800));
    Set(floppy.drive("x\\"), "notes.txt", floppy.drive("x\\"), "notes.txt", true, true);
    report->services.seams.beforeRename = [&](const QByteArray &) {
        floppy.file("x/notes.txt", "in the way");
    };
    const QString text = Run();
    EXPECT_TRUE(text.contains("Error: probably insufficient space on the floppy disk in drive A.  "
                              "The result of the encryption operation is in the file " +
                              QString::fromStdString(floppy.host().string()) +
                              "/x/notes.txt1."))
        << text.toStdString();
}

TEST_F(RunnerTest, AntivirusQuestionAndAdvice) {
    for (const char *name : {"w/LETTER.DOC", "w/budget.xls", "w/notes.txt", "w/plan.doc"}) {
        d.file(name, Prose(600));
    }
    Set(d.drive("w\\"), "*.*", d.drive("w\\"), "*.*", true, true);
    // Yes and an unticked box: both forms again for the next watched file;
    // then the box ticked: no more advice in this operation.
    user.answerBox(Answer::Yes);
    user.answerBox(Answer::Ok, false);
    user.answerBox(Answer::DontKnow);
    user.answerBox(Answer::Ok, true);
    Run();
    ASSERT_EQ(user.boxes().size(), 4u);
    EXPECT_EQ(user.boxes()[0].form, "frmAntiVirusQuery");
    EXPECT_EQ(user.boxes()[0].defaultButton, Answer::DontKnow);
    EXPECT_EQ(user.boxes()[1].form, "frmPurgeWarning");
    EXPECT_EQ(user.boxes()[1].checkBox,
              "Don't display this advice again during this operation.");
    EXPECT_TRUE(user.boxes()[1].text.startsWith(
        "The file " + Shown("w/budget.xls") +
        " has been encrypted.\n\nThe file in its original form will "
        "now be purged (overwritten and deleted).  "))
        << user.boxes()[1].text.toStdString();
    EXPECT_EQ(user.beeps(), 2);

    // The next operation asks again; No suppresses both forms at once.
    Set(d.drive("w\\"), "*.*", d.drive("w\\"), "*.*", false, true);
    Run(); // decrypting never asks
    Set(d.drive("w\\"), "*.*", d.drive("w\\"), "*.*", true, true);
    user.answerBox(Answer::No);
    Run();
    EXPECT_EQ(user.boxes().size(), 5u);
}

TEST_F(RunnerTest, ReportBufferFullBothAnswers) {
    for (int i = 0; i < 30; ++i) {
        d.file("in/file" + std::to_string(i) + ".txt", Prose(300));
    }
    d.folder("out");
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    report->setCapacity(600);
    user.answerBox(Answer::Ok);  // the failure
    user.answerBox(Answer::Yes); // continue without per-file lines
    QString text = Run();
    EXPECT_EQ(user.boxes()[0].title, "Error");
    EXPECT_EQ(user.boxes()[1].title, "Report buffer full");
    EXPECT_EQ(report->intNumFilesDone, 30); // every file still done
    EXPECT_TRUE(text.contains("The output report buffer was filled.\nSubsequent operations on "
                              "individual files will continue,\nbut results will not be "
                              "reported here.\n\n"));
    EXPECT_TRUE(text.contains("Number of files encrypted: 30"));

    fs::remove_all(d.host("out"));
    d.folder("out");
    user.answerBox(Answer::Ok);
    user.answerBox(Answer::No);
    text = Run();
    EXPECT_TRUE(text.contains("This operation was terminated at the user's request.\nNote: "
                              "Some files were not encrypted.\n"));
    EXPECT_LT(report->intNumFilesDone, 30);
    EXPECT_GT(report->intNumFilesDone, 0);
}

TEST_F(RunnerTest, ReopeningShowsTheOldReportWithoutStatus) {
    d.file("in/a.txt", Prose(100));
    d.folder("out");
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    const QString text = Run();
    EXPECT_EQ(report->buttons.lblPausedDone, "Done");
    report->ReopenReport();
    EXPECT_EQ(report->text(), text);
    EXPECT_EQ(report->buttons.lblPausedDone, "");

    setup::MainScreen other(setup::MainScreen::Environment{});
    ReportRun empty(other.setup);
    user.answerBox(Answer::Ok);
    empty.ReopenReport();
    EXPECT_EQ(user.boxes().back().text, "The report screen is empty.");
    EXPECT_EQ(user.boxes().back().title, "Report screen");
}

TEST_F(RunnerTest, CopyTakesTheSelectionOrEverything) {
    d.file("in/a.txt", Prose(100));
    d.folder("out");
    Set(d.drive("in\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    const QString text = Run();
    struct Selection : ReportObserver {
        QString selection;
        QString selectedText() override { return selection; }
    } view;
    report->setObserver(&view);
    report->CopyClicked();
    EXPECT_EQ(user.clipboard(), text);
    view.selection = "a.txt";
    report->ReportMouseUp(true);
    EXPECT_EQ(report->buttons.copyCaption, "Copy selected text to clipboard");
    EXPECT_EQ(report->buttons.copyWidth, 3165);
    report->CopyClicked();
    EXPECT_EQ(user.clipboard(), "a.txt");
    EXPECT_EQ(report->buttons.copyCaption, "Copy to clipboard");
    report->setObserver(nullptr);
}

} // namespace
} // namespace vorlix::runner::test
