// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the reliability test headless: the real engine, runner and files,
// the user scripted; both modes, every way the test ends.
#include "RunnerTestSupport.h"

#include "CompanionLibraries.h"
#include "Preflight.h"
#include "ReliabilityTest.h"

#include <QRegularExpression>

#include <cstring>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace vorlix::reltest {
namespace {

namespace fs = std::filesystem;
using files::test::TempDrive;
using runner::test::Prose;
using runner::test::ReadAll;
using operation::kInput;
using operation::kOutput;
using ui::Answer;

// Everything the report window was ever given, across its clearings.
class Transcript : public runner::ReportObserver {
public:
    // Text is only ever added here, so lines of earlier runs stay searchable after the window has
    // moved on. A test that makes several passes and wants each judged alone empties the string
    // itself.
    void reportAppended(const QString &text, bool) override { all += text; }
    QString all;
};

// The user's own key, as typed.
const std::string kUserKey = "Correct Horse 42 Battery";

// Wires a real main screen, report and reliability test together, with lambdas where the windows
// would be. A test sets its hooks, calls Start, which returns only when the whole test has ended,
// and then looks at what was recorded: the transcript, the status texts, the run numbers and the
// files on the temporary drive. ExpectRestored closes each test with the conditions shared by
// every outcome.
class ReliabilityTestTest : public ::testing::Test {
protected:
    ReliabilityTestTest() {
        // A function-local static runs its initialiser once per process, so the engine is loaded
        // and the buffers are allocated for the first test only. Later fixtures just check the
        // stored result again.
        static const bool loaded = [] {
            return operation::LoadEngine().isEmpty() && operation::AllocateBuffers();
        }();
        EXPECT_TRUE(loaded);
        // Set afresh for every fixture, so a test that lengthens the pause need not put it back.
        SetPauseForTesting(5, 5);
        setup::MainScreen::Environment env;
        env.version = "1.01";
        env.notSpecified = "(not specified)";
        env.nextRunSetupPath = d.drive("vorlix.opn");
        env.randomness = [](const QString &path, int32_t min) { return files::Fr(path, min); };
        env.eraseKey = [] {
            keys::EraseKey();
            keys::TheKey().Source = keys::KeySource::None;
        };
        main = std::make_unique<setup::MainScreen>(env);
        main->InitialiseSetup();
        main->FinishStartup();
        report = std::make_unique<runner::ReportRun>(main->setup, &main->intNumFiles);
        report->setObserver(&transcript);

        operation.main = main.get();
        operation.report = report.get();
        // Takes the place of the dialog: it sets the same flags that a confirmed dialog would,
        // with the count that Start left in runs. Counting the offers lets Start check that the
        // question came exactly once.
        operation.offerReliabilityTest = [this] {
            ++offers;
            operation::ReliabilityFlags &f = operation::TheReliabilityTest();
            f.blnCancel = false;
            f.blnPerformingReliabilityTest = true;
            f.intNumReliabilityTests = runs;
        };
        // Goes through the member when called, not when assigned, because the test object is
        // created only further down.
        operation.runReliabilityTest = [this] { test->Run(); };
        ReliabilityEnvironment e;
        e.main = main.get();
        e.report = report.get();
        e.operation = &operation;
        e.performingText = "Reliability test running";
        e.showStatus = [this](const QString &text) { statuses << text; };
        e.keyIsText = [](const uint8_t *k, int32_t n) { return operation::KeyIsText(k, n); };
        // Called with the run number before the files are compared. The number is recorded first,
        // then the hook is looked up, so a test may set or replace the hook after the fixture has
        // been built.
        e.beforeComparison = [this](int run) {
            compared.push_back(run);
            if (beforeComparison) {
                beforeComparison(run);
            }
        };
        test = std::make_unique<ReliabilityTest>(e);

        // Twenty test files of different sizes and kinds, and a bystander.
        for (int i = 1; i <= 20; ++i) {
            // The sizes jump about instead of growing: file 1 asks for 998 bytes, file 9 for 8974,
            // and file 10 wraps round to 971. The added 1 rules out a size of zero; the empty file
            // has a test of its own.
            std::string content = Prose(size_t(i * 997 % 9000 + 1));
            // Files 5, 10, 15 and 20 become binary: every third byte is overwritten with a value
            // that runs through the byte range. In file 5, offset 0 gets 5, offset 3 gets 26, and
            // offset 36 gets 257, which wraps to 1.
            if (i % 5 == 0) {
                for (size_t j = 0; j < content.size(); j += 3) {
                    content[j] = char(j * 7 + size_t(i));
                }
            }
            d.file("data/vorlixtest/" + Name(i, "tst"), content);
            originals[Name(i, "tst")] = content;
        }
        // Its name does not match *.tst, so the test must neither count nor change it.
        // ExpectRestored checks its content.
        d.file("data/vorlixtest/notes.txt", "not a test file");
    }
    // The key is shared by the whole process and outlives the fixture, so it is wiped here before
    // the next test starts.
    ~ReliabilityTestTest() override {
        keys::EraseKey();
        keys::TheKey().Source = keys::KeySource::None;
    }

