// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the key windows.
#include "KeyDialogs.h"

#include "DrivePaths.h"

#include "FormCommon.h"
#include "KeyViews.h"
#include "SecretText.h"
#include "TextHelpers.h"
#include "UiCommon.h"
#include "Windows1252.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValidator>

namespace vorlix::keys {
namespace {

// Builds the windows in which a key is typed, gathered from mouse movement or inspected, and
// carries out a choice from the key menu. ApplyKeyChoice is the way in: it opens a typing window
// itself, or hands GetKeyFromKeyfile callbacks that open the random-key and inspection windows,
// and then turns the shared key state into a caption. The typing windows only note the answer; the
// functions that open them commit or forget the key once the window has closed, and a cancelled
// one leaves the previous key in place. Text boxes and key labels are wiped after use, since Qt
// frees their text without erasing it.
struct KeyDialogsTr {
    Q_DECLARE_TR_FUNCTIONS(KeyDialogs)
};

using ui::Answer;
using ui::Buttons;
using ui::Icon;

// Refuses text holding a character outside Windows-1252.
class Windows1252Validator : public QValidator {
public:
    explicit Windows1252Validator(KeyLineEdit *box) : QValidator(box), box_(box) {}
    // Invalid makes the line edit drop the whole change, so pasted text with one unsuitable
    // character is refused entirely. The text is taken as UCS-4, so a surrogate pair is looked up
    // as one character.
    State validate(QString &input, int &) const override {
        QList<uint> codes = input.toUcs4();
        State state = Acceptable;
        for (uint c : codes) {
            if (!ToWindows1252(char32_t(c))) {
                if (box_->onRefused) {
                    // A QChar holds 16 bits. A character beyond them, such as U+1F600, is reported
                    // as the replacement character U+FFFD.
                    box_->onRefused(QChar(c < 0x10000 ? ushort(c) : 0xFFFD));
                }
                state = Invalid;
                break;
            }
        }
        // The list is a copy of the key text. The loop above leaves by break and not by return so
        // that this line is reached for refused text too.
        WipeCodes(codes);
        return state;
    }

private:
    // Also this validator's parent, so the box deletes it and the pointer does not outlive its
    // target.
    KeyLineEdit *box_;
};

// Hidden entries show "#" for every character.
class HashEchoStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        // Only the password character is changed; the other hints go to the base style, so hidden
        // boxes look like the rest.
        if (hint == SH_LineEdit_PasswordCharacter) {
            return '#';
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLabel *Label(QWidget *parent, const char *name, const QString &text = QString()) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Push buttons in a dialog are auto-default by nature, and one that has the focus would then
    // answer Enter. With this off, Enter goes to the button marked with setDefault.
    b->setAutoDefault(false);
    return b;
}

// Expects the normalised key. A checksum of the raw text would change with spaces and letter case,
// which do not matter to the key.
QString ChecksumText(const KeyText &normalised) {
    return KeyDialogsTr::tr("Checksum is %1.").arg(KeyChecksum(normalised.data(), normalised.size()));
}

// Reports a refused character once per dialog, without a blocking box.
std::function<void(QChar)> NoticeOnce(QLabel *notice) {
    return [notice](QChar c) {
        // The label's own text serves as the flag: once it holds a notice, later refusals change
        // nothing. Boxes given the same label therefore share one notice.
        if (notice->text().isEmpty()) {
            notice->setText(KeyDialogsTr::tr("\u201C%1\u201D cannot be part of a key: letters of "
                                "Western European languages only.")
                                .arg(c));
        }
    };
}

} // namespace

KeyLineEdit::KeyLineEdit(const char *name, QWidget *parent) : QLineEdit(parent) {
    setObjectName(name);
    // The limit counts UTF-16 units. Each character of Windows-1252 takes one unit and one byte,
    // so a full box gives at most 64 bytes.
    setMaxLength(int(kMaxKeyLength));
    setValidator(new Windows1252Validator(this));
    // The context menu would offer Copy, and dragging would carry selected text out of the box;
    // keyPressEvent closes the keyboard's way.
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    StartEmpty();
}

void KeyLineEdit::StartEmpty() {
    // The box takes this empty text's buffer as its own, with room for a
    // whole key: typing then fills it in place instead of moving the text to
    // ever larger copies, so Wipe reaches every character typed.
    QString room;
    room.reserve(qsizetype(kMaxKeyLength) + 8);
    setText(room);
}

KeyText KeyLineEdit::Bytes() const {
    KeyText out;
    QList<uint> codes = text().toUcs4();
    for (uint c : codes) {
        // A character without a Windows-1252 byte would be left out of the key silently. The
        // validator keeps such characters from being typed or inserted, so the result has one byte
        // for each character shown.
        if (const std::optional<uint8_t> b = ToWindows1252(char32_t(c))) {
            out.push_back(*b);
        }
    }
    WipeCodes(codes);
    return out;
}

void KeyLineEdit::Wipe() {
    // Must come before StartEmpty: setText gives up the old buffer, and what it held could no
    // longer be reached to erase it. Emptying a filled box also emits textChanged, so the dialog's
    // Changed slot runs during a wipe.
    WipeText(text()); // the copy shares the box's own buffer
    StartEmpty();     // which also clears the undo history
}

void KeyLineEdit::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        return; // nothing leaves a key box
    }
    QLineEdit::keyPressEvent(event);
}

