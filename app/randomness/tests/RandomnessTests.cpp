// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the randomness report's logic: the menu, the single-file report,
// the plot and the memo of measured values.
#include "FilesTestSupport.h"

#include "BytePairPlot.h"
#include "CompanionLibraries.h"
#include "RandomnessMemo.h"
#include "RandomnessReport.h"
#include "ScriptedUi.h"

#include <QLocale>

#include <fcntl.h>
#include <map>
#include <random>
#include <sys/stat.h>

namespace vorlix::randomness {
namespace {

using files::test::TempDrive;
using operation::kInput;
using operation::kOutput;

// 1,001 bytes whose 500 pairs are known: pair k is (k % 256, (7k + 3) % 256);
// the odd last byte 0xFF would make the pair (255, 255) if it were read.
std::string CraftedPairs() {
    std::string s;
    // 7 * 256 is a multiple of 256, so the pairs repeat after 256 steps: the first 244 occur twice
    // and the other 12 once, 500 in all. For x = 255 the partner is 252, so (255, 255) is not
    // among them.
    for (int k = 0; k < 500; ++k) {
        s += char(k % 256);
        s += char((7 * k + 3) % 256);
    }
    s += char(0xFF);
    return s;
}

// Builds the expected counts from the formula instead of from the string, so the signedness of
// char plays no part.
std::map<std::pair<int, int>, uint64_t> CraftedCounts() {
    std::map<std::pair<int, int>, uint64_t> m;
    for (int k = 0; k < 500; ++k) {
        ++m[{k % 256, (7 * k + 3) % 256}];
    }
    return m;
}

void ExpectCrafted(const BytePairCounts &counts) {
    const auto expected = CraftedCounts();
    EXPECT_EQ(counts.Pairs(), 500u);
    // Mismatches are added up over all 65,536 cells and checked once, so a broken count gives one
    // failure instead of thousands.
    int wrong = 0;
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
            const auto it = expected.find({x, y});
            // Pairs missing from the map must have a count of 0, so stray points are found as well
            // as lost ones.
            wrong += counts.Count(x, y) != (it == expected.end() ? 0 : it->second);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(counts.Count(255, 255), 0u) << "the odd last byte is not plotted";
}

TEST(RandomnessTexts, GroupingAndDecimals) {
    QLocale::setDefault(QLocale::c()); // groups as English does
    EXPECT_EQ(GroupedNumber(1000), "1,000");
    EXPECT_EQ(GroupedNumber(999), "999");
    EXPECT_EQ(GroupedNumber(1234567890123), "1,234,567,890,123");
    EXPECT_EQ(ValueText(0.9344), "0.934");
    EXPECT_EQ(ValueText(0.8896), "0.890"); // rounds
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(GroupedNumber(1000), "1.000");
    EXPECT_EQ(ValueText(0.5), "0,500");
    // The default locale holds for the whole process. Left at German, it would turn "1,000" into
    // "1.000" in tests that run later.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(BytePairCounts, CountsPairsAtEvenOffsets) {
    BytePairCounts c;
    // Read as (1, 2), (1, 2), (2, 1), (0, 0), with the 9 left over. The neighbours 2, 2 at offsets
    // 3 and 4 belong to different pairs.
    const uint8_t bytes[] = {1, 2, 1, 2, 2, 1, 0, 0, 9};
    c.Add(bytes, sizeof bytes);
    EXPECT_EQ(c.Pairs(), 4u);
    EXPECT_EQ(c.Count(1, 2), 2u);
    EXPECT_EQ(c.Count(2, 1), 1u);
    EXPECT_EQ(c.Count(0, 0), 1u);
    EXPECT_EQ(c.Count(2, 2), 0u) << "(2, 2) straddles two pairs";
    EXPECT_EQ(c.Max(), 2u);
    c.Clear();
    EXPECT_EQ(c.Pairs(), 0u);
    EXPECT_EQ(c.Count(1, 2), 0u);
}

// --- frmGraphic's model ----------------------------------------------------

class GraphicModelTest : public ::testing::Test {
protected:
    // The hooks are positional: yield, clock on or off, repaint, close. They capture the fixture,
    // so a model must not outlive it.
    GraphicModel::Hooks Hooks() {
        return {[this] {
                    // Counted before onYield runs, so the callback can tell by yields which call
                    // it is in.
                    ++yields;
                    if (onYield) {
                        onYield();
                    }
                },
                [this](bool running) { clock.push_back(running); }, [this] { ++repaints; },
                [this] { ++closes; }};
    }

