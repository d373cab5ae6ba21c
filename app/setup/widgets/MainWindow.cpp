// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - frmMain, the main screen: a thin view over MainScreen.
#include "MainWindow.h"

#include "DrivePaths.h"
#include "FormCommon.h"
#include "SpecifyFilesDialog.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace vorlix::setup {
namespace {

// Width of the value column, so that the remarks stand in one column.
constexpr int kValueColumnTwips = 1700;

} // namespace

// A MainButton turns the ways of pressing it into one callback, act, whose argument says whether
// the mouse did it: the access key and Space pass false, a release inside the button passes true.
// A right-button release calls help with the button's heading instead. The row's work hangs on
// act, not on the clicked signal, and both callbacks are filled in by MainWindow::Button.
MainButton::MainButton(const QString &caption, const char *name, int heading, QWidget *parent)
    : QPushButton(caption, parent), helpHeading(heading) {
    setObjectName(name);
    setAutoDefault(false);
}

bool MainButton::event(QEvent *e) {
    if (e->type() == QEvent::Shortcut) {
        // The access key: focus, and act unless another button shares it.
        setFocus(Qt::ShortcutFocusReason);
        if (!static_cast<QShortcutEvent *>(e)->isAmbiguous() && isEnabled() && act) {
            act(false);
        }
        // The base class never sees the shortcut: it would answer with an animated click of its
        // own, on top of the act above.
        return true;
    }
    return QPushButton::event(e);
}

void MainButton::mouseReleaseEvent(QMouseEvent *event) {
    // Letting go outside the button cancels the press, for the help of the right button as well as
    // for act.
    const bool inside = rect().contains(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        if (inside && help) {
            help(helpHeading);
        }
        return;
    }
    QPushButton::mouseReleaseEvent(event);
    setDown(false);
    if (inside && isEnabled() && act) {
        act(true);
    }
}