void KeyLineEdit::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    // Never all selected on focus: the next character would replace what
    // was typed ahead (or before the window lost the focus).
    deselect();
    // Puts the cursor after the last character without selecting, so typing goes on where it
    // stopped.
    end(false);
}

void KeyLineEdit::enterEvent(QEnterEvent *event) {
    // The focus follows the mouse: moving the pointer over a box is enough to type in it.
    setFocus();
    QLineEdit::enterEvent(event);
}

// --- frmRandomKey ---------------------------------------------------------

RandomKeyDialog::RandomKeyDialog(QWidget *parent) : QDialog(parent) {
    setObjectName("frmRandomKey");
    setWindowTitle(KeyDialogsTr::tr("Create random key"));
    auto *v = new QVBoxLayout(this);
    auto *label1 = Label(this, "Label1",
                         KeyDialogsTr::tr("To create a random key move the mouse cursor rapidly and "
                                          "randomly within and across this window."));
    label1->setWordWrap(true);
    progress_ = Label(this, "lblProgressBar");
    progress_->setAccessibleName(KeyDialogsTr::tr("Bytes of the key collected"));
    progress_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    v->addWidget(label1);
    v->addWidget(progress_);
    // Cancel ends the attempt as closing the window does.
    auto *row = new QHBoxLayout;
    row->addStretch();
    QPushButton *cancel = Button(this, "cmdCancel", KeyDialogsTr::tr("&Cancel"));
    row->addWidget(cancel);
    v->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMouseTracking(true);
    // The children cover parts of the window and get the mouse events there. Without tracking they
    // would report moves only while a button is held, and without the filter the collector would
    // not hear of those moves.
    for (QWidget *w : {static_cast<QWidget *>(label1), static_cast<QWidget *>(progress_),
                       static_cast<QWidget *>(cancel)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // 1440 twips make an inch, so the window is 5 by 2.5 inches.
    resize(ui::TwipsToPixels(7200), ui::TwipsToPixels(3600));
    // A tick gives at most one byte, so 64 bytes take at least 64 x 0.25 = 16 seconds, and longer
    // if the pointer rests.
    clock.setInterval(250);
    connect(&clock, &QTimer::timeout, this, [this] { Tick(ui::current().secondsSinceMidnight()); });
    ui::PrepareForm(this);
}

void RandomKeyDialog::showEvent(QShowEvent *event) {
    // Collecting begins when the window is shown, not when it is built, and Start comes before the
    // clock so that no tick meets a collector that has not been started.
    collector.Start();
    progress_->setText(collector.ProgressBar());
    clock.start();
    QDialog::showEvent(event);
}

void RandomKeyDialog::Tick(double secondsSinceMidnight) {
    const bool done = collector.Tick(secondsSinceMidnight);
    progress_->setText(collector.ProgressBar());
    if (done) {
        // The clock stops before the dialog closes, so no further tick reaches a finished
        // collector.
        clock.stop();
        accept();
    }
}

void RandomKeyDialog::mouseMoveEvent(QMouseEvent *event) {
    // Converts pixels to twips, the unit the collector works in. At 96 dots per inch a pixel is 15
    // twips, so x = 100 becomes 1500.
    const double twipsPerPixel = 1440.0 / double(logicalDpiX());
    collector.PointerMoved(event->position().x() * twipsPerPixel,
                           event->position().y() * twipsPerPixel);
    QDialog::mouseMoveEvent(event);
}

bool RandomKeyDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseMove) {
        auto *w = static_cast<QWidget *>(watched);
        auto *m = static_cast<QMouseEvent *>(event);
        // The position is relative to the child. Mapped to the dialog, a move over a label
        // continues the same coordinates as a move over the bare window.
        const QPointF p = w->mapTo(this, m->position().toPoint());
        const double twipsPerPixel = 1440.0 / double(logicalDpiX());
        collector.PointerMoved(p.x() * twipsPerPixel, p.y() * twipsPerPixel);
    }
    // The move is only observed: the result is the base class's, so the child is not cut off from
    // its event.
    return QDialog::eventFilter(watched, event);
}