    TempDrive d;
    ui::ScriptedUi user;
    int yields = 0, repaints = 0, closes = 0;
    // Each switching of the timer in order, so a test can check the whole sequence and not just
    // the last state.
    std::vector<bool> clock;
    std::function<void()> onYield;
};

TEST_F(GraphicModelTest, DisplayPlotsEveryPairThenCloses) {
    d.file("crafted.bin", CraftedPairs());
    // The length given is 1000 for a file of 1,001 bytes, as the single-file report would pass it.
    GraphicModel m(d.drive("crafted.bin"), 1000, Hooks());
    m.Activate();
    EXPECT_EQ(m.caption(), "Display");
    EXPECT_EQ(m.progressBar(), QString(43, '_'));
    EXPECT_EQ(m.state(), GraphicModel::State::Ready);

    m.DisplayClicked();
    ExpectCrafted(m.counts());
    EXPECT_EQ(m.state(), GraphicModel::State::Finished);
    EXPECT_EQ(m.caption(), "Close");
    EXPECT_EQ(m.progressBar(), QString(43, QChar(0x2588)));
    EXPECT_EQ(m.progressPosition(), 43);
    EXPECT_EQ(clock, (std::vector<bool>{false, true, false})) << "off, on for the plot, off";
    EXPECT_GE(yields, 1) << "events run once the caption reads Stop";
    EXPECT_EQ(closes, 0);
    // The same button now reads Close, so this second click reaches the close hook instead of
    // starting another plot.
    m.DisplayClicked();
    EXPECT_EQ(closes, 1);
}

TEST_F(GraphicModelTest, StopLeavesTheBarWhereItStood) {
    // 64 KiB in blocks of 8 KiB: after the second block the position is
    // 16384 * 43 / 65536 = 10.75, so 11.
    std::mt19937 rng(vorlix::test::TestSeed());
    std::string data(65536, '\0');
    for (char &c : data) {
        c = char(rng());
    }
    d.file("big.bin", data);
    GraphicModel m(d.drive("big.bin"), 65536, Hooks());
    // With no interval to wait for, the plot yields after each block, so yields counts blocks and
    // the test does not depend on speed.
    m.yieldIntervalMs = 0;
    m.Activate();
    onYield = [&] {
        // The first yield comes before any reading, once the caption reads Stop; the second and
        // third follow the first two blocks.
        if (yields == 3) { // after the plot's second block
            // The bar moves on a timer tick, so one is given by hand before the stop to bring it
            // to 11.
            m.Tick();
            // Clicked from inside the outer DisplayClicked, as happens when a yield lets the
            // window handle its events.
            m.DisplayClicked(); // "Stop"
            EXPECT_EQ(m.caption(), "Close");
        }
    };
    m.DisplayClicked();
    // 11 filled and 32 open places make up the 43 of the bar.
    const QString stood = QString(11, QChar(0x2588)) + QString(32, '_');
    EXPECT_EQ(m.progressBar(), stood);
    EXPECT_EQ(m.caption(), "Close");
    EXPECT_EQ(m.state(), GraphicModel::State::Finished);
    // Two blocks of 8,192 bytes hold 16,384 bytes, which is 8,192 pairs. A third block would give
    // 12,288.
    EXPECT_EQ(m.counts().Pairs(), 8192u) << "the loop ended at its next check";
    EXPECT_EQ(yields, 3);
    m.Tick(); // the timer is off by now; a late tick would not move the bar back
    EXPECT_EQ(m.progressBar(), stood);
}

TEST_F(GraphicModelTest, ClosingEndsARunningPlot) {
    d.file("big.bin", std::string(65536, 'x'));
    GraphicModel m(d.drive("big.bin"), 65536, Hooks());
    m.yieldIntervalMs = 0;
    m.Activate();
    onYield = [&] {
        // The second yield follows the first block, so closing here leaves 8,192 bytes or 4,096
        // pairs counted.
        if (yields == 2) {
            m.Closing();
        }
    };
    m.DisplayClicked();
    EXPECT_EQ(m.counts().Pairs(), 4096u);
    EXPECT_EQ(m.state(), GraphicModel::State::Finished);
    EXPECT_EQ(closes, 0) << "the window closes itself; the model only stops";
}

TEST_F(GraphicModelTest, ReadFailureShowsTheMessageAndEnds) {
    d.folder("folder.bin"); // opens, but cannot be read
    // One answer for each of the two paths below, since each failing plot shows one box.
    user.answerBox(ui::Answer::Ok);
    user.answerBox(ui::Answer::Ok);
    // The two paths fail at different steps: the folder when it is read, the missing file when it
    // is opened. The outcome must be the same.
    for (const QString &path : {d.drive("folder.bin"), d.drive("gone.bin")}) {
        GraphicModel m(path, 1000, Hooks());
        m.Activate();
        m.DisplayClicked();
        EXPECT_EQ(m.state(), GraphicModel::State::Finished) << path;
        EXPECT_EQ(m.caption(), "Close");
        EXPECT_EQ(m.counts().Pairs(), 0u);
        // clock goes on growing across both models, so its last entry belongs to the one just run.
        EXPECT_TRUE(clock.back() == false) << "the timer is stopped";
    }
    ASSERT_EQ(user.boxes().size(), 2u);
    for (const ui::MessageBoxRequest &b : user.boxes()) {
        EXPECT_EQ(b.text, "Error reading file!");
        EXPECT_EQ(b.title, "Randomness report");
        EXPECT_EQ(b.icon, ui::Icon::Exclamation);
    }
}

// --- the menu and the single-file report -----------------------------------

class RandomnessMenuTest : public ::testing::Test {
protected:
    RandomnessMenuTest() {
        setup::MainScreen::Environment env;
        env.notSpecified = "(not specified)";
        env.nextRunSetupPath = d.drive("vorlix.opn");
        // The main screen gets a fixed value from a function of its own, so its labels add nothing
        // to measured.
        env.randomness = [](const QString &, int32_t) { return 0.5; };
        env.specDialog = [](const setup::SpecDialogRequest &) { return std::nullopt; };
        env.eraseKey = [] {};
        model = std::make_unique<setup::MainScreen>(env);
        model->InitialiseSetup();
        model->FinishStartup();
        // Below the smallest length for a value, to reach the "too small" message.
        d.file("f/small.txt", std::string(255, 's'));
        d.file("f/data.bin", CraftedPairs());
        // Lies only in the subfolder, so a look at the top folder alone would not find it.
        d.file("f/sub/deep.txt", std::string(300, 'd'));
    }

