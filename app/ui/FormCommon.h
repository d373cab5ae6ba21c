// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - what every window of the program shares.
#pragma once

#include <QLabel>

#include <functional>

class QDialog;
class QKeyEvent;
class QPushButton;
class QWidget;

namespace vorlix::ui {

// Every label, button, check box, text box and option button gets a
// non-bold font; called by each window when it is built. The first call
// also makes Enter press the focused push button in every window, as Space
// does (Qt leaves Enter to a dialog's default button and ignores it
// elsewhere).
void PrepareForm(QWidget *form);

// The access key of a caption ("&Load setup" gives L); null when it has none.
QChar AccessKey(const QString &caption);

// A letter typed while a menu of buttons is open: the enabled, visible
// button of menu whose access key it is gets clicked (as in a menu, without
// Alt). False when the key is no access key there.
bool PressAccessKey(QWidget *menu, const QKeyEvent *event);

// 1440 twips to the inch, at the screen's logical resolution.
int TwipsToPixels(int twips);

// Places a window centred over its parent's window (or the active window),
// wholly inside that screen's available area, shrunk to it when larger.
void CentreOnParent(QWidget &window);

// A button's width: preferred (a width in pixels that the design gives), or
// wider when its caption needs more (a longer translation, a larger font).
int FitButtonWidth(const QPushButton *button, int preferred);

// Shows one of our own modal dialogs, centred on its parent, and returns its
// result. Tests set an
// interceptor that acts on the dialog while it is open (and may close it).
int ShowModal(QDialog &dialog);
using ModalInterceptor = std::function<void(QDialog &)>;
void SetModalInterceptor(ModalInterceptor interceptor);

// The caption with "&" put before the first occurrence of the fragment that
// marked holds without its "&" ("&key" in "Encryption key" gives
// "Encryption &key"): an access key that leaves the words as they are.
QString WithAccessKey(const QString &caption, const QString &marked);
// The caption without its access-key marks.
QString WithoutAccessKey(const QString &caption);

// Resizes a top-level window to preferred (by default its size hint), or to
// the screen's available area when that is smaller (high scale factors,
// small screens).
void FitToScreen(QWidget *window, QSize preferred = QSize());

// A one-line label that never widens its window: a text too long for the
// label's width is shown shortened with "..." (text() keeps it whole), and
// then its tooltip holds the whole text. tip, when given, is the tooltip
// whether or not the text is shortened (a path shown shortened elsewhere).
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);
    void SetText(const QString &text, const QString &tip = QString());
    bool IsElided() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString Shown() const;
    void UpdateTip();
    Qt::TextElideMode mode_;
    QString tip_;
};

} // namespace vorlix::ui