// --- frmInspectKey -------------------------------------------------------

InspectKeyDialog::InspectKeyDialog(const KeyCandidate &key, const QString &kindLine,
                                   const QString &path, double randomness, QWidget *parent)
    : QDialog(parent), key_(key) {
    setObjectName("frmInspectKey");
    setWindowTitle(KeyDialogsTr::tr("Inspect the key"));
    const InspectionSetup setup = PrepareInspection(key_, randomness);
    auto *grid = new QGridLayout(this);
    grid->addWidget(Label(this, "lbl64Byte", kindLine), 0, 0, 1, 3);
    QLabel *keyFile = Label(this, "lblKeyFile", path);
    // A shortened path has the whole path in its tooltip.
    const QString whole = files::ShownPath(QString::fromUtf8(
        reinterpret_cast<const char *>(key_.KeyfilePath.data()), qsizetype(key_.KeyfilePath.size())));
    // A typed key comes with an empty path and gets no tooltip, nor does a path that is already
    // shown in full.
    if (!path.isEmpty() && whole != path) {
        keyFile->setToolTip(whole);
    }
    grid->addWidget(keyFile, 1, 0, 1, 3);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Room for the widest view (64 characters a line), so that switching
    // views keeps the dialog's size.
    const QFontMetrics metrics(fixed);
    for (int i = 0; i < 4; ++i) {
        lines_[i] = Label(this, QStringLiteral("lblKey_%1").arg(i).toLatin1().constData());
        lines_[i]->setFont(fixed);
        // By default a label guesses whether its text is rich text. Key characters such as "<b>"
        // would then vanish as markup instead of being shown.
        lines_[i]->setTextFormat(Qt::PlainText);
        lines_[i]->setMinimumSize(metrics.horizontalAdvance(QString(64, QLatin1Char('0'))),
                                  metrics.height());
        lines_[i]->setAccessibleDescription(KeyDialogsTr::tr("Line %1 of the key").arg(i + 1));
        grid->addWidget(lines_[i], 2 + i, 0, 1, 3);
    }
    auto *ascii = new QRadioButton(KeyDialogsTr::tr("&ASCII"), this);
    ascii->setObjectName("optASCII");
    auto *decimal = new QRadioButton(KeyDialogsTr::tr("&Decimal"), this);
    decimal->setObjectName("optDecimal");
    auto *hex = new QRadioButton(KeyDialogsTr::tr("&Hexadecimal"), this);
    hex->setObjectName("optHexadecimal");
    grid->addWidget(ascii, 6, 0);
    grid->addWidget(decimal, 6, 1);
    grid->addWidget(hex, 6, 2);
    auto *rnd = Label(this, "lblRandomnessIs", setup.randomness);
    rnd->setVisible(setup.randomnessVisible);
    grid->addWidget(rnd, 7, 0, 1, 3);
    grid->addWidget(Label(this, "lblChecksumIs", setup.checksum), 8, 0, 1, 3);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Label(this, "lblUseThisKey", KeyDialogsTr::tr("Use this key?")));
    QPushButton *yes = Button(this, "cmdYes", KeyDialogsTr::tr("&Yes"));
    QPushButton *no = Button(this, "cmdNo", KeyDialogsTr::tr("&No"));
    yes->setDefault(true); // Enter: Yes; Escape: No
    row->addWidget(yes);
    row->addWidget(no);
    grid->addLayout(row, 9, 0, 1, 3);
    ascii->setVisible(setup.asciiVisible);
    (setup.view == KeyView::Ascii ? ascii : decimal)->setChecked(true);
    // Drawn explicitly, because the buttons below react to clicked, which setChecked does not
    // emit. With toggled, each change of view would also fire for the button being switched off.
    Draw(setup.view);
    connect(ascii, &QRadioButton::clicked, this, [this] { Draw(KeyView::Ascii); });
    connect(decimal, &QRadioButton::clicked, this, [this] { Draw(KeyView::Decimal); });
    connect(hex, &QRadioButton::clicked, this, [this] { Draw(KeyView::Hexadecimal); });
    connect(yes, &QPushButton::clicked, this, [this] {
        // A new random key exists nowhere but in its keyfile, so the reminder is shown for that
        // kind only, and before this window closes.
        if (key_.IsNewRandom) {
            ui::MsgBox(KeyDialogsTr::tr("Be sure to remember the name of the keyfile!"),
                       KeyDialogsTr::tr("Key selected"));
        }
        // The flag, not the dialog's result code, is what ApplyKeyChoice reads after the modal
        // call, so it has to be set before accept.
        blnUseThisKey = true;
        accept();
    });
    connect(no, &QPushButton::clicked, this, [this] {
        blnUseThisKey = false;
        reject();
    });
    ui::PrepareForm(this);
    yes->setFocus();
}

