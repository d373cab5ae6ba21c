// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - frmReliabilityTest offscreen: its texts in both modes, the count
// box, Continue, Cancel and closing.
#include "RunnerTestSupport.h"

#include "CompanionLibraries.h"
#include "MainWindow.h"
#include "ReliabilityDialog.h"
#include "ReliabilityTest.h"
#include "ReportRun.h"
#include "RunnerWindows.h"
#include "WidgetsUi.h"

#include <QPlainTextEdit>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace vorlix::reltest {
namespace {

// Tests the reliability dialog by itself and then the whole path from "Do it!" to the finished
// report, with real widgets and simulated keys and clicks. The dialog passes its outcome through
// the shared flags of TheReliabilityTest: blnCancel, whether to perform the test, and the number
// of runs. Those flags outlive a dialog, so one showing affects the next, and the tests set or
// check them with that in mind. The last test uses the real engine on files in a temporary drive.
QString Text(QWidget &w, const char *name) {
    return w.findChild<QLabel *>(name)->text();
}

TEST(ReliabilityDialog, TextsOfBothModes) {
    for (bool inPlace : {true, false}) {
        ReliabilityDialog dialog(inPlace);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Reliability test");
        EXPECT_EQ(Text(dialog, "lblIntro"),
                  "You have chosen to encrypt files with .tst extension in a subfolder named "
                  "\"vorlixtest\", which indicates that you wish to perform the reliability "
                  "test.");
        EXPECT_EQ(Text(dialog, "lblExplanation1"),
                  inPlace ? "In this test all specified .tst files are first copied to .bak "
                            "files, then the .tst files are encrypted, then decrypted, then the "
                            "resulting .tst files are compared to the .bak files.  If a "
                            "difference exists then the test stops at that point."
                          : "In this test all specified .tst files are encrypted to .enc files, "
                            "then decrypted to .dec files, then the .dec files are compared to "
                            "the .tst files. If a difference exists then the test stops at that "
                            "point.");
        EXPECT_EQ(Text(dialog, "lblExplanation2"),
                  "The first performance of the test uses the currently specified key. "
                  "Subsequent performances use randomly-generated keys.");
        EXPECT_EQ(Text(dialog, "lblMultipleTimes"), "Number of times to perform the test: ");
        EXPECT_TRUE(dialog.optPerformTest->isChecked());
        EXPECT_EQ(dialog.txbNumTests->text(), "1");
        // Showing the dialog already counts as cancelled, so any way of closing it other than an
        // accepted Continue leaves the right answer behind.
        EXPECT_TRUE(operation::TheReliabilityTest().blnCancel) << "set when shown";
        dialog.reject();
    }
}

TEST(ReliabilityDialog, CountBoxTakesDigitsAndEnterContinues) {
    operation::ReliabilityFlags &flags = operation::TheReliabilityTest();
    ReliabilityDialog dialog(true);
    dialog.show();
    QLineEdit *box = dialog.txbNumTests;
    box->clear();
    // The letters, the minus sign and the blank are dropped as they are typed, which leaves "1"
    // and "2", so the box reads "12".
    QTest::keyClicks(box, "a1-2 x");
    EXPECT_EQ(box->text(), "12");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(flags.blnCancel);
    EXPECT_TRUE(flags.blnPerformingReliabilityTest);
    EXPECT_EQ(flags.intNumReliabilityTests, 12);

    // The next showing starts from the number typed last.
    ReliabilityDialog again(false);
    again.show();
    EXPECT_EQ(again.txbNumTests->text(), "12");
    EXPECT_TRUE(flags.blnCancel);
    EXPECT_FALSE(flags.blnPerformingReliabilityTest);
    // Brings the shared count back from 12 to 1 for whatever is shown next.
    again.txbNumTests->setText("1");
    again.Continue();
}

TEST(ReliabilityDialog, UnusableCountsKeepTheDialogOpen) {
    operation::ReliabilityFlags &flags = operation::TheReliabilityTest();
    // A value that none of the typed texts could produce, so the check below would notice a
    // refused count that was stored all the same.
    flags.intNumReliabilityTests = 5;
    // An empty box, a number below the range and one above its end of 32767.
    for (const char *typed : {"", "0", "40000"}) {
        ReliabilityDialog dialog(true);
        dialog.show();
        dialog.txbNumTests->setText(typed);
        QTest::mouseClick(dialog.findChild<QPushButton *>("cmdContinue"), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << typed;
        EXPECT_TRUE(dialog.findChild<QLabel *>("lblNumTestsNote")->isVisible());
        EXPECT_EQ(Text(dialog, "lblNumTestsNote"),
                  "Type how many times to perform the test, from 1 to 32767.");
        EXPECT_TRUE(flags.blnCancel);
        EXPECT_EQ(flags.intNumReliabilityTests, 5) << "nothing runs";
        dialog.reject();
    }
}

TEST(ReliabilityDialog, NoJustEncryptCancelAndClosing) {
    operation::ReliabilityFlags &flags = operation::TheReliabilityTest();
    {
        ReliabilityDialog dialog(true);
        dialog.show();
        // Clicks near the left edge, on the round indicator, because the middle of a wide radio
        // button can lie beyond its label, where a click has no effect.
        QTest::mouseClick(dialog.optNo, Qt::LeftButton, {}, QPoint(6, dialog.optNo->height() / 2));
        EXPECT_FALSE(dialog.txbNumTests->isVisible());
        EXPECT_FALSE(dialog.findChild<QLabel *>("lblMultipleTimes")->isVisible());
        // With the test chosen this count would be refused and the dialog would stay open. Its
        // closing shows that the count is not checked after "No".
        dialog.txbNumTests->setText("0"); // not asked for
        QTest::mouseClick(dialog.findChild<QPushButton *>("cmdContinue"), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        // Neither cancelled nor performing the test: this pair of values means that the files are
        // just encrypted.
        EXPECT_FALSE(flags.blnCancel);
        EXPECT_FALSE(flags.blnPerformingReliabilityTest);
    }
    // The Cancel button, closing the window and Escape must all leave the same flags.
    for (int way = 0; way < 3; ++way) {
        ReliabilityDialog dialog(false);
        dialog.show();
        if (way == 0) {
            QTest::mouseClick(dialog.findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
        } else if (way == 1) {
            dialog.close();
        } else {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }
        EXPECT_FALSE(dialog.isVisible()) << way;
        EXPECT_TRUE(flags.blnCancel) << way;
        EXPECT_FALSE(flags.blnPerformingReliabilityTest) << way;
    }
}

// "Do it!" on the real main screen offers the test; two runs pass and the
// report window shows the summary; Close restores the setup.
TEST(ReliabilityOnMainScreen, DoItOffersTheTestAndTwoRunsPass) {
    // An empty text from LoadEngine means that the engine loaded; without it and the buffers no
    // file could be encrypted, so the test ends here.
    ASSERT_TRUE(operation::LoadEngine().isEmpty() && operation::AllocateBuffers());
    // Cuts the pause between the two runs from seconds to 5 ms.
    SetPauseForTesting(5, 5);
    files::test::TempDrive d;
    for (int i = 1; i <= 3; ++i) {
        d.file("work/vorlixtest/f" + std::to_string(i) + ".tst", runner::test::Prose(3000 * i));
    }
    ui::ScriptedUi user;
    setup::MainScreen::Environment env;
    env.version = "1.01";
    env.notSpecified = "(not specified)";
    env.nextRunSetupPath = d.drive("vorlix.opn");
    env.randomness = [](const QString &path, int32_t min) { return files::Fr(path, min); };
    env.eraseKey = [] {
        keys::EraseKey();
        keys::TheKey().Source = keys::KeySource::None;
    };
    setup::MainScreen model(env);
    model.InitialiseSetup();
    model.FinishStartup();
    // Declared ahead of its contents because the two sides need each other: the services capture
    // it by reference, the window needs the services, and RunnerWindows needs the window. The busy
    // service checks for null, as it may be asked before runs is filled.
    std::unique_ptr<runner::RunnerWindows> runs;
    setup::MainWindow::Services services;
    services.openHelp = [](int) {};
    services.quit = [] {};
    services.doIt = [&runs] { runs->DoIt(); };
    services.busy = [&runs] { return runs && runs->Busy(); };
    setup::MainWindow window(model, services, "Vorlix 1.01");
    ui::WidgetsUi widgetsUi;
    runs = std::make_unique<runner::RunnerWindows>(model, &window, widgetsUi,
                                                   [&window] { window.Refresh(); });
    const auto test = ConnectReliabilityTest(*runs, window, model, "Reliability test running");
    window.show();
    operation::SetupRecord &s = model.setup;
    // The folder name and the .tst specification together are what make "Do it!" offer the test.
    s.astrDirpath[operation::kInput] = s.astrDirpath[operation::kOutput] = d.drive("work\\vorlixtest\\");
    s.astrFilespec[operation::kInput] = "*.tst";
    s.astrFilespec[operation::kOutput] = "*.enc";
    s.blnOutputFilesSame = false;
    const std::string key = "a key of twenty-one c";
    keys::KeyCandidate typed;
    typed.Source = keys::KeySource::Keyboard;
    typed.KeyBytes.assign(reinterpret_cast<const uint8_t *>(key.data()), key.size());
    keys::CommitKey(typed);

    bool statusShown = false;
    // Set before the click, as the dialog opens inside it. The interceptor plays the user: it
    // types 2 and presses Enter in the count box.
    ui::SetModalInterceptor([&](QDialog &dialog) {
        ASSERT_EQ(dialog.objectName(), "frmReliabilityTest");
        EXPECT_EQ(Text(dialog, "lblExplanation1"), ExplanationText(false));
        auto *box = dialog.findChild<QLineEdit *>("txbNumTests");
        box->selectAll();
        QTest::keyClicks(box, "2");
        // While the test runs, the main screen says so.
        runs->report().services.onYield = [&] {
            // Latched, because the label is hidden again when the test ends; one sighting during
            // the run is enough.
            statusShown = statusShown ||
                          window.findChild<QLabel *>("lblPerformingReliabilityTest")->isVisible();
        };
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Returns after both runs are over, since the pause between them handles events in a loop of
    // its own. The checks below therefore see the final state.
    QTest::mouseClick(window.findChild<QPushButton *>("cmdDoIt"), Qt::LeftButton);
    // The interceptor refers to local variables of this test and must not stay installed after it.
    ui::SetModalInterceptor(nullptr);

    const QString report = runs->window().findChild<QPlainTextEdit *>("txbText")->toPlainText();
    // The report is cleared before each comparison, so the text starts with the header of run 2
    // and holds nothing of run 1.
    EXPECT_TRUE(
        report.startsWith("Reliability test #2 of 2\n3 test files in " +
                          d.shown("work\\vorlixtest\\") + "\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("f3.tst, f3.dec: identical\n"));
    EXPECT_TRUE(report.endsWith("\nThe reliability test was performed twice.\n"
                                "All decrypted files were found to be identical with the "
                                "original files."))
        << report.toStdString();
    EXPECT_EQ(runs->window().windowTitle(), "Comparison of decrypted files with original files");
    EXPECT_TRUE(statusShown);
    EXPECT_FALSE(window.findChild<QLabel *>("lblPerformingReliabilityTest")->isVisible());
    EXPECT_EQ(keys::TheKey().Source, keys::KeySource::None);
    // The second operation of a pass had set this to "*.dec", so "*.enc" shows that the setup was
    // restored.
    EXPECT_EQ(s.astrFilespec[operation::kOutput], "*.enc");
    EXPECT_TRUE(window.findChild<QPushButton *>("cmdDoIt")->isEnabled());

    // Close after the comparison restores the setup once more.
    s.astrFilespec[operation::kOutput] = "*.zzz";
    QTest::mouseClick(runs->window().findChild<QPushButton *>("cmdClose"), Qt::LeftButton);
    EXPECT_FALSE(runs->window().isVisible());
    EXPECT_EQ(s.astrFilespec[operation::kOutput], "*.enc");
}

} // namespace
} // namespace vorlix::reltest