    // The leading zero makes the names sort in number order, so t06 comes directly before t07 in a
    // sorted listing. The checks on neighbouring report lines rely on that order.
    static std::string Name(int i, const char *extension) {
        return "t" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "." + extension;
    }

    // The marked set with the user's key, in place or not; then "Do it!".
    void Start(bool inPlace, int count) {
        // Works on the main screen's own setup record, the one the report was given a reference
        // to, and not on a copy.
        operation::SetupRecord &s = main->setup;
        s.blnEncrypt = true;
        s.blnSubdirectories = false;
        s.blnOutputFilesSame = inPlace;
        s.astrDirpath[kInput] = s.astrDirpath[kOutput] = d.drive("data\\vorlixtest\\");
        s.astrFilespec[kInput] = "*.tst";
        s.astrFilespec[kOutput] = inPlace ? "*.tst" : "*.out";
        // Taken when the fields are complete but before the test can change any of them. This is
        // the state that ExpectRestored demands back.
        before = s;
        keys::KeyCandidate typed;
        typed.Source = keys::KeySource::Keyboard;
        typed.KeyBytes.assign(reinterpret_cast<const uint8_t *>(kUserKey.data()), kUserKey.size());
        keys::CommitKey(typed);
        runs = count;
        // Runs the offer, all the runs and the clean-up before it returns. Boxes must therefore be
        // answered in advance, and stops must be arranged through hooks or timers.
        setup::DoIt(operation);
        // The counter is not reset here, so a test that calls Start twice has to set offers to 0
        // in between.
        EXPECT_EQ(offers, 1);
    }

    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto &e : fs::directory_iterator(d.host("data/vorlixtest"))) {
            names.insert(e.path().filename().string());
        }
        return names;
    }

    // After every outcome: the test files as they were, the setup as before
    // the test, no key, and the main screen free again.
    void ExpectRestored() {
        // Goes through the recorded originals, not the folder, so a file added by a test is
        // checked only if it is entered in the map as well.
        for (const auto &[name, content] : originals) {
            EXPECT_EQ(ReadAll(d.host("data/vorlixtest/" + name)), content) << name;
        }
        EXPECT_EQ(ReadAll(d.host("data/vorlixtest/notes.txt")), "not a test file");
        const operation::SetupRecord &s = main->setup;
        for (int side : {kInput, kOutput}) {
            EXPECT_EQ(s.astrDirpath[side], before.astrDirpath[side]);
            EXPECT_EQ(s.astrFilespec[side], before.astrFilespec[side]);
        }
        EXPECT_EQ(s.blnEncrypt, before.blnEncrypt);
        EXPECT_EQ(s.blnOutputFilesSame, before.blnOutputFilesSame);
        EXPECT_EQ(s.blnSubdirectories, before.blnSubdirectories);
        EXPECT_EQ(keys::TheKey().Source, keys::KeySource::None);
        // Counts the zero bytes and compares them with the size, so a key of no length passes as
        // well as one overwritten with zeros.
        EXPECT_EQ(std::count(keys::TheKey().Key.data(),
                             keys::TheKey().Key.data() + keys::TheKey().Key.size(), 0),
                  ptrdiff_t(keys::TheKey().Key.size()))
            << "the key is wiped";
        EXPECT_EQ(main->labels.lblKeyFrom, "(not specified)");
        EXPECT_TRUE(main->labels.menuEnabled);
        // The exact list is expected: the running text once, then the empty text that clears it. A
        // second Start in the same fixture needs the list emptied first.
        EXPECT_EQ(statuses, QStringList({"Reliability test running", ""}));
        EXPECT_FALSE(operation::TheReliabilityTest().blnPerformingReliabilityTest);
        EXPECT_FALSE(transcript.all.contains(QString::fromStdString(kUserKey)));
        // The key is also looked for in capitals without its spaces, a form that the search for
        // the typed text would miss.
        EXPECT_FALSE(transcript.all.contains("CORRECTHORSE"));
    }

    TempDrive d;
    ui::ScriptedUi user;
    std::unique_ptr<setup::MainScreen> main;
    std::unique_ptr<runner::ReportRun> report;
    setup::OperationEnvironment operation;
    // Declared after the main screen, the report and the operation, whose addresses it was given.
    // Members are destroyed in reverse order, so it goes before the objects it points to.
    std::unique_ptr<ReliabilityTest> test;
    Transcript transcript;
    // File name to the exact bytes written at the start, the reference for every later comparison.
    std::map<std::string, std::string> originals;
    operation::SetupRecord before;
    QStringList statuses;
    // Run numbers in the order in which their comparisons began. An empty list means that the test
    // ended before it had anything to compare.
    std::vector<int> compared;
    std::function<void(int run)> beforeComparison;
    int offers = 0, runs = 1;
};

