// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the windows "Specify input files" and "Specify output files".
#include "SpecifyFilesDialog.h"

#include "Folders.h"
#include "FormCommon.h"
#include "SetupFields.h"
#include "UiCommon.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace vorlix::setup {

// Lets the user name the files to work on, for input or output depending on side_, and keeps the
// answer until the caller fetches it. The constructor builds the widgets, but option texts and the
// file list come from Activate, which must run before each showing. While the window is open,
// eventFilter ties each text box to its radio button. Accepting reads the widgets through Current,
// has AcceptChoice judge the result and stores it in accepted_; Choice then hands it out only if
// blnAccept is set. Widgets that belong to the other side stay null, so shared code tests for
// that.
SpecifyFilesDialog::SpecifyFilesDialog(int side, QWidget *parent) : QDialog(parent), side_(side) {
    const bool input = side == 0;
    setObjectName(input ? "frmSpecifyInputFiles" : "frmSpecifyOutputFiles");
    setWindowTitle(input ? tr("Specify input files") : tr("Specify output files"));
    auto *grid = new QGridLayout(this);
    // The radio buttons share the dialog as parent, which makes Qt treat them as one exclusive
    // group. Putting one into a container of its own would let two be checked at once.
    auto option = [this](const char *name) {
        auto *o = new QRadioButton(this);
        o->setObjectName(name);
        return o;
    };
    auto box = [this](const char *name) {
        auto *b = new QLineEdit(this);
        b->setObjectName(name);
        b->installEventFilter(this);
        return b;
    };
    auto label = [this](const char *name, const QString &text = QString()) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->installEventFilter(this);
        return l;
    };

    // Counts grid rows as they fill, because the two sides differ: the buttons end up in row 7 for
    // input and row 8 for output. A label and its box share a row, so only the second of the pair
    // advances the counter.
    int row = 0;
    optSingleFile_ = option("optSingleFile");
    grid->addWidget(optSingleFile_, row++, 0, 1, 2);
    if (!input) {
        lblSingleFile_ = label("lblSingleFile", tr("(which will be overwritten):"));
        grid->addWidget(lblSingleFile_, row++, 0, 1, 2);
    }
    file_ = new QListWidget(this);
    file_->setObjectName("File");
    file_->setAccessibleName(tr("Files of the folder"));
    file_->setMinimumHeight(ui::TwipsToPixels(1500));
    grid->addWidget(file_, row++, 0, 1, 2);
    if (!input) {
        optNewFile_ = option("optNewFile");
        txbNewFile_ = box("txbNewFile");
        grid->addWidget(optNewFile_, row, 0);
        grid->addWidget(txbNewFile_, row++, 1);
    } else {
        optAllFiles_ = option("optAllFiles");
        grid->addWidget(optAllFiles_, row++, 0, 1, 2);
    }
    optExtension_ = option("optExtension");
    grid->addWidget(optExtension_, row++, 0, 1, 2);
    lblExtension_ = label("lblExtension");
    txbExtension_ = box("txbExtension");
    grid->addWidget(lblExtension_, row, 0, Qt::AlignRight);
    grid->addWidget(txbExtension_, row++, 1);
    optMultipleFiles_ = option("optMultipleFiles");
    grid->addWidget(optMultipleFiles_, row++, 0, 1, 2);
    lblFilespec_ = label("lblFilespec");
    txbFilespec_ = box("txbFilespec");
    grid->addWidget(lblFilespec_, row, 0, Qt::AlignRight);
    grid->addWidget(txbFilespec_, row++, 1);

    auto *accept = new QPushButton(tr("&Accept"), this);
    accept->setObjectName("cmdAccept");
    // Without autoDefault, moving the focus to Cancel does not make it the default button.
    accept->setAutoDefault(false);
    accept->setDefault(true); // Enter accepts; Escape cancels (QDialog)
    auto *cancel = new QPushButton(tr("&Cancel"), this);
    cancel->setObjectName("cmdCancel");
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row, 0, 1, 2);

    connect(accept, &QPushButton::clicked, this, [this] { AcceptClicked(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        blnAccept = false;
        reject();
    });
    connect(file_, &QListWidget::itemClicked, this, [this] { optSingleFile_->setChecked(true); });
    // A double click takes the same path as Accept, so the same checks apply to it.
    connect(file_, &QListWidget::itemDoubleClicked, this, [this] {
        optSingleFile_->setChecked(true);
        AcceptClicked();
    });
    // clicked comes from the user's action and not from setChecked, so checking an option in
    // Activate or eventFilter leaves the focus alone.
    connect(optExtension_, &QRadioButton::clicked, txbExtension_, qOverload<>(&QWidget::setFocus));
    connect(optMultipleFiles_, &QRadioButton::clicked, txbFilespec_,
            qOverload<>(&QWidget::setFocus));
    if (optAllFiles_ != nullptr) {
        // This option has no box to fill in, so the focus goes straight to Accept.
        connect(optAllFiles_, &QRadioButton::clicked, accept, qOverload<>(&QWidget::setFocus));
    }
    // Must come after the last widget is made, since PrepareForm changes only children that exist
    // when it is called.
    ui::PrepareForm(this);
}

