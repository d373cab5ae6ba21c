// Vorlix - what every window of the program shares.
#include "FormCommon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

namespace vorlix::ui {
namespace {

ModalInterceptor &Interceptor() {
    static ModalInterceptor interceptor;
    return interceptor;
}

} // namespace

void PrepareForm(QWidget *form) {
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
            qobject_cast<QLineEdit *>(w)) {
            QFont f = w->font();
            f.setBold(false);
            w->setFont(f);
        }
    }
}

int TwipsToPixels(int twips) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
    return int(double(twips) * dpi / 1440.0 + 0.5);
}

int ShowModal(QDialog &dialog) {
    if (Interceptor()) {
        // Act once the dialog's own event loop runs.
        QTimer::singleShot(0, &dialog, [&dialog] { Interceptor()(dialog); });
    }
    return dialog.exec();
}

void SetModalInterceptor(ModalInterceptor interceptor) {
    Interceptor() = std::move(interceptor);
}

} // namespace vorlix::ui