// Space acts when it is let go, and only if this button was pressed with it, so a Space pressed
// elsewhere does nothing here. The repeats of a held key are passed over, so holding it acts once.
void MainButton::keyReleaseEvent(QKeyEvent *event) {
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Space) && isDown()) {
        setDown(false);
        if (act) {
            act(false);
        }
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

// The focus follows the mouse, so F1 gives the help of the button last pointed at.
void MainButton::enterEvent(QEnterEvent *event) {
    setFocus();
    QPushButton::enterEvent(event);
}

// Builds the button rows from top to bottom, then the three sub-menus, and only then hooks up the
// model and refreshes, because Refresh reaches for all of these widgets. The model must outlive
// the window, whose destructor still writes to it.
MainWindow::MainWindow(MainScreen &model, Services services, const QString &caption)
    : model_(model), services_(std::move(services)) {
    setObjectName("frmMain");
    setWindowTitle(caption);
    auto *outer = new QGridLayout(this);
    fraMenu_ = new QFrame(this);
    fraMenu_->setObjectName("fraMenu");
    auto *grid = new QGridLayout(fraMenu_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(2, 1);
    outer->addWidget(fraMenu_, 0, 0);

    int row = 0;
    // A value without a remark takes the remark's column too.
    auto line = [&](MainButton *b, const char *value = nullptr, const char *remark = nullptr,
                    Qt::TextElideMode mode = Qt::ElideRight) {
        b->setMinimumWidth(ui::TwipsToPixels(2300));
        grid->addWidget(b, row, 0);
        if (value != nullptr) {
            ui::ElidedLabel *v = Label(value, mode);
            valueOf_[v] = b; // named after its row's button for screen readers
            if (remark != nullptr) {
                v->setFixedWidth(ui::TwipsToPixels(kValueColumnTwips));
            }
            grid->addWidget(v, row, 1, 1, remark != nullptr ? 1 : 2);
        }
        if (remark != nullptr) {
            grid->addWidget(Label(remark), row, 2);
        }
        ++row;
    };
    // Binds a MainScreen method to one side: 0 is the input and 1 the output, as in the endings _0
    // and _1 of the widget names.
    auto side = [this](auto member, int s) { return [this, member, s] { (model_.*member)(s); }; };

    line(Button(tr("&Function"), "cmdFunction", 1, [this] { model_.Function(); }), "lblFunction",
         "lblFunction2");
    line(Button(tr("&Single file"), "cmdSingleFile", 2, [this] { model_.SingleFile(); }),
         "lblSingleFile");
    line(
        Button(tr("&Input folder"), "cmdSpecifyDirectory_0", 3, side(&MainScreen::SpecifyDirectory, 0)),
        "lblDirectory_0", nullptr, Qt::ElideMiddle);
    line(Button(tr("Input fi&le(s)"), "cmdSpecifyFiles_0", 3, side(&MainScreen::SpecifyFiles, 0)),
         "lblFiles_0", "lblFiles2_0", Qt::ElideMiddle);
    line(Button(tr("Su&bfolders?"), "cmdSubdirectories", 4, [this] { model_.Subdirectories(); }),
         "lblSubdirectories", "lblSubdirectories2");
    line(Button(tr("Output file(s) s&ame?"), "cmdOutputFilesSame", 5,
                [this] { model_.OutputFilesSame(); }),
         "lblOutputFilesSame", "lblOutputFilesSame2");
    line(Button(tr("&Output folder"), "cmdSpecifyDirectory_1", 6,
                side(&MainScreen::SpecifyDirectory, 1)),
         "lblDirectory_1", nullptr, Qt::ElideMiddle);
    line(Button(tr("Ou&tput file(s)"), "cmdSpecifyFiles_1", 6, side(&MainScreen::SpecifyFiles, 1)),
         "lblFiles_1", "lblFiles2_1", Qt::ElideMiddle);
    cmdKeyFrom_ = Button(tr("Encryption &key"), "cmdKeyFrom", 7, [this] { OpenKeyMenu(); });
    line(cmdKeyFrom_, "lblKeyFrom", nullptr, Qt::ElideMiddle);
    // A button whose service the program does not offer yet is shown, but
    // does not pretend to work.
    for (auto [text, name, heading, service] :
         {std::tuple{tr("&Do it!"), "cmdDoIt", 8, services_.doIt},
          std::tuple{tr("&Report screen"), "cmdReportScreen", 9, services_.reportScreen},
          std::tuple{tr("Ra&ndomness report"), "cmdRandomnessReport", 10,
                     services_.randomnessReport}}) {
        // The handler keeps its own copy of the service, as the loop variable is gone by the time
        // the button is pressed. A close asked for during the run was refused by closeEvent, which
        // set quitAfterRun_; it is repeated here once the service has returned.
        MainButton *b = Button(text, name, heading, [this, act = service] {
            act();
            if (quitAfterRun_) {
                close();
            }
        });
        if (!service) {
            b->setEnabled(false);
            b->setToolTip(tr("Not available in this version yet."));
        }
        line(b);
    }
    line(Button(tr("&Help"), "cmdHelp", 13, [this] { services_.openHelp(0); }));
    cmdSetup_ = Button(tr("S&etup"), "cmdSetup", 11, [this] {
        // Refresh shows the menu and disables the frame that holds the Setup button, so the focus
        // can move into the menu only after it.
        model_.OpenSetupMenu();
        Refresh();
        fraSetup_->findChild<QPushButton *>("cmdSaveSetup")->setFocus();
    });
    line(cmdSetup_, "lblSetupFilename", nullptr, Qt::ElideMiddle);
    // The last argument marks this as the quitting button; Button passes it to AcceptsUserRelease
    // with each mouse release.
    line(Button(
        tr("&Quit"), "cmdQuit", 14, [this] { close(); }, true));

    // The setup sub-menu and the save sub-menu, beside the Setup button.
    auto menu =
        [this](const char *name,
               std::initializer_list<std::tuple<QString, const char *, std::function<void()>>>
                   items) {
            // A child of the window and not of fraMenu_: Refresh disables fraMenu_ while a
            // sub-menu is open, and that would disable the sub-menu's own buttons too.
            auto *frame = new QFrame(this);
            frame->setObjectName(name);
            frame->setFrameShape(QFrame::StyledPanel);
            auto *v = new QVBoxLayout(frame);
            v->setSpacing(3);
            for (const auto &[text, objectName, handler] : items) {
                auto *b = new QPushButton(text, frame);
                b->setObjectName(objectName);
                b->setAutoDefault(false);
                // The handler is copied into the connection because the list of items lasts only
                // for the call of menu.
                connect(b, &QPushButton::clicked, this, [act = handler] { act(); });
                v->addWidget(b);
            }
            // Over the labels, beside the Setup button (placed in Refresh).
            frame->setAutoFillBackground(true);
            frame->hide();
            return frame;
        };
    // These are plain buttons without the Refresh that Button adds after a handler, so
    // AfterMenuChoice does it and also places the focus.
    auto setupItem = [this](auto member) {
        return [this, member] {
            (model_.*member)();
            AfterMenuChoice();
        };
    };
    fraSetup_ = menu("fraSetup",
                     {{tr("&Load setup"), "cmdLoadSetup", setupItem(&MainScreen::LoadSetup)},
                      {tr("&Save setup"), "cmdSaveSetup", setupItem(&MainScreen::OpenSaveMenu)},
                      {tr("&Clear setup"), "cmdClearSetup", setupItem(&MainScreen::ClearSetup)},
                      {tr("&Restore setup"), "cmdRestoreSetup", setupItem(&MainScreen::RestoreSetup)},
                      {tr("&Not now"), "cmdKeepSetup", setupItem(&MainScreen::CloseSetupMenu)}});
    picSaveSetup_ = menu("picSaveSetup",
                         {{tr("Save setup as &operation file"), "cmdSaveSetupAsOperationFile",
                           setupItem(&MainScreen::SaveSetupAsOperationFile)},
                          {tr("Save setup for next &run"), "cmdSaveSetupForNextRun",
                           setupItem(&MainScreen::SaveSetupForNextRun)},
                          {tr("&Not now"), "cmdDontSaveSetup", setupItem(&MainScreen::DontSaveSetup)}});
    // The numbers 0 to 5 are what the keyChoice service receives. keyPressEvent uses 0, 1 and 5
    // for the same choices, so a change of numbering must be made there too.
    picKeyFrom_ = menu(
        "picKeyFrom",
        {{tr("Type key (&with display)"), "cmdKeyboardWithDisplay", [this] { KeyMenuChoice(0); }},
         {tr("Type key (with&out display)"), "cmdKeyboardWithoutDisplay", [this] { KeyMenuChoice(1); }},
         {tr("&Get key from keyfile"), "cmdKeyFile_0", [this] { KeyMenuChoice(2); }},
         {tr("C&reate random key"), "cmdKeyFile_1", [this] { KeyMenuChoice(3); }},
         {tr("&Erase key"), "cmdEraseKey", [this] { KeyMenuChoice(4); }},
         {tr("&Cancel"), "cmdDontSpecifyKeyNow", [this] { KeyMenuChoice(5); }}});
    ui::PrepareForm(this);
    // Wide enough for the sub-menus beside the button column.
    int menuWidth = 0;
    for (QFrame *f : {fraSetup_, picSaveSetup_, picKeyFrom_}) {
        menuWidth = std::max(menuWidth, f->sizeHint().width());
    }
    const QMargins m = outer->contentsMargins();
    // The same sum by which Refresh places the sub-menus. With margins of 9, a button column of
    // 150, a gap of 7 and a widest menu of 250 pixels, the window is at least 9 + 150 + 7 + 250 +
    // 9 = 425 wide, and no menu is cut off at the right.
    setMinimumWidth(m.left() + std::max(cmdSetup_->minimumWidth(), cmdSetup_->sizeHint().width()) +
                    ui::TwipsToPixels(100) + menuWidth + m.right());
    // Changes the model makes by itself, outside a button's handler, reach the screen through this
    // callback.
    model_.onLabelsChanged = [this] { Refresh(); };
    setAcceptDrops(true);
    Refresh();
}

MainWindow::~MainWindow() {
    // The callback holds a pointer to this window, so the model must not keep it any longer than
    // the window lives.
    model_.onLabelsChanged = nullptr;
}

// After a choice in the setup or save sub-menu: the save menu's first
// choice is focused when it opens, and Setup again once both are closed.
void MainWindow::AfterMenuChoice() {
    Refresh();
    if (model_.labels.saveMenuOpen) {
        picSaveSetup_->findChild<QPushButton *>("cmdSaveSetupForNextRun")->setFocus();
    } else if (!model_.labels.setupMenuOpen) {
        cmdSetup_->setFocus();
    }
}

// The text beside the key button is set aside and blanked while the menu is open. KeyMenuChoice
// ends this state, and every way out of the menu must go through it, or the text stays empty.
void MainWindow::OpenKeyMenu() {
    savedKeyCaption_ = model_.labels.lblKeyFrom;
    model_.labels.lblKeyFrom.clear();
    model_.labels.keyMenuOpen = true;
    // Five rows when decrypting: no "Create random key".
    picKeyFrom_->findChild<QPushButton *>("cmdKeyFile_1")->setVisible(model_.setup.blnEncrypt);
    Refresh();
    picKeyFrom_->findChild<QPushButton *>("cmdKeyboardWithDisplay")->setFocus();
}

// Closes the menu and redraws before the service is called, so the menu is gone while the service
// works. typedAhead holds the character that keyPressEvent took as the start of a key.
void MainWindow::KeyMenuChoice(int choice, const QString &typedAhead) {
    model_.labels.keyMenuOpen = false;
    Refresh();
    if (services_.keyChoice) {
        // The service returns the text to show beside the button. It is given the earlier text, so
        // it can hand that back when the key stays as it was.
        model_.labels.lblKeyFrom = services_.keyChoice(choice, savedKeyCaption_, typedAhead);
    } else {
        model_.labels.lblKeyFrom = savedKeyCaption_;
    }
    Refresh();
    // Possible only now that Refresh has enabled the button's frame again.
    cmdKeyFrom_->setFocus();
}

MainButton *MainWindow::Button(const QString &caption, const char *name, int heading,
                               std::function<void()> handler, bool quit) {
    auto *b = new MainButton(caption, name, heading, fraMenu_);
    // Only mouse releases are put to AcceptsUserRelease; the access key and Space go straight to
    // the handler. Refresh runs after the handler, so a handler must not delete the window.
    b->act = [this, handler, quit](bool fromMouse) {
        if (fromMouse && !model_.AcceptsUserRelease(quit)) {
            return; // a release left over from closing a dialog
        }
        handler();
        Refresh();
    };
    b->help = [this](int h) {
        // Remembered for F1, which falls back on this heading when the focus is on no button it
        // knows.
        lastHeading_ = h;
        services_.openHelp(h);
    };
    return b;
}

ui::ElidedLabel *MainWindow::Label(const char *name, Qt::TextElideMode mode) {
    auto *l = new ui::ElidedLabel(fraMenu_, mode);
    l->setObjectName(name);
    // Refresh finds the label under this name, so the two spellings must agree.
    labels_[QString::fromLatin1(name)] = l;
    return l;
}

// Copies the model's state into the widgets, never the other way. Callers change the model first
// and then call this. It sets everything anew each time, so an extra call does no harm.
void MainWindow::Refresh() {
    const MainLabels &l = model_.labels;
    auto set = [this](const char *name, const QString &text, const QString &tip = QString()) {
        // A name that no call of Label has registered makes at() throw.
        ui::ElidedLabel *label = labels_.at(QString::fromLatin1(name));
        label->SetText(text, tip);
        // A value is read with its row's caption ("Input folder: /home/ann/").
        if (const auto row = valueOf_.find(label); row != valueOf_.end()) {
            label->setAccessibleName(ui::WithoutAccessKey(row->second->text()) + QStringLiteral(": ") +
                                     (tip.isEmpty() ? text : tip));
        }
    };
    set("lblFunction", l.lblFunction);
    set("lblFunction2", l.lblFunction2);
    set("lblSingleFile", l.lblSingleFile);
    // A folder shown shortened has the whole path in its tooltip.
    for (int s = 0; s < 2; ++s) {
        const QString &folder = model_.setup.astrDirpath[s];
        set(s == 0 ? "lblDirectory_0" : "lblDirectory_1", l.lblDirectory[s],
            !folder.isEmpty() && files::ShownPath(folder) != l.lblDirectory[s]
                ? files::ShownPath(folder)
                : QString());
    }
    set("lblFiles_0", l.lblFiles[0], l.filesTip[0]);
    set("lblFiles_1", l.lblFiles[1], l.filesTip[1]);
    set("lblFiles2_0", l.lblFiles2[0], l.filesTip[0]);
    set("lblFiles2_1", l.lblFiles2[1]);
    set("lblSubdirectories", l.lblSubdirectories);
    set("lblSubdirectories2", l.lblSubdirectories2);
    set("lblOutputFilesSame", l.lblOutputFilesSame);
    set("lblOutputFilesSame2", l.lblOutputFilesSame2);
    set("lblKeyFrom", l.lblKeyFrom);
    set("lblSetupFilename", l.lblSetupFilename);
    labels_.at("lblSetupFilename")->setVisible(l.setupFilenameVisible);
    // The caption comes anew from the model each time, so its access key has to be set again as
    // well.
    cmdKeyFrom_->setText(ui::WithAccessKey(
        l.cmdKeyFrom, tr("&key", "access key: the word of \"Encryption key\" and \"Decryption key\"")));
    fraMenu_->setEnabled(l.menuEnabled && !l.setupMenuOpen && !l.saveMenuOpen && !l.keyMenuOpen);
    // While an operation runs, the setup and the key under it stay as they are.
    const bool busy = services_.busy && services_.busy();
    for (QPushButton *b : fraMenu_->findChildren<QPushButton *>()) {
        const QString name = b->objectName();
        // The loop below sets every button of the frame, so a button without a service must be
        // ruled out here too, or the first refresh would undo the constructor's setEnabled(false).
        // Quit stays enabled during a run because closeEvent turns it into a request to stop.
        const bool offered = (name != QLatin1String("cmdDoIt") || services_.doIt) &&
                             (name != QLatin1String("cmdReportScreen") || services_.reportScreen) &&
                             (name != QLatin1String("cmdRandomnessReport") ||
                              services_.randomnessReport);
        b->setEnabled(offered && (!busy || name == QLatin1String("cmdHelp") ||
                                  name == QLatin1String("cmdQuit") ||
                                  name == QLatin1String("cmdReportScreen")));
    }
    // The sub-menus stand 100 twips right of the Setup button, 3070 twips
    // (the save menu 3410) from the top, and inside the window.
    const int left = fraMenu_->x() + cmdSetup_->x() + cmdSetup_->width() + ui::TwipsToPixels(100);
    for (auto [frame, open, top] : {std::tuple{fraSetup_, l.setupMenuOpen, 3070},
                                    std::tuple{picSaveSetup_, l.saveMenuOpen, 3410}}) {
        frame->adjustSize();
        // Keeps the menu inside the window. If the top is 230 pixels and the menu 150 high, a
        // window of 400 leaves it at 230, as 400 - 150 = 250 is more; a window of 300 moves it up
        // to 150. A menu higher than the window starts at 0, so its first rows stay in view.
        frame->move(left,
                    std::max(0, std::min(ui::TwipsToPixels(top), height() - frame->height())));
        frame->setVisible(open);
        frame->raise();
    }
    // The key menu stands beside the key button.
    {
        // Measured anew each time, as the menu is one row shorter when "Create random key" is
        // hidden.
        picKeyFrom_->adjustSize();
        const int top = fraMenu_->y() + cmdKeyFrom_->y();
        picKeyFrom_->move(fraMenu_->x() + cmdKeyFrom_->x() + cmdKeyFrom_->width() +
                              ui::TwipsToPixels(100),
                          std::max(0, std::min(top, height() - picKeyFrom_->height())));
        picKeyFrom_->setVisible(l.keyMenuOpen);
        picKeyFrom_->raise();
    }
}

// Receives the keys that the focused button has left unused. The order matters: Escape first, then
// an open sub-menu, then F1, and the rest goes to the base class.
void MainWindow::keyPressEvent(QKeyEvent *event) {
    const MainLabels &l = model_.labels;
    if (event->key() == Qt::Key_Escape) {
        // Escape leaves an open sub-menu as its "Not now" or "Cancel" would.
        if (l.keyMenuOpen) {
            KeyMenuChoice(5);
        } else if (l.saveMenuOpen) {
            model_.DontSaveSetup();
            AfterMenuChoice();
        } else if (l.setupMenuOpen) {
            model_.CloseSetupMenu();
            AfterMenuChoice();
        }
        // Escape is used up even when no sub-menu is open, so it never closes the main window.
        return;
    }
    // A key typed into an open menu acts as that menu's access key; in the
    // key menu any other character is the start of a key: the typing dialog
    // opens with it (of the focused row when that is a typing row).
    if (l.keyMenuOpen || l.saveMenuOpen || l.setupMenuOpen) {
        QWidget *menu = l.keyMenuOpen ? picKeyFrom_ : l.saveMenuOpen ? picSaveSetup_ : fraSetup_;
        // Access keys come before typed characters. In the key menu "w" picks the row "Type key
        // (with display)", while "7" belongs to no row and opens the typing dialog with the 7
        // already given.
        if (ui::PressAccessKey(menu, event)) {
            return;
        }
        const QString typed = event->text();
        // Only one printable character counts, typed plainly, with Shift or on the keypad. Space
        // is left out because it presses the focused button, and combinations with Ctrl or Alt are
        // not text.
        if (l.keyMenuOpen && typed.size() == 1 && typed[0].isPrint() &&
            typed[0] != QLatin1Char(' ') &&
            (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier) {
            // The focus is read before KeyMenuChoice, which hides the menu and moves the focus
            // away.
            const QWidget *focus = focusWidget();
            const bool hidden =
                focus != nullptr && focus->objectName() == QLatin1String("cmdKeyboardWithoutDisplay");
            KeyMenuChoice(hidden ? 1 : 0, typed);
            return;
        }
    }
    if (event->key() == Qt::Key_F1) {
        // The help topic of the focused button.
        const QWidget *focus = focusWidget();
        int heading = lastHeading_;
        // Buttons in the sub-menus are plain ones without a heading, so they take that of the
        // button that opens their menu: 7 for the key menu, 11 for the setup and save menus.
        if (const auto *b = dynamic_cast<const MainButton *>(focus)) {
            heading = b->helpHeading;
        } else if (focus != nullptr && picKeyFrom_->isAncestorOf(focus)) {
            heading = cmdKeyFrom_->helpHeading;
        } else if (focus != nullptr &&
                   (fraSetup_->isAncestorOf(focus) || picSaveSetup_->isAncestorOf(focus))) {
            heading = cmdSetup_->helpHeading;
        }
        lastHeading_ = heading;
        services_.openHelp(heading);
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only the first showing as a window of its own sets size and place; when shown again, it
    // stays where the user has put it.
    if (!fitted_ && isWindow()) {
        fitted_ = true;
        ui::FitToScreen(this);
        ui::CentreOnParent(*this); // in the middle of the screen, wholly on it
    }
}

QStringList MainWindow::DroppedPaths(const QMimeData *mime) const {
    // Not while a sub-menu is open (the buttons are disabled then) or an
    // operation runs: the setup is in use.
    const MainLabels &l = model_.labels;
    if (!mime->hasUrls() || !fraMenu_->isEnabled() || !l.menuEnabled || l.setupMenuOpen ||
        l.saveMenuOpen || l.keyMenuOpen || (services_.busy && services_.busy())) {
        return {};
    }
    QStringList paths;
    for (const QUrl &url : mime->urls()) {
        // One address that is no local file refuses the whole drop: two files and a web link give
        // an empty list, not the two files.
        if (!url.isLocalFile()) {
            return {};
        }
        paths.append(url.toLocalFile());
    }
    return paths;
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event) {
    // Without this acceptance Qt delivers no drop, so anything refused here does not reach
    // dropEvent.
    if (!DroppedPaths(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent *event) {
    // Asked again, since a menu may have opened or a run begun after the drag entered the window.
    const QStringList paths = DroppedPaths(event->mimeData());
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // After the drop has ended, so that a message box does not keep the file
    // manager waiting.
    QTimer::singleShot(0, this, [this, paths] {
        (void)model_.TakeInput(paths);
        // Needed whether or not the input was taken, as no button's handler is around this call to
        // refresh the screen.
        Refresh();
    });
}

void MainWindow::ShowStatusLabel(const QString &text) {
    // The label is made at its first use, outside the layout, and lies over the other widgets. An
    // empty text hides it again.
    if (lblPerformingReliabilityTest_ == nullptr) {
        lblPerformingReliabilityTest_ = new QLabel(this);
        lblPerformingReliabilityTest_->setObjectName("lblPerformingReliabilityTest");
        lblPerformingReliabilityTest_->setTextFormat(Qt::PlainText);
    }
    QLabel *l = lblPerformingReliabilityTest_;
    l->setText(text);
    l->adjustSize();
    l->move(ui::TwipsToPixels(5000), ui::TwipsToPixels(3400));
    l->raise();
    l->setVisible(!text.isEmpty());
    // Painted at once, so the text appears even if the caller goes on working without returning to
    // the event loop.
    l->repaint();
}

// During a run the first close is refused, notes the wish in quitAfterRun_ and asks the run to
// stop. When the service returns, its button calls close() again; busy() is then false and the
// lower part ends the program.
void MainWindow::closeEvent(QCloseEvent *event) {
    if (services_.busy && services_.busy()) {
        // The file in the engine is finished first; then the run stops and
        // the program ends.
        event->ignore();
        // Tested before the flag is set below, so the first close only asks for a stop and a
        // second one abandons the file.
        if (quitAfterRun_ && services_.abandon) {
            services_.abandon(); // a second Quit: the file in work is abandoned
        }
        quitAfterRun_ = true;
        if (services_.stopForQuit) {
            services_.stopForQuit();
        }
        return;
    }
    // The flag is set before the call, so that quit() runs once even if it leads to another close
    // event for this window.
    if (!quitting_) {
        quitting_ = true;
        services_.quit();
    }
    event->accept();
}

} // namespace vorlix::setup