// Both modes run one after the other in the same folder, so the recorders are emptied on each pass
// and the second mode starts among the files that the first one left.
TEST_F(ReliabilityTestTest, TwentyFilesThreeTimesInEachMode) {
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "separate files");
        transcript.all.clear();
        statuses.clear();
        compared.clear();
        offers = 0;
        Start(inPlace, 3);
        EXPECT_EQ(compared, (std::vector<int>{1, 2, 3}));
        // The window's text begins with the third run, the earlier ones having been cleared away.
        // What runs 1 and 2 showed has to be looked up in the transcript.
        const QString text = report->text();
        // More than eleven files: the header again at the end, then the summary.
        EXPECT_TRUE(text.startsWith("Reliability test #3 of 3\n20 test files in " +
                                    d.shown("data\\vorlixtest\\") + "\n"))
            << text;
        EXPECT_TRUE(text.endsWith("\n\nThe reliability test was performed 3 times.\n"
                                  "All decrypted files were found to be identical with the "
                                  "original files."))
            << text;
        EXPECT_EQ(text.count("Reliability test #3 of 3\n20 test files in "), 2);
        for (int i = 1; i <= 20; ++i) {
            // In place, the .tst file has itself been encrypted and decrypted, so it is compared
            // with its .bak copy. With separate files the .tst file stays untouched and the .dec
            // file is the one under test.
            const QString line =
                inPlace ? QString::fromStdString(Name(i, "bak") + ", " + Name(i, "tst") + ": ")
                        : QString::fromStdString(Name(i, "tst") + ", " + Name(i, "dec") + ": ");
            EXPECT_TRUE(text.contains(line + "identical\n")) << line;
        }
        // Two for three runs: the line follows each run that has another one after it, and the
        // last run ends with the summary instead.
        EXPECT_EQ(transcript.all.count("\nOK so far ... "), 2);
        // The first run used the user's key, unnamed; the later ones random
        // test keys of 16 to 64 characters, shown in full.
        EXPECT_TRUE(transcript.all.contains("Reliability test #1 of 3\n20 test files in " +
                                            d.shown("data\\vorlixtest\\") +
                                            "\n24-byte text key\n\n"));
        // Only runs 2 and 3 can match, since run 1 has the user's key. A random key may count as
        // text or not, hence the optional "non-", and the captured number is its length in bytes.
        const QRegularExpression testKey(
            "Reliability test #[23] of 3\n20 test files in [^\n]*\n(\\d+)-byte (non-)?text key");
        auto it = testKey.globalMatch(transcript.all);
        int testKeys = 0;
        while (it.hasNext()) {
            const int length = it.next().captured(1).toInt();
            EXPECT_GE(length, 16);
            EXPECT_LE(length, 64);
            ++testKeys;
        }
        // A lower bound, because a header that is shown again at the end of a run may match once
        // more.
        EXPECT_GE(testKeys, 2);
        // What each mode leaves behind.
        for (int i = 1; i <= 20; ++i) {
            // The second pass also needs the .bak copies of the first one to be gone, as it
            // expects none of them beside the .enc and .dec files.
            EXPECT_EQ(fs::exists(d.host("data/vorlixtest/" + Name(i, "bak"))), inPlace);
            EXPECT_EQ(fs::exists(d.host("data/vorlixtest/" + Name(i, "enc"))), !inPlace);
            EXPECT_EQ(fs::exists(d.host("data/vorlixtest/" + Name(i, "dec"))), !inPlace);
        }
        EXPECT_EQ(report->caption, "Comparison of decrypted files with original files");
        EXPECT_TRUE(report->blnComparisonClose);
        ExpectRestored();
    }
}

