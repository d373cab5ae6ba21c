// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the adapter on Qt Widgets.
#include "WidgetsUi.h"

#include "DesktopNotification.h"
#include "FormCommon.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTime>

namespace vorlix::ui {
namespace {

// Qt has no standard "Don't know" button, so Ignore stands for it. The switch after exec() in
// messageBox maps the buttons back, and the two must agree.
QMessageBox::StandardButton toQt(Answer a) {
    switch (a) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Retry:
        return QMessageBox::Retry;
    case Answer::DontKnow:
        return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

} // namespace

Answer WidgetsUi::messageBox(const MessageBoxRequest &r) {
    QWidget *parent = owner_;
    if (!r.owner.isEmpty()) {
        // Only a visible window with the requested name replaces owner_. If none matches, the box
        // stays over owner_; if several do, the last one found is used.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == r.owner && w->isVisible()) {
                parent = w;
            }
        }
    }
    QMessageBox box(parent);
    box.setWindowTitle(r.title);
    box.setText(r.text);
    switch (r.icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    switch (r.buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case Buttons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    case Buttons::YesNoDontKnow:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore);
        // The button exists only after setStandardButtons; before that, button() returns null.
        box.button(QMessageBox::Ignore)->setText(QCoreApplication::translate("WidgetsUi", "Don't know"));
        break;
    }
    // Must follow setStandardButtons, since a button the box does not have cannot become the
    // default. When the requested answer is not among the buttons, such as Ok in a YesNo box, the
    // call has no effect and Qt picks the default itself.
    box.setDefaultButton(toQt(r.defaultButton));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Ignore:
        return Answer::DontKnow;
    // A click on OK also ends up here, as no case above names it, and becomes Answer::Ok through
    // the first test below.
    default:
        // Closing the window counts as Cancel where there is one.
        return r.buttons == Buttons::Ok              ? Answer::Ok
               : r.buttons == Buttons::YesNo         ? Answer::No
               : r.buttons == Buttons::YesNoDontKnow ? Answer::DontKnow
                                                     : Answer::Cancel;
    }
}

Answer WidgetsUi::form(const MessageBoxRequest &request, bool *checked) {
    // Looked up with find, because operator[] would add an empty handler for an unknown form, and
    // calling an empty std::function throws.
    const auto it = forms_.find(request.form);
    if (it != forms_.end()) {
        return it->second(request, checked);
    }
    // The standard box shows neither the check box nor the informative text, and *checked keeps
    // the value the caller put in.
    return messageBox(request);
}

QString WidgetsUi::browseForFolder(const QString &title, const QString &startFolder) {
    // Returns an empty string when cancelled, which BrowseForFolder passes on to Remember, where
    // it is ignored.
    return QFileDialog::getExistingDirectory(owner_, title, startFolder, QFileDialog::ShowDirsOnly);
}

namespace {

// "All files (*.*) | *.*" becomes Qt's "All files (*)".
QString QtFilter(const QString &filter) {
    QString description = filter.section(QLatin1Char('|'), 0, 0).trimmed();
    const QString pattern = filter.section(QLatin1Char('|'), 1, 1).trimmed();
    if (pattern == QLatin1String("*.*")) {
        description.replace(QLatin1String("(*.*)"), QLatin1String("(*)"));
    }
    return description;
}

} // namespace

QString WidgetsUi::fileDialog(const FileDialogRequest &r) {
    QFileDialog dialog(owner_, r.title, r.startFolder, QtFilter(r.filter));
    dialog.setObjectName(QStringLiteral("fileDialog"));
    // Keeps the path of a symbolic link as the user chose it, so the folder remembered afterwards
    // is the link's own and not its target's.
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    switch (r.kind) {
    case FileDialogKind::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogKind::OpenOrNew:
        // An open dialog that also takes a new name. Desktop dialogs refuse
        // names that do not exist in open mode, so Qt's own dialog is used.
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        break;
    case FileDialogKind::Save:
        // The program asks about overwriting itself.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Without this option the dialog would put its own overwrite question before the
        // program's.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        break;
    }
    // Both cases return the empty string that FileDialog treats as cancelled. The emptiness test
    // also guards constFirst below, which needs at least one entry.
    if (ShowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

void WidgetsUi::setClipboardText(const QString &text) {
    QClipboard *clipboard = QApplication::clipboard();
    // Clearing has to come first, as it would otherwise wipe the new text.
    clipboard->clear();
    clipboard->setText(text);
}

void WidgetsUi::notify(const QString &title, const QString &text) {
    (void)SendDesktopNotification(QDBusConnection::sessionBus(), title, text);
}

void WidgetsUi::beep() {
    QApplication::beep();
}

// Starts again from 0 at midnight, so a span from 86399.5 to 0.5 comes out negative when
// subtracted. Use monotonicSeconds for elapsed times.
double WidgetsUi::secondsSinceMidnight() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

} // namespace vorlix::ui
