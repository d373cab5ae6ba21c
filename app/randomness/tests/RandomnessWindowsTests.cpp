// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the randomness windows offscreen: the menu on the main screen,
// frmGraphic through Display, Stop and Close, and the plot's pixels.
#include "FilesTestSupport.h"

#include "CompanionLibraries.h"
#include "FormCommon.h"
#include "GraphicWindow.h"
#include "MainWindow.h"
#include "RandomnessMenuView.h"
#include "RunnerWindows.h"
#include "ScriptedUi.h"
#include "WidgetsUi.h"

#include <QCheckBox>
#include <QFrame>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace vorlix::randomness {
namespace {

using files::test::TempDrive;

// Checks the pixels of the byte-pair plot, then drives the graphic window and the randomness menu
// with simulated clicks and keys, finding controls by object name. A click that starts a plot
// returns when the plot has ended, so results are read on the next line. To act in the middle of a
// plot, a test starts a timer beforehand, which fires when the plot lets events run.
// RandomnessWindows supplies files on a temporary drive, and MenuOnMainScreen adds the main
// screen, run windows and menu.
const QString kFull = QString(43, QChar(0x2588));
const QString kEmpty = QString(43, '_');

QString Text(QWidget &w, const char *name) {
    return w.findChild<QLabel *>(name)->text();
}
QPushButton *Button(QWidget &w, const char *name) {
    return w.findChild<QPushButton *>(name);
}

// A point is one sharp square of pixels: all white inside, black around.
void ExpectSharpPoint(const QImage &shot, QRect square) {
    // The loops reach one pixel beyond the square on each side, so the square must keep that
    // distance from the image's edge. Smoothing would leave a grey in this ring or inside the
    // square.
    for (int y = square.top() - 1; y <= square.bottom() + 1; ++y) {
        for (int x = square.left() - 1; x <= square.right() + 1; ++x) {
            const bool inside = square.contains(x, y);
            EXPECT_EQ(qGray(shot.pixel(x, y)), inside ? 255 : 0)
                << "at " << x << "," << y << " of square " << square.x() << "," << square.y();
        }
    }
}

TEST(PlotImage, OnePointPerPairAndShadingByCount) {
    BytePairCounts counts;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 1000; ++i) { // (10, 20) a thousand times
        bytes.insert(bytes.end(), {10, 20});
    }
    for (int i = 0; i < 10; ++i) { // (200, 3) ten times
        bytes.insert(bytes.end(), {200, 3});
    }
    bytes.insert(bytes.end(), {0, 255}); // once
    counts.Add(bytes.data(), bytes.size());

    const QImage points = PlotImage(counts, PlotView::Points);
    ASSERT_EQ(points.size(), QSize(256, 256));
    EXPECT_EQ(qGray(points.pixel(10, 20)), 255) << "x is the first byte, y the second";
    EXPECT_EQ(qGray(points.pixel(200, 3)), 255);
    EXPECT_EQ(qGray(points.pixel(0, 255)), 255);
    // The swapped pair stays black because pairs are taken side by side without overlap: 10, 20,
    // 10, 20 is (10, 20) twice and no (20, 10).
    EXPECT_EQ(qGray(points.pixel(20, 10)), 0);
    int lit = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            lit += qGray(points.pixel(x, y)) != 0;
        }
    }
    EXPECT_EQ(lit, 3);

    // log 1 .. log 1000 spread over 48 .. 255: log 10 lies a third of the way.
    const QImage shaded = PlotImage(counts, PlotView::Shaded);
    EXPECT_EQ(qGray(shaded.pixel(10, 20)), 255);
    // The fraction is log 10 / log 1000 = 1/3, and 48 + 207 / 3 = 117.
    EXPECT_EQ(qGray(shaded.pixel(200, 3)), 117);
    // The lowest count gets the dimmest grey, so a pair that occurs once still differs from an
    // absent one.
    EXPECT_EQ(qGray(shaded.pixel(0, 255)), 48);
    EXPECT_EQ(qGray(shaded.pixel(20, 10)), 0);
}