// With a count of 1 the numbering line is dropped and the text opens with the file count. The key
// size is that of the typed key, spaces included: 7 + 1 + 5 + 1 + 2 + 1 + 7 = 24.
TEST_F(ReliabilityTestTest, OnceSaysOnceWithoutARunLine) {
    Start(true, 1);
    EXPECT_EQ(compared, (std::vector<int>{1}));
    const QString text = report->text();
    EXPECT_TRUE(text.startsWith("20 test files in " + d.shown("data\\vorlixtest\\") +
                                "\n24-byte text key\n\n"))
        << text;
    EXPECT_TRUE(text.endsWith("\n\nThe reliability test was performed once.\n"
                              "All decrypted files were found to be identical with the "
                              "original files."));
    EXPECT_FALSE(transcript.all.contains("Reliability test #"));
    EXPECT_FALSE(transcript.all.contains("OK so far"));
    ExpectRestored();
}

// A file changed between decryption and comparison: its position, the
// failure, the key line (the user's own key left out), no summary.
TEST_F(ReliabilityTestTest, AChangedFileFailsTheTest) {
    enum Change { Byte, Empty, Gone };
    // The cases cover both modes, both sides of the comparison and both kinds of key: a failure in
    // run 1 happens under the user's key, one in run 2 under a random key.
    const struct {
        bool inPlace;
        int failingRun;
        std::string file; // changed between decryption and comparison
        Change change;
        const char *line;
    } cases[] = {
        {true, 1, "t07.tst", Byte, "t07.bak, t07.tst: Files differ at byte 1234.\n"},
        {false, 2, "t07.dec", Byte, "t07.tst, t07.dec: Files differ at byte 1234.\n"},
        {false, 1, "t07.dec", Empty, "t07.tst, t07.dec: Second file is empty.\n"},
        {true, 2, "t07.bak", Gone, "t07.bak, t07.tst: Unable to open first file.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        transcript.all.clear();
        statuses.clear();
        compared.clear();
        offers = 0;
        // Replaced on every pass, since it refers to the current case. Runs before the failing one
        // go through unchanged and must compare as identical.
        beforeComparison = [&](int run) {
            if (run != c.failingRun) {
                return;
            }
            const fs::path file = d.host("data/vorlixtest/" + c.file);
            if (c.change == Byte) {
                // Opening for both reading and writing keeps the content; opening for output alone
                // would cut the file to nothing.
                std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
                // The offset counts from zero, and so does the position in the report. File 7 was
                // made with 6980 bytes (7 * 997 = 6979, plus 1), so the byte lies well inside it
                // and the length does not change.
                f.seekp(1234);
                f.put('#');
            } else if (c.change == Empty) {
                fs::resize_file(file, 0);
            } else {
                fs::remove(file);
            }
        };
        Start(c.inPlace, 3);
        // The last comparison begun is the failing one, so the remaining runs were given up.
        EXPECT_EQ(compared.back(), c.failingRun);
        const QString text = report->text();
        // The failure line must follow the line of file 6 directly, which shows that the files
        // before the changed one were compared and found good.
        const QString previous =
            c.inPlace ? "t06.bak, t06.tst: identical\n" : "t06.tst, t06.dec: identical\n";
        EXPECT_TRUE(text.contains(previous + c.line)) << text;
        EXPECT_FALSE(text.contains("t08.")) << "no further files are compared";
        EXPECT_FALSE(transcript.all.contains("The reliability test was performed"));
        if (c.failingRun == 1) {
            // The user's own key: its byte values are left out.
            EXPECT_TRUE(text.contains(c.line + QString("\nReliability test failed.\n"
                                                       "Ascii values of bytes in key: (your own "
                                                       "key: not shown)\n")));
        } else {
            // The test key's codes, 32 to 255 each, one space after each.
            const QRegularExpression codes(QRegularExpression::escape(c.line) +
                                           "\nReliability test failed.\n"
                                           "Ascii values of bytes in key:((\\d+ ){16,64})\n");
            const QRegularExpressionMatch m = codes.match(text);
            ASSERT_TRUE(m.hasMatch()) << text;
            // Each code is followed by a space, the last one too, so splitting leaves an empty
            // piece at the end that has to be skipped.
            for (const QString &v : m.captured(1).split(' ', Qt::SkipEmptyParts)) {
                EXPECT_GE(v.toInt(), 32);
                EXPECT_LE(v.toInt(), 255);
            }
        }
        EXPECT_TRUE(operation::TheReliabilityTest().blnReliabilityTestFailed);
        EXPECT_EQ(report->buttons.lblPausedDone, "Stopped");
        // In place the changed file is the test file itself: put it back
        // before looking at the rest.
        if (c.file == "t07.tst") {
            fs::copy_file(d.host("data/vorlixtest/t07.bak"), d.host("data/vorlixtest/t07.tst"),
                          fs::copy_options::overwrite_existing);
        }
        ExpectRestored();
    }
}

TEST_F(ReliabilityTestTest, StoppedInPlaceRunSaysSoStoppedPauseEndsQuietly) {
    // Stop in the middle of the first in-place encryption.
    int yields = 0;
    // Called while the runner is working, so the stop arrives inside a run and not between two.
    // The test on exactly 5 presses the button a single time, however many yields follow.
    report->services.onYield = [&] {
        if (++yields == 5) {
            report->StopClicked();
        }
    };
    user.answerBox(Answer::Ok);
    Start(true, 3);
    // An assertion that ends the test, because the next lines read the first box and would be out
    // of range without one.
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].title, "Reliability test stopped");
    EXPECT_EQ(user.boxes()[0].text,
              "Since the output files have the same names as the input files, \n"
              "it is likely that some of the .tst files will be encrypted \n"
              "and some not.  You may wish to set up the .tst files again.");
    EXPECT_EQ(user.boxes()[0].icon, ui::Icon::Information);
    // Stopped during encryption, so the first run never got as far as its comparison.
    EXPECT_TRUE(compared.empty());
    EXPECT_FALSE(transcript.all.contains("The reliability test was performed"));
    // Put the half-encrypted set back from the .bak copies.
    for (int i = 1; i <= 20; ++i) {
        // The .bak copies are made before the encryption starts, so all twenty exist however early
        // the stop came. A missing one would make copy_file throw and fail the test.
        fs::copy_file(d.host("data/vorlixtest/" + Name(i, "bak")),
                      d.host("data/vorlixtest/" + Name(i, "tst")),
                      fs::copy_options::overwrite_existing);
    }
    ExpectRestored();
}

