// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the runner's windows.
#include "RunnerWindows.h"

#include "FormCommon.h"
#include "MainScreen.h"
#include "WidgetsUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace vorlix::runner {

using ui::TwipsToPixels;

namespace {

// Shows a ReportRun on the screen and starts its runs. The run calls the report window as its
// observer; text and progress that arrive during a run are gathered in the window and drawn by a
// timer, while a change of buttons, caption or progress row is applied directly. Clicks, Escape,
// the close box and mouse releases go the other way, back into the run, which decides what
// happens. The modal forms are reached by name through handlers registered with WidgetsUi.
// RunnerWindows owns the run, deletes the window before it, and lets one operation in at a time
// through busy_.
QPushButton *NewButton(const QString &caption, const char *name, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Percent of done in total, for a bar of 0..1000.
int Permille(int64_t done, int64_t total) {
    // A total of zero or less gives 0, so nothing is divided by zero, and a done beyond the total
    // stops at 1000. Multiplying first keeps the fraction: 1 of 3 gives 333, where dividing first
    // would give 0.
    return total <= 0 ? 0 : int(std::min<int64_t>(1000, done * 1000 / total));
}

} // namespace

// ---------------------------------------------------------------- frmReport

ReportWindow::ReportWindow(ReportRun &run, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Window), run_(run), main_(mainWindow) {
    setObjectName("frmReport");
    txbText_ = new QPlainTextEdit(this);
    txbText_->setObjectName("txbText");
    txbText_->setAccessibleName(tr("Report"));
    txbText_->setReadOnly(true);
    txbText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Set after setReadOnly(), which chooses interaction flags of its own and would overwrite
    // these.
    txbText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txbText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txbText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Mouse events of a scrolling text box go to its viewport, not to the box, so eventFilter()
    // has to watch the viewport.
    txbText_->viewport()->installEventFilter(this);

    // The label and both bars share one parent widget, so ShowState() shows or hides them with a
    // single call.
    progressRow_ = new QWidget(this);
    lblProgress_ = new QLabel(progressRow_);
    lblProgress_->setObjectName("lblProgress");
    lblProgress_->setTextFormat(Qt::PlainText);
    fileBar_ = new QProgressBar(progressRow_);
    fileBar_->setObjectName("barFile");
    runBar_ = new QProgressBar(progressRow_);
    runBar_->setObjectName("barRun");
    for (QProgressBar *bar : {fileBar_, runBar_}) {
        // The range must match what Permille() returns.
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        bar->setMaximumHeight(TwipsToPixels(180));
    }
    auto *progress = new QGridLayout(progressRow_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->addWidget(lblProgress_, 0, 0, 1, 2);
    auto *fileLabel = new QLabel(ReportWindow::tr("File:"), progressRow_);
    auto *runLabel = new QLabel(ReportWindow::tr("All:"), progressRow_);
    fileLabel->setBuddy(fileBar_);
    runLabel->setBuddy(runBar_);
    fileBar_->setAccessibleName(tr("Progress of the file"));
    runBar_->setAccessibleName(tr("Progress of the run"));
    progress->addWidget(fileLabel, 1, 0);
    progress->addWidget(fileBar_, 1, 1);
    progress->addWidget(runLabel, 2, 0);
    progress->addWidget(runBar_, 2, 1);

    cmdStop_ = NewButton(ReportRun::tr("Stop at next file"), "cmdStop", this);
    cmdCopyToClipboard_ =
        NewButton(ReportRun::tr("Copy to clipboard"), "cmdCopyToClipboard", this);
    cmdPauseContinue_ = NewButton(ReportRun::tr("Pause at next file"), "cmdPauseContinue", this);
    cmdClose_ = NewButton(tr("C&lose"), "cmdClose", this);
    lblPausedDone_ = new QLabel(this);
    lblPausedDone_->setObjectName("lblPausedDone");
    lblPausedDone_->setAlignment(Qt::AlignCenter);
    // Access keys that leave the captions' words as they are; Escape closes
    // the window as Close does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // Escape does nothing while the run keeps Close hidden. Otherwise click() takes the same
        // path as the mouse and ends in CloseClicked().
        if (cmdClose_->isVisible()) {
            cmdClose_->click();
        }
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdStop_);
    buttons->addWidget(cmdCopyToClipboard_);
    buttons->addStretch(1);
    buttons->addWidget(lblPausedDone_);
    buttons->addStretch(1);
    buttons->addWidget(cmdPauseContinue_);
    buttons->addSpacing(TwipsToPixels(200) - 6);
    buttons->addWidget(cmdClose_);

    auto *outer = new QVBoxLayout(this);
    const int margin = TwipsToPixels(120);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->addWidget(txbText_, 1);
    outer->addWidget(progressRow_);
    outer->addLayout(buttons);
    ui::PrepareForm(this);

    connect(cmdStop_, &QPushButton::clicked, this, [this] { run_.StopClicked(); });
    connect(cmdPauseContinue_, &QPushButton::clicked, this, [this] { run_.PauseContinueClicked(); });
    connect(cmdClose_, &QPushButton::clicked, this, [this] { run_.CloseClicked(); });
    connect(cmdCopyToClipboard_, &QPushButton::clicked, this, [this] {
        run_.CopyClicked();
        cmdClose_->setFocus();
    });
    // Only the interval is set here; ShowState() starts and stops the clock as the run's
    // clockRunning asks.
    clock_.setInterval(100);
    connect(&clock_, &QTimer::timeout, this, [this] { run_.ClockTick(); });
    // One shot for each batch of changes, about 30 frames a second at most. After firing it rests
    // until ScheduleFrame() starts it again, so an idle window costs nothing.
    frame_.setSingleShot(true);
    frame_.setInterval(33);
    connect(&frame_, &QTimer::timeout, this, [this] { Frame(); });

    // Registered last, because the observer methods use the widgets, layouts and timers made
    // above. The stateChanged() that follows takes the full path, as stateShown_ is still false,
    // and fills in captions and widths before the window is placed.
    run_.setObserver(this);
    stateChanged();
    PlaceOverMain();
}

ReportWindow::~ReportWindow() {
    // The run lives longer than the window and must not call into a destroyed observer. This also
    // means that run_ has to be alive here.
    run_.setObserver(nullptr);
}

// Takes the main window's width and keeps its own height. Without a main window only a default
// size is set, and the position is left to the system.
void ReportWindow::PlaceOverMain() {
    if (main_ == nullptr) {
        resize(TwipsToPixels(9000), TwipsToPixels(4635 + 1230));
        return;
    }
    const QRect m = main_->frameGeometry();
    resize(main_->width(), height());
    // 420 twips below the main window's top, and wholly on its screen.
    QPoint at(m.left(), m.top() + TwipsToPixels(420));
    if (const QScreen *screen = main_->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. On an area from 0 to 1919 a window 2000 wide would give the bound -81;
        // max makes it 0, and the window starts at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        // Keeps 28 pixels more free at the bottom: with an area from 0 to 1039 and a height of
        // 600, y is at most 411.
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height() - 28)));
    }
    move(at);
}

