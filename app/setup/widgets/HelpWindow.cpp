// Vorlix - the help window: the user manual, opened at a numbered heading.
#include "HelpWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QScrollBar>
#include <QTextBlock>

namespace vorlix::setup {

HelpWindow::HelpWindow(QWidget *parent) : QTextBrowser(parent) {
    setObjectName("frmHelp");
    setWindowTitle("Vorlix help");
    setOpenExternalLinks(false);
    QFile manual(":/help/manual.md");
    manual.open(QIODevice::ReadOnly);
    setMarkdown(QString::fromUtf8(manual.readAll()));
    resize(720, 560);
}

void HelpWindow::OpenAt(int heading) {
    const QString prefix = QString::number(heading) + QStringLiteral(". ");
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() == 2 && b.text().startsWith(prefix)) {
            QTextCursor c(b);
            setTextCursor(c);
            show();
            raise();
            verticalScrollBar()->setValue(
                int(document()->documentLayout()->blockBoundingRect(b).top()));
            return;
        }
    }
    show();
}

} // namespace vorlix::setup