// Resets the dialog for a new showing. Clearing blnAccept first keeps an earlier answer from being
// returned if this showing is cancelled; accepted_ may stay stale because Choice checks the flag.
// numFiles only decides whether the list can be used, while the names themselves are read from
// folder.
void SpecifyFilesDialog::Activate(const QString &folder, int numFiles, bool encrypting) {
    blnAccept = false;
    const SpecCaptions c =
        side_ == 0 ? InputDialogCaptions(encrypting) : OutputDialogCaptions(encrypting);
    // txbNewFile_ is null on the input side.
    for (QLineEdit *b : {txbNewFile_, txbExtension_, txbFilespec_}) {
        if (b != nullptr) {
            b->clear();
        }
    }
    // Access keys on words that both functions' captions share.
    using ui::WithAccessKey;
    // The marked fragments must give different letters within one window. Input uses S, F, E and
    // P, output X, N, E and P, and the buttons take A and C. A translator changing one has to keep
    // them distinct and keep the fragment's words as they stand in the caption, or the key is
    // lost.
    optSingleFile_->setText(WithAccessKey(
        c.optSingleFile,
        side_ == 0 ? tr("&single", "access key in \"Encrypt a single file:\"")
                   : tr("e&xisting", "access key in \"Encrypt to an existing file\"")));
    if (optNewFile_ != nullptr) {
        optNewFile_->setText(WithAccessKey(c.optNewFile, tr("&new", "access key in \"Encrypt to a new file:\"")));
    }
    if (optAllFiles_ != nullptr) {
        optAllFiles_->setText(WithAccessKey(c.optAllFiles, tr("all &files", "access key in \"Encrypt all files (*.*)\"")));
    }
    optExtension_->setText(WithAccessKey(c.optExtension,
                                         tr("&extension", "access key in \"... with a particular extension\"")));
    lblExtension_->setText(c.lblExtension);
    optMultipleFiles_->setText(WithAccessKey(
        c.optMultipleFiles, tr("s&pecification", "access key in \"... satisfying a file specification\"")));
    lblFilespec_->setText(c.lblFilespec);
    // Each box is named for screen readers by the option it belongs to.
    txbExtension_->setAccessibleName(ui::WithoutAccessKey(optExtension_->text()));
    txbExtension_->setAccessibleDescription(c.lblExtension);
    txbFilespec_->setAccessibleName(ui::WithoutAccessKey(optMultipleFiles_->text()));
    txbFilespec_->setAccessibleDescription(c.lblFilespec);
    if (txbNewFile_ != nullptr) {
        txbNewFile_->setAccessibleName(ui::WithoutAccessKey(optNewFile_->text()));
    }

    // With no files there is nothing to pick, so the single-file option and the list are disabled
    // and the extension option becomes the starting choice.
    const bool withFiles = numFiles != 0;
    optSingleFile_->setEnabled(withFiles);
    file_->setEnabled(withFiles);
    (withFiles ? optSingleFile_ : optExtension_)->setChecked(true);
    // Clearing also drops the previous selection, so no file counts as chosen until the user
    // selects one.
    file_->clear();
    file_->addItems(files::ListFileNames(folder));
    // Files the program cannot name are shown, greyed, with the reason.
    for (const QString &name : files::ListUnshownFileNames(folder)) {
        // Giving the list as parent appends the item and makes the list its owner.
        auto *item = new QListWidgetItem(name, file_);
        // With no flags the item can be neither selected nor enabled, so its name cannot reach
        // selectedFile.
        item->setFlags(Qt::NoItemFlags);
        item->setToolTip(
            name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('\\'))
                ? tr("This name holds \u201C:\u201D or \u201C\\\u201D, which paths in this "
                     "program cannot hold; rename the file to work on it.")
                : tr("This name is not valid text, which paths in this program cannot hold; "
                     "rename the file to work on it."));
    }
    if (side_ == 0) {
        // Enter pressed right after opening therefore presses Cancel, through the filter that
        // PrepareForm installs. The lookup depends on the object name given in the constructor.
        findChild<QPushButton *>("cmdCancel")->setFocus();
    }
}