// The gathered text and the wish to scroll are dropped with the box's contents; otherwise the next
// frame would write the end of the old report into the emptied box.
void ReportWindow::reportReset() {
    pending_.clear();
    scrollPending_ = false;
    txbText_->clear();
}

// A timer already running is left alone. Starting it again would push its end back with each
// change, and a steady stream of text could keep the frame from ever being drawn.
void ReportWindow::ScheduleFrame() {
    if (!frame_.isActive()) {
        frame_.start();
    }
}

// Also called directly before the window is shown. A timer that still fires afterwards finds
// nothing gathered and nothing dirty, and does no harm.
void ReportWindow::Frame() {
    FlushText();
    if (progressDirty_) {
        ShowProgress();
    }
}

void ReportWindow::FlushText() {
    if (!pending_.isEmpty()) {
        // A cursor of its own writes at the end of the document, so the box's visible cursor need
        // not be moved there just to add text.
        QTextCursor c(txbText_->document());
        c.movePosition(QTextCursor::End);
        c.insertText(pending_);
        pending_.clear();
    }
    // Moving the box's cursor drops the user's selection and scrolls the view, so it is done only
    // when an append asked for it.
    if (scrollPending_) {
        scrollPending_ = false;
        txbText_->moveCursor(QTextCursor::End);
        txbText_->ensureCursorVisible();
    }
}

