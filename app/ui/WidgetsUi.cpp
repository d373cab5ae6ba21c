// Vorlix - the adapter on Qt Widgets.
#include "WidgetsUi.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QTime>

namespace vorlix::ui {
namespace {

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
    }
    return QMessageBox::Ok;
}

} // namespace

Answer WidgetsUi::messageBox(const MessageBoxRequest &r) {
    QMessageBox box(owner_);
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
    }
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
    default:
        // Closing the window counts as Cancel where there is one.
        return r.buttons == Buttons::Ok      ? Answer::Ok
               : r.buttons == Buttons::YesNo ? Answer::No
                                             : Answer::Cancel;
    }
}

QString WidgetsUi::browseForFolder(const QString &title) {
    return QFileDialog::getExistingDirectory(owner_, title, QString(), QFileDialog::ShowDirsOnly);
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

QString WidgetsUi::openFile(const QString &title, const QString &filter) {
    return QFileDialog::getOpenFileName(owner_, title, QString(), QtFilter(filter), nullptr,
                                        QFileDialog::DontResolveSymlinks);
}

QString WidgetsUi::saveFile(const QString &title, const QString &filter) {
    // The program asks about overwriting itself, and adds no extension.
    return QFileDialog::getSaveFileName(owner_, title, QString(), QtFilter(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void WidgetsUi::setClipboardText(const QString &text) {
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void WidgetsUi::beep() {
    QApplication::beep();
}

double WidgetsUi::secondsSinceMidnight() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

} // namespace vorlix::ui
