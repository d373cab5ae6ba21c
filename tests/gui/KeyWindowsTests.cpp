// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the key windows and the key menu, offscreen.
#include "FilesTestSupport.h"

#include "CompanionLibraries.h"
#include "EngineBinding.h"
#include "FormCommon.h"
#include "KeyDialogs.h"
#include "MainWindow.h"
#include "ScriptedUi.h"
#include "TextHelpers.h"
#include "WidgetsUi.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>

namespace vorlix::keys {
namespace {

using ui::Answer;

// The held key is shared by the whole program through TheKey(), so the constructor resets it and
// no test sees the key of the one before. The modal interceptor is shared in the same way and is
// removed at the end. Tests use it to act as the user inside a dialog.
class KeyWindows : public ::testing::Test {
protected:
    KeyWindows() {
        // LoadEngine answers with a text, and an empty one is what success looks like; a failure
        // shows its message in the test output.
        EXPECT_EQ(operation::LoadEngine(), QString());
        TheKey() = KeyState{};
    }
    ~KeyWindows() override { ui::SetModalInterceptor(nullptr); }

    static QString Text(QWidget &w, const char *name) {
        return w.findChild<QLabel *>(name)->text();
    }
    static bool Shown(QWidget &w, const char *name) {
        return w.findChild<QWidget *>(name)->isVisibleTo(&w);
    }
};

TEST_F(KeyWindows, RandomKeyNeedsMovementAndStopsAt64) {
    RandomKeyDialog dialog;
    dialog.show();
    // Stopped after show, so that no tick of the real clock can add a byte between the ones given
    // here with chosen times.
    dialog.clock.stop(); // the test ticks by hand
    EXPECT_EQ(Text(dialog, "lblProgressBar"), QString(63, '_'));
    // Ten ticks with the time moving on but the mouse at rest: time alone must not yield key
    // bytes.
    for (int i = 0; i < 10; ++i) {
        dialog.Tick(100.0 + i * 0.25);
    }
    EXPECT_EQ(dialog.collector.Key().size(), 0u) << "no byte without movement";
    // Allows 70 tries for 64 bytes and ends as soon as the dialog hides. The steps of 37 and 53
    // keep the mouse moving: it goes to (10, 10), (47, 63), (84, 116), then wraps in height to
    // (121, 19).
    for (int i = 0; i < 70 && dialog.isVisible(); ++i) {
        QTest::mouseMove(&dialog, QPoint(10 + (i * 37) % 200, 10 + (i * 53) % 150));
        dialog.Tick(200.0 + i * 0.25 + 0.013 * i);
    }
    ASSERT_EQ(dialog.collector.Key().size(), 64u);
    EXPECT_FALSE(dialog.isVisible()) << "hides itself after 64 bytes";
    for (size_t i = 0; i < 64; ++i) {
        // 33 is the first printable character after the space in ASCII, so the key holds neither
        // control characters nor spaces.
        EXPECT_GE(dialog.collector.Key()[i], 33);
    }
    EXPECT_EQ(Text(dialog, "lblProgressBar"), QString(64, QChar(0x2588)));
    dialog.Tick(300.0); // no 65th byte
    EXPECT_EQ(dialog.collector.Key().size(), 64u);
    // The collector and the bar both have to be reset by showing the dialog; otherwise the second
    // key would start with the 64 bytes of the first.
    dialog.show(); // a second showing starts afresh
    EXPECT_EQ(dialog.collector.Key().size(), 0u);
    EXPECT_EQ(Text(dialog, "lblProgressBar"), QString(63, '_'));
}

TEST_F(KeyWindows, TypingWithDisplay) {
    // A held key made up by hand, with values that typing in the dialog would hardly produce, so
    // that any change after Cancel is seen.
    TheKey().Source = KeySource::Keyboard;
    TheKey().Checksum = 4242;
    TheKey().LastRawText.assign(reinterpret_cast<const uint8_t *>("earlier text"), 12);
    // Cancel keeps the previous key, and nothing typed stays in the held key.
    ui::SetModalInterceptor([](QDialog &d) {
        auto *box = d.findChild<QLineEdit *>("txbKey");
        // Gives 15 characters that count, 7 and 8, with a space between and five behind. Spaces do
        // not bring the key to 16, so cmdYes and the checksum stay hidden until the "p" below.
        QTest::keyClicks(box, "abcdefg hijklmno     ");
        // isVisibleTo asks whether the button would show if the dialog did, so the answer does not
        // depend on the dialog being on the screen.
        EXPECT_FALSE(d.findChild<QPushButton *>("cmdYes")->isVisibleTo(&d));
        EXPECT_FALSE(d.findChild<QLabel *>("lblChecksumIs")->isVisibleTo(&d));
        QTest::keyClicks(box, "p");
        EXPECT_TRUE(d.findChild<QPushButton *>("cmdYes")->isVisibleTo(&d));
        // ABCDEFGHIJKLMNOP, checksum computed apart with Python's hashlib.
        EXPECT_EQ(d.findChild<QLabel *>("lblChecksumIs")->text(), "Checksum is 6304.");
        QTest::mouseClick(d.findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
    });
    EnterKeyWithDisplay(false, nullptr);
    EXPECT_EQ(TheKey().Checksum, 4242);
    EXPECT_EQ(TheKey().Source, KeySource::Keyboard);
    EXPECT_TRUE(TheKey().LastRawText.equals(reinterpret_cast<const uint8_t *>("earlier text"), 12));
    // Yes takes the key.
    ui::SetModalInterceptor([](QDialog &d) {
        EXPECT_EQ(
            d.findChild<QLabel *>("lblEntertheKey")->text(),
            "Enter the encryption key (16-64 characters, spaces ignored, case not significant):");
        QTest::keyClicks(d.findChild<QLineEdit *>("txbKey"), "Correct horse battery");
        QTest::mouseClick(d.findChild<QPushButton *>("cmdYes"), Qt::LeftButton);
    });
    EnterKeyWithDisplay(true, nullptr);
    EXPECT_EQ(TheKey().Source, KeySource::Keyboard);
    // The key is held in two forms: the normalised one, in capitals without spaces, has 7 + 5 + 7
    // = 19 bytes, while LastRawText keeps all 21 as typed.
    EXPECT_TRUE(TheKey().Key.equals(reinterpret_cast<const uint8_t *>("CORRECTHORSEBATTERY"), 19));
    EXPECT_TRUE(TheKey().LastRawText.equals(
        reinterpret_cast<const uint8_t *>("Correct horse battery"), 21));
    // No leaves no key.
    ui::SetModalInterceptor([](QDialog &d) {
        QTest::keyClicks(d.findChild<QLineEdit *>("txbKey"), "another key of length");
        QTest::mouseClick(d.findChild<QPushButton *>("cmdNo"), Qt::LeftButton);
    });
    EnterKeyWithDisplay(true, nullptr);
    // No differs from Cancel: it also discards the key held before, here the one taken by Yes.
    // DescribeKey then returns the text given for the case of no key.
    EXPECT_EQ(TheKey().Source, KeySource::None);
    EXPECT_EQ(DescribeKey("", "Key:", "(none)"), "(none)");
}

// What was typed into the key menu is the start of the key in either box.
TEST_F(KeyWindows, TypedAheadStartsTheKey) {
    QString seen;
    ui::SetModalInterceptor([&](QDialog &d) {
        auto *box = d.findChild<QLineEdit *>(d.objectName() == "frmKeyboardWithDisplay" ? "txbKey"
                                                                                       : "txbKey_0");
        // Focus is given only to an active window, so the check of hasFocus has to wait for this.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_TRUE(box->hasFocus());
        // The letter has to land behind the text typed ahead. If the box had selected its text on
        // getting the focus, "c" would replace "ab" and not make "abc".
        QTest::keyClicks(box, "c");
        seen = QString(box->text().constData(), box->text().size()); // a copy of its own: the box is wiped
        d.reject();
    });
    // The last argument carries what was typed in the menu; the dialog opens with it already in
    // the box.
    EnterKeyWithDisplay(true, nullptr, "ab");
    EXPECT_EQ(seen, "abc");
    EnterKeyWithoutDisplay(
        true, nullptr, [](const KeyCandidate &, const QString &, const QString &) { return true; },
        "x");
    EXPECT_EQ(seen, "xc");
}

TEST_F(KeyWindows, RefusedCharacterIsReportedOnceWithoutABox) {
    ui::SetModalInterceptor([](QDialog &d) {
        auto *box = d.findChild<QLineEdit *>("txbKey");
        // Typed one character at a time, as a keyboard sends them.
        for (QChar c : QString::fromUtf8("ab\u03A9cd\u03A9")) {
            // The key code is 0 because the text of the event is what matters here; the omega has
            // no key of its own to name.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
        EXPECT_EQ(box->text(), "abcd");
        // The whole text is compared, so the second omega must not add a second sentence. No box
        // is scripted in this test, as the refusal has to appear in the dialog's own label.
        EXPECT_EQ(
            d.findChild<QLabel *>("lblNotice")->text(),
            QString::fromUtf8("\u201C\u03A9\u201D cannot be part of a key: letters of Western "
                              "European languages only."));
        QTest::mouseClick(d.findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
    });
    EnterKeyWithDisplay(true, nullptr);
}

TEST_F(KeyWindows, TypingWithoutDisplay) {
    // Answers are used up in the order they are queued: first the one for the mismatch, then the
    // one for the question about inspecting.
    ui::ScriptedUi user;
    user.answerBox(Answer::Ok); // mismatch
    user.answerBox(Answer::No); // Inspect the key? No
    int round = 0;
    ui::SetModalInterceptor([&](QDialog &d) {
        auto *first = d.findChild<QLineEdit *>("txbKey_0");
        auto *second = d.findChild<QLineEdit *>("txbKey_1");
        auto *ok = d.findChild<QPushButton *>("cmdOK");
        EXPECT_EQ(first->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(second->isEnabled());
        QTest::keyClicks(first, "one two three fou"); // 15 visible characters
        EXPECT_FALSE(second->isEnabled());
        // Brings the first entry to 19 characters without its spaces, past the 16 needed, and so
        // opens the repeat box.
        QTest::keyClicks(first, "r five");
        EXPECT_TRUE(second->isEnabled());
        // "fuor" has the same letters and length as "four", so comparing lengths or sets of
        // letters would miss the difference.
        QTest::keyClicks(second, "one two three fuor five");
        QTest::mouseClick(ok, Qt::LeftButton); // mismatch: boxes emptied
        EXPECT_TRUE(first->text().isEmpty());
        EXPECT_TRUE(second->text().isEmpty());
        QTest::keyClicks(first, "one two three four five");
        // Case and spacing differ from the first entry, but both normalise to ONETWOTHREEFOURFIVE,
        // so they count as equal.
        QTest::keyClicks(second, "  ONE TWO THREEFOUR Five ");
        QTest::mouseClick(ok, Qt::LeftButton);
        ++round;
    });
    EnterKeyWithoutDisplay(
        true, nullptr, [](const KeyCandidate &, const QString &, const QString &) { return true; });
    // The mismatch and the second try happen in the same dialog; a new dialog after the mismatch
    // would have run the interceptor again.
    EXPECT_EQ(round, 1);
    ASSERT_EQ(user.boxes().size(), 2u);
    EXPECT_EQ(user.boxes()[0].text, "The key entries do not match!");
    EXPECT_EQ(user.boxes()[1].title, "Key specified");
    EXPECT_EQ(TheKey().Source, KeySource::Keyboard);
    EXPECT_TRUE(TheKey().Key.equals(reinterpret_cast<const uint8_t *>("ONETWOTHREEFOURFIVE"), 19));
}

// Nothing is left of typed text in the one buffer that Qt keeps and lets
// be reached: each box types into one buffer, never moved to a larger copy,
// and closing the dialog wipes it (a copy of the text shares that buffer:
// held here past the dialog's end, it shows what became of it).
TEST_F(KeyWindows, TypedKeyIsWipedFromTheBoxesWhenTheDialogCloses) {
    // An empty string would pass this as well, because all_of is true for no elements. That is why
    // the tests below also check the length of what they hold.
    const auto wiped = [](const QString &s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() == 0; });
    };
    QString held[2];
    bool stayed = false;
    ui::SetModalInterceptor([&](QDialog &d) {
        auto *box = d.findChild<QLineEdit *>("txbKey");
        QTest::keyClicks(box, "C");
        // Remembers where the text lies after its first character. If the address is the same
        // after 59 more, the text was not moved, and no earlier part of the key stayed behind in a
        // released buffer.
        const QChar *start = box->text().constData();
        QTest::keyClicks(box, "orrect horse battery staple, all sixty-four of them, typed!");
        stayed = box->text().constData() == start;
        // Qt strings share their buffer until one of them is changed in the usual way, which makes
        // a copy first. The wipe therefore has to write into the shared buffer itself; otherwise
        // it would clear a new copy and the text would still stand here.
        held[0] = box->text();
        QTest::mouseClick(d.findChild<QPushButton *>("cmdYes"), Qt::LeftButton);
    });
    EnterKeyWithDisplay(true, nullptr);
    EXPECT_TRUE(stayed) << "the text moved to a new buffer as it grew";
    EXPECT_EQ(held[0].size(), 60);
    EXPECT_TRUE(wiped(held[0])) << held[0];
    EXPECT_EQ(TheKey().Source, KeySource::Keyboard);
    // Hidden entry: both boxes, after OK and after Cancel alike.
    for (const char *button : {"cmdOK", "cmdCancel"}) {
        ui::ScriptedUi user;
        // Cancel leads to no question about inspecting, so an answer is queued for OK alone.
        if (QLatin1String(button) == QLatin1String("cmdOK")) {
            user.answerBox(Answer::No); // Inspect the key? No
        }
        ui::SetModalInterceptor([&](QDialog &d) {
            for (int i = 0; i < 2; ++i) {
                auto *box = d.findChild<QLineEdit *>(i == 0 ? "txbKey_0" : "txbKey_1");
                QTest::keyClicks(box, "one two three four five");
                held[i] = box->text();
            }
            QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton);
        });
        EnterKeyWithoutDisplay(true, nullptr,
                               [](const KeyCandidate &, const QString &, const QString &) {
                                   return true;
                               });
        for (const QString &h : held) {
            // The 23 characters are still there in number, which tells a wiped buffer from one
            // that was merely emptied or replaced.
            EXPECT_EQ(h.size(), 23) << button;
            EXPECT_TRUE(wiped(h)) << button << ": " << h;
        }
    }
    // The inspection dialog's lines: the view it leaves and the one it shows
    // when it closes.
    KeyCandidate k;
    k.KeyBytes.assign(reinterpret_cast<const uint8_t *>("inspected key text"), 18);
    k.IsText = true;
    QString ascii, hex;
    {
        InspectKeyDialog d(k, "Key entered at keyboard", "", 0.5);
        // Shares the label's text, so when the view changes below it shows whether the old line
        // was cleared or just let go.
        ascii = Text(d, "lblKey_0");
        EXPECT_EQ(ascii, "inspected key text");
        QTest::mouseClick(d.findChild<QRadioButton *>("optHexadecimal"), Qt::LeftButton);
        hex = Text(d, "lblKey_0");
        // The first two bytes, "i" and "n", in hexadecimal, with four places for a byte.
        EXPECT_TRUE(hex.startsWith(" 69  6E ")) << hex;
        EXPECT_TRUE(wiped(ascii)) << ascii;
    }
    // Checked after the block, because the dialog's end is what has to wipe the view shown last.
    EXPECT_TRUE(wiped(hex)) << hex;
}

TEST_F(KeyWindows, CancelWithoutDisplayKeepsThePreviousKey) {
    // A reference to the held key and not a copy, so the checks after the dialog see whatever it
    // did to that key.
    KeyState &k = TheKey();
    k.Source = KeySource::Keyfile;
    k.Key.assign(reinterpret_cast<const uint8_t *>("PREVIOUSKEYOFSIXTEEN"), 20);
    k.Checksum = 5555;
    k.IsText = true;
    k.LastRawText.assign(reinterpret_cast<const uint8_t *>("previous"), 8);
    // The description is taken before and compared after, which also covers the source and the
    // kind of key that the caption shows.
    const QString before = DescribeKey("", "Key:", "(none)");
    ui::SetModalInterceptor([](QDialog &d) {
        QTest::keyClicks(d.findChild<QLineEdit *>("txbKey_0"), "a new key typed in full");
        QTest::mouseClick(d.findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
    });
    EnterKeyWithoutDisplay(
        true, nullptr, [](const KeyCandidate &, const QString &, const QString &) { return true; });
    EXPECT_EQ(k.Checksum, 5555);
    EXPECT_TRUE(k.Key.equals(reinterpret_cast<const uint8_t *>("PREVIOUSKEYOFSIXTEEN"), 20));
    EXPECT_TRUE(k.LastRawText.equals(reinterpret_cast<const uint8_t *>("previous"), 8));
    EXPECT_EQ(DescribeKey("", "Key:", "(none)"), before);
    EXPECT_EQ(before, "Key: (text key in keyfile, checksum = 5555)");
}

TEST_F(KeyWindows, InspectionViews) {
    KeyCandidate k;
    const char typed[] = "my key\r\nsecond line";
    // Leaves out the zero that ends the literal; it would otherwise become one more byte of the
    // key.
    k.KeyBytes.assign(reinterpret_cast<const uint8_t *>(typed), sizeof typed - 1);
    k.IsText = true;
    {
        InspectKeyDialog d(k, "Key entered at keyboard", "", 0.5);
        EXPECT_TRUE(d.findChild<QRadioButton *>("optASCII")->isChecked());
        EXPECT_FALSE(d.findChild<QLabel *>("lblRandomnessIs")->isVisibleTo(&d));
        EXPECT_EQ(Text(d, "lblKey_0"), "my key");
        // The carriage return and line feed separate the two labels and appear in neither, so a
        // key with several lines reads as it was typed.
        EXPECT_EQ(Text(d, "lblKey_1"), "second line");
        QTest::mouseClick(d.findChild<QRadioButton *>("optHexadecimal"), Qt::LeftButton);
        // Shows the bytes as they are, with the space as 20 after "m" and "y"; the view is not of
        // the normalised key.
        EXPECT_TRUE(Text(d, "lblKey_0").startsWith(" 6D  79  20  6B "));
    }
    // A new random key: decimal view, randomness, and the reminder on Yes.
    KeyText random;
    for (int i = 0; i < 64; ++i) {
        // The remainder is at most 222, so the bytes run from 33 to 255. As 223 is prime, the 64
        // values all differ.
        random.push_back(uint8_t(33 + (i * 97 + 5) % 223));
    }
    k.KeyBytes = random;
    k.IsText = false;
    k.IsApparentlyRandom = k.IsNewRandom = true;
    InspectKeyDialog d(k, "New random key in file", "C:\\home\\ann\\new.key", 0.9871);
    EXPECT_FALSE(d.findChild<QRadioButton *>("optASCII")->isVisibleTo(&d));
    EXPECT_TRUE(d.findChild<QRadioButton *>("optDecimal")->isChecked());
    // The measure 0.9871 is cut to three places. For the typed key above the same label stayed
    // hidden, since it is shown for random keys.
    EXPECT_EQ(Text(d, "lblRandomnessIs"), "Randomness is 0.987.");
    EXPECT_EQ(Text(d, "lbl64Byte"), "New random key in file");
    EXPECT_EQ(Text(d, "lblKey_0").left(8), " 38 135 "); // bytes 38 and 135, three places each
    // Has to exist before Yes is clicked, because that click brings up the reminder, which needs
    // an answer waiting.
    ui::ScriptedUi user;
    user.answerBox(Answer::Ok);
    QTest::mouseClick(d.findChild<QPushButton *>("cmdYes"), Qt::LeftButton);
    EXPECT_TRUE(d.blnUseThisKey);
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, "Be sure to remember the name of the keyfile!");
    EXPECT_EQ(user.boxes()[0].title, "Key selected");
}

// The real file dialog of the keyfile entries takes a name that does not
// exist yet, and still lists the existing files.
TEST_F(KeyWindows, KeyfileDialogTakesANewName) {
    files::test::TempDrive d;
    d.file("keys/old.key", "x");
    const QString folder = QString::fromStdString(d.host("keys").string());
    ui::WidgetsUi real;
    QStringList listed;
    ui::SetModalInterceptor([&](QDialog &dialog) {
        auto *name = dialog.findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        auto *view = dialog.findChild<QAbstractItemView *>("listView");
        // The file dialog reads the folder in the background, so the list may be empty at first.
        // The test waits for a row before it looks at the names.
        QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) > 0);
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r) {
            listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
        }
        name->setText("new.key");
        dialog.accept();
        // A dialog that refused the name would stay open and the test would not go on. Closing it
        // here gives an unexpected result in "chosen", and so a plain failure.
        if (dialog.isVisible()) {
            dialog.reject(); // refused the name
        }
    });
    const QString chosen = real.fileDialog(
        {ui::FileDialogKind::OpenOrNew, "Specify new keyfile", "All files (*.*) | *.*", folder});
    EXPECT_EQ(chosen, folder + "/new.key");
    // One entry exactly: the existing file is listed and the name just chosen is not, since
    // choosing it does not create the file.
    EXPECT_EQ(listed, QStringList{"old.key"});
}