// Several appends become one insertion. Of "a", "b" and "c", with scroll set only for "b", the
// next frame inserts "abc" and scrolls once. Outside a run the text goes into the box at once.
void ReportWindow::reportAppended(const QString &text, bool scroll) {
    pending_ += text;
    scrollPending_ = scrollPending_ || scroll;
    if (run_.running()) {
        ScheduleFrame();
    } else {
        FlushText();
    }
}

// Only the length of removed is used, so the caller must pass exactly the report's last
// characters. With 10 characters gathered, a cut of 4 leaves 6 and never touches the box. With 3
// gathered, a cut of 5 first flushes them and then deletes the last 5 from the document.
void ReportWindow::reportCut(const QString &removed) {
    // What is cut is the end of the report: still gathered, or in the box.
    if (removed.size() <= pending_.size()) {
        pending_.chop(removed.size());
        return;
    }
    FlushText();
    QTextCursor c(txbText_->document());
    c.movePosition(QTextCursor::End);
    // A line break is one position in the document, just as "\n" is one character in removed, so
    // cuts across lines need no correction.
    c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, int(removed.size()));
    c.removeSelectedText();
}

void ReportWindow::stateChanged() {
    // Must stay the same condition as in ShowState(). If the two differed, a change of the row
    // could go unnoticed, or each call would take the full path.
    const bool progressRow =
        run_.running() && run_.blnPerformingOperation && !run_.blnGettingInputFilesizes;
    if (run_.running() && stateShown_ && run_.buttons == shownButtons_ &&
        run_.caption == shownCaption_ && progressRow == shownProgressRow_) {
        // A file begins or ends: only its name and the bars change.
        progressDirty_ = true;
        ScheduleFrame();
        return;
    }
    // The text goes in first, so that new buttons or a final status never stand beside a report
    // that still lacks its last lines.
    FlushText();
    ShowState();
}

void ReportWindow::ShowState() {
    const ReportButtons &b = run_.buttons;
    // These copies are what stateChanged() compares with next time. A further property of the run
    // shown here needs a copy and a comparison too, unless it belongs to buttons; otherwise a
    // change of it during a run would only reach the bars' path.
    shownButtons_ = b;
    shownCaption_ = run_.caption;
    shownProgressRow_ =
        run_.running() && run_.blnPerformingOperation && !run_.blnGettingInputFilesizes;
    stateShown_ = true;
    setWindowTitle(run_.caption.isEmpty() ? tr("Report") : run_.caption);
    cmdStop_->setText(ui::WithAccessKey(b.stopCaption, tr("&Stop", "access key in \"Stop at next file\" and \"Stop\"")));
    // The width is fitted after the caption is set, since the button itself is handed over to be
    // measured. The other buttons keep the same order.
    cmdStop_->setFixedWidth(ui::FitButtonWidth(cmdStop_, TwipsToPixels(b.stopWidth)));
    cmdStop_->setVisible(b.stopVisible);
    // One button carries both the pause and the continue wording, so the access keys of both are
    // applied in turn.
    cmdPauseContinue_->setText(ui::WithAccessKey(
        ui::WithAccessKey(b.pauseCaption, tr("&Pause", "access key in \"Pause at next file\"")),
        tr("C&ontinue", "access key in \"Continue\"")));
    cmdPauseContinue_->setFixedWidth(
        ui::FitButtonWidth(cmdPauseContinue_, TwipsToPixels(b.pauseWidth)));
    cmdPauseContinue_->setVisible(b.pauseVisible);
    cmdClose_->setVisible(b.closeVisible);
    cmdClose_->setFixedWidth(ui::FitButtonWidth(cmdClose_, TwipsToPixels(1200)));
    cmdCopyToClipboard_->setText(ui::WithAccessKey(b.copyCaption, tr("&Copy", "access key in \"Copy to clipboard\"")));
    cmdCopyToClipboard_->setFixedWidth(
        ui::FitButtonWidth(cmdCopyToClipboard_, TwipsToPixels(b.copyWidth)));
    // Stop takes precedence: while it is visible, Copy stays hidden even if the run sets
    // copyVisible.
    cmdCopyToClipboard_->setVisible(b.copyVisible && !b.stopVisible);
    lblPausedDone_->setText(b.lblPausedDone);
    progressRow_->setVisible(shownProgressRow_);
    // Touched only when the two differ, because start() on a running timer begins its interval
    // anew and frequent state changes would delay the tick.
    if (b.clockRunning != clock_.isActive()) {
        b.clockRunning ? clock_.start() : clock_.stop();
    }
    // Resizing only when the run asks for another height leaves a size the user has dragged alone
    // through all other state changes.
    if (b.textHeight != shownTextHeight_) {
        // The window follows the report box: 1230 twips taller than it.
        shownTextHeight_ = b.textHeight;
        const int extra = progressRow_->isVisible() ? progressRow_->sizeHint().height() : 0;
        // A textHeight of 4635 gives 5865 twips for the window, plus the progress row's height in
        // pixels if the row is visible. The width stays as it is.
        resize(width(), TwipsToPixels(b.textHeight + 1230) + extra);
    }
    ShowProgress();
}

