// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - "Do it!" in the real windows, offscreen: the confirmation, the
// report window filling, Stop, Close, "Report screen" and the clipboard.
#include "FilesTestSupport.h"

#include "EngineBinding.h"
#include "FormCommon.h"
#include "KeyState.h"
#include "MainWindow.h"
#include "RunnerWindows.h"
#include "WidgetsUi.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace vorlix::runner {
namespace {

using files::test::TempDrive;
using operation::kInput;
using operation::kOutput;

// Builds the program's main window, model and run windows over a temporary drive with three input
// files and an empty output folder. Clicks on the main window reach the runner through the service
// lambdas, as they would in the program. The key, the current user interface and the modal
// interceptor are shared by the whole process, so the destructor puts them back for the next test.
class RunnerGui : public ::testing::Test {
protected:
    RunnerGui() {
        // A static local runs once per process: the first fixture loads the engine and takes the
        // buffers, and later ones reuse the result. If that failed, the check below fails in each
        // test.
        static const bool loaded = operation::LoadEngine().isEmpty() && operation::AllocateBuffers();
        EXPECT_TRUE(loaded);
        // The size matters to the expected texts: each file is listed with 3,000 bytes, and the
        // three together make 9,000 / 1,024 = 8.79 KB.
        for (const char *name : {"in/a.txt", "in/b.txt", "in/c.txt"}) {
            d.file(name, std::string(3000, 'v'));
        }
        d.folder("out");
        env.version = "1.01";
        env.notSpecified = "(not specified)";
        env.nextRunSetupPath = d.drive("vorlix.opn");
        // A constant answer keeps the tests independent of what a measurement of the files would
        // give.
        env.randomness = [](const QString &, int32_t) { return 0.5; };
        env.eraseKey = [] {};
        model = std::make_unique<setup::MainScreen>(env);
        model->InitialiseSetup();
        model->FinishStartup();
        setup::MainWindow::Services services;
        services.openHelp = [](int) {};
        services.quit = [this] { ++quits; };
        // The service lambdas capture this and look at runs only when called, because runs is
        // still null here: it needs the window, which in turn needs the services.
        services.doIt = [this] { runs->DoIt(); };
        services.reportScreen = [this] { runs->ReportScreen(); };
        // The null test covers the time before runs is created and after the destructor has reset
        // it.
        services.busy = [this] { return runs && runs->Busy(); };
        services.stopForQuit = [this] { runs->StopForQuit(); };
        window = std::make_unique<setup::MainWindow>(*model, services, "Vorlix 1.01");
        ui::setCurrent(&widgetsUi);
        // The last argument lets the runner have the main window redrawn from the model.
        runs = std::make_unique<RunnerWindows>(*model, window.get(), widgetsUi,
                                               [this] { window->Refresh(); });
        window->show();
        const std::string key = "ABCDEFGHIJKLMNOPQRSTUVWX";
        // The key is written straight into the shared key state, with its source, so no key dialog
        // is needed before a run.
        keys::TheKey().Key.assign(reinterpret_cast<const uint8_t *>(key.data()), key.size());
        keys::TheKey().Source = keys::KeySource::Keyboard;
        model->setup.astrDirpath[kInput] = d.drive("in\\");
        model->setup.astrFilespec[kInput] = "*.txt";
        model->setup.astrDirpath[kOutput] = d.drive("out\\");
        model->setup.astrFilespec[kOutput] = "*.enc";
    }
    ~RunnerGui() override {
        // The interceptor captures this fixture and the current interface is one of its members,
        // so both are withdrawn before the members are destroyed.
        ui::SetModalInterceptor(nullptr);
        ui::setCurrent(nullptr);
        // The runner goes first, while the model, window and interface it was built with still
        // exist.
        runs.reset();
        keys::EraseKey();
        keys::TheKey().Source = keys::KeySource::None;
    }

    // Answers the confirmation with a click (or a key) and keeps its texts.
    void AnswerConfirmation(bool yes, bool byKey = false) {
        // The flags are captured by value because the lambda runs later, when the dialog comes up.
        // It stays installed until replaced, so one call can answer several dialogs. The texts are
        // copied out since the labels belong to the dialog. A failed assertion leaves only the
        // lambda, not the test.
        ui::SetModalInterceptor([this, yes, byKey](QDialog &dialog) {
            ASSERT_EQ(dialog.objectName(), "frmConfirmOperation");
            description = dialog.findChild<QLabel *>("lblDescr")->text();
            question = dialog.findChild<QLabel *>("lblPerformOperation")->text();
            if (byKey) {
                QTest::keyClick(&dialog, yes ? Qt::Key_Return : Qt::Key_Escape);
            } else {
                QTest::mouseClick(dialog.findChild<QPushButton *>(yes ? "cmdYes" : "cmdNo"),
                                  Qt::LeftButton);
            }
        });
    }