TEST_F(KeyWindows, EnterAcceptsAndEscapeCancelsTheKeyDialogs) {
    // Keys and focus work reliably only in an active window, so every dialog below is waited for
    // before keys are sent.
    auto show = [](QDialog &d) { EXPECT_TRUE(QTest::qWaitForWindowActive(&d)); };
    // With display: Enter does nothing until the key is long enough.
    ui::SetModalInterceptor([&](QDialog &d) {
        show(d);
        auto *box = d.findChild<QLineEdit *>("txbKey");
        // Makes 15 characters without the space: 7, 7 and the mark. Enter must leave the dialog
        // open; the "?" is the 16th and lets Enter accept.
        QTest::keyClicks(box, "fifteen letters!");
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        QTest::keyClicks(box, "?");
        QTest::keyClick(box, Qt::Key_Return);
        // A failed check alone would leave the modal dialog open and the test waiting. So the
        // failure is recorded and the dialog is closed by hand.
        if (d.isVisible()) {
            ADD_FAILURE() << "Enter did not accept";
            d.reject();
        }
    });
    EnterKeyWithDisplay(true, nullptr);
    EXPECT_EQ(TheKey().Source, KeySource::Keyboard);
    EXPECT_TRUE(TheKey().Key.equals(reinterpret_cast<const uint8_t *>("FIFTEENLETTERS!?"), 16));
    // Kept from the accepted key, so that the Escape below can be shown to leave that key in place
    // although a longer one was typed.
    const uint16_t checksum = TheKey().Checksum;
    ui::SetModalInterceptor([&](QDialog &d) {
        show(d);
        QTest::keyClicks(d.findChild<QLineEdit *>("txbKey"), "a different key typed");
        QTest::keyClick(d.findChild<QLineEdit *>("txbKey"), Qt::Key_Escape);
        if (d.isVisible()) {
            ADD_FAILURE() << "Escape did not cancel";
            d.reject();
        }
    });
    EnterKeyWithDisplay(true, nullptr);
    EXPECT_EQ(TheKey().Checksum, checksum) << "Escape is Cancel";

    // Without display: Enter goes on to the repeat box, then OK.
    ui::ScriptedUi user;
    user.answerBox(Answer::No); // Inspect the key?
    ui::SetModalInterceptor([&](QDialog &d) {
        show(d);
        auto *first = d.findChild<QLineEdit *>("txbKey_0");
        auto *second = d.findChild<QLineEdit *>("txbKey_1");
        QTest::keyClicks(first, "sixteen letters!!");
        // The first entry has 16 characters without its space, just enough to enable the repeat
        // box, so Enter can move the focus there and not close the dialog.
        QTest::keyClick(first, Qt::Key_Return);
        EXPECT_TRUE(second->hasFocus());
        QTest::keyClicks(second, "Sixteen Letters!!");
        QTest::keyClick(second, Qt::Key_Return);
        if (d.isVisible()) {
            ADD_FAILURE() << "Enter did not accept";
            d.reject();
        }
    });
    // The inspection callback would refuse the key, yet the key is expected to be taken: the
    // answer No to inspecting means that its verdict plays no part.
    EnterKeyWithoutDisplay(
        true, nullptr,
        [](const KeyCandidate &, const QString &, const QString &) { return false; });
    EXPECT_TRUE(TheKey().Key.equals(reinterpret_cast<const uint8_t *>("SIXTEENLETTERS!!"), 16));
    ui::SetModalInterceptor([&](QDialog &d) {
        show(d);
        QTest::keyClick(d.findChild<QLineEdit *>("txbKey_0"), Qt::Key_Escape);
        if (d.isVisible()) {
            ADD_FAILURE() << "Escape did not cancel";
            d.reject();
        }
    });
    EnterKeyWithoutDisplay(
        true, nullptr, [](const KeyCandidate &, const QString &, const QString &) { return true; });
    EXPECT_TRUE(TheKey().Key.equals(reinterpret_cast<const uint8_t *>("SIXTEENLETTERS!!"), 16));
    ui::SetModalInterceptor(nullptr);

    // Inspection: Enter is Yes, Escape is No.
    for (const auto &[key, used] :
         {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
        KeyCandidate typed;
        typed.KeyBytes.assign(reinterpret_cast<const uint8_t *>("sixteen letters!!"), 17);
        typed.IsText = true;
        InspectKeyDialog d(typed, "Key entered at keyboard", "", 0.5);
        d.show();
        show(d);
        // Sent to a radio button and not to cmdYes or cmdNo, so Enter and Escape have to work
        // wherever the focus is in the dialog.
        QTest::keyClick(d.findChild<QRadioButton *>("optASCII"), key);
        EXPECT_EQ(d.blnUseThisKey, used);
        EXPECT_FALSE(d.isVisible());
    }
}

TEST_F(KeyWindows, RandomKeyWindowCancelEndsTheAttemptAsClosingDoes) {
    files::test::TempDrive d;
    ui::ScriptedUi user;
    // The name of the keyfile is asked for before the random key window opens, so this answer has
    // to be ready first.
    user.chooseFile(QString::fromStdString(d.host("new.key").string()));
    user.answerBox(Answer::Cancel); // "Key not sufficiently random": Cancel
    ui::SetModalInterceptor([](QDialog &dialog) {
        EXPECT_EQ(dialog.objectName(), "frmRandomKey");
        QTest::mouseClick(dialog.findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
    });
    KeyMenuEnvironment env;
    env.keyIsText = [](const uint8_t *b, int32_t n) { return operation::KeyIsText(b, n); };
    env.randomness = [](const uint8_t *b, int32_t n) { return files::RandomnessMeasure(b, n); };
    env.noKey = "(none)";
    // The caption "before" is passed in as the saved one, but an attempt given up leaves no key,
    // so "(none)" comes back in its place.
    EXPECT_EQ(ApplyKeyChoice(KeyChoice::RandomKey, "before", env), "(none)");
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, "Attempt at creating random key unsuccessful.  Please repeat.");
    EXPECT_EQ(TheKey().Source, KeySource::None);
    // Choosing a name is not enough to create the keyfile; it must not appear unless a whole key
    // was made.
    EXPECT_FALSE(std::filesystem::exists(d.host("new.key")));
}

TEST_F(KeyWindows, InspectionKeepsItsSizeAcrossViewsAndShowsTheWholePath) {
    const char text[] = "A typed key\r\nwith two lines and a good many characters in it";
    KeyCandidate k;
    k.KeyBytes.assign(reinterpret_cast<const uint8_t *>(text), sizeof text - 1);
    k.IsText = true;
    const QString whole =
        "D:\\some\\rather\\long\\folder\\names\\that\\do\\not\\fit\\the\\line\\k.key";
    k.KeyfilePath.assign(reinterpret_cast<const uint8_t *>(whole.toUtf8().constData()),
                         size_t(whole.toUtf8().size()));
    InspectKeyDialog d(k, "Text key from file", "D:\\some\\...\\k.key", 0.5);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Measured once the window is on the screen, as its layout may still change the size before
    // that.
    const QSize size = d.size();
    // Goes to the hexadecimal view twice, once from decimal and once from text, because a size
    // that grows and is not restored may show in one direction only.
    for (const char *view : {"optDecimal", "optHexadecimal", "optASCII", "optHexadecimal"}) {
        QTest::mouseClick(d.findChild<QRadioButton *>(view), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(d.size(), size) << view;
    }
    // The label is given a shortened path, so the tooltip has to come from KeyfilePath, which
    // holds the whole one.
    EXPECT_EQ(d.findChild<QLabel *>("lblKeyFile")->toolTip(), files::DisplayForm(whole));
}

// Neither the key, as typed or normalised, nor its checksum.
TEST_F(KeyWindows, KeyNeverReachesAnOperationFile) {
    files::test::TempDrive d;
    KeyCandidate typed;
    typed.Source = KeySource::Keyboard;
    const std::string secret = "correct horse battery staple";
    typed.KeyBytes.assign(reinterpret_cast<const uint8_t *>(secret.data()), secret.size());
    // Makes the typed bytes the held key, with its normalised form and checksum, so there is
    // something that saving could leak.
    CommitKey(typed);
    ASSERT_EQ(TheKey().Checksum, 1937); // computed apart with Python's hashlib
    setup::MainScreen::Environment env;
    env.version = "1.01";
    env.notSpecified = "(not specified)";
    env.nextRunSetupPath = d.drive("next.opn");
    env.randomness = [](const QString &, int32_t) { return 0.5; };
    setup::MainScreen model(env);
    model.InitialiseSetup();
    model.FinishStartup();
    model.setup.astrDirpath[0] = d.drive("");
    model.setup.astrFilespec[0] = "*.*";
    ASSERT_TRUE(model.SaveSetupFile(d.drive("op.opn")));
    // Both ways a setup reaches the disk are taken: the file saved by name above and the one kept
    // for the next run.
    model.SaveSetupForNextRun();
    for (const char *name : {"op.opn", "next.opn"}) {
        std::ifstream f(d.host(name), std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(f), {});
        // An empty file would pass the search below without proving anything.
        EXPECT_FALSE(text.empty()) << name;
        // The three texts stand for the key as typed, the normalised key and the checksum in
        // decimal. One would not find the others, since case and spaces differ.
        for (const char *leak : {"correct horse", "CORRECTHORSE", "1937"}) {
            EXPECT_EQ(text.find(leak), std::string::npos) << name << " holds " << leak;
        }
    }
}

// "Clear setup" and "Restore setup" leave zeros where the key's bytes were.
TEST_F(KeyWindows, ClearAndRestoreWipeTheHeldKey) {
    files::test::TempDrive d;
    setup::MainScreen::Environment env;
    env.version = "1.01";
    env.notSpecified = "(not specified)";
    env.nextRunSetupPath = d.drive("next.opn");
    env.randomness = [](const QString &, int32_t) { return 0.5; };
    // The main screen does not know the key itself; it wipes it through this callback, so the test
    // has to connect the real ForgetKey.
    env.eraseKey = [] { ForgetKey(); };
    setup::MainScreen model(env);
    model.InitialiseSetup();
    model.FinishStartup();
    const std::string secret = "correct horse battery staple";
    // Both handlers run on the same model. The key is committed anew in each round, as the first
    // round has already wiped it.
    for (const auto handler : {&setup::MainScreen::ClearSetup, &setup::MainScreen::RestoreSetup}) {
        KeyCandidate typed;
        typed.Source = KeySource::Keyboard;
        typed.KeyBytes.assign(reinterpret_cast<const uint8_t *>(secret.data()), secret.size());
        CommitKey(typed);
        model.OpenSetupMenu();
        (model.*handler)();
        const KeyState &k = TheKey();
        EXPECT_EQ(k.Source, KeySource::None);
        const auto zeros = [](const uint8_t *bytes, size_t size) {
            // The size is checked first because no bytes at all would count as all zeros. The
            // texts keep their length after the wipe, which is what lets the former bytes be
            // looked at.
            return size > 0 && std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
        };
        EXPECT_TRUE(zeros(k.Key.data(), k.Key.size())) << "zeros of the former length";
        EXPECT_TRUE(zeros(k.KeyBytes.data(), k.KeyBytes.size()));
        EXPECT_TRUE(zeros(k.LastRawText.data(), k.LastRawText.size()));
    }
}

TEST_F(KeyWindows, KeyMenuHasFiveRowsWhenDecrypting) {
    files::test::TempDrive d;
    setup::MainScreen::Environment env;
    env.notSpecified = "(not specified)";
    env.nextRunSetupPath = d.drive("x.opn");
    env.randomness = [](const QString &, int32_t) { return 0.5; };
    setup::MainScreen model(env);
    model.InitialiseSetup();
    model.FinishStartup();
    std::vector<int> choices;
    setup::MainWindow window(model,
                             {[](int) {}, [] {},
                              [&](int choice, const QString &saved, const QString &) {
                                  // Records the number of the chosen row and returns the saved
                                  // caption, so that the label ends up as it was before the menu
                                  // opened.
                                  choices.push_back(choice);
                                  return saved;
                              }},
                             "Vorlix");
    window.show();
    auto *cmdKeyFrom = window.findChild<QPushButton *>("cmdKeyFrom");
    QTest::mouseClick(cmdKeyFrom, Qt::LeftButton);
    QWidget *menu = window.findChild<QWidget *>("picKeyFrom");
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->findChild<QPushButton *>("cmdKeyFile_1")->isVisible());
    // The caption is blank while the menu is open and comes back when a row is chosen, as checked
    // below.
    EXPECT_TRUE(window.findChild<QLabel *>("lblKeyFrom")->text().isEmpty());
    QTest::mouseClick(menu->findChild<QPushButton *>("cmdDontSpecifyKeyNow"), Qt::LeftButton);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(window.findChild<QLabel *>("lblKeyFrom")->text(), "(not specified)");
    // Switches the window from encrypting to decrypting, where a new keyfile makes no sense and
    // cmdKeyFile_1 has to disappear.
    QTest::mouseClick(window.findChild<QPushButton *>("cmdFunction"), Qt::LeftButton);
    QTest::mouseClick(cmdKeyFrom, Qt::LeftButton);
    int rows = 0;
    for (QPushButton *b : menu->findChildren<QPushButton *>()) {
        // A bool adds 1 when true, so this counts the rows that show; hidden buttons are still
        // children of the menu and are found as well.
        rows += b->isVisible();
    }
    EXPECT_EQ(rows, 5);
    EXPECT_FALSE(menu->findChild<QPushButton *>("cmdKeyFile_1")->isVisible());
    QTest::mouseClick(menu->findChild<QPushButton *>("cmdEraseKey"), Qt::LeftButton);
    // The numbers belong to the rows and not to their places: 5 for the row that leaves the key
    // unspecified, then 4 for erasing, even though one row is now hidden.
    EXPECT_EQ(choices, (std::vector<int>{5, 4}));
}

// Keys typed into the open key menu: an access key chooses its row, Enter
// the focused row, and any other character starts the key in the typing
// dialog of the focused typing row instead of being lost.
TEST_F(KeyWindows, KeysTypedIntoTheOpenKeyMenu) {
    files::test::TempDrive d;
    setup::MainScreen::Environment env;
    env.notSpecified = "(not specified)";
    env.nextRunSetupPath = d.drive("x.opn");
    env.randomness = [](const QString &, int32_t) { return 0.5; };
    setup::MainScreen model(env);
    model.InitialiseSetup();
    model.FinishStartup();
    std::vector<std::pair<int, QString>> choices;
    setup::MainWindow window(model,
                             {[](int) {}, [] {},
                              [&](int choice, const QString &saved, const QString &typed) {
                                  choices.push_back({choice, typed});
                                  return saved;
                              }},
                             "Vorlix");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *cmdKeyFrom = window.findChild<QPushButton *>("cmdKeyFrom");
    QWidget *menu = window.findChild<QWidget *>("picKeyFrom");
    // Opens the menu as a keyboard user does and returns the widget that then has the focus. Every
    // choice closes the menu, so the steps below call it again each time.
    const auto open = [&] {
        cmdKeyFrom->setFocus();
        QTest::keyClick(cmdKeyFrom, Qt::Key_Return);
        EXPECT_TRUE(menu->isVisible()) << "Enter presses the focused main button";
        return QApplication::focusWidget();
    };
    EXPECT_EQ(open()->objectName(), "cmdKeyboardWithDisplay");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E); // "Erase key"
    EXPECT_FALSE(menu->isVisible());
    open();
    // No row has X as its access key, so the letter goes to the focused typing row, the one with
    // display, and is passed on as the start of the key.
    QTest::keyClicks(QApplication::focusWidget(), "X");
    EXPECT_FALSE(menu->isVisible());
    open();
    auto *hidden = menu->findChild<QPushButton *>("cmdKeyboardWithoutDisplay");
    hidden->setFocus();
    QTest::keyClicks(hidden, "7");
    open();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // the menu's next row
    EXPECT_EQ(QApplication::focusWidget(), hidden);
    // The Enter of the number pad has its own key code and must choose the row too. It passes no
    // text on, so the last choice has an empty string.
    QTest::keyClick(hidden, Qt::Key_Enter, Qt::KeypadModifier);
    using Choice = std::pair<int, QString>;
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[0], Choice(4, ""));
    EXPECT_EQ(choices[1], Choice(0, "X"));
    EXPECT_EQ(choices[2], Choice(1, "7"));
    EXPECT_EQ(choices[3], Choice(1, ""));
    // After a choice the focus returns to the button that opened the menu, so that keyboard use
    // can go on from there.
    EXPECT_EQ(QApplication::focusWidget(), cmdKeyFrom);
}

} // namespace
} // namespace vorlix::keys