void ReportWindow::progressChanged() {
    if (run_.running()) {
        progressDirty_ = true;
        ScheduleFrame();
        return;
    }
    ShowProgress();
}

void ReportWindow::ShowProgress() {
    progressDirty_ = false;
    const RunProgress &p = run_.progress;
    fileBar_->setValue(Permille(p.fileDone, p.fileTotal));
    // The file in work is added to the bytes already counted for the run, so this bar moves within
    // a file as well. With runDone 300, fileDone 50 of 200 and runTotal 1000, the file bar stands
    // at 250 and this one at 350.
    runBar_->setValue(Permille(p.runDone + p.fileDone, p.runTotal));
    // The totals replace the file's name as soon as the run supplies them.
    lblProgress_->setText(!p.totals.isEmpty() ? p.totals : p.file);
}

// Whatever is gathered is drawn first, so the window does not open with an outdated report. It is
// placed only when hidden; a window already open stays where the user moved it.
void ReportWindow::showWindow() {
    Frame();
    if (!isVisible()) {
        PlaceOverMain();
    }
    show();
    raise();
    activateWindow();
}

void ReportWindow::raiseWindow() {
    Frame();
    if (!isVisible()) {
        PlaceOverMain();
        show();
    }
    raise();
    activateWindow();
}

void ReportWindow::hideWindow() {
    hide();
}

// Without the flush, gathered text would be added behind the caret later, and the caret would no
// longer be at the end.
void ReportWindow::caretToEnd() {
    FlushText();
    txbText_->moveCursor(QTextCursor::End);
    txbText_->ensureCursorVisible();
}

// The flush also uses up a waiting scroll, which would otherwise pull the view back to the end
// with the next frame.
void ReportWindow::caretToStart() {
    FlushText();
    txbText_->moveCursor(QTextCursor::Start);
    txbText_->ensureCursorVisible();
}

QString ReportWindow::selectedText() {
    FlushText();
    // The text box shows paragraph separators where the report has "\n".
    return txbText_->textCursor().selectedText().replace(QChar::ParagraphSeparator,
                                                          QLatin1Char('\n'));
}

// An accepted close event would make Qt hide the window by itself. Ignoring it leaves the decision
// to the run, on the same path as the button and Escape.
void ReportWindow::closeEvent(QCloseEvent *event) {
    // Closing is Close: it hides the window (and stops a run at the next file).
    event->ignore();
    run_.CloseClicked();
}