    // These helpers look widgets up by object name at each call, so they show the state at that
    // moment, also from inside a run. An unknown name gives a null pointer.
    QWidget &report() { return runs->window(); }
    QString reportText() { return report().findChild<QPlainTextEdit *>("txbText")->toPlainText(); }
    QPushButton *reportButton(const char *name) { return report().findChild<QPushButton *>(name); }
    QString status() { return report().findChild<QLabel *>("lblPausedDone")->text(); }
    QPushButton *mainButton(const char *name) { return window->findChild<QPushButton *>(name); }

    // Members are destroyed from last to first, so the order matters: runs goes before the
    // interface, window and model it uses, and the temporary drive outlives them all.
    TempDrive d;
    setup::MainScreen::Environment env;
    std::unique_ptr<setup::MainScreen> model;
    std::unique_ptr<setup::MainWindow> window;
    ui::WidgetsUi widgetsUi;
    std::unique_ptr<RunnerWindows> runs;
    QString description, question;
    // Counts calls of the quit service, which stands in for ending the program.
    int quits = 0;
};

// A run of more than a few seconds that ends while no window of the program
// is active is told by a notification: its caption, status and totals.
TEST_F(RunnerGui, LongRunInTheBackgroundEndsWithANotification) {
    // A scripted interface replaces the widgets for this test: it supplies the answers and the
    // clock and records the notifications.
    ui::ScriptedUi user;
    ui::setCurrent(&user);
    // Sets the clock to 0 and lets the first yield inside the run move it to the wanted second, so
    // a run "lasts" 6 seconds without waiting. The output folder is made anew each time, so no run
    // meets the files of the one before.
    const auto run = [&](double seconds, bool active) {
        runs->windowActive = [active] { return active; };
        user.setMonotonic(0);
        runs->report().services.onYield = [&user, seconds] { user.setMonotonic(seconds); };
        user.answerBox(ui::Answer::Yes); // the confirmation
        std::filesystem::remove_all(d.host("out"));
        d.folder("out");
        runs->DoIt();
    };
    // Long enough and no active window: both conditions hold, so this is the one run that
    // notifies.
    run(6.0, false);
    ASSERT_EQ(user.notifications().size(), 1);
    // The caption stands before the bar, then the status and the totals. 9,000 bytes / 1,024 =
    // 8.789, shown as 8.79.
    EXPECT_EQ(user.notifications()[0], "Encrypting *.txt | Done\nNumber of files processed: 3, "
                                       "Number of files encrypted: 3, Total KB encrypted: 8.79");
    // Each of the next two runs breaks one condition only, and the count staying at 1 shows that
    // both are needed. Together with the first run this places the time limit between 4 and 6
    // seconds.
    run(6.0, true);  // in front: the window says it
    run(4.0, false); // short
    EXPECT_EQ(user.notifications().size(), 1);
    // Refused before any run: nothing to tell.
    model->setup.astrFilespec[kOutput].clear();
    // With the output specification empty, the attempt ends in a box that is answered with Ok.
    user.answerBox(ui::Answer::Ok);
    runs->windowActive = [] { return false; };
    runs->DoIt();
    EXPECT_EQ(user.notifications().size(), 1);
    // The scripted interface is a local, so the fixture's own one must be current again before it
    // goes.
    ui::setCurrent(&widgetsUi);
}

TEST_F(RunnerGui, DoItConfirmRunCopyCloseReopen) {
    EXPECT_TRUE(mainButton("cmdDoIt")->isEnabled());
    AnswerConfirmation(true, true); // Enter is Yes
    // The click returns only when the run is over, as the confirmation is answered by the
    // interceptor within it. The results can therefore be checked without waiting.
    QTest::mouseClick(mainButton("cmdDoIt"), Qt::LeftButton);
    const QString root = QString::fromStdString(d.host().string());
    // The fixture set drive paths with backslashes; the user is shown the host's paths. The odd
    // spacing around the full stop is part of the expected text.
    EXPECT_EQ(description, "Encrypting *.txt in the folder " + root + "/in/ (3 files) .  The "
                           "output files are specified as *.enc in the folder " + root + "/out/");
    EXPECT_EQ(question, "Perform this encryption operation?");
    ASSERT_TRUE(report().isVisible());
    EXPECT_EQ(report().windowTitle(), "Encrypting *.txt");
    // Kept to compare with the report when it is opened again below.
    const QString text = reportText();
    // Only the beginning is compared, up to the output name of the first file; the totals are
    // looked for separately.
    EXPECT_TRUE(text.startsWith("Encrypting *.txt in " + root + "/in/\na.txt         3,000 bytes   -> a.enc "))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Number of files encrypted: 3\n"));
    EXPECT_EQ(status(), "Done");
    EXPECT_TRUE(std::filesystem::exists(d.host("out/c.enc")));
    EXPECT_TRUE(mainButton("cmdFunction")->isEnabled()) << "the screen is free again";

    ASSERT_TRUE(reportButton("cmdCopyToClipboard")->isVisible());
    EXPECT_FALSE(reportButton("cmdStop")->isVisible());
    QTest::mouseClick(reportButton("cmdCopyToClipboard"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), runs->report().text());
    // Copying also clears the "Done" that stood here.
    EXPECT_EQ(status(), "");

    QTest::mouseClick(reportButton("cmdClose"), Qt::LeftButton);
    EXPECT_FALSE(report().isVisible());
    // Closing only hides the report, so the same text comes back, with the cursor at its start.
    QTest::mouseClick(mainButton("cmdReportScreen"), Qt::LeftButton);
    EXPECT_TRUE(report().isVisible());
    EXPECT_EQ(reportText(), text);
    EXPECT_EQ(report().findChild<QPlainTextEdit *>("txbText")->textCursor().position(), 0);
}

// Refuses once with the mouse and once with the keyboard. The second refusal needs its own
// interceptor, because the way of answering is fixed when it is installed.
TEST_F(RunnerGui, NoOrEscapeChangesNothing) {
    AnswerConfirmation(false);
    QTest::mouseClick(mainButton("cmdDoIt"), Qt::LeftButton);
    AnswerConfirmation(false, true);
    QTest::mouseClick(mainButton("cmdDoIt"), Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::is_empty(d.host("out")));
    EXPECT_FALSE(report().isVisible());
}

TEST_F(RunnerGui, StopButtonEndsTheRunAtTheNextFile) {
    // With a single lane, b.txt is not begun while a.txt is in work. That makes it certain which
    // outputs exist after a stop.
    const vorlix::test::RunnerLanes oneAtATime("1"); // where the stop takes effect
    AnswerConfirmation(true);
    // All start as false, so the test also fails if the callback is never called.
    bool lockedDuringRun = false, reportScreenDuringRun = false, reportKeptDuringRun = false;
    // The callback runs inside the run, on this thread, and so plays the user clicking while files
    // are processed. It only records what it sees; the checks follow after the run.
    runs->report().services.onYield = [&] {
        lockedDuringRun = !mainButton("cmdFunction")->isEnabled() &&
                          !mainButton("cmdKeyFrom")->isEnabled() &&
                          mainButton("cmdHelp")->isEnabled();
        // "Report screen" only brings the running report forward, all of
        // it drawn.
        const QString before = runs->report().text();
        // The text is taken before the click, so that both the stored report and the displayed one
        // can be compared with it.
        reportScreenDuringRun = mainButton("cmdReportScreen")->isEnabled();
        QTest::mouseClick(mainButton("cmdReportScreen"), Qt::LeftButton);
        reportKeptDuringRun = report().isVisible() && runs->report().text() == before &&
                              reportText() == before;
        QPushButton *stop = reportButton("cmdStop");
        // The callback can be called again after the stop was asked for, so the button is clicked
        // only while it is shown.
        if (stop->isVisible()) {
            QTest::mouseClick(stop, Qt::LeftButton);
        }
    };
    QTest::mouseClick(mainButton("cmdDoIt"), Qt::LeftButton);
    EXPECT_TRUE(lockedDuringRun);
    EXPECT_TRUE(reportScreenDuringRun);
    EXPECT_TRUE(reportKeptDuringRun);
    EXPECT_EQ(status(), "Stopped");
    // The file in work when Stop was clicked is still completed; the next one is not begun.
    EXPECT_TRUE(std::filesystem::exists(d.host("out/a.enc")));
    EXPECT_FALSE(std::filesystem::exists(d.host("out/b.enc")));
    EXPECT_TRUE(reportButton("cmdClose")->isVisible());
}

TEST_F(RunnerGui, ClosingTheReportWindowStopsTheRun) {
    const vorlix::test::RunnerLanes oneAtATime("1"); // where the stop takes effect
    AnswerConfirmation(true);
    // Closing the window while files are processed counts as a stop, with no click on the Stop
    // button. The visibility test keeps later yields from closing it again.
    runs->report().services.onYield = [&] {
        if (report().isVisible()) {
            report().close();
        }
    };
    QTest::mouseClick(mainButton("cmdDoIt"), Qt::LeftButton);
    // The end of the run must not bring the closed window back.
    EXPECT_FALSE(report().isVisible());
    EXPECT_FALSE(std::filesystem::exists(d.host("out/b.enc")));
}

TEST_F(RunnerGui, QuitDuringARunWaitsForTheFileThenEnds) {
    const vorlix::test::RunnerLanes oneAtATime("1"); // where the stop takes effect
    AnswerConfirmation(true);
    QString statusWhileWaiting;
    // The value -1 means that quitting was not yet asked for, so the window is closed at the first
    // yield only. If no yield came, it would stay -1 and fail the check for 0.
    int quitsDuringRun = -1;
    runs->report().services.onYield = [&] {
        if (quitsDuringRun < 0) {
            window->close(); // the file in the engine is finished first
            statusWhileWaiting = status();
            // Read straight after the close: 0 shows that the quit service waits, and the 1
            // expected after the run shows that it is then called exactly once.
            quitsDuringRun = quits;
        }
    };
    QTest::mouseClick(mainButton("cmdDoIt"), Qt::LeftButton);
    EXPECT_EQ(quitsDuringRun, 0);
    EXPECT_EQ(statusWhileWaiting, "Quitting after the file in work is finished ...");
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(std::filesystem::exists(d.host("out/b.enc")));
}

// Every button of the report window has an access key that leaves its words
// as they are; Alt+S stops a run, Alt+C copies, Escape and Alt+L close.
TEST_F(RunnerGui, ReportWindowButtonsHaveAccessKeys) {
    const vorlix::test::RunnerLanes oneAtATime("1"); // where the stop takes effect
    AnswerConfirmation(true);
    QString stopCaption, pauseCaption;
    runs->report().services.onYield = [&] {
        // The empty caption marks the first pass, so Alt+S is sent once. The captions are read
        // here because these buttons belong to a run in progress.
        if (stopCaption.isEmpty() && reportButton("cmdStop")->isVisible()) {
            stopCaption = reportButton("cmdStop")->text();
            pauseCaption = reportButton("cmdPauseContinue")->text();
            QTest::keyClick(&report(), Qt::Key_S, Qt::AltModifier);
            QTest::qWait(200); // an access key clicks its button after a moment
        }
    };
    QTest::mouseClick(mainButton("cmdDoIt"), Qt::LeftButton);
    // The ampersand stands before the access key and is not displayed. Close uses L because C
    // already belongs to Copy.
    EXPECT_EQ(stopCaption, "&Stop at next file");
    EXPECT_EQ(pauseCaption, "&Pause at next file");
    EXPECT_EQ(status(), "Stopped");
    EXPECT_FALSE(std::filesystem::exists(d.host("out/b.enc")));
    EXPECT_EQ(reportButton("cmdCopyToClipboard")->text(), "&Copy to clipboard");
    EXPECT_EQ(reportButton("cmdClose")->text(), "C&lose");
    // Emptied first, so that the text found afterwards can only have come from Alt+C.
    QApplication::clipboard()->clear();
    QTest::keyClick(&report(), Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(QApplication::clipboard()->text(), runs->report().text());
    QTest::keyClick(&report(), Qt::Key_Escape);
    EXPECT_FALSE(report().isVisible());
    QTest::mouseClick(mainButton("cmdReportScreen"), Qt::LeftButton);
    // Qt acts on an access key only in the active window, so the reopened report must be active
    // before Alt+L is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&report()));
    QTest::keyClick(&report(), Qt::Key_L, Qt::AltModifier);
    QTRY_VERIFY(!report().isVisible());
}

} // namespace
} // namespace vorlix::runner
