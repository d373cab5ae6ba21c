// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the help window: the user manual, opened at a numbered heading.
#include "HelpWindow.h"

#include "FormCommon.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vorlix::setup {

// Reads the manual once from the program's resources, shows it as formatted text and scrolls it to
// a numbered section on request. The constructor loads the text and lets the Close button and both
// shortcuts end in close(). OpenAt then searches the loaded document, so it can be called
// repeatedly without reading the manual again.
HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmHelp");
    setWindowTitle(tr("Vorlix help"));
    auto *v = new QVBoxLayout(this);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("txbHelp");
    browser_->setOpenExternalLinks(false);
    // The manual in the user's language where there is one (manual_de.md),
    // else in English.
    QFile manual(QStringLiteral(":/help/manual_%1.md").arg(QLocale().name().section('_', 0, 0)));
    if (!manual.exists()) {
        manual.setFileName(QStringLiteral(":/help/manual.md"));
    }
    manual.open(QIODevice::ReadOnly);
    browser_->setMarkdown(QString::fromUtf8(manual.readAll()));
    v->addWidget(browser_);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *close = new QPushButton(tr("&Close"), this);
    close->setObjectName("cmdClose");
    row->addWidget(close);
    v->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    for (const QKeySequence &key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto *shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    ui::PrepareForm(this);
}

void HelpWindow::OpenAt(int heading) {
    // Only the first call sets the size, so a size the user gives the window later is kept.
    if (!fitted_) {
        fitted_ = true;
        ui::FitToScreen(this, QSize(720, 560));
    }
    // The dot and space belong to the match: 1 gives "1. ", which finds "1. ..." but not "10. ..."
    // or "11. ...".
    const QString prefix = QString::number(heading) + QStringLiteral(". ");
    for (QTextBlock b = browser_->document()->begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() == 2 && b.text().startsWith(prefix)) {
            browser_->setTextCursor(QTextCursor(b));
            // Shown before the position is asked for, as the text wraps to the window's real width
            // and the heading's top depends on that wrapping.
            show();
            raise();
            activateWindow();
            browser_->verticalScrollBar()->setValue(
                int(browser_->document()->documentLayout()->blockBoundingRect(b).top()));
            return;
        }
    }
    // No second-level heading has this number: the manual opens wherever it last stood.
    show();
    raise();
}

} // namespace vorlix::setup
