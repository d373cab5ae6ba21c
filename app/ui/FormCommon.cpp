// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - what every window of the program shares.
#include "FormCommon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace vorlix::ui {
namespace {

// Gives the program's windows their common behaviour: fonts, Enter on buttons, access keys in
// captions, size and position, modal display and a label that shortens its text. PrepareForm
// installs one application-wide event filter on first use, so the Enter handling reaches every
// window. Interceptor() holds the other shared state, a function that is empty until
// SetModalInterceptor fills it and that ShowModal consults before running a dialog.
ModalInterceptor &Interceptor() {
    static ModalInterceptor interceptor;
    return interceptor;
}

// Enter on a focused push button presses it as Space does: the same press
// and release, so that buttons acting on release act alike. Also keeps the
// focus visible in every window.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, so it sees events before their receivers do. It returns true
    // only for an Enter it has handled itself; everything else goes on unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::MouseButtonRelease) {
            // The focus is always shown, not only once a key moved it (the
            // style draws the focus frame only in windows marked so; a click
            // takes the mark away).
            if (auto *w = qobject_cast<QWidget *>(watched); w != nullptr && w->isWindow()) {
                w->setAttribute(Qt::WA_KeyboardFocusChange);
            } else if (w != nullptr) {
                w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QPushButton *>(watched);
        // Enter with Ctrl, Alt or Shift is left alone; the keypad modifier is ignored so that the
        // keypad's Enter works too.
        if (button == nullptr || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !button->isEnabled() ||
            !button->isVisible() || !button->hasFocus()) {
            return false;
        }
        if (key->isAutoRepeat()) {
            return true; // one press per stroke
        }
        // These events pass through this same filter, but their key is Space, so they fall through
        // above and do not recurse.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // The press may run a handler that deletes the button, and the release must not be sent to
        // a dead object.
        const QPointer<QPushButton> alive(button);
        QCoreApplication::sendEvent(button, &press);
        if (alive) {
            QCoreApplication::sendEvent(button, &release);
        }
        // Swallowing the original key keeps it from also triggering a dialog's default button.
        return true;
    }
};

} // namespace

QChar AccessKey(const QString &caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (caption[i + 1] != QLatin1Char('&')) {
                return caption[i + 1].toLower();
            }
            // Steps over both characters of "&&", a literal ampersand: "Save && &Load" gives "l",
            // not a space.
            ++i;
        }
    }
    return {};
}