TEST(PlotArea, ScalesByWholePixelsWithoutBlurring) {
    BytePairCounts counts;
    const uint8_t bytes[] = {0, 0, 100, 50, 255, 255};
    counts.Add(bytes, sizeof bytes);
    PlotArea area(nullptr);
    area.SetImage(PlotImage(counts, PlotView::Points));
    // Whole multiples of 256 give each pair exactly k by k pixels. At 512, k is 2 and the pair
    // (100, 50) covers columns 200 to 201 and rows 100 to 101.
    for (int side : {256, 512, 768}) {
        area.resize(side, side);
        const QImage shot = area.grab().toImage();
        const int k = side / 256;
        ExpectSharpPoint(shot, QRect(100 * k, 50 * k, k, k));
        // The corners are checked by single pixels, as the ring that ExpectSharpPoint reads would
        // leave the image here.
        EXPECT_EQ(qGray(shot.pixel(0, 0)), 255);
        EXPECT_EQ(qGray(shot.pixel(side - 1, side - 1)), 255);
    }
}

class RandomnessWindows : public ::testing::Test {
protected:
    RandomnessWindows() {
        // One byte more than the length of 1000 that the tests pass; the menu test expects 1,000
        // bytes to be shown for this file.
        d.file("f/data.bin", std::string(1001, 'q'));
        d.file("f/text.txt", "to be or not to be, that is the question");
        std::string big;
        // The values run from 0 to 250, and i / 256 shifts the pattern by one from each block of
        // 256 bytes to the next. At i = 2 the value is 262 % 251 = 11.
        for (int i = 0; i < 65536; ++i) {
            big += char((i * 131 + i / 256) % 251);
        }
        d.file("f/big.bin", big);
    }
    // An interceptor may capture a test's local variables by reference, so it must not outlive the
    // test.
    ~RandomnessWindows() override { ui::SetModalInterceptor(nullptr); }

    // Only the caption, path and length follow the arguments. The size and randomness texts are
    // fixed, so a window for big.bin also shows 1,000 bytes.
    GraphicSetup GraphicOf(const char *name, int64_t length) {
        GraphicSetup g;
        g.caption = QString("Input file: ") + name;
        g.filesize = "Filesize = 1,000 bytes";
        g.randomness = "Randomness = 0.500";
        g.path = d.drive(QString("f\\") + name);
        g.length = length;
        return g;
    }

    TempDrive d;
};