    // The hooks record what the menu asks for instead of opening windows. They capture the fixture
    // and read values at each call, so a test may fill values before or after this.
    RandomnessEnvironment Env() {
        RandomnessEnvironment e;
        e.randomness = [this](const QString &path, int32_t min) {
            measured.push_back(path);
            // SingleFile clears the status right after measuring, so the text is copied while the
            // measurement is under way.
            statusWhileMeasuring = status;
            // The key is the exact path text, upper and lower case included. Paths without an
            // entry are really measured.
            if (const auto it = values.find(path); it != values.end()) {
                return it->second;
            }
            return files::Fr(path, min);
        };
        e.showStatus = [this](const QString &text) { status = text; };
        e.showGraphic = [this](const GraphicSetup &g) { graphics.push_back(g); };
        e.showSetReport = [this](const QString &folder, const QString &spec,
                                 const QString &caption) {
            setReports.push_back(folder + "|" + spec + "|" + caption);
        };
        return e;
    }

    // Sets folder and specification directly, without the dialog. The folder has to end in a
    // backslash, because SingleFile joins the two as they are.
    void Side(int side, const QString &folder, const QString &spec) {
        model->setup.astrDirpath[side] = folder;
        model->setup.astrFilespec[side] = spec;
    }

    TempDrive d;
    std::unique_ptr<setup::MainScreen> model;
    std::map<QString, double> values; // randomness values that override fr
    QStringList measured, setReports;
    QString status, statusWhileMeasuring;
    std::vector<GraphicSetup> graphics;
};

TEST_F(RandomnessMenuTest, OpensOnlyWithASpecifiedSide) {
    RandomnessMenu menu(*model, Env());
    int changes = 0;
    menu.changed = [&] { ++changes; };
    {
        ui::ScriptedUi user;
        user.answerBox(ui::Answer::Ok);
        // The refusal must not call changed; the total at the end of the test would show it.
        EXPECT_FALSE(menu.Open());
        ASSERT_EQ(user.boxes().size(), 1u);
        EXPECT_EQ(user.boxes()[0].text, "Neither input files nor output files are specified.");
        EXPECT_EQ(user.boxes()[0].title, "Error");
        EXPECT_EQ(user.boxes()[0].icon, ui::Icon::Exclamation);
    }
    EXPECT_FALSE(menu.isOpen());
    EXPECT_TRUE(model->labels.menuEnabled);

    // Each side is offered only when it names a folder and files.
    const struct { bool input, output; } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto &c : cases) {
        // The two sides are left unspecified in different ways, the input by an empty folder and
        // the output by an empty specification, so both conditions are covered.
        Side(kInput, c.input ? d.drive("f\\") : QString(), "*.*");
        Side(kOutput, d.drive("f\\"), c.output ? QString("*.enc") : QString());
        ASSERT_TRUE(menu.Open());
        EXPECT_TRUE(menu.isOpen());
        EXPECT_EQ(menu.inputEnabled(), c.input);
        EXPECT_EQ(menu.outputEnabled(), c.output);
        EXPECT_FALSE(model->labels.menuEnabled) << "the main menu waits";
        menu.NotNow();
        EXPECT_FALSE(menu.isOpen());
        EXPECT_TRUE(model->labels.menuEnabled);
    }
    // Three rounds with one call from Open and one from NotNow each; the refused Open adds none.
    EXPECT_EQ(changes, 6);
}

TEST_F(RandomnessMenuTest, MessagesOfTheSingleFileReport) {
    // The file itself is readable, so the code is put in by hand to reach the error box.
    values[d.drive("f\\data.bin")] = -12; // cannot be read
    const struct {
        QString folder, spec, text, title;
        ui::Icon icon;
    } cases[] = {
        {"f\\", "small.txt", "small.txt is too small (255 bytes) to have a randomness value.",
         "Randomness report", ui::Icon::None},
        {"f\\", "missing.txt", "File missing.txt not found.", "Randomness report",
         ui::Icon::Exclamation},
        {"f\\", "*.zzz",
         "There are no files in " + QString::fromStdString(d.host().string()) + "/f/ matching *.zzz.",
         "Randomness report",
         ui::Icon::Exclamation},
        {"f\\", "data.bin", "Cannot give a randomness report for this file.", "Error",
         ui::Icon::Exclamation},
    };
    for (const auto &c : cases) {
        RandomnessMenu menu(*model, Env());
        Side(kInput, d.drive(c.folder), c.spec);
        // Made anew for each case, so that boxes() holds only the box of that case.
        ui::ScriptedUi user;
        user.answerBox(ui::Answer::Ok);
        ASSERT_TRUE(menu.Open());
        menu.Report(kInput);
        ASSERT_EQ(user.boxes().size(), 1u) << c.spec;
        EXPECT_EQ(user.boxes()[0].text, c.text);
        EXPECT_EQ(user.boxes()[0].title, c.title);
        EXPECT_EQ(user.boxes()[0].icon, c.icon);
        EXPECT_EQ(user.boxes()[0].buttons, ui::Buttons::Ok);
        EXPECT_FALSE(menu.isOpen());
        // Each of these early ends must still enable the main screen again.
        EXPECT_TRUE(model->labels.menuEnabled);
    }
    // None of the four cases may go on to a window after its message.
    EXPECT_TRUE(graphics.empty());
    EXPECT_TRUE(setReports.empty());
    EXPECT_EQ(status, "") << "the status label is hidden again";
}

TEST_F(RandomnessMenuTest, SingleFileOpensTheGraphicWindow) {
    values[d.drive("f\\data.bin")] = 0.9344;
    // The values are looked up by exact text, so the second spelling needs an entry of its own
    // although both name one file.
    values[d.drive("f\\DATA.BIN")] = 0.9344;
    RandomnessMenu menu(*model, Env());
    Side(kInput, d.drive("f\\"), "data.bin");
    Side(kOutput, d.drive("f\\"), "DATA.BIN"); // names are not case-sensitive
    for (int side : {kInput, kOutput}) {
        ASSERT_TRUE(menu.Open());
        menu.Report(side);
        EXPECT_TRUE(model->labels.menuEnabled);
    }
    ASSERT_EQ(graphics.size(), 2u);
    EXPECT_EQ(graphics[0].caption, "Input file: data.bin");
    EXPECT_EQ(graphics[1].caption, "Output file: DATA.BIN");
    for (const GraphicSetup &g : graphics) {
        EXPECT_EQ(g.filesize, "Filesize = 1,000 bytes") << "1,001 bytes, made even";
        EXPECT_EQ(g.randomness, "Randomness = 0.934");
        EXPECT_EQ(g.length, 1000);
    }
    EXPECT_EQ(statusWhileMeasuring, "Checking file ...");
    EXPECT_EQ(status, "");

    // The plot of the file the window names reads exactly its 500 pairs.
    ui::ScriptedUi user;
    // Uses the path and length the report handed over, which ties the two halves together. The
    // hooks are left empty, so the model has to run without them.
    GraphicModel m(graphics[0].path, graphics[0].length, {});
    m.Activate();
    m.DisplayClicked();
    ExpectCrafted(m.counts());
}

TEST_F(RandomnessMenuTest, WildcardsOrSubfoldersGiveTheSetReport) {
    RandomnessMenu menu(*model, Env());
    // With subfolders nothing is looked for in the top folder first, not
    // even a single name.
    model->setup.blnSubdirectories = true;
    // With a check of the top folder this name would end in "not found", since the file is in
    // f/sub only.
    Side(kInput, d.drive("f\\"), "deep.txt");
    // Matches no file at all, yet the set report must open, because with subfolders the menu does
    // not look beforehand.
    Side(kOutput, d.drive("f\\"), "*.enc");
    for (int side : {kInput, kOutput}) {
        ASSERT_TRUE(menu.Open());
        menu.Report(side);
        EXPECT_FALSE(menu.isOpen());
        EXPECT_TRUE(model->labels.menuEnabled);
    }
    // Now the wildcard alone has to lead to the set report; small.txt in the top folder satisfies
    // the check for files.
    model->setup.blnSubdirectories = false;
    Side(kInput, d.drive("f\\"), "*.txt");
    ASSERT_TRUE(menu.Open());
    menu.Report(kInput);
    EXPECT_EQ(setReports,
              QStringList({"D:\\f\\|deep.txt|Randomness report for input files deep.txt",
                           "D:\\f\\|*.enc|Randomness report for output files *.enc",
                           "D:\\f\\|*.txt|Randomness report for input files *.txt"}));
    EXPECT_TRUE(graphics.empty());
    // The menu only passes the set on; measuring its files is left to the report.
    EXPECT_TRUE(measured.isEmpty());
}

// --- the memo of measured values -------------------------------------------

TEST(RandomnessMemo, MeasuresAFileOnceWhileItIsUnchanged) {
    TempDrive d;
    d.file("a.bin", std::string(1000, 'a'));
    d.file("b.bin", std::string(1000, 'b'));
    d.file("small.bin", "s");
    QStringList calls;
    RandomnessMemo memo([&](const QString &path, int32_t min) {
        calls.push_back(path);
        return files::Fr(path, min);
    });
    const QString a = d.drive("a.bin"), b = d.drive("b.bin");
    // Files changed in the last two seconds are measured every time.
    const double first = memo(a, 256);
    EXPECT_EQ(memo(a, 256), first);
    // The file was written a moment ago, so the first value was not kept and the second call
    // measures again.
    EXPECT_EQ(calls, QStringList({a, a}));

    calls.clear();
    // A copy of the original clock, needed because the replacement below calls it and would
    // otherwise call itself.
    const auto wallClock = memo.nowNs;
    // Makes the files look ten seconds old without waiting, well past the two-second limit.
    memo.nowNs = [&] { return wallClock() + int64_t(10) * 1000000000; }; // ten seconds on
    EXPECT_EQ(memo(a, 256), first);
    EXPECT_EQ(memo(a, 256), first);
    // Both spellings lead to the same device and inode, and the memo compares those and not the
    // path.
    EXPECT_EQ(memo(d.drive("A.BIN"), 256), first) << "the same file by another name";
    memo(b, 256);
    memo(a, 256);
    // Five calls but two measurements: the first of a and the first of b. The value of b does not
    // push out that of a.
    EXPECT_EQ(calls, QStringList({a, b}));

    // Same size and the old modification time, but new content: the change
    // time tells.
    struct stat old;
    ASSERT_EQ(::stat(d.host("a.bin").c_str(), &old), 0);
    // Still 1,000 bytes, so the size cannot give the change away.
    d.file("a.bin", std::string(500, 'a') + std::string(500, 'z'));
    const timespec times[2] = {old.st_atim, old.st_mtim};
    // Puts the old modification time back. The call itself moves the change time to now, and that
    // time cannot be set this way.
    ASSERT_EQ(::utimensat(AT_FDCWD, d.host("a.bin").c_str(), times, 0), 0);
    EXPECT_NE(memo(a, 256), first);
    // Replaced by another file under the same name (another inode).
    d.file("c.bin", std::string(1000, 'a'));
    std::filesystem::rename(d.host("c.bin"), d.host("a.bin"));
    // The content is that of the beginning again, so an equal value is right here and does not
    // show whether the file was measured.
    EXPECT_EQ(memo(a, 256), first);
    // This shows it: a and b from before, then a once after the rewrite and once after the rename.
    EXPECT_EQ(calls.size(), 4);

    // Codes are found again every time: the file may appear or grow.
    calls.clear();
    for (int i = 0; i < 2; ++i) {
        // This file has an identity, but its negative value is not kept.
        EXPECT_EQ(memo(d.drive("small.bin"), 256), -15.0);
        // Without a file there is no identity, so the memo passes the call straight on.
        EXPECT_EQ(memo(d.drive("none.bin"), 256), -11.0);
    }
    // Two rounds of two files, each measured every time.
    EXPECT_EQ(calls.size(), 4);
}

} // namespace
} // namespace vorlix::randomness