void SpecifyFilesDialog::Select(QRadioButton *option, QLineEdit *box) {
    option->setChecked(true);
    if (box != nullptr) {
        box->setFocus();
    }
}

// Watches the text boxes and labels. Apart from Enter in a box, events are only observed and go on
// to the widget, so typing and caret placement work as usual.
bool SpecifyFilesDialog::eventFilter(QObject *watched, QEvent *event) {
    QLineEdit *box = qobject_cast<QLineEdit *>(watched);
    // Finds the option a widget belongs to. lblSingleFile_ is watched too but has no owner here,
    // so its events pass through untouched.
    QRadioButton *owner = watched == txbExtension_ || watched == lblExtension_ ? optExtension_
                          : watched == txbFilespec_ || watched == lblFilespec_ ? optMultipleFiles_
                          : watched == txbNewFile_ && txbNewFile_              ? optNewFile_
                                                                               : nullptr;
    if (owner != nullptr) {
        if (event->type() == QEvent::MouseButtonPress) {
            owner->setChecked(true);
        } else if (event->type() == QEvent::Enter && box != nullptr) {
            // Pointing at a box gives it the focus but does not choose its option; that takes a
            // click or typing.
            box->setFocus();
        } else if (event->type() == QEvent::KeyPress && box != nullptr) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter accepts the box it was pressed in, even if another option was checked
                // until then, as after reaching the box with Tab. Swallowing the key keeps the
                // dialog's default button from accepting a second time.
                owner->setChecked(true);
                AcceptClicked();
                return true; // swallowed
            }
            // Typing selects the box's option; moving through with Tab or
            // the arrows does not.
            const bool typing = (!key->text().isEmpty() && key->text().at(0).isPrint()) ||
                                key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                                key->matches(QKeySequence::Paste);
            // Tab gives a control character and the arrows give no text, so neither counts as
            // typing. Ctrl+V has no printable text either, which is why Paste is tested
            // separately.
            if (typing) {
                owner->setChecked(true);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Reads the widgets into a choice without checking it. The text is just as typed; AcceptChoice
// normalises it later.
SpecChoice SpecifyFilesDialog::Current() const {
    SpecChoice c;
    if (optSingleFile_->isChecked()) {
        c.option = SpecOption::SingleFile;
        // Being current is not enough: a list view can make an item current, for instance when it
        // gains the focus, without the user having selected it.
        if (file_->currentItem() != nullptr && file_->currentItem()->isSelected()) {
            c.selectedFile = file_->currentItem()->text();
        }
    } else if (optNewFile_ != nullptr && optNewFile_->isChecked()) {
        c.option = SpecOption::NewFile;
        c.text = txbNewFile_->text();
    } else if (optAllFiles_ != nullptr && optAllFiles_->isChecked()) {
        c.option = SpecOption::AllFiles;
    } else if (optExtension_->isChecked()) {
        c.option = SpecOption::Extension;
        c.text = txbExtension_->text();
    } else {
        // One option is checked from Activate on, so only optMultipleFiles_ can be left here.
        c.option = SpecOption::Pattern;
        c.text = txbFilespec_->text();
    }
    return c;
}

void SpecifyFilesDialog::AcceptClicked() {
    const SpecChoice c = Current();
    const SpecAccept a = AcceptChoice(c, side_ == kOutput);
    // The dialog remains open with its fields unchanged, so the user can correct the extension.
    // blnAccept is still false from Activate.
    if (a.stayOpen) {
        ui::MsgBox(tr("Extension must not contain \".\"."), tr("Error"),
                   ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Exclamation);
        return;
    }
    // The window closes with the result Accepted even when a.accept is false, so callers must go
    // by Choice() and not by the dialog's result.
    blnAccept = a.accept;
    // Stores the text AcceptChoice returned, not the one typed.
    accepted_ = {c.option, c.selectedFile, a.text};
    accept();
}

// Empty after Cancel or Escape, and also when AcceptChoice did not accept what was entered.
std::optional<SpecChoice> SpecifyFilesDialog::Choice() const {
    if (!blnAccept) {
        return std::nullopt;
    }
    return accepted_;
}

} // namespace vorlix::setup
