// Vorlix - frmMain, the main screen: a thin view over MainScreen.
#include "MainWindow.h"

#include "FormCommon.h"
#include "SpecifyFilesDialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vorlix::setup {

MainButton::MainButton(const QString &caption, const char *name, int heading, QWidget *parent)
    : QPushButton(caption, parent), helpHeading(heading) {
    setObjectName(name);
    setAutoDefault(false);
}

void MainButton::mouseReleaseEvent(QMouseEvent *event) {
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

void MainButton::keyReleaseEvent(QKeyEvent *event) {
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Space) && isDown()) {
        setDown(false);
        if (act) {
            act(true);
        }
        return;
    }
    if (event->key() == Qt::Key_F1 && help) {
        help(-1); // the heading last set
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

void MainButton::enterEvent(QEnterEvent *event) {
    setFocus();
    QPushButton::enterEvent(event);
}

MainWindow::MainWindow(MainScreen &model, Services services, const QString &caption)
    : model_(model), services_(std::move(services)) {
    setObjectName("frmMain");
    setWindowTitle(caption);
    auto *outer = new QGridLayout(this);
    fraMenu_ = new QFrame(this);
    fraMenu_->setObjectName("fraMenu");
    auto *grid = new QGridLayout(fraMenu_);
    grid->setColumnStretch(2, 1);
    outer->addWidget(fraMenu_, 0, 0);

    int row = 0;
    // A value without a remark takes the remark's column too.
    auto line = [&](MainButton *b, const char *value = nullptr, const char *remark = nullptr) {
        b->setMinimumWidth(ui::TwipsToPixels(2600));
        grid->addWidget(b, row, 0);
        if (value != nullptr) {
            grid->addWidget(Label(value), row, 1, 1, remark != nullptr ? 1 : 2);
        }
        if (remark != nullptr) {
            grid->addWidget(Label(remark), row, 2);
        }
        ++row;
    };
    auto side = [this](auto member, int s) { return [this, member, s] { (model_.*member)(s); }; };

    line(Button("Function", "cmdFunction", 1, [this] { model_.Function(); }), "lblFunction",
         "lblFunction2");
    line(Button("Single file", "cmdSingleFile", 2, [this] { model_.SingleFile(); }),
         "lblSingleFile");
    line(Button("Input folder", "cmdSpecifyDirectory_0", 3, side(&MainScreen::SpecifyDirectory, 0)),
         "lblDirectory_0");
    line(Button("Input file(s)", "cmdSpecifyFiles_0", 3, side(&MainScreen::SpecifyFiles, 0)),
         "lblFiles_0", "lblFiles2_0");
    line(Button("Subfolders?", "cmdSubdirectories", 4, [this] { model_.Subdirectories(); }),
         "lblSubdirectories", "lblSubdirectories2");
    line(Button("Output file(s) same?", "cmdOutputFilesSame", 5,
                [this] { model_.OutputFilesSame(); }),
         "lblOutputFilesSame", "lblOutputFilesSame2");
    line(
        Button("Output folder", "cmdSpecifyDirectory_1", 6, side(&MainScreen::SpecifyDirectory, 1)),
        "lblDirectory_1");
    line(Button("Output file(s)", "cmdSpecifyFiles_1", 6, side(&MainScreen::SpecifyFiles, 1)),
         "lblFiles_1", "lblFiles2_1");
    cmdKeyFrom_ = Button("Encryption key", "cmdKeyFrom", 7, [this] { OpenKeyMenu(); });
    line(cmdKeyFrom_, "lblKeyFrom");
    // Not built yet: shown, but they do not pretend to work.
    for (auto [text, name, heading] :
         {std::tuple{"Do it!", "cmdDoIt", 8}, std::tuple{"Report screen", "cmdReportScreen", 9},
          std::tuple{"Randomness report", "cmdRandomnessReport", 10}}) {
        MainButton *b = Button(text, name, heading, [] {});
        b->setEnabled(false);
        b->setToolTip("Not available in this version yet.");
        line(b);
    }
    line(Button("Help", "cmdHelp", 13, [this] { services_.openHelp(0); }));
    cmdSetup_ = Button("Setup", "cmdSetup", 11, [this] {
        model_.OpenSetupMenu();
        Refresh();
        fraSetup_->findChild<QPushButton *>("cmdSaveSetup")->setFocus();
    });
    line(cmdSetup_, "lblSetupFilename");
    line(Button(
        "Quit", "cmdQuit", 14, [this] { close(); }, true));

    // The setup sub-menu and the save sub-menu, beside the Setup button.
    auto menu =
        [this](const char *name,
               std::initializer_list<std::tuple<const char *, const char *, std::function<void()>>>
                   items) {
            auto *frame = new QFrame(this);
            frame->setObjectName(name);
            frame->setFrameShape(QFrame::StyledPanel);
            auto *v = new QVBoxLayout(frame);
            for (const auto &[text, objectName, handler] : items) {
                auto *b = new QPushButton(text, frame);
                b->setObjectName(objectName);
                b->setAutoDefault(false);
                connect(b, &QPushButton::clicked, this, [this, act = handler] {
                    act();
                    Refresh();
                });
                v->addWidget(b);
            }
            // Over the labels, beside the Setup button (placed in Refresh).
            frame->setAutoFillBackground(true);
            frame->hide();
            return frame;
        };
    fraSetup_ =
        menu("fraSetup", {{"Load setup", "cmdLoadSetup", [this] { model_.LoadSetup(); }},
                          {"Save setup", "cmdSaveSetup", [this] { model_.OpenSaveMenu(); }},
                          {"Clear setup", "cmdClearSetup", [this] { model_.ClearSetup(); }},
                          {"Restore setup", "cmdRestoreSetup", [this] { model_.RestoreSetup(); }},
                          {"Not now", "cmdKeepSetup", [this] { model_.CloseSetupMenu(); }}});
    picSaveSetup_ =
        menu("picSaveSetup", {{"Save setup as operation file", "cmdSaveSetupAsOperationFile",
                               [this] { model_.SaveSetupAsOperationFile(); }},
                              {"Save setup for next run", "cmdSaveSetupForNextRun",
                               [this] { model_.SaveSetupForNextRun(); }},
                              {"Not now", "cmdDontSaveSetup", [this] { model_.DontSaveSetup(); }}});
    picKeyFrom_ = menu(
        "picKeyFrom",
        {{"Type key (with display)", "cmdKeyboardWithDisplay", [this] { KeyMenuChoice(0); }},
         {"Type key (without display)", "cmdKeyboardWithoutDisplay", [this] { KeyMenuChoice(1); }},
         {"Get key from keyfile", "cmdKeyFile_0", [this] { KeyMenuChoice(2); }},
         {"Create random key", "cmdKeyFile_1", [this] { KeyMenuChoice(3); }},
         {"Erase key", "cmdEraseKey", [this] { KeyMenuChoice(4); }},
         {"Cancel", "cmdDontSpecifyKeyNow", [this] { KeyMenuChoice(5); }}});
    ui::PrepareForm(this);
    model_.onLabelsChanged = [this] { Refresh(); };
    Refresh();
}

MainWindow::~MainWindow() {
    model_.onLabelsChanged = nullptr;
}

void MainWindow::OpenKeyMenu() {
    savedKeyCaption_ = model_.labels.lblKeyFrom;
    model_.labels.lblKeyFrom.clear();
    model_.labels.keyMenuOpen = true;
    // Five rows when decrypting: no "Create random key".
    picKeyFrom_->findChild<QPushButton *>("cmdKeyFile_1")->setVisible(model_.setup.blnEncrypt);
    Refresh();
    picKeyFrom_->findChild<QPushButton *>("cmdKeyboardWithDisplay")->setFocus();
}

void MainWindow::KeyMenuChoice(int choice) {
    model_.labels.keyMenuOpen = false;
    Refresh();
    if (services_.keyChoice) {
        model_.labels.lblKeyFrom = services_.keyChoice(choice, savedKeyCaption_);
    } else {
        model_.labels.lblKeyFrom = savedKeyCaption_;
    }
    Refresh();
    cmdKeyFrom_->setFocus();
}

MainButton *MainWindow::Button(const QString &caption, const char *name, int heading,
                               std::function<void()> handler, bool quit) {
    auto *b = new MainButton(caption, name, heading, fraMenu_);
    b->act = [this, handler, quit](bool byUser) {
        if (byUser && !model_.AcceptsUserRelease(quit)) {
            return; // a release left over from closing a dialog
        }
        handler();
        Refresh();
    };
    b->help = [this](int h) {
        lastHeading_ = h < 0 ? lastHeading_ : h;
        services_.openHelp(lastHeading_);
    };
    return b;
}

QLabel *MainWindow::Label(const char *name) {
    auto *l = new QLabel(fraMenu_);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    labels_[QString::fromLatin1(name)] = l;
    return l;
}

void MainWindow::Refresh() {
    const MainLabels &l = model_.labels;
    auto set = [this](const char *name, const QString &text) {
        labels_.at(QString::fromLatin1(name))->setText(text);
    };
    set("lblFunction", l.lblFunction);
    set("lblFunction2", l.lblFunction2);
    set("lblSingleFile", l.lblSingleFile);
    set("lblDirectory_0", l.lblDirectory[0]);
    set("lblDirectory_1", l.lblDirectory[1]);
    set("lblFiles_0", l.lblFiles[0]);
    set("lblFiles_1", l.lblFiles[1]);
    set("lblFiles2_0", l.lblFiles2[0]);
    set("lblFiles2_1", l.lblFiles2[1]);
    set("lblSubdirectories", l.lblSubdirectories);
    set("lblSubdirectories2", l.lblSubdirectories2);
    set("lblOutputFilesSame", l.lblOutputFilesSame);
    set("lblOutputFilesSame2", l.lblOutputFilesSame2);
    set("lblKeyFrom", l.lblKeyFrom);
    set("lblSetupFilename", l.lblSetupFilename);
    labels_.at("lblSetupFilename")->setVisible(l.setupFilenameVisible);
    cmdKeyFrom_->setText(l.cmdKeyFrom);
    fraMenu_->setEnabled(l.menuEnabled && !l.setupMenuOpen && !l.saveMenuOpen && !l.keyMenuOpen);
    // The sub-menus stand 100 twips right of the Setup button, 3070 twips
    // (the save menu 3410) from the top.
    const int left = fraMenu_->x() + cmdSetup_->x() + cmdSetup_->width() + ui::TwipsToPixels(100);
    for (auto [frame, open, top] : {std::tuple{fraSetup_, l.setupMenuOpen, 3070},
                                    std::tuple{picSaveSetup_, l.saveMenuOpen, 3410}}) {
        frame->adjustSize();
        frame->move(left, ui::TwipsToPixels(top));
        frame->setVisible(open);
        frame->raise();
    }
    // The key menu stands beside the key button.
    {
        picKeyFrom_->adjustSize();
        picKeyFrom_->move(fraMenu_->x() + cmdKeyFrom_->x() + cmdKeyFrom_->width() +
                              ui::TwipsToPixels(100),
                          fraMenu_->y() + cmdKeyFrom_->y());
        picKeyFrom_->setVisible(l.keyMenuOpen);
        picKeyFrom_->raise();
    }
    if (!l.setupMenuOpen && !l.saveMenuOpen && fraMenu_->isEnabled() && fraSetup_->hasFocus()) {
        cmdSetup_->setFocus();
    }
}

void MainWindow::closeEvent(QCloseEvent *event) {
    if (!quitting_) {
        quitting_ = true;
        services_.quit();
    }
    event->accept();
}

} // namespace vorlix::setup