// The run is told first; the event then still goes to QWidget, which needs it for its own handling
// of activation.
bool ReportWindow::event(QEvent *event) {
    if (event->type() == QEvent::WindowActivate) {
        run_.Activated();
    }
    return QWidget::event(event);
}

// Runs before the box handles the release, so hasSelection() tells what the press and the drag
// have left selected. The event is only observed: the base class returns false and the box
// receives it as usual.
bool ReportWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == txbText_->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        run_.ReportMouseUp(txbText_->textCursor().hasSelection());
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------- the modal forms

ConfirmOperationDialog::ConfirmOperationDialog(const QString &description,
                                               const QString &question, QWidget *mainWindow)
    : QDialog(mainWindow) {
    // The result is blnDoIt, not the dialog's return code. It starts as false and only Yes sets
    // it, so Escape or the close box counts as No.
    setObjectName("frmConfirmOperation");
    setWindowTitle(tr("Confirm operation"));
    auto *lblDescr = new QLabel(description, this);
    lblDescr->setObjectName("lblDescr");
    // Keeps a description that contains "<" from being read as rich text and losing characters.
    lblDescr->setTextFormat(Qt::PlainText);
    lblDescr->setWordWrap(true);
    auto *lblPerformOperation = new QLabel(question, this);
    lblPerformOperation->setObjectName("lblPerformOperation");
    auto *cmdYes = NewButton(tr("&Yes"), "cmdYes", this);
    auto *cmdNo = NewButton(tr("&No"), "cmdNo", this);
    // NewButton() turns autoDefault off, so the button that answers Enter has to be chosen
    // explicitly.
    cmdYes->setDefault(true);
    cmdYes->setAutoDefault(true);

    const int width = TwipsToPixels(7200);
    lblDescr->setFixedWidth(width);
    // 360 twips of height for every 60 characters, and never less than the
    // wrapped text needs.
    const int formula = TwipsToPixels(int(description.size() * 360 / 60));
    // The formula multiplies before it divides: 150 characters ask for 900 twips, and 59 still ask
    // for 354 instead of 0. If wrapping needs more than that, heightForWidth() wins.
    lblDescr->setMinimumHeight(std::max(formula, lblDescr->heightForWidth(width)));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblPerformOperation);
    buttons->addStretch(1);
    buttons->addWidget(cmdYes);
    buttons->addWidget(cmdNo);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(lblDescr);
    outer->addSpacing(TwipsToPixels(240));
    outer->addLayout(buttons);
    outer->addSpacing(TwipsToPixels(900) - 20);
    ui::PrepareForm(this);
    connect(cmdYes, &QPushButton::clicked, this, [this] {
        blnDoIt = true;
        accept();
    });
    connect(cmdNo, &QPushButton::clicked, this, [this] {
        blnDoIt = false;
        reject();
    });
    adjustSize(); // shown centred over the main window (ui::ShowModal)
    cmdYes->setFocus();
}

AntiVirusQueryDialog::AntiVirusQueryDialog(const QString &question, QWidget *parent)
    : QDialog(parent) {
    // Each button closes through accept(), so the return code does not tell them apart and the
    // caller reads answer. Escape or the close box leaves it at DontKnow, which is also what Enter
    // chooses at first.
    setObjectName("frmAntiVirusQuery");
    setWindowTitle(ReportRun::tr("Antivirus software query"));
    auto *label = new QLabel(question, this);
    label->setObjectName("lblQuestion");
    label->setWordWrap(true);
    label->setFixedWidth(TwipsToPixels(5200));
    auto *cmdYes = NewButton(ConfirmOperationDialog::tr("&Yes"), "cmdYes", this);
    auto *cmdNo = NewButton(ConfirmOperationDialog::tr("&No"), "cmdNo", this);
    auto *cmdDontKnow = NewButton(tr("&Don't know"), "cmdDontKnow", this);
    cmdDontKnow->setAutoDefault(true);
    cmdDontKnow->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdYes);
    buttons->addWidget(cmdNo);
    buttons->addWidget(cmdDontKnow);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(label);
    outer->addLayout(buttons);
    ui::PrepareForm(this);
    const auto choose = [this](ui::Answer a) {
        answer = a;
        accept();
    };
    // choose is copied into each lambda, because the local one is gone when the constructor
    // returns. The copy holds nothing but this.
    connect(cmdYes, &QPushButton::clicked, this, [choose] { choose(ui::Answer::Yes); });
    connect(cmdNo, &QPushButton::clicked, this, [choose] { choose(ui::Answer::No); });
    connect(cmdDontKnow, &QPushButton::clicked, this, [choose] { choose(ui::Answer::DontKnow); });
    cmdDontKnow->setFocus();
}