TEST_F(ReliabilityTestTest, StopDuringThePauseEndsWithoutAMessage) {
    SetPauseForTesting(2000, 2000); // the stop comes long before the pause's end
    beforeComparison = [&](int run) {
        // A timer of zero fires when the event loop next runs, not at once. The hook returns
        // first, the comparison goes ahead, and the click arrives while the pause is running the
        // loop.
        if (run == 1) { // pressed while the test waits for the next key
            QTimer::singleShot(0, [&] { report->StopClicked(); });
        }
    };
    Start(false, 3);
    EXPECT_EQ(compared, (std::vector<int>{1}));
    EXPECT_TRUE(user.boxes().empty());
    // This line appears after a successful comparison, so finding it proves that the stop came in
    // the pause and not during run 1.
    EXPECT_TRUE(transcript.all.contains("OK so far ... "));
    EXPECT_FALSE(transcript.all.contains("The reliability test was performed"));
    ExpectRestored();
}

// Close in the pause between runs acts as Stop: the setup is restored only
// when the test has ended, and no run writes into the user's own output
// folder.
TEST_F(ReliabilityTestTest, CloseDuringThePauseStopsTheTest) {
    SetPauseForTesting(2000, 2000);
    d.file("mine/t01.enc", "the user's own file");
    beforeComparison = [&](int run) {
        if (run == 1) {
            QTimer::singleShot(0, [&] { report->CloseClicked(); });
        }
    };
    Start(false, 3);
    main->setup.astrDirpath[kOutput] = d.drive("mine\\"); // what a restore would bring back
    // Run 2 never reached its comparison, so closing the window ended the whole test and not just
    // the wait.
    EXPECT_EQ(compared, (std::vector<int>{1}));
    EXPECT_EQ(ReadAll(d.host("mine/t01.enc")), "the user's own file");
    EXPECT_FALSE(transcript.all.contains("The reliability test was performed"));
    main->setup.astrDirpath[kOutput] = before.astrDirpath[kOutput];
    ExpectRestored();
}

