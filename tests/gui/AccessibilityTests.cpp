// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - every window's accessibility tree, offscreen: each control a
// screen reader meets has a name, the plot a description, and the hidden
// key boxes are password fields whose text is never given out.
#include "FilesTestSupport.h"

#include "GraphicWindow.h"
#include "HelpWindow.h"
#include "KeyDialogs.h"
#include "MainWindow.h"
#include "ReliabilityDialog.h"
#include "RunnerWindows.h"
#include "SpecifyFilesDialog.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace vorlix {
namespace {

// The roles of controls a screen reader names when it meets them.
bool NamedRole(QAccessible::Role role) {
    // Labels are not among these roles; ExpectNamed looks at them separately, because a label
    // without text may stay unnamed.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::ProgressBar:
    case QAccessible::ComboBox:
    case QAccessible::Graphic:
    case QAccessible::ScrollBar:
        return true;
    default:
        return false;
    }
}

// Walks the tree under window; returns the number of named controls met.
int ExpectNamed(QWidget &window) {
    // The window has to be shown and its events handled before the tree is read, since the walk
    // skips whatever is still invisible.
    window.show();
    QApplication::processEvents();
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
    EXPECT_NE(root, nullptr);
    // EXPECT_NE records the failure but goes on, and an ASSERT cannot be used in a function that
    // returns a value, so the null case needs its own return.
    if (root == nullptr) {
        return 0;
    }
    EXPECT_FALSE(root->text(QAccessible::Name).isEmpty()) << qPrintable(window.objectName());
    int named = 0;
    // A lambda cannot call itself by name, so it is held in a std::function that it captures by
    // reference. The path grows by one object name per level and serves the failure messages.
    std::function<void(QAccessibleInterface *, const QString &)> walk =
        [&](QAccessibleInterface *node, const QString &path) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface *child = node->child(i);
                // Skipping an invisible child skips everything below it as well, so a closed menu
                // adds nothing to the count until a test opens it.
                if (child == nullptr || child->state().invisible) {
                    continue;
                }
                QObject *object = child->object();
                const QString where =
                    path + QLatin1Char('/') + (object != nullptr ? object->objectName() : QString());
                const QString name = child->text(QAccessible::Name).trimmed();
                if (NamedRole(child->role()) && child->role() != QAccessible::ScrollBar) {
                    EXPECT_FALSE(name.isEmpty()) << "unnamed control " << qPrintable(where)
                                                 << " role " << int(child->role());
                    // Counted even if the name check above failed, so a missing name is reported
                    // as such and does not also upset the totals the tests compare.
                    ++named;
                }
                if (const auto *label = qobject_cast<QLabel *>(object);
                    label != nullptr && !label->text().trimmed().isEmpty()) {
                    // A label with a text is read (its text, or a name that says more).
                    EXPECT_FALSE(name.isEmpty()) << "unread label " << qPrintable(where);
                }
                walk(child, where);
            }
        };
    walk(root, window.objectName());
    return named;
}

// Supplies the least a main screen needs: fixed texts, a constant randomness of 0.5 and an
// eraseKey that does nothing. The destructor removes the modal interceptor, which is set through a
// free function and would otherwise outlast the test.
class Accessibility : public ::testing::Test {
protected:
    Accessibility() {
        env.version = "1.01";
        env.notSpecified = "(not specified)";
        env.nextRunSetupPath = d.drive("vorlix.opn");
        env.randomness = [](const QString &, int32_t) { return 0.5; };
        env.eraseKey = [] {};
        d.file("docs/a.txt", "text");
    }
    ~Accessibility() override { ui::SetModalInterceptor(nullptr); }
    files::test::TempDrive d;
    setup::MainScreen::Environment env;
};