PurgeWarningDialog::PurgeWarningDialog(const QString &message, const QString &checkCaption,
                                       bool checked, QWidget *parent)
    : QDialog(parent) {
    setObjectName("frmPurgeWarning");
    setWindowTitle(ReportRun::tr("Purge advice"));
    auto *lblMessage = new QLabel(message.trimmed(), this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(true);
    lblMessage->setFixedWidth(TwipsToPixels(6600));
    chkDontShowAgain = new QCheckBox(checkCaption, this);
    chkDontShowAgain->setObjectName("chkDontShowAgain");
    chkDontShowAgain->setChecked(checked);
    auto *cmdOK = NewButton(tr("OK"), "cmdOK", this);
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    auto *row = new QHBoxLayout;
    row->addWidget(chkDontShowAgain);
    row->addStretch(1);
    row->addWidget(cmdOK);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(lblMessage);
    outer->addLayout(row);
    ui::PrepareForm(this);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    // Ticking the box moves the focus to OK, so the next key press can close the form; unticking
    // leaves it. The initial state was set before this connection and does not trigger it.
    connect(chkDontShowAgain, &QCheckBox::toggled, this, [cmdOK](bool on) {
        if (on) {
            cmdOK->setFocus();
        }
    });
    cmdOK->setFocus();
}

// -------------------------------------------------------------- the glue

RunnerWindows::RunnerWindows(setup::MainScreen &model, QWidget *mainWindow,
                             ui::WidgetsUi &widgetsUi, std::function<void()> refreshMain)
    : run_(model.setup, &model.intNumFiles), main_(mainWindow), refreshMain_(std::move(refreshMain)) {
    // The main window is the parent and may delete the report window first. The QPointer then
    // becomes null, and the delete in the destructor does nothing.
    window_ = new ReportWindow(run_, mainWindow);
    windowActive = [] { return QApplication::activeWindow() != nullptr; };
    // The callbacks capture this, so the object must stay at its address for as long as
    // environment is used. The free space and reliability test callbacks are left empty here.
    environment.main = &model;
    environment.report = &run_;
    environment.showReport = [this] { window_->showWindow(); };
    environment.repaintMain = [this] {
        if (main_ != nullptr) {
            main_->repaint();
        }
    };
    // The handlers capture this as well, so widgetsUi must not open these forms after this object
    // is gone. Here text is the description and informative the question beneath it.
    widgetsUi.setFormHandler(QStringLiteral("frmConfirmOperation"),
                             [this](const ui::MessageBoxRequest &r, bool *) {
                                 ConfirmOperationDialog dialog(r.text, r.informative, main_);
                                 ui::ShowModal(dialog);
                                 return dialog.blnDoIt ? ui::Answer::Yes : ui::Answer::No;
                             });
    // The two purge forms stand centred over the report window, their
    // parent (ui::ShowModal).
    const auto place = [](QDialog &dialog) { dialog.adjustSize(); };
    widgetsUi.setFormHandler(QStringLiteral("frmAntiVirusQuery"),
                             [this, place](const ui::MessageBoxRequest &r, bool *) {
                                 AntiVirusQueryDialog dialog(r.text, window_);
                                 place(dialog);
                                 ui::ShowModal(dialog);
                                 return dialog.answer;
                             });
    widgetsUi.setFormHandler(QStringLiteral("frmPurgeWarning"),
                             [this, place](const ui::MessageBoxRequest &r, bool *checked) {
                                 // checked works both ways: its value sets the box beforehand and
                                 // receives the box's state afterwards. A null pointer starts the
                                 // box unticked and discards the result.
                                 PurgeWarningDialog dialog(r.text, r.checkBox,
                                                           checked != nullptr && *checked,
                                                           window_);
                                 place(dialog);
                                 ui::ShowModal(dialog);
                                 if (checked != nullptr) {
                                     *checked = dialog.chkDontShowAgain->isChecked();
                                 }
                                 // There is no refusal: closing by Escape also returns Ok, and the
                                 // tick is taken over all the same.
                                 return ui::Answer::Ok;
                             });
}

RunnerWindows::~RunnerWindows() {
    // Done in the body, while run_ still exists, because the window's destructor detaches itself
    // from the run.
    delete window_.data();
}

// Notifies only if a run really finished, took more than kNotifyAfterSeconds, and no window is
// active. Exactly 5.0 seconds is still silent. An empty windowActive counts as no active window.
void RunnerWindows::Ran(double startSeconds, int64_t runsBefore) {
    const double took = ui::current().monotonicSeconds() - startSeconds;
    if (run_.runsFinished == runsBefore || took <= kNotifyAfterSeconds ||
        (windowActive && windowActive())) {
        return;
    }
    QString text = run_.buttons.lblPausedDone;
    const QString totals = run_.TotalsSoFar();
    if (!totals.isEmpty()) {
        // The line break is added only between two parts; without a status the totals stand alone.
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + totals;
    }
    ui::current().notify(run_.caption, text);
}

// Dialogs and the run can let further clicks through, and busy_ turns those away. It is set before
// the first refreshMain_ and cleared before the second, so a main screen that asks Busy() sees the
// right state both times.
void RunnerWindows::DoIt() {
    if (busy_) {
        return;
    }
    busy_ = true;
    if (refreshMain_) {
        refreshMain_();
    }
    // Taken before the checks, so time spent in their dialogs counts towards the notification's
    // limit.
    const double start = ui::current().monotonicSeconds();
    // If the checks refuse the operation, runsFinished stays the same and Ran() keeps silent.
    const int64_t runs = run_.runsFinished;
    setup::DoIt(environment);
    Ran(start, runs);
    busy_ = false;
    if (refreshMain_) {
        refreshMain_();
    }
}

void RunnerWindows::RandomnessReport(const QString &folder, const QString &spec,
                                     const QString &caption) {
    if (busy_) {
        return;
    }
    busy_ = true;
    if (refreshMain_) {
        refreshMain_();
    }
    run_.strNextDirPath = folder;
    run_.strCurrentFileSpec = spec;
    run_.caption = caption;
    // An earlier operation may have left these flags the other way round. They are set before the
    // window is shown; with blnPerformingOperation false the progress row stays hidden.
    run_.blnGettingInputFilesizes = false;
    run_.blnPerformingOperation = false;
    run_.blnRandomnessReport = true;
    window_->showWindow();
    const double start = ui::current().monotonicSeconds();
    const int64_t runs = run_.runsFinished;
    run_.ProcessFiles();
    Ran(start, runs);
    busy_ = false;
    if (refreshMain_) {
        refreshMain_();
    }
}

void RunnerWindows::ReportScreen() {
    if (busy_) {
        // During a run the window is only shown again: the run owns its state.
        window_->showWindow();
        return;
    }
    // Allowed only when idle, since reopening works on the run itself and not just on its window.
    run_.ReopenReport();
}

void RunnerWindows::StopForQuit() {
    // Only flags and the status are set here, so the call returns without waiting for the run to
    // end.
    run_.quitting = true;
    run_.blnStop = true;
    run_.buttons.lblPausedDone =
        ReportWindow::tr("Quitting after the file in work is finished ...");
    run_.changed();
}

} // namespace vorlix::runner