// An empty test file is identical to its empty copy.
TEST_F(ReliabilityTestTest, EmptyTestFilesCompareIdentical) {
    d.file("data/vorlixtest/t21.tst", "");
    // Entered by hand because the file was added after the fixture was built; without this
    // ExpectRestored would pass it by.
    originals["t21.tst"] = "";
    Start(true, 1);
    // Empty on both sides counts as equal. In the changed-file test an emptied file is a failure
    // because the file it is compared with still has content.
    EXPECT_TRUE(transcript.all.contains("t21.bak, t21.tst: identical\n")) << transcript.all.toStdString();
    EXPECT_FALSE(operation::TheReliabilityTest().blnReliabilityTestFailed);
    ExpectRestored();
}

TEST_F(ReliabilityTestTest, CopiesThatFailOrARefusedRunEndTheTest) {
    // A folder where a .bak copy should go.
    d.folder("data/vorlixtest/t03.bak");
    user.answerBox(Answer::Ok);
    Start(true, 2);
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, "Unable to copy specified .tst files to .bak files.");
    EXPECT_EQ(user.boxes()[0].title, "Error");
    // The copies come before any encryption, so a failed one ends the test with the .tst files
    // still untouched.
    EXPECT_TRUE(compared.empty());
    ExpectRestored();

    // Separate files on a full disk: the runner refuses with its own box.
    statuses.clear();
    offers = 0;
    // Reports 1000 bytes free, too little even for the first two files, which ask for 998 and 1995
    // bytes.
    operation.freeSpace = [](const QString &, double &freeBytes) {
        freeBytes = 1000;
        return true;
    };
    user.answerBox(Answer::Ok);
    Start(false, 2);
    // The scripted user keeps the box of the first half, so the new one is the second, at index 1.
    ASSERT_EQ(user.boxes().size(), 2u);
    EXPECT_EQ(user.boxes()[1].title, "Insufficient disk space");
    EXPECT_TRUE(compared.empty());
    // A refused run is not a failed test: no decrypted file was found to differ.
    EXPECT_FALSE(operation::TheReliabilityTest().blnReliabilityTestFailed);
    EXPECT_FALSE(fs::exists(d.host("data/vorlixtest/t01.enc")));
    ExpectRestored();
}

TEST(GenerateRandomTextKey, LengthsAndCodes) {
    std::set<size_t> lengths;
    int keyboard = 0;
    for (int i = 0; i < 400; ++i) {
        GenerateRandomTextKey();
        const keys::KeyState &k = keys::TheKey();
        ASSERT_GE(k.Key.size(), 16u);
        ASSERT_LE(k.Key.size(), 64u);
        lengths.insert(k.Key.size());
        ASSERT_EQ(k.LastRawText.size(), k.Key.size());
        // The raw text must hold the same bytes as the key, so a generated key is taken as it is,
        // with no change of case or spacing.
        EXPECT_TRUE(std::equal(k.Key.data(), k.Key.data() + k.Key.size(), k.LastRawText.data()));
        // A keyboard key draws from 91 codes, 32 to 122, and a keyfile key from 224 codes, 32 to
        // 255.
        const uint8_t top = k.Source == keys::KeySource::Keyboard ? 122 : 255;
        keyboard += k.Source == keys::KeySource::Keyboard;
        for (size_t j = 0; j < k.Key.size(); ++j) {
            ASSERT_GE(k.Key[j], 32);
            ASSERT_LE(k.Key[j], top);
        }
    }
    // 400 draws: every length should be common (expected 8 each) and the
    // keyboard kind about nine in ten.
    EXPECT_GE(lengths.size(), 45u);
    // About 360 of 400 are expected, with a standard deviation of 6. Both limits lie more than
    // five deviations away, so chance alone will hardly ever fail the test.
    EXPECT_GT(keyboard, 320);
    EXPECT_LT(keyboard, 395);
    keys::EraseKey();
    keys::TheKey().Source = keys::KeySource::None;
}