// Shift is allowed because both sides are compared in lower case. Buttons without an access key
// give a null character, which never equals a typed letter or digit. If two buttons share a key,
// the first one found wins.
bool PressAccessKey(QWidget *menu, const QKeyEvent *event) {
    if ((event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier ||
        event->text().size() != 1 || !event->text()[0].isLetterOrNumber()) {
        return false;
    }
    const QChar typed = event->text()[0].toLower();
    for (QAbstractButton *b : menu->findChildren<QAbstractButton *>()) {
        if (b->isVisible() && b->isEnabled() && AccessKey(b->text()) == typed) {
            b->setFocus(Qt::ShortcutFocusReason);
            b->click();
            return true;
        }
    }
    return false;
}

void PrepareForm(QWidget *form) {
    static bool enterInstalled = false;
    // The flag is set only once an application exists, so a call made before that leaves the
    // installation to a later one.
    if (!enterInstalled && qApp != nullptr) {
        enterInstalled = true;
        qApp->installEventFilter(new EnterPressesButton(qApp));
    }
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
    // Adding 0.5 before the cut rounds to the nearest pixel: at 96 dpi, 1500 twips give 100 pixels
    // and 20 twips (1.33) give 1.
    return int(double(twips) * dpi / 1440.0 + 0.5);
}

void CentreOnParent(QWidget &window) {
    window.ensurePolished();
    // A window that was never given a size takes one from its contents first, as the centring
    // below depends on it.
    if (!window.testAttribute(Qt::WA_Resized)) {
        window.adjustSize();
    }
    const QWidget *parent = window.parentWidget() != nullptr ? window.parentWidget()->window()
                                                             : QApplication::activeWindow();
    // A hidden parent, or the window itself being the active one, gives no useful position, so the
    // screen's available area is used instead.
    if (parent == &window || (parent != nullptr && !parent->isVisible())) {
        parent = nullptr;
    }
    const QScreen *screen = parent != nullptr ? parent->screen() : window.screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect over = parent != nullptr ? parent->frameGeometry() : area;
    // Room for the frame the window manager adds (a title bar, borders).
    const QMargins frame(4, 28, 4, 4);
    // 8 and 32 are the sums of the frame margins above. An available area of 1920 by 1080 leaves
    // at most 1912 by 1048 for the window.
    const QSize size = window.size().boundedTo(area.size() - QSize(8, 32));
    if (size != window.size()) {
        window.resize(size);
    }
    QPoint at = over.center() - QPoint(size.width() / 2, size.height() / 2);
    // std::clamp needs its upper limit to be no less than the lower. A window 1912 wide on an area
    // from 0 to 1919 gives an upper limit of 3 against a lower one of 4, so std::max raises it to
    // 4.
    at.setX(std::clamp(at.x(), area.left() + frame.left(),
                       std::max(area.left() + frame.left(), area.right() - frame.right() - size.width())));
    at.setY(std::clamp(at.y(), area.top() + frame.top(),
                       std::max(area.top() + frame.top(), area.bottom() - frame.bottom() - size.height())));
    window.move(at);
}

int FitButtonWidth(const QPushButton *button, int preferred) {
    return std::max(preferred, button->sizeHint().width());
}

int ShowModal(QDialog &dialog) {
    if (!dialog.isVisible()) {
        CentreOnParent(dialog);
    }
    // exec() blocks, so the call has to be queued beforehand. The dialog is the timer's context,
    // which drops the call if the dialog is destroyed first. The interceptor is looked up again
    // when the timer fires, so it must still be set then.
    if (Interceptor()) {
        // Act once the dialog's own event loop runs.
        QTimer::singleShot(0, &dialog, [&dialog] { Interceptor()(dialog); });
    }
    return dialog.exec();
}

void SetModalInterceptor(ModalInterceptor interceptor) {
    Interceptor() = std::move(interceptor);
}

QString WithAccessKey(const QString &caption, const QString &marked) {
    const QString plain = WithoutAccessKey(marked);
    const qsizetype at = caption.indexOf(plain);
    // The search is case-sensitive. If a translation lacks the fragment, the caption stays usable,
    // only without an access key.
    if (at < 0) {
        return caption;
    }
    QString out = caption;
    out.replace(at, plain.size(), marked);
    return out;
}

QString WithoutAccessKey(const QString &caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A lone "&" at the very end marks nothing and is kept.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i; // "&&" stands for one "&"
        }
        out += caption[i];
    }
    return out;
}

void FitToScreen(QWidget *window, QSize preferred) {
    if (!preferred.isValid()) {
        preferred = window->sizeHint();
    }
    const QScreen *screen = window->screen();
    // Leave room for the window frame and a panel.
    const QSize room =
        screen != nullptr ? screen->availableGeometry().size() - QSize(16, 48) : preferred;
    // The minimum size hint is applied last and wins over the screen's room. With 1366 by 768
    // available, a preferred 1400 by 600 becomes 1350 by 600 unless the contents need more.
    window->resize(preferred.boundedTo(room).expandedTo(window->minimumSizeHint()));
}

ElidedLabel::ElidedLabel(QWidget *parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
    // Keeps QLabel from taking text that looks like markup for rich text, which paintEvent would
    // not draw as such.
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::SetText(const QString &text, const QString &tip) {
    tip_ = tip;
    // Must come before UpdateTip, which compares the new text with its shortened form.
    setText(text);
    UpdateTip();
    update();
}

bool ElidedLabel::IsElided() const {
    return Shown() != text();
}

// QLabel would ask for the whole text's width here, and a long text would then keep the window
// from shrinking.
QSize ElidedLabel::minimumSizeHint() const {
    // Room for a few characters and the "..."; the rest may be elided.
    return {fontMetrics().horizontalAdvance(QStringLiteral("MMM\u2026")),
            QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::Shown() const {
    return fontMetrics().elidedText(text(), mode_, contentsRect().width());
}

void ElidedLabel::UpdateTip() {
    setToolTip(!tip_.isEmpty() ? tip_ : IsElided() ? text() : QString());
}

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // No mnemonic flag is passed, so an "&" in the text is drawn as it is.
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          Shown(), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    // Whether the text is shortened depends on the width, so the tooltip is worked out again after
    // each resize.
    UpdateTip();
}

} // namespace vorlix::ui
