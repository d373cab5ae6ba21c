// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the key windows: random key, inspection, the two typing dialogs,
// and the choices of the key menu.
#pragma once

#include "KeyState.h"
#include "KeyViews.h"
#include "Keyfiles.h"
#include "RandomKey.h"

#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;

namespace vorlix::keys {

// A key text box: takes only characters that Windows-1252 holds (the first
// refusal is reported once through onRefused), at most 64 of them, and lets
// nothing be copied or dragged out.
class KeyLineEdit : public QLineEdit {
public:
    KeyLineEdit(const char *name, QWidget *parent);
    std::function<void(QChar refused)> onRefused;
    // The text as Windows-1252 bytes.
    KeyText Bytes() const;
    // Overwrites the box's text with zeros where Qt keeps it, then empties
    // the box and its undo history.
    void Wipe();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    void StartEmpty();
};

// frmRandomKey: 64 bytes from mouse movement, one per 250 ms tick.
class RandomKeyDialog : public QDialog {
public:
    explicit RandomKeyDialog(QWidget *parent = nullptr);
    void showEvent(QShowEvent *event) override;
    RandomKeyCollector collector;
    QTimer clock;
    // One tick of the clock (tests call it with the time they choose).
    void Tick(double secondsSinceMidnight);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *progress_;
};

// frmInspectKey for a key about to be taken.
class InspectKeyDialog : public QDialog {
public:
    InspectKeyDialog(const KeyCandidate &key, const QString &kindLine, const QString &path,
                     double randomness, QWidget *parent = nullptr);
    ~InspectKeyDialog() override; // the key lines are wiped
    bool blnUseThisKey = false;

private:
    void Draw(KeyView view);
    const KeyCandidate &key_;
    QLabel *lines_[4];
};

class KeyboardWithDisplayDialog : public QDialog {
public:
    KeyboardWithDisplayDialog(bool encrypting, QWidget *parent = nullptr);
    bool blnYes = false, blnNo = false;
    KeyLineEdit *txbKey;

private:
    void Changed();
    QLabel *lblChecksumIs_, *lblUseThisKey_, *lblNotice_;
    QPushButton *cmdYes_, *cmdNo_;
};

class KeyboardWithoutDisplayDialog : public QDialog {
public:
    KeyboardWithoutDisplayDialog(bool encrypting, QWidget *parent = nullptr);
    KeyLineEdit *txbKey[2];
    std::function<void()> onOk; // set by EnterKeyWithoutDisplay

    void Changed(int box);

private:
    QLabel *lblReEnterTheKey_, *lblChecksumIs_, *lblNotice_;
    QPushButton *cmdOK_;
};

// The drivers: show the dialog and fill the held key.
using Inspector =
    std::function<bool(const KeyCandidate &key, const QString &kindLine, const QString &path)>;
// typedAhead: characters typed before the dialog opened (into the key menu),
// put into the (first) key box.
void EnterKeyWithDisplay(bool encrypting, QWidget *parent, const QString &typedAhead = QString());
void EnterKeyWithoutDisplay(bool encrypting, QWidget *parent, const Inspector &inspect,
                            const QString &typedAhead = QString());

enum class KeyChoice { TypeWithDisplay, TypeWithoutDisplay, Keyfile, RandomKey, Erase, Cancel };

struct KeyMenuEnvironment {
    bool encrypting = true;
    QString keyLabel; // program text 6
    QString noKey;    // program text 7
    QWidget *parent = nullptr;
    QString typedAhead; // typed into the open menu: the key's first characters
    std::function<bool(const uint8_t *, int32_t)> keyIsText;
    std::function<double(const uint8_t *, int32_t)> randomness;
};

// Does one choice of the key menu; returns the new caption of lblKeyFrom
// (savedCaption is what it showed when the menu opened).
QString ApplyKeyChoice(KeyChoice choice, const QString &savedCaption,
                       const KeyMenuEnvironment &env);

} // namespace vorlix::keys
