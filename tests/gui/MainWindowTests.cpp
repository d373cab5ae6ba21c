// Vorlix - the main window and the specification dialogs, offscreen.
#include "FilesTestSupport.h"

#include "FormCommon.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "ScriptedUi.h"
#include "SpecifyFilesDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>

namespace vorlix::setup {
namespace {

using files::test::TempDrive;

class Gui : public ::testing::Test {
protected:
    Gui() {
        d.file("docs/report.txt", "hello");
        d.file("docs/notes", "n");
        env.version = "1.01";
        env.notSpecified = "(not specified)";
        env.nextRunSetupPath = d.drive("vorlix.opn");
        env.randomness = [](const QString &, int32_t) { return 0.5; };
        env.specDialog = [](const SpecDialogRequest &r) {
            SpecifyFilesDialog dialog(r.side);
            dialog.Activate(r.folder, r.numFiles, r.encrypting);
            ui::ShowModal(dialog);
            return dialog.Choice();
        };
        model = std::make_unique<MainScreen>(env);
        model->InitialiseSetup();
        model->FinishStartup();
        window = std::make_unique<MainWindow>(
            *model, MainWindow::Services{[this](int h) { helpHeadings.push_back(h); }, [] {}, {}},
            "Vorlix 1.01");
        window->show();
    }
    ~Gui() override { ui::SetModalInterceptor(nullptr); }

    QString label(const char *name) { return window->findChild<QLabel *>(name)->text(); }
    QPushButton *button(const char *name) { return window->findChild<QPushButton *>(name); }

    TempDrive d;
    MainScreen::Environment env;
    std::unique_ptr<MainScreen> model;
    std::unique_ptr<MainWindow> window;
    std::vector<int> helpHeadings;
};

TEST_F(Gui, ButtonsActOnReleaseAndRightButtonOpensHelp) {
    EXPECT_EQ(label("lblFunction"), "Encryption");
    QTest::mouseClick(button("cmdFunction"), Qt::LeftButton);
    EXPECT_EQ(label("lblFunction"), "Decryption");
    EXPECT_EQ(button("cmdKeyFrom")->text(), "Decryption key");
    QTest::mouseClick(button("cmdFunction"), Qt::MiddleButton);
    EXPECT_EQ(label("lblFunction"), "Encryption");
    QTest::mouseClick(button("cmdFunction"), Qt::RightButton);
    QTest::mouseClick(button("cmdSubdirectories"), Qt::RightButton);
    EXPECT_EQ(helpHeadings, (std::vector<int>{1, 4}));
    EXPECT_EQ(label("lblFunction"), "Encryption");
    // Not built yet: they do not pretend to work.
    EXPECT_FALSE(button("cmdDoIt")->isEnabled());
}

TEST_F(Gui, ReleaseRightAfterAFileDialogIsIgnored) {
    ui::ScriptedUi user;
    user.chooseFile(QString());
    QTest::mouseClick(button("cmdSingleFile"), Qt::LeftButton);
    QTest::mouseClick(button("cmdFunction"), Qt::LeftButton);
    EXPECT_EQ(label("lblFunction"), "Encryption") << "the release came within 1000 ms";
    model->Clock2Fired();
    QTest::mouseClick(button("cmdFunction"), Qt::LeftButton);
    EXPECT_EQ(label("lblFunction"), "Decryption");
}

TEST_F(Gui, SetupMenuOpensAndCloses) {
    QTest::mouseClick(button("cmdSetup"), Qt::LeftButton);
    QWidget *fraSetup = window->findChild<QWidget *>("fraSetup");
    EXPECT_TRUE(fraSetup->isVisible());
    EXPECT_FALSE(window->findChild<QWidget *>("fraMenu")->isEnabled());
    QTest::mouseClick(fraSetup->findChild<QPushButton *>("cmdSaveSetup"), Qt::LeftButton);
    QWidget *picSave = window->findChild<QWidget *>("picSaveSetup");
    EXPECT_TRUE(picSave->isVisible());
    QTest::mouseClick(picSave->findChild<QPushButton *>("cmdDontSaveSetup"), Qt::LeftButton);
    EXPECT_FALSE(picSave->isVisible());
    EXPECT_TRUE(window->findChild<QWidget *>("fraMenu")->isEnabled());
}

TEST_F(Gui, InputExtensionThroughTheRealDialog) {
    model->setup.astrDirpath[kInput] = d.drive("docs\\");
    std::vector<QString> captions;
    int shown = 0;
    ui::ScriptedUi user;
    user.answerBox(ui::Answer::Ok); // the extension error
    ui::SetModalInterceptor([&](QDialog &dialog) {
        ++shown;
        captions.push_back(dialog.windowTitle());
        EXPECT_TRUE(dialog.findChild<QRadioButton *>("optSingleFile")->isChecked());
        EXPECT_EQ(dialog.findChild<QListWidget *>("File")->count(), 2);
        auto *box = dialog.findChild<QLineEdit *>("txbExtension");
        QTest::keyClicks(box, "tar.gz"); // typing selects the extension option
        EXPECT_TRUE(dialog.findChild<QRadioButton *>("optExtension")->isChecked());
        QTest::mouseClick(dialog.findChild<QPushButton *>("cmdAccept"), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << "a dotted extension keeps the dialog open";
        box->setText("*.txt");
        QTest::keyClick(box, Qt::Key_Return); // Enter acts as Accept
    });
    QTest::mouseClick(button("cmdSpecifyFiles_0"), Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(captions, std::vector<QString>{"Specify input files"});
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, "Extension must not contain \".\".");
    EXPECT_EQ(model->setup.astrFilespec[kInput], "*.txt");
    EXPECT_EQ(label("lblFiles2_0"), "(All files with extension \"txt\".)");
}

TEST_F(Gui, EmptyFolderDialogSelectsTheExtension) {
    SpecifyFilesDialog dialog(1);
    dialog.Activate(d.drive("docs\\"), 0, true);
    EXPECT_FALSE(dialog.findChild<QRadioButton *>("optSingleFile")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QListWidget *>("File")->isEnabled());
    EXPECT_TRUE(dialog.findChild<QRadioButton *>("optExtension")->isChecked());
    EXPECT_EQ(dialog.findChild<QRadioButton *>("optNewFile")->text(), "Encrypt to a new file:");
    EXPECT_EQ(dialog.findChild<QLabel *>("lblSingleFile")->text(), "(which will be overwritten):");
}

TEST(HelpWindowTest, OpensAtEveryHeading) {
    HelpWindow help;
    for (int heading = 0; heading <= 14; ++heading) {
        help.OpenAt(heading);
        EXPECT_TRUE(help.textCursor().block().text().startsWith(QString::number(heading) + ". "))
            << "heading " << heading;
    }
}

} // namespace
} // namespace vorlix::setup