TEST_F(RandomnessWindows, GraphicWindowDisplaysThenCloses) {
    GraphicWindow w(GraphicOf("data.bin", 1000));
    w.show();
    EXPECT_EQ(w.windowTitle(), "Input file: data.bin");
    EXPECT_EQ(Text(w, "lblFilesize"), "Filesize = 1,000 bytes");
    EXPECT_EQ(Text(w, "lblRandomness"), "Randomness = 0.500");
    EXPECT_EQ(Text(w, "lblProgressBar"), kEmpty);
    // The bar's characters line up: every glyph is as wide as any other
    // (asked of the glyphs, since some monospaced fonts do not say so).
    const QFontMetrics bar(w.findChild<QLabel *>("lblProgressBar")->font());
    EXPECT_EQ(bar.horizontalAdvance('i'), bar.horizontalAdvance('W'));
    QPushButton *display = Button(w, "cmdDisplay");
    EXPECT_EQ(display->text(), "&Display");
    EXPECT_EQ(w.clock.interval(), 500);
    EXPECT_FALSE(w.clock.isActive());

    // The whole plot runs inside this click, so the caption has already passed Stop and the clock
    // has been stopped again.
    QTest::mouseClick(display, Qt::LeftButton);
    EXPECT_EQ(display->text(), "&Close");
    EXPECT_EQ(Text(w, "lblProgressBar"), kFull);
    EXPECT_FALSE(w.clock.isActive());
    EXPECT_EQ(w.model.counts().Count('q', 'q'), 500u);

    // The plot area shows the one pair; the shaded view is one click away.
    auto *picture = w.findChild<PlotArea *>("Picture1");
    const QRect r = picture->PlotRect();
    const QImage shot = picture->grab().toImage();
    // 'q' is 113. The first term finds the start of its cell and the second moves to the middle:
    // in a plot 512 pixels wide, 226 + 1 = 227. Both bytes are equal, so the offset serves for x
    // and y.
    const int at = 'q' * r.width() / 256 + r.width() / 512;
    EXPECT_EQ(qGray(shot.pixel(r.x() + at, r.y() + at)), 255);
    EXPECT_EQ(qGray(shot.pixel(r.x() + 1, r.y() + 1)), 0);
    EXPECT_EQ(w.view(), PlotView::Points);
    QTest::mouseClick(w.findChild<QCheckBox *>("chkShaded"), Qt::LeftButton);
    EXPECT_EQ(w.view(), PlotView::Shaded);

    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_TRUE(display->hasFocus()) << "a click on the plot gives the button the focus";
    QTest::mouseClick(display, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// Enter presses the button wherever the focus is; every control has its own
// access key (Alt+H shades, Alt+D displays, Alt+C closes).
TEST_F(RandomnessWindows, KeyboardDrivesTheGraphicWindow) {
    GraphicWindow w(GraphicOf("data.bin", 1000));
    w.show();
    // Keyboard focus and access keys need an active window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    QPushButton *display = Button(w, "cmdDisplay");
    auto *shaded = w.findChild<QCheckBox *>("chkShaded");
    EXPECT_EQ(shaded->text(), "S&hade by pair count");
    EXPECT_TRUE(display->hasFocus());
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(display->text(), "&Close");
    EXPECT_EQ(Text(w, "lblProgressBar"), kFull);
    QTest::keyClick(&w, Qt::Key_H, Qt::AltModifier);
    // An access key presses the box with a short animation and the toggle follows on release, so
    // the state is polled.
    QTRY_VERIFY(shaded->isChecked());
    shaded->setFocus();
    // The check box does not use Enter itself, so the key passes up to the dialog, which presses
    // its default button.
    QTest::keyClick(shaded, Qt::Key_Enter);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);

    GraphicWindow again(GraphicOf("data.bin", 1000));
    again.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&again));
    QTest::keyClick(&again, Qt::Key_D, Qt::AltModifier);
    QTRY_COMPARE(Button(again, "cmdDisplay")->text(), QString("&Close"));
    QTest::keyClick(&again, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(!again.isVisible());
}