InspectKeyDialog::~InspectKeyDialog() {
    // The labels still exist here: child widgets are deleted later, by the base class destructors.
    // Once they are gone, their text can no longer be wiped.
    for (QLabel *line : lines_) {
        WipeText(line->text());
    }
}

void InspectKeyDialog::Draw(KeyView view) {
    // These strings are not wiped here, because the labels share their buffers and would lose the
    // view just set. The next Draw or the destructor erases them.
    const std::array<QString, 4> text = KeyViewLines(key_.KeyBytes, view, key_.IsText);
    for (int i = 0; i < 4; ++i) {
        WipeText(lines_[i]->text()); // the former view goes
        lines_[i]->setText(text[size_t(i)]);
    }
}

// --- frmKeyboardWithDisplay ------------------------------------------------

KeyboardWithDisplayDialog::KeyboardWithDisplayDialog(bool encrypting, QWidget *parent)
    : QDialog(parent) {
    setObjectName("frmKeyboardWithDisplay");
    setWindowTitle(KeyDialogsTr::tr("Type key (with display)"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(Label(this, "lblEntertheKey",
                          encrypting ? KeyDialogsTr::tr("Enter the encryption key (16-64 characters, spaces "
                                          "ignored, case not significant):")
                                     : KeyDialogsTr::tr("Enter the decryption key (16-64 characters, spaces "
                                          "ignored, case not significant):")),
                    0, 0, 1, 5);
    txbKey = new KeyLineEdit("txbKey", this);
    // Label returns the pointer straight into the layout call above, so the label is found again
    // by its object name. Renaming it there without changing it here would make this a null
    // pointer.
    findChild<QLabel *>("lblEntertheKey")->setBuddy(txbKey); // its name for screen readers
    findChild<QLabel *>("lblEntertheKey")->setWordWrap(true); // long in some languages
    grid->addWidget(txbKey, 1, 0, 1, 5);
    lblNotice_ = Label(this, "lblNotice");
    grid->addWidget(lblNotice_, 2, 0, 1, 5);
    lblChecksumIs_ = Label(this, "lblChecksumIs");
    grid->addWidget(lblChecksumIs_, 3, 0, 1, 5);
    lblUseThisKey_ = Label(this, "lblUseThisKey", KeyDialogsTr::tr("Use this key?"));
    cmdYes_ = Button(this, "cmdYes", KeyDialogsTr::tr("&Yes"));
    cmdNo_ = Button(this, "cmdNo", KeyDialogsTr::tr("&No"));
    cmdYes_->setDefault(true); // Enter: Yes once shown; Escape: Cancel
    QPushButton *cancel = Button(this, "cmdCancel", KeyDialogsTr::tr("&Cancel"));
    grid->setColumnStretch(0, 1);
    grid->addWidget(lblUseThisKey_, 4, 1);
    grid->addWidget(cmdYes_, 4, 2);
    grid->addWidget(cmdNo_, 4, 3);
    grid->addWidget(cancel, 4, 4);
    // Set before the dialog is handed out, so that text typed ahead and inserted by
    // EnterKeyWithDisplay can already raise the notice.
    txbKey->onRefused = NoticeOnce(lblNotice_);
    connect(txbKey, &QLineEdit::textChanged, this, [this] { Changed(); });
    // Yes and No both close with accept and are told apart by their flags. Cancel sets neither
    // flag, which the caller takes as "keep the previous key".
    connect(cmdYes_, &QPushButton::clicked, this, [this] {
        blnYes = true;
        accept();
    });
    connect(cmdNo_, &QPushButton::clicked, this, [this] {
        blnNo = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Run once for the empty box, which emits no textChanged: it hides the question, its buttons
    // and the checksum. It comes before the resize because sizeHint leaves out hidden widgets.
    Changed();
    ui::PrepareForm(this);
    resize(ui::TwipsToPixels(8000), sizeHint().height());
    txbKey->setFocus();
}

void KeyboardWithDisplayDialog::Changed() {
    const KeyText bytes = txbKey->Bytes();
    const KeyText normalised = NormaliseKey(bytes.data(), bytes.size());
    // The length is judged after normalising. "abcd efgh ijkl mnop" is 19 characters as typed but
    // 16 without its spaces, which is just enough.
    const bool ok = IsLongEnough(normalised);
    for (QWidget *w : {static_cast<QWidget *>(lblUseThisKey_), static_cast<QWidget *>(cmdYes_),
                       static_cast<QWidget *>(cmdNo_), static_cast<QWidget *>(lblChecksumIs_)}) {
        w->setVisible(ok);
    }
    // Cleared when the key becomes too short, so the checksum of a longer text does not remain in
    // the hidden label.
    lblChecksumIs_->setText(ok ? ChecksumText(normalised) : QString());
}

namespace {

// A typed key: text, neither random nor new.
KeyCandidate TypedKey(const KeyText &typed) {
    KeyCandidate c;
    c.Source = KeySource::Keyboard;
    // The bytes go in as typed, not normalised, so an inspection shows what the user entered.
    c.KeyBytes = typed;
    c.IsText = true;
    return c;
}

} // namespace

void EnterKeyWithDisplay(bool encrypting, QWidget *parent, const QString &typedAhead) {
    KeyboardWithDisplayDialog dialog(encrypting, parent);
    // insert and not setText: it passes the validator and fills the buffer that StartEmpty
    // reserved, where setText would replace that buffer with the caller's string.
    dialog.txbKey->insert(typedAhead);
    ui::ShowModal(dialog);
    if (dialog.blnYes) {
        CommitKey(TypedKey(dialog.txbKey->Bytes()));
    } else if (dialog.blnNo) {
        ForgetKey();
    }
    // Last, because the key is read from the box only after the window has closed. The dialog is a
    // local object, so its box is still there.
    dialog.txbKey->Wipe();
}

// --- frmKeyboardWithoutDisplay ---------------------------------------------

KeyboardWithoutDisplayDialog::KeyboardWithoutDisplayDialog(bool encrypting, QWidget *parent)
    : QDialog(parent) {
    setObjectName("frmKeyboardWithoutDisplay");
    setWindowTitle(KeyDialogsTr::tr("Type key (without display)"));
    // setStyle does not take ownership, so one style is made on first use, shared by the boxes and
    // kept until the program ends.
    static HashEchoStyle *hashStyle = new HashEchoStyle;
    auto *v = new QVBoxLayout(this);
    v->addWidget(Label(this, "lblEntertheKey",
                       encrypting ? KeyDialogsTr::tr("Enter the encryption key, 16-64 non-space characters "
                                       "(which will not be displayed):")
                                  : KeyDialogsTr::tr("Enter the decryption key, 16-64 non-space characters "
                                       "(which will not be displayed):")));
    lblNotice_ = Label(this, "lblNotice");
    lblReEnterTheKey_ =
        Label(this, "lblReEnterTheKey", KeyDialogsTr::tr("When done, re-enter the key exactly as above:"));
    lblChecksumIs_ = Label(this, "lblChecksumIs");
    for (int i = 0; i < 2; ++i) {
        txbKey[i] = new KeyLineEdit(i == 0 ? "txbKey_0" : "txbKey_1", this);
        txbKey[i]->setEchoMode(QLineEdit::Password);
        txbKey[i]->setStyle(hashStyle);
        txbKey[i]->onRefused = NoticeOnce(lblNotice_);
        // The index is captured by value; a reference to the loop variable would be dead by the
        // time a key is pressed.
        connect(txbKey[i], &QLineEdit::textChanged, this, [this, i] { Changed(i); });
    }
    // Their names for screen readers; the boxes are password fields, whose
    // text is never read aloud.
    findChild<QLabel *>("lblEntertheKey")->setBuddy(txbKey[0]);
    findChild<QLabel *>("lblEntertheKey")->setWordWrap(true); // long in some languages
    lblReEnterTheKey_->setBuddy(txbKey[1]);
    v->addWidget(txbKey[0]);
    v->addWidget(lblReEnterTheKey_);
    v->addWidget(txbKey[1]);
    v->addWidget(lblNotice_);
    v->addWidget(lblChecksumIs_);
    auto *row = new QHBoxLayout;
    row->addStretch();
    cmdOK_ = Button(this, "cmdOK", KeyDialogsTr::tr("&OK"));
    cmdOK_->setDefault(true); // Enter: OK once enabled; Escape: Cancel
    QPushButton *cancel = Button(this, "cmdCancel", KeyDialogsTr::tr("&Cancel"));
    // Enter in the first box goes on to the repeat box.
    connect(txbKey[0], &QLineEdit::returnPressed, this, [this] {
        // Moves on only when the first entry is long enough and the repeat is not. Once OK is
        // enabled, Enter means OK, and the focus stays where it is.
        if (txbKey[1]->isEnabled() && !cmdOK_->isEnabled()) {
            txbKey[1]->setFocus();
        }
    });
    row->addWidget(cmdOK_);
    row->addWidget(cancel);
    v->addLayout(row);
    connect(cmdOK_, &QPushButton::clicked, this, [this] {
        // EnterKeyWithoutDisplay supplies the handler. Calling an empty std::function would throw,
        // so without a handler the button does nothing.
        if (onOk) {
            onOk();
        }
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ui::PrepareForm(this);
    // Brings the window into its state for two empty boxes: repeat box and OK disabled, checksum
    // hidden.
    Changed(0);
    resize(ui::TwipsToPixels(8000), sizeHint().height());
    txbKey[0]->setFocus();
}

void KeyboardWithoutDisplayDialog::Changed(int box) {
    const KeyText first = txbKey[0]->Bytes();
    const KeyText firstNormalised = NormaliseKey(first.data(), first.size());
    const bool ok = IsLongEnough(firstNormalised);
    QFont f = lblReEnterTheKey_->font();
    f.setBold(ok);
    lblReEnterTheKey_->setFont(f);
    txbKey[1]->setEnabled(ok);
    lblChecksumIs_->setVisible(ok);
    const KeyText second = txbKey[1]->Bytes();
    // Only the length of the repeat is checked here, not whether it equals the first entry. A
    // mismatch is reported when OK is pressed, so typing gives no hint of where the entries part.
    cmdOK_->setEnabled(ok && IsLongEnough(NormaliseKey(second.data(), second.size())));
    // The checksum belongs to the first box, so a change in the repeat box leaves it alone.
    if (box == 0 && ok) {
        lblChecksumIs_->setText(ChecksumText(firstNormalised));
    }
}

namespace {

// Removes spaces at the ends only: "  ab c " becomes "ab c". For a text of nothing but spaces
// begin reaches end, and the result is empty.
KeyText Trimmed(const KeyText &bytes) {
    size_t begin = 0, end = bytes.size();
    while (begin < end && bytes[begin] == ' ') {
        ++begin;
    }
    while (end > begin && bytes[end - 1] == ' ') {
        --end;
    }
    KeyText out;
    out.assign(bytes.data() + begin, end - begin);
    return out;
}

} // namespace

void EnterKeyWithoutDisplay(bool encrypting, QWidget *parent, const Inspector &inspect,
                            const QString &typedAhead) {
    KeyboardWithoutDisplayDialog dialog(encrypting, parent);
    dialog.txbKey[0]->insert(typedAhead);
    // None stays when the window is cancelled, and then the key from before is neither replaced
    // nor forgotten.
    enum { None, Accepted, Rejected } answer = None;
    KeyText entry;
    dialog.onOk = [&] {
        const KeyText first = Trimmed(dialog.txbKey[0]->Bytes());
        const KeyText second = Trimmed(dialog.txbKey[1]->Bytes());
        const KeyText a = NormaliseKey(first.data(), first.size());
        const KeyText b = NormaliseKey(second.data(), second.size());
        // Compared in normalised form, so "ab CD" and "ABCD" count as the same key although the
        // texts differ.
        if (!a.equals(b.data(), b.size())) {
            ui::MsgBox(KeyDialogsTr::tr("The key entries do not match!"), KeyDialogsTr::tr("Error"),
                       Buttons::Ok, Answer::Ok, Icon::Exclamation);
            // Both boxes are emptied because either one may hold the slip. The window stays open,
            // and emptying the first box disables the repeat box until a long enough key is typed
            // again.
            dialog.txbKey[0]->Wipe();
            dialog.txbKey[1]->Wipe();
            dialog.txbKey[0]->setFocus();
            return;
        }
        // Kept in a variable of the function because the commit happens after the modal call has
        // returned. It is the first entry, trimmed but not normalised.
        entry = first;
        dialog.hide();
        if (ui::MsgBox(KeyDialogsTr::tr("Inspect the key?"), KeyDialogsTr::tr("Key specified"),
                       Buttons::YesNo, Answer::Yes) != Answer::Yes) {
            // Declining the inspection accepts the key; only No inside the inspection window
            // rejects it.
            answer = Accepted;
        } else {
            answer = inspect(TypedKey(entry), KeyDialogsTr::tr("Key entered at keyboard"), QString())
                         ? Accepted
                         : Rejected;
        }
        dialog.accept();
    };
    ui::ShowModal(dialog);
    if (answer == Accepted) {
        CommitKey(TypedKey(entry));
    } else if (answer == Rejected) {
        // The user looked at the key and refused it, so no key remains, not even the one from
        // before.
        ForgetKey();
    }
    dialog.txbKey[0]->Wipe();
    dialog.txbKey[1]->Wipe();
}

// --- the key menu -----------------------------------------------------------

QString ApplyKeyChoice(KeyChoice choice, const QString &savedCaption,
                       const KeyMenuEnvironment &env) {
    KeyState &k = TheKey();
    // A cancelled keyfile choice leaves this flag set in the shared state. Cleared here, it speaks
    // only of the choice now being carried out.
    k.ChoiceCancelled = false;
    // Used both for typed keys and for keyfiles. It holds env by reference, which is enough
    // because the lambda is called only while this function runs.
    auto inspect = [&env](const KeyCandidate &key, const QString &line, const QString &path) {
        const double r = env.randomness(key.KeyBytes.data(), int32_t(key.KeyBytes.size()));
        InspectKeyDialog dialog(key, line, path, r, env.parent);
        ui::ShowModal(dialog);
        return dialog.blnUseThisKey;
    };
    switch (choice) {
    case KeyChoice::Cancel:
        // Returns before any window opens, with the key and the caption as they were.
        return savedCaption;
    case KeyChoice::Erase:
        ForgetKey();
        return env.noKey;
    case KeyChoice::TypeWithDisplay:
        EnterKeyWithDisplay(env.encrypting, env.parent, env.typedAhead);
        break;
    case KeyChoice::TypeWithoutDisplay:
        EnterKeyWithoutDisplay(env.encrypting, env.parent, inspect, env.typedAhead);
        break;
    case KeyChoice::Keyfile:
    // Both entries need the full set of services: opening a keyfile that does not exist can lead
    // to creating it, which also calls for the random-key window.
    case KeyChoice::RandomKey: {
        KeyfileServices s;
        s.encrypting = env.encrypting;
        s.keyIsText = env.keyIsText;
        s.randomness = env.randomness;
        s.inspect = inspect;
        s.randomKeyWindow = [&env]() -> std::optional<KeyText> {
            RandomKeyDialog dialog(env.parent);
            ui::ShowModal(dialog);
            // Asks the collector whether it has all its bytes instead of looking at how the window
            // was closed. After Cancel at, say, 40 of 64 bytes the caller gets no key at all,
            // never a partial one.
            if (!dialog.collector.Complete()) {
                return std::nullopt;
            }
            return dialog.collector.Key();
        };
        GetKeyFromKeyfile(choice == KeyChoice::Keyfile ? kGetKeyFromKeyfile : kCreateRandomKey, s);
        break;
    }
    }
    // The caption is made from the key state after the windows have closed, so it fits whether the
    // key was replaced, forgotten or kept.
    return DescribeKey(savedCaption, env.keyLabel, env.noKey);
}

} // namespace vorlix::keys