TEST(GenerateRandomTextKey, EveryDrawFromTheRandomSource) {
    // One byte per draw: the length (16 + 0..48), the kind (0 of 0..9 makes
    // a keyfile key), then the characters; a byte past the last whole
    // multiple of a range is drawn again (200 for 91 codes, 250 for 10).
    const struct {
        // In the first case 0 gives length 16, 250 is drawn again, 7 means keyboard, 200 is drawn
        // again, and 33 to 48 become codes 65 to 80, A to P. In the second 1 gives length 17, 0
        // means keyfile, 223 becomes 255, the highest code, and 0 to 15 become 32 to 47.
        std::vector<uint8_t> drawn;
        std::string key;
        keys::KeySource source;
    } cases[] = {
        {{0, 250, 7, 200, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48},
         "ABCDEFGHIJKLMNOP",
         keys::KeySource::Keyboard},
        {{1, 0, 223, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         "\xff !\"#$%&'()*+,-./",
         keys::KeySource::Keyfile},
    };
    for (const auto &c : cases) {
        size_t next = 0;
        // Stands in for the random source and hands out the listed bytes in order, however many
        // are asked for at a time. Past the end it gives zeros, so the list is never read out of
        // bounds.
        GenerateRandomTextKey([&](uint8_t *out, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                out[i] = next < c.drawn.size() ? c.drawn[next++] : 0;
            }
        });
        const keys::KeyState &k = keys::TheKey();
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(k.Key.data()), k.Key.size()), c.key);
        EXPECT_EQ(k.Source, c.source);
        EXPECT_EQ(next, c.drawn.size()) << "every draw taken, none more";
    }
    keys::ForgetKey();
}

TEST(GenerateRandomTextKey, TwoProcessesAtOneMomentGetTwoKeys) {
    // The kernel's generator, not a generator seeded once or by the clock:
    // processes forked from one that has made a key already make different
    // keys at the same moment.
    GenerateRandomTextKey();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t children[2];
    // The loop variable is a reference, so the parent's array receives each process number for the
    // wait further down.
    for (pid_t &child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            GenerateRandomTextKey();
            const keys::KeyText &key = keys::TheKey().Key;
            // One length byte and room for the longest key, 64 bytes. Records of a fixed size let
            // the parent read them back without a separator, and writes this small go into a pipe
            // whole, so two children cannot mix their bytes.
            uint8_t record[65] = {uint8_t(key.size())};
            std::memcpy(record + 1, key.data(), key.size());
            ::_exit(::write(fds[1], record, sizeof record) == ssize_t(sizeof record) ? 0 : 1);
        }
    }
    ::close(fds[1]);
    std::vector<std::string> keys;
    uint8_t record[65];
    // Ends when a read brings less than a full record. The parent has closed its own writing end
    // before this; otherwise the read would wait for ever once both children had gone.
    while (::read(fds[0], record, sizeof record) == ssize_t(sizeof record)) {
        keys.emplace_back(reinterpret_cast<const char *>(record + 1), record[0]);
    }
    ::close(fds[0]);
    for (pid_t child : children) {
        int status = 0;
        // Collects each child and its exit status, which is 0 only if the child wrote its record
        // in full.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0], keys[1]);
    // The local vector has the same name as the namespace, but a name before :: is looked up among
    // namespaces and types only, so this still reaches the function.
    keys::ForgetKey();
}

// Tries both ends of the range and the values just outside, an empty text, and the largest number
// that nine digits can give. A message must be set exactly when the count is refused.
TEST(RunCount, OnlyOneTo32767) {
    const struct {
        const char *text;
        int runs; // 0: refused
    } cases[] = {{"1", 1}, {"3", 3},     {"32767", 32767}, {"0", 0},
                 {"", 0},  {"32768", 0}, {"999999999", 0}};
    for (const auto &c : cases) {
        QString problem;
        const std::optional<int> n = ParseRunCount(c.text, problem);
        EXPECT_EQ(n.value_or(0), c.runs) << c.text;
        EXPECT_EQ(problem.isEmpty(), c.runs != 0) << c.text;
    }
}

} // namespace
} // namespace vorlix::reltest