TEST_F(RandomnessWindows, StopDuringThePlotThenClose) {
    GraphicWindow w(GraphicOf("big.bin", 65536));
    // Lets the plot yield as often as it can, so that the timer below gets its turns before the
    // file is finished.
    w.model.yieldIntervalMs = 0;
    w.show();
    QPushButton *display = Button(w, "cmdDisplay");
    QString captionWhileRunning;
    int ticks = 0;
    // A timer of 0 ms fires whenever the plot lets events run.
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (++ticks == 3) {
            captionWhileRunning = display->text();
            EXPECT_TRUE(w.clock.isActive());
            // The tick is made by hand, since the clock's 500 ms may not pass during so short a
            // plot.
            w.Tick();
            QTest::mouseClick(display, Qt::LeftButton); // Stop
            during.stop();
        }
    });
    during.start();
    // The timer above fires from inside this click, and its own click on Stop is nested in it. The
    // caption is back to Close by the time this returns, which is why the timer had to save it.
    QTest::mouseClick(display, Qt::LeftButton);
    EXPECT_EQ(captionWhileRunning, "&Stop");
    EXPECT_EQ(display->text(), "&Close");
    const QString bar = Text(w, "lblProgressBar");
    EXPECT_NE(bar, kFull);
    EXPECT_NE(bar, kEmpty) << "the bar stays where it stood";
    EXPECT_EQ(bar.size(), 43);
    // All 65536 bytes would give 32768 pairs, so a lower number shows that the plot ended early.
    EXPECT_LT(w.model.counts().Pairs(), 32768u);
    EXPECT_FALSE(w.clock.isActive());
    QTest::mouseClick(display, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(RandomnessWindows, ClosingTheWindowEndsARunningPlot) {
    GraphicWindow w(GraphicOf("big.bin", 65536));
    w.model.yieldIntervalMs = 0;
    w.show();
    // Fires when the plot lets events run, so the window closes while the click is still in
    // progress. QDialog turns the close into reject(), which tells the model to end.
    QTimer::singleShot(0, &w, [&] { w.close(); });
    QTest::mouseClick(Button(w, "cmdDisplay"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.model.state(), GraphicModel::State::Finished);
    EXPECT_LT(w.model.counts().Pairs(), 32768u);
}

// The menu on the real main screen.
class MenuOnMainScreen : public RandomnessWindows {
protected:
    // The services reach view and runs through this at the time of the call, because both are
    // created after the window that receives the services.
    MenuOnMainScreen() {
        setup::MainScreen::Environment env;
        env.notSpecified = "(not specified)";
        env.nextRunSetupPath = d.drive("vorlix.opn");
        env.randomness = [](const QString &path, int32_t min) { return files::Fr(path, min); };
        env.specDialog = [](const setup::SpecDialogRequest &) { return std::nullopt; };
        env.eraseKey = [] {};
        model = std::make_unique<setup::MainScreen>(env);
        model->InitialiseSetup();
        model->FinishStartup();
        setup::MainWindow::Services services;
        services.openHelp = [](int) {};
        services.quit = [] {};
        services.randomnessReport = [this] { view->Open(); };
        // While the window is being built runs is still null, and the check covers a question
        // asked that early.
        services.busy = [this] { return runs && runs->Busy(); };
        window = std::make_unique<setup::MainWindow>(*model, services, "Vorlix 1.01");
        runs = std::make_unique<runner::RunnerWindows>(*model, window.get(), widgetsUi,
                                                       [this] { window->Refresh(); });
        menu = std::make_unique<RandomnessMenu>(
            *model, WindowEnvironment(*window, *model, *runs, env.randomness));
        view = std::make_unique<RandomnessMenuView>(*window, *menu);
        window->show();
    }

    // Also finds the buttons of the randomness menu, since its view is a child of the window.
    QWidget *Widget(const char *name) { return window->findChild<QWidget *>(name); }

    // The order matters: members are destroyed in reverse, so the view goes first and the model,
    // which the others refer to, goes last.
    std::unique_ptr<setup::MainScreen> model;
    std::unique_ptr<setup::MainWindow> window;
    ui::WidgetsUi widgetsUi;
    std::unique_ptr<runner::RunnerWindows> runs;
    std::unique_ptr<RandomnessMenu> menu;
    std::unique_ptr<RandomnessMenuView> view;
};

TEST_F(MenuOnMainScreen, OpensBesideTheButtonAndNotNowCloses) {
    QWidget *button = Widget("cmdRandomnessReport");
    ASSERT_TRUE(button->isEnabled());
    {
        ui::ScriptedUi user;
        user.answerBox(ui::Answer::Ok);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(user.boxes().size(), 1u);
        EXPECT_EQ(user.boxes()[0].text, "Neither input files nor output files are specified.");
    }
    EXPECT_FALSE(view->isVisible());

    // Only the input set is given, so the menu must enable its input button and leave the output
    // button disabled.
    model->setup.astrDirpath[operation::kInput] = d.drive("f\\");
    model->setup.astrFilespec[operation::kInput] = "*.*";
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(view->isVisible());
    const QPoint beside = button->mapTo(window.get(), QPoint(button->width(), 0));
    EXPECT_GT(view->x(), beside.x());
    EXPECT_EQ(view->y(), beside.y());
    EXPECT_FALSE(Widget("fraMenu")->isEnabled());
    EXPECT_TRUE(Widget("cmdSpecifyFiles_2")->isEnabled());
    EXPECT_FALSE(Widget("cmdSpecifyFiles_3")->isEnabled());
    EXPECT_EQ(Button(*view, "cmdSpecifyFiles_2")->text(), "&Input file(s)");
    EXPECT_EQ(Button(*view, "cmdSpecifyFiles_3")->text(), "&Output file(s)");

    // "Not now", and Escape as "Not now".
    for (bool escape : {false, true}) {
        // On the first pass the menu is still open from the checks above; the second has to open
        // it again.
        if (escape) {
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(view->isVisible());
            QTest::keyClick(Widget("cmdSpecifyFiles_2"), Qt::Key_Escape);
        } else {
            QTest::mouseClick(Button(*view, "cmdNoRandomnessReport"), Qt::LeftButton);
        }
        EXPECT_FALSE(view->isVisible());
        EXPECT_TRUE(Widget("fraMenu")->isEnabled());
        EXPECT_EQ(window->focusWidget(), button);
    }
}

TEST_F(MenuOnMainScreen, InputFileOpensTheGraphicWindow) {
    model->setup.astrDirpath[operation::kInput] = d.drive("f\\");
    model->setup.astrFilespec[operation::kInput] = "data.bin";
    QString title, filesize, bar, finalCaption;
    // Both start with the value that fails the test, so an interceptor that is not called is
    // noticed.
    bool mainMenuEnabled = true, statusShown = true;
    // Plays the user while the dialog is open. What it sees is copied out and checked after the
    // clicks below have returned.
    ui::SetModalInterceptor([&](QDialog &dialog) {
        title = dialog.windowTitle();
        filesize = Text(dialog, "lblFilesize");
        mainMenuEnabled = Widget("fraMenu")->isEnabled();
        statusShown = Widget("lblPerformingReliabilityTest")->isVisible();
        QTest::mouseClick(Button(dialog, "cmdDisplay"), Qt::LeftButton);
        bar = Text(dialog, "lblProgressBar");
        finalCaption = Button(dialog, "cmdDisplay")->text();
        QTest::mouseClick(Button(dialog, "cmdDisplay"), Qt::LeftButton);
    });
    QTest::mouseClick(Widget("cmdRandomnessReport"), Qt::LeftButton);
    QTest::mouseClick(Widget("cmdSpecifyFiles_2"), Qt::LeftButton);
    EXPECT_EQ(title, "Input file: data.bin");
    EXPECT_EQ(filesize, "Filesize = 1,000 bytes");
    EXPECT_EQ(bar, kFull);
    EXPECT_EQ(finalCaption, "&Close");
    EXPECT_FALSE(mainMenuEnabled) << "the main screen waits for the window";
    EXPECT_FALSE(statusShown) << "\"Checking file ...\" is gone once measured";
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(Widget("fraMenu")->isEnabled());
    EXPECT_EQ(window->focusWidget(), Widget("cmdRandomnessReport"));
}

TEST_F(MenuOnMainScreen, OutputFilesGiveTheSetReportInTheReportWindow) {
    model->setup.astrDirpath[operation::kOutput] = d.drive("f\\");
    model->setup.astrFilespec[operation::kOutput] = "*.txt";
    bool lockedDuringListing = false;
    // Each yield overwrites the flag, so it tells whether the button was locked at the last one.
    runs->report().services.onYield = [&] {
        lockedDuringListing = !Widget("cmdRandomnessReport")->isEnabled();
    };
    QTest::mouseClick(Widget("cmdRandomnessReport"), Qt::LeftButton);
    ASSERT_TRUE(Widget("cmdSpecifyFiles_3")->isEnabled());
    QTest::mouseClick(Widget("cmdSpecifyFiles_3"), Qt::LeftButton);
    QWidget &report = runs->window();
    EXPECT_TRUE(report.isVisible());
    EXPECT_EQ(report.windowTitle(), "Randomness report for output files *.txt");
    const QString text = report.findChild<QPlainTextEdit *>("txbText")->toPlainText();
    // Only text.txt matches. Its 40 bytes are too few for a randomness value, so the value column
    // holds eight spaces. The comparison stops before the end of the report, which carries a date
    // and time.
    EXPECT_TRUE(text.startsWith(QString::fromStdString(d.host().string()) +
                                "/f/\n        text.txt (40 bytes)   \n\n"))
        << text;
    EXPECT_TRUE(lockedDuringListing);
    EXPECT_TRUE(Widget("cmdRandomnessReport")->isEnabled());
    EXPECT_TRUE(Widget("fraMenu")->isEnabled());
    EXPECT_FALSE(runs->Busy());
}

} // namespace
} // namespace vorlix::randomness
