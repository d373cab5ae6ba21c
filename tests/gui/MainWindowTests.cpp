// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the main window and the specification dialogs, offscreen.
#include "FilesTestSupport.h"

#include "FormCommon.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "ScriptedUi.h"
#include "SpecifyFilesDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>

namespace vorlix::setup {
namespace {

using files::test::TempDrive;

// Drives the main window and the file specification dialogs as a user would, with synthetic
// clicks, keys and drops, then reads back labels, focus and model state. Each test starts from a
// temporary drive and an environment whose hooks are filled in before the model is built; the
// model is initialised and started before the window takes a reference to it. Help requests end up
// as heading numbers in a vector, and modal dialogs go through ui::ShowModal, where a test can
// install an interceptor to act while the dialog is open. Scripted answers must be queued before
// the click or key that needs them. The help window is tested on its own, without the fixture.
class Gui : public ::testing::Test {
protected:
    Gui() {
        // These two files are what the dialogs list for docs: the tests rely on a count of 2 and
        // on one name with the extension "txt" and one with none.
        d.file("docs/report.txt", "hello");
        d.file("docs/notes", "n");
        env.version = "1.01";
        env.notSpecified = "(not specified)";
        env.nextRunSetupPath = d.drive("vorlix.opn");
        // A constant in place of a random source keeps every run the same.
        env.randomness = [](const QString &, int32_t) { return 0.5; };
        // Runs the real dialog rather than a canned reply, so that a click on the main window
        // travels through Activate, the modal loop and Choice back into the model. A cancelled
        // dialog comes back as an empty optional.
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
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor. The keyboard tests depend on the active window, since focus is only given
        // to widgets of that window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The interceptors installed by the tests capture locals of the test body by reference. Those
    // locals are gone once the body ends, so the hook must not outlive the test.
    ~Gui() override { ui::SetModalInterceptor(nullptr); }

    // The name must be that of an existing QLabel: findChild returns null for an unknown one, and
    // the result is dereferenced at once.
    QString label(const char *name) { return window->findChild<QLabel *>(name)->text(); }
    QPushButton *button(const char *name) { return window->findChild<QPushButton *>(name); }

    TempDrive d;
    MainScreen::Environment env;
    std::unique_ptr<MainScreen> model;
    // Declared after the model, so destroyed before it: the window holds on to *model.
    std::unique_ptr<MainWindow> window;
    std::vector<int> helpHeadings;
};

// Left and middle clicks both toggle the function, so two of them lead from Encryption to
// Decryption and back. The right clicks must only record help headings, 1 and then 4, and leave
// the label as it was.
TEST_F(Gui, ButtonsActOnReleaseAndRightButtonOpensHelp) {
    EXPECT_EQ(label("lblFunction"), "Encryption");
    QTest::mouseClick(button("cmdFunction"), Qt::LeftButton);
    EXPECT_EQ(label("lblFunction"), "Decryption");
    EXPECT_EQ(ui::WithoutAccessKey(button("cmdKeyFrom")->text()), "Decryption key");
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
    // Fires the timer handler by hand, which ends the pause without the test having to wait for a
    // second.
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
    // Queued before the dialog opens, because the message box appears in the middle of the
    // interceptor, at the first Accept.
    user.answerBox(ui::Answer::Ok); // the extension error
    // Plays the user while the dialog is open. The first try, "tar.gz", holds a dot and is refused
    // with a message; the second, "*.txt", is accepted with Enter. The outer click returns only
    // after this has run, so the checks below it see the final result.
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
    // ASSERT, since the next line indexes the first box.
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, "Extension must not contain \".\".");
    EXPECT_EQ(model->setup.astrFilespec[kInput], "*.txt");
    // The label names the bare extension: the "*." of the stored "*.txt" is dropped.
    EXPECT_EQ(label("lblFiles2_0"), "(All files with extension \"txt\".)");
}

TEST_F(Gui, EmptyFolderDialogSelectsTheExtension) {
    SpecifyFilesDialog dialog(1);
    // The folder really holds the fixture's two files; the test presents it as empty through the
    // file count of 0.
    dialog.Activate(d.drive("docs\\"), 0, true);
    EXPECT_FALSE(dialog.findChild<QRadioButton *>("optSingleFile")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QListWidget *>("File")->isEnabled());
    EXPECT_TRUE(dialog.findChild<QRadioButton *>("optExtension")->isChecked());
    EXPECT_EQ(ui::WithoutAccessKey(dialog.findChild<QRadioButton *>("optNewFile")->text()),
              "Encrypt to a new file:");
    EXPECT_EQ(dialog.findChild<QLabel *>("lblSingleFile")->text(), "(which will be overwritten):");
}

// Unlike a dotted extension, which keeps the dialog open, this name closes it without a result.
// "..\escaped.enc" typed for docs would land in the parent of docs. The caller sees an empty
// Choice, the same as after Cancel.
TEST_F(Gui, OutputNameLeadingOutOfItsFolderIsNotAccepted) {
    SpecifyFilesDialog dialog(kOutput);
    dialog.Activate(d.drive("docs\\"), 0, true);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QLineEdit *>("txbNewFile"), Qt::LeftButton);
    QTest::keyClicks(dialog.findChild<QLineEdit *>("txbNewFile"), "..\\escaped.enc");
    QTest::mouseClick(dialog.findChild<QPushButton *>("cmdAccept"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.blnAccept);
    EXPECT_FALSE(dialog.Choice().has_value());
}

TEST(HelpWindowTest, OpensAtEveryHeadingAndClosesFromTheKeyboard) {
    HelpWindow help;
    // The prefix includes the full stop and the space, so that heading 1 is not satisfied by a
    // section such as "14. ". The cursor's block is checked, which shows that OpenAt moved to the
    // section and did not merely load the text.
    for (int heading = 0; heading <= 14; ++heading) {
        help.OpenAt(heading);
        EXPECT_TRUE(
            help.browser()->textCursor().block().text().startsWith(QString::number(heading) + ". "))
            << "heading " << heading;
    }
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    QTest::keyClick(help.browser(), Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible());
    // The same window is opened again after each way of closing it, so closing must leave it
    // usable.
    help.OpenAt(3);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    QTest::keyClick(help.browser(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(help.isVisible());
    help.OpenAt(3);
    QTest::mouseClick(help.findChild<QPushButton *>("cmdClose"), Qt::LeftButton);
    EXPECT_FALSE(help.isVisible());
}

// The keyboard acts at once after a file dialog: the one-second pause is for
// mouse releases left over from closing it.
TEST_F(Gui, KeysActRightAfterAFileDialog) {
    ui::ScriptedUi user;
    user.chooseFile(QString());
    QTest::keyClick(button("cmdSingleFile"), Qt::Key_Space);
    // Makes sure the pause is running; without it the ignored click below would prove nothing. The
    // mouse click leaves Encryption, Space then changes to Decryption, and Alt+F changes back.
    ASSERT_TRUE(model->blnIgnoreClicks);
    QTest::mouseClick(button("cmdFunction"), Qt::LeftButton);
    EXPECT_EQ(label("lblFunction"), "Encryption");
    QTest::keyClick(button("cmdFunction"), Qt::Key_Space);
    EXPECT_EQ(label("lblFunction"), "Decryption");
    QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier); // "&Function"
    EXPECT_EQ(label("lblFunction"), "Encryption");
}

// Enter presses the focused button as Space does: on the main screen, in
// its menus and in dialogs (there not the default button, when another
// button has the focus); a letter typed into an open menu is its access key.
// The manual in the user's language where it has one, with the same
// numbered sections (the buttons open them by number).
TEST(Help, ManualInTheUsersLanguage) {
    // Collects the first word of each second-level heading, for instance "3." from "3. Some
    // title". Only the numbers are kept, so manuals in different languages can be compared.
    const auto headings = [](HelpWindow &help) {
        QStringList found;
        for (QTextBlock b = help.browser()->document()->begin(); b.isValid(); b = b.next()) {
            if (b.blockFormat().headingLevel() == 2) {
                found << b.text().section(QLatin1Char(' '), 0, 0);
            }
        }
        return found;
    };
    HelpWindow english;
    EXPECT_TRUE(english.browser()->toPlainText().startsWith("Vorlix user manual"));
    // The manual is chosen while the window is constructed, so the German default needs to last
    // only for that one line. It is process-wide and is put back at once, or later tests would run
    // in German.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    HelpWindow german;
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(german.browser()->toPlainText().startsWith("Vorlix-Benutzerhandbuch"));
    EXPECT_EQ(headings(german), headings(english));
    // Sections 0 to 14, the range that OpenAt is tested with. A missing or extra section in one
    // language would make the buttons open the wrong topic.
    EXPECT_EQ(headings(english).size(), 15);
}

TEST_F(Gui, EnterPressesTheFocusedButtonAndLettersChooseInOpenMenus) {
    button("cmdFunction")->setFocus();
    QTest::keyClick(button("cmdFunction"), Qt::Key_Return);
    EXPECT_EQ(label("lblFunction"), "Decryption");
    // The keypad's Enter has a key code of its own, different from Return, so both are tried.
    QTest::keyClick(button("cmdFunction"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(label("lblFunction"), "Encryption");

    auto *fraSetup = window->findChild<QWidget *>("fraSetup");
    button("cmdSetup")->setFocus();
    QTest::keyClick(button("cmdSetup"), Qt::Key_Return);
    ASSERT_TRUE(fraSetup->isVisible());
    // Sent to whichever widget has the focus, because opening the menu moves it from cmdSetup into
    // the menu.
    QTest::keyClicks(QApplication::focusWidget(), "qz"); // no access keys: nothing happens
    EXPECT_TRUE(fraSetup->isVisible());
    QTest::keyClicks(QApplication::focusWidget(), "n"); // "&Not now"
    EXPECT_FALSE(fraSetup->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), button("cmdSetup"));
    QTest::keyClick(button("cmdSetup"), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), "s"); // "&Save setup"
    auto *picSave = window->findChild<QWidget *>("picSaveSetup");
    ASSERT_TRUE(picSave->isVisible());
    QWidget *focused = QApplication::focusWidget();
    // Tab moves off the button that got the focus on opening, so that Return is seen to press the
    // focused button and not simply the first one.
    QTest::keyClick(focused, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "cmdDontSaveSetup");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(picSave->isVisible());

    // In a dialog: Enter on the focused Cancel cancels, though Accept is the
    // dialog's default.
    model->setup.astrDirpath[kInput] = d.drive("docs\\");
    bool cancelled = false;
    ui::SetModalInterceptor([&](QDialog &dialog) {
        auto *cancel = dialog.findChild<QPushButton *>("cmdCancel");
        EXPECT_TRUE(dialog.findChild<QPushButton *>("cmdAccept")->isDefault());
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Return);
        // Read before reject(), which closes the dialog in any case and would hide an Enter that
        // did nothing.
        cancelled = !dialog.isVisible();
        dialog.reject();
    });
    // Kept to show that cancelling leaves the stored file specification untouched.
    const QString before = model->setup.astrFilespec[kInput];
    button("cmdSpecifyFiles_0")->setFocus();
    QTest::keyClick(button("cmdSpecifyFiles_0"), Qt::Key_Return);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(model->setup.astrFilespec[kInput], before);
}

// Escape leaves the save menu in one step: the main menu is enabled again and the focus is on
// cmdSetup, not on a button of the setup menu in between. Each later part starts from cmdSetup or
// cmdKeyFrom, so it needs the part before it to have closed its menu.
TEST_F(Gui, EscapeClosesSubMenusAndFocusGoesBackToTheirButton) {
    auto *fraSetup = window->findChild<QWidget *>("fraSetup");
    auto *picSave = window->findChild<QWidget *>("picSaveSetup");
    auto *picKey = window->findChild<QWidget *>("picKeyFrom");
    auto focus = [&] { return QApplication::focusWidget()->objectName(); };

    QTest::keyClick(button("cmdSetup"), Qt::Key_Space);
    EXPECT_EQ(focus(), "cmdSaveSetup");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(picSave->isVisible());
    EXPECT_EQ(focus(), "cmdSaveSetupForNextRun");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(picSave->isVisible());
    EXPECT_TRUE(window->findChild<QWidget *>("fraMenu")->isEnabled());
    EXPECT_EQ(focus(), "cmdSetup");

    QTest::keyClick(button("cmdSetup"), Qt::Key_Space);
    ASSERT_TRUE(fraSetup->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(fraSetup->isVisible());
    EXPECT_TRUE(window->findChild<QWidget *>("lblSetupFilename")->isVisible());
    EXPECT_EQ(focus(), "cmdSetup");

    // "Not now" and the other ways out focus Setup as well.
    QTest::keyClick(button("cmdSetup"), Qt::Key_Space);
    QTest::mouseClick(fraSetup->findChild<QPushButton *>("cmdKeepSetup"), Qt::LeftButton);
    EXPECT_EQ(focus(), "cmdSetup");

    QTest::keyClick(button("cmdKeyFrom"), Qt::Key_Space);
    ASSERT_TRUE(picKey->isVisible());
    // The label is blank while the key menu is open; Escape must bring back the text for a key
    // that is not specified.
    EXPECT_EQ(label("lblKeyFrom"), "");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(picKey->isVisible());
    EXPECT_EQ(label("lblKeyFrom"), "(not specified)");
    EXPECT_EQ(focus(), "cmdKeyFrom");
}

TEST_F(Gui, F1OpensTheTopicOfTheFocusedButton) {
    for (const auto &[name, heading] :
         {std::pair{"cmdSubdirectories", 4}, std::pair{"cmdSpecifyFiles_1", 6},
          std::pair{"cmdQuit", 14}, std::pair{"cmdFunction", 1}}) {
        button(name)->setFocus();
        QTest::keyClick(button(name), Qt::Key_F1);
        EXPECT_EQ(helpHeadings.back(), heading) << name;
    }
    QTest::keyClick(button("cmdSetup"), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(helpHeadings.back(), 11);
    // Four topics from the loop and one from the setup menu: each F1 opened help exactly once.
    EXPECT_EQ(helpHeadings.size(), 5u);
}

// Every visible, enabled button and option of a window has its own access
// key, and the mark leaves the caption's words as they are.
void ExpectDistinctAccessKeys(QWidget *w) {
    // Maps the lower-case key to the caption that uses it, so that a clash can name both captions.
    std::map<QChar, QString> seen;
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        // Menus that are closed or disabled may reuse a letter, since their buttons cannot be
        // reached at the same time. The check therefore has to be repeated for each state of the
        // window.
        if (!b->isVisible() || !b->isEnabled()) {
            continue;
        }
        const QString text = b->text();
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        // Ends only this helper, not the calling test. It also keeps the next line from reading a
        // character after a mark that was not found.
        ASSERT_GE(at, 0) << "no access key: " << text;
        // The character after the mark is the key: "Output file(s) s&ame?" gives "a". Lower case
        // makes "&S" and "&s" count as the same key.
        const QChar key = text[at + 1].toLower();
        EXPECT_EQ(seen.count(key), 0u) << text << " and " << seen[key] << " share " << QString(key);
        seen[key] = text;
    }
}

TEST_F(Gui, AccessKeysAreDistinctAndOpenWhatTheyName) {
    // The main screen first, then the setup menu, the save menu and the key menu, each while it is
    // open. Escape closes a menu before the next is opened.
    ExpectDistinctAccessKeys(window.get());
    EXPECT_EQ(button("cmdOutputFilesSame")->text(), "Output file(s) s&ame?");
    QTest::keyClick(button("cmdSetup"), Qt::Key_Space);
    ExpectDistinctAccessKeys(window.get());
    QTest::mouseClick(window->findChild<QPushButton *>("cmdSaveSetup"), Qt::LeftButton);
    ExpectDistinctAccessKeys(window.get());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(button("cmdKeyFrom"), Qt::Key_Space);
    ExpectDistinctAccessKeys(window.get());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Both sides, each for encryption and decryption, as the captions depend on these: four
    // dialogs in all.
    for (int s = 0; s < 2; ++s) {
        for (bool encrypting : {true, false}) {
            SpecifyFilesDialog dialog(s);
            dialog.Activate(d.drive("docs\\"), 2, encrypting);
            dialog.show();
            ExpectDistinctAccessKeys(&dialog);
        }
    }
    // Alt+L in the open setup menu: "Load setup".
    QTest::keyClick(button("cmdSetup"), Qt::Key_Space);
    ui::ScriptedUi user;
    user.chooseFile(QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
    // Waits with QTRY because the file dialog may open from the event loop, after the key press
    // has returned.
    QTRY_COMPARE(user.fileDialogs().size(), 1);
    EXPECT_TRUE(user.fileDialogs()[0].startsWith("open: Specify operation file to be loaded"));
}

TEST_F(Gui, SpecificationDialogKeys) {
    SpecifyFilesDialog dialog(kInput);
    dialog.Activate(d.drive("docs\\"), 2, true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto *single = dialog.findChild<QRadioButton *>("optSingleFile");
    auto *extension = dialog.findChild<QLineEdit *>("txbExtension");
    auto *list = dialog.findChild<QListWidget *>("File");
    // Tab moves through the text boxes without selecting their options.
    extension->setFocus();
    // Tab leaves the extension box and Shift+Tab comes back to it; the single file option stays
    // chosen throughout. Only the typed "t" switches the option.
    QTest::keyClick(extension, Qt::Key_Tab);
    EXPECT_TRUE(single->isChecked());
    QTest::keyClick(dialog.findChild<QLineEdit *>("txbFilespec"), Qt::Key_Backtab,
                    Qt::ShiftModifier);
    EXPECT_TRUE(single->isChecked());
    QTest::keyClicks(extension, "t");
    EXPECT_TRUE(dialog.findChild<QRadioButton *>("optExtension")->isChecked());
    // Enter accepts wherever the focus is.
    single->setChecked(true);
    list->setFocus();
    // Looks the row up by name, so the test does not depend on the order of the list.
    list->setCurrentRow(list->row(list->findItems("report.txt", Qt::MatchExactly).value(0)));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_TRUE(dialog.Choice().has_value());
    EXPECT_EQ(dialog.Choice()->text, "report.txt");
    // Escape cancels.
    dialog.Activate(d.drive("docs\\"), 2, true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(dialog.findChild<QPushButton *>("cmdCancel"), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Choice().has_value());
}

// Names the program cannot write as paths are listed greyed, with why.
TEST_F(Gui, UnnameableFilesAreListedGreyed) {
    // A colon and a backslash are ordinary characters in a Unix file name, but in the program's
    // drive paths they are the drive mark and the separator.
    d.file("docs/a:b.txt", "x");
    d.file("docs/c\\d.txt", "x");
    SpecifyFilesDialog dialog(kInput);
    // The count of 2 covers the files that can be chosen; the list shows four, with the two greyed
    // ones added.
    dialog.Activate(d.drive("docs\\"), 2, true);
    auto *list = dialog.findChild<QListWidget *>("File");
    ASSERT_EQ(list->count(), 4);
    // Usable names come first: "a:b.txt" is listed after "report.txt", although it would sort
    // before "notes".
    EXPECT_EQ(list->item(0)->text(), "notes");
    EXPECT_EQ(list->item(1)->text(), "report.txt");
    for (int i = 2; i < 4; ++i) {
        const QListWidgetItem *item = list->item(i);
        EXPECT_FALSE(item->flags() & Qt::ItemIsEnabled) << item->text();
        EXPECT_FALSE(item->flags() & Qt::ItemIsSelectable) << item->text();
        EXPECT_TRUE(item->toolTip().startsWith("This name holds \u201C:\u201D or \u201C\\\u201D"))
            << item->text();
    }
    EXPECT_EQ(list->item(2)->text(), "a:b.txt");
    EXPECT_EQ(list->item(3)->text(), "c\\d.txt");
}

// Long names are shortened in their label, with the whole text in the
// tooltip; the window keeps its size and the remarks their column.
TEST_F(Gui, LongNamesDoNotWidenTheWindow) {
    // At its smallest size the window has no spare room that could hide a label asking for more.
    window->resize(window->minimumSizeHint());
    QApplication::processEvents();
    const QSize minimum = window->minimumSizeHint();
    auto *remark = window->findChild<ui::ElidedLabel *>("lblFiles2_0");
    const int remarkX = remark->x();
    const QString folder = d.drive(QString("deep\\") + QString(60, 'f') + "\\last\\");
    const QString name = QString(120, 'n') + ".txt";
    // The fields are set directly, past the dialogs, so ShowBothStatus must work out the texts
    // anew before Refresh puts them on the labels. The events are then processed so that any
    // change of layout has happened before it is measured.
    model->setup.astrDirpath[kInput] = folder;
    model->setup.astrFilespec[kInput] = name;
    model->ShowBothStatus();
    window->Refresh();
    QApplication::processEvents();
    EXPECT_EQ(window->minimumSizeHint(), minimum);
    EXPECT_EQ(remark->x(), remarkX);
    auto *files = window->findChild<ui::ElidedLabel *>("lblFiles_0");
    EXPECT_TRUE(files->IsElided());
    EXPECT_EQ(files->toolTip(), name);
    auto *directory = window->findChild<ui::ElidedLabel *>("lblDirectory_0");
    EXPECT_NE(directory->text(), folder) << "shortened to 70 characters";
    // The whole folder in the form the user knows, never the drive form.
    EXPECT_EQ(directory->toolTip(), d.shown(QString("deep\\") + QString(60, 'f') + "\\last\\"));
    EXPECT_TRUE(directory->toolTip().startsWith('/'));
    // A name that fits has no tooltip.
    model->setup.astrFilespec[kInput] = "a.txt";
    model->ShowBothStatus();
    window->Refresh();
    // The tooltip of the long name must be cleared, not left over from the previous text.
    EXPECT_EQ(files->toolTip(), "");
}

// A 1280x900 screen at scale 2 leaves 640x450 logical pixels; the layout in
// logical pixels is the same at every scale.
TEST_F(Gui, WindowFitsAScreenAtDoubleScaleAndCaptionsFitTheirButtons) {
    const QSize minimum = window->minimumSizeHint();
    // The limits leave 20 pixels of the 640 in width and 30 of the 450 in height.
    EXPECT_LE(minimum.width(), 620);
    EXPECT_LE(minimum.height(), 420);
    window->resize(minimum);
    // A button narrower than its size hint would cut its caption. Hidden buttons are passed over,
    // as their layout may not have been done yet.
    auto captionsFit = [](QWidget *w) {
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            if (b->isVisible()) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName();
            }
        }
    };
    for (const char *opener : {"cmdSetup", "cmdKeyFrom"}) {
        QTest::keyClick(button(opener), Qt::Key_Space);
        QApplication::processEvents();
        captionsFit(window.get());
        for (QFrame *f : window->findChildren<QFrame *>()) {
            if (f->isVisible()) {
                EXPECT_TRUE(window->rect().contains(f->geometry()))
                    << f->objectName() << " " << f->geometry().x() << "," << f->geometry().y()
                    << " " << f->width() << "x" << f->height() << " in " << window->width() << "x"
                    << window->height();
            }
        }
        // Compared as std::string, so that the characters are compared and not the two pointers.
        if (opener == std::string("cmdSetup")) {
            QTest::mouseClick(window->findChild<QPushButton *>("cmdSaveSetup"), Qt::LeftButton);
            QApplication::processEvents();
            captionsFit(window.get());
            EXPECT_TRUE(
                window->rect().contains(window->findChild<QWidget *>("picSaveSetup")->geometry()));
        }
        // Closes the open menu, so that the next opener can be pressed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
}

// A drop on the window (here on one of its labels) sets the input: a file as
// the single input file, a folder with all its files; files of two folders
// get a message. While the setup menu is open the window takes no drop.
TEST_F(Gui, DroppedFilesAndFoldersBecomeTheInput) {
    d.file("other/x.txt", "x");
    // Sends the enter event and then the drop, as Qt does for a real drag, and reports whether
    // both were accepted. sendEvent returns after delivery, so the data can live on the stack, but
    // nothing handled later may still point to it.
    auto drop = [this](const QStringList &relative) {
        QList<QUrl> urls;
        for (const QString &r : relative) {
            urls.append(QUrl::fromLocalFile(QString::fromStdString(d.host(r.toStdString()).string())));
        }
        QMimeData data;
        data.setUrls(urls);
        QWidget *target = window->findChild<QLabel *>("lblFiles_0");
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    ASSERT_TRUE(drop({"docs/report.txt"}));
    // Polls for the label, as the drop may take effect only after the event has been handled.
    QTRY_COMPARE(label("lblFiles_0"), QString("report.txt"));
    EXPECT_EQ(label("lblDirectory_0"), d.shown("docs\\"));
    EXPECT_EQ(label("lblSubdirectories"), "No");

    ASSERT_TRUE(drop({"docs"}));
    QTRY_COMPARE(label("lblFiles_0"), QString("*.*"));
    EXPECT_EQ(label("lblDirectory_0"), d.shown("docs\\"));

    EXPECT_EQ(label("lblOutputFilesSame"), "Yes") << "the output is now the input";

    // Files of two folders: exactly these two, listed in the tooltip.
    ASSERT_TRUE(drop({"docs/report.txt", "other/x.txt"}));
    QTRY_COMPARE(label("lblFiles_0"), QString("2 chosen files"));
    EXPECT_EQ(label("lblFiles2_0"), "(2 files in 2 folders.)");
    EXPECT_EQ(window->findChild<QLabel *>("lblFiles_0")->toolTip(),
              d.shown("docs\\report.txt") + "\n" + d.shown("other\\x.txt"));
    // The model keeps the files in drive form and in the order they were dropped, while the
    // tooltip shows them in the form the user knows.
    EXPECT_EQ(model->setup.selection,
              QStringList({d.drive("docs\\report.txt"), d.drive("other\\x.txt")}));

    QTest::keyClick(button("cmdSetup"), Qt::Key_Space);
    EXPECT_FALSE(drop({"docs/report.txt"})) << "the setup menu is open";
    // Lets pending work run first, so that a refused drop taking effect late would still be
    // noticed in the label.
    QApplication::processEvents();
    EXPECT_EQ(label("lblFiles_0"), "2 chosen files");
}

} // namespace
} // namespace vorlix::setup