TEST_F(Accessibility, MainScreenAndItsMenus) {
    setup::MainScreen model(env);
    model.InitialiseSetup();
    model.FinishStartup();
    setup::MainWindow::Services services;
    services.openHelp = [](int) {};
    services.quit = [] {};
    // Handing back the saved caption leaves the key row as it was, so no key window opens during
    // the walk.
    services.keyChoice = [](int, const QString &saved, const QString &) { return saved; };
    services.doIt = [] {};
    setup::MainWindow window(model, services, "Vorlix 1.01");
    // The lower bound guards against an empty success: a walk that met no controls would find no
    // unnamed ones either.
    EXPECT_GE(ExpectNamed(window), 15);
    // A value is read with its row's caption.
    EXPECT_EQ(window.findChild<QWidget *>("lblDirectory_0")->accessibleName(),
              "Input folder: (not specified)");
    // Opens each menu from the keyboard and walks the window again, since its rows are invisible
    // and so unchecked before. Escape goes to whatever holds the focus, as it would from a real
    // keyboard.
    for (const char *opener : {"cmdKeyFrom", "cmdSetup"}) {
        QTest::keyClick(window.findChild<QPushButton *>(opener), Qt::Key_Return);
        EXPECT_GE(ExpectNamed(window), 15) << opener;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
}

TEST_F(Accessibility, DialogsAndWindows) {
    for (int side = 0; side < 2; ++side) {
        setup::SpecifyFilesDialog dialog(side);
        dialog.Activate(d.drive("docs\\"), 1, true);
        EXPECT_GE(ExpectNamed(dialog), 8) << side;
        // The same box serves both sides, so its accessible name has to say which side is meant:
        // for side 0 files to encrypt, for side 1 files to encrypt to.
        EXPECT_EQ(dialog.findChild<QWidget *>("txbExtension")->accessibleName(),
                  side == 0 ? "Encrypt all files with a particular extension"
                            : "Encrypt to files with a particular extension");
    }
    keys::KeyboardWithDisplayDialog typed(true);
    EXPECT_GE(ExpectNamed(typed), 2);
    keys::RandomKeyDialog random;
    ExpectNamed(random);
    keys::KeyCandidate key;
    key.KeyBytes.assign(reinterpret_cast<const uint8_t *>("sixteen letters!!"), 17);
    key.IsText = true;
    keys::InspectKeyDialog inspect(key, "Key entered at keyboard", "", 0.5);
    EXPECT_GE(ExpectNamed(inspect), 4);
    runner::ConfirmOperationDialog confirm("Encrypting a.txt ...", "Perform this encryption operation?",
                                           nullptr);
    // An exact count, unlike the lower bounds above: a control added to or removed from this
    // dialog has to be matched here.
    EXPECT_EQ(ExpectNamed(confirm), 2);
    runner::AntiVirusQueryDialog antivirus("Is antivirus software running?", nullptr);
    EXPECT_EQ(ExpectNamed(antivirus), 3);
    runner::PurgeWarningDialog purge("Purge advice text", "Don't show again", false, nullptr);
    EXPECT_EQ(ExpectNamed(purge), 2);
    reltest::ReliabilityDialog reliability(true);
    EXPECT_GE(ExpectNamed(reliability), 4);
    setup::HelpWindow help;
    ExpectNamed(help);
    // The report window while a run shows its bars.
    operation::SetupRecord record;
    runner::ReportRun run(record);
    runner::ReportWindow report(run, nullptr);
    // The flags are set first and the change is announced after, because buttons that are still
    // hidden when ExpectNamed walks the window would not be counted.
    run.buttons.stopVisible = run.buttons.pauseVisible = true;
    run.changed();
    EXPECT_GE(ExpectNamed(report), 4);

    randomness::GraphicSetup g;
    g.caption = "Input file: a.txt";
    g.filesize = "Filesize = 4 bytes";
    g.randomness = "Randomness = 0.500";
    g.path = d.drive("docs\\a.txt");
    // Agrees with the four bytes of "text" that the fixture wrote to docs/a.txt, and with the
    // caption in filesize that the plot's description must repeat.
    g.length = 4;
    randomness::GraphicWindow graphic(g);
    ExpectNamed(graphic);
    QWidget *plot = graphic.findChild<QWidget *>("Picture1");
    QAccessibleInterface *plotNode = QAccessible::queryAccessibleInterface(plot);
    // An ASSERT, because the lines below use the node and a null one would end the whole program
    // and not just this test.
    ASSERT_NE(plotNode, nullptr);
    EXPECT_EQ(plotNode->text(QAccessible::Name), "Byte-pair plot");
    EXPECT_TRUE(plotNode->text(QAccessible::Description).contains("Filesize = 4 bytes"));
}

// The hidden key boxes: password fields, named by their labels, whose typed
// text no accessibility client can read.
TEST_F(Accessibility, HiddenKeyBoxesAreNeverReadAloud) {
    keys::KeyboardWithoutDisplayDialog hidden(true);
    EXPECT_GE(ExpectNamed(hidden), 3);
    auto *first = hidden.findChild<QLineEdit *>("txbKey_0");
    QTest::keyClicks(first, "secret key words");
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(first);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->state().passwordEdit);
    EXPECT_TRUE(node->text(QAccessible::Name).startsWith("Enter the encryption key"));
    // The value and the text interface are two separate ways for a client to read a box, so both
    // are tried. Looking for "secret" is enough, since masking characters contain none of the
    // typed letters.
    EXPECT_FALSE(node->text(QAccessible::Value).contains("secret"));
    // An element may offer no text interface at all, which gives nothing away; the check applies
    // only where there is one.
    if (QAccessibleTextInterface *text = node->textInterface()) {
        EXPECT_FALSE(text->text(0, text->characterCount()).contains("secret"));
    }
    first->clear();
}

} // namespace
} // namespace vorlix
