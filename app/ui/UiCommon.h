// Vorlix - the user-interface adapter.
//
// Every message box and folder browser of the program goes through the one
// process-wide Ui, so that tests replace it with a script of answers.
#pragma once

#include <QString>

namespace vorlix::ui {

enum class Buttons { Ok, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Exclamation, Critical, Information };
enum class Answer { Ok, Yes, No, Cancel, Retry };

struct MessageBoxRequest {
    QString text;
    QString title;
    Buttons buttons = Buttons::Ok;
    Answer defaultButton = Answer::Ok;
    Icon icon = Icon::None;
};

class Ui {
public:
    virtual ~Ui() = default;
    virtual Answer messageBox(const MessageBoxRequest &request) = 0;
    // The folder the user chose, as a host path; empty when cancelled.
    virtual QString browseForFolder(const QString &title) = 0;
    // File dialogs with a title and a filter such as "All files (*.*) | *.*";
    // the chosen file as a host path, empty when cancelled.
    virtual QString openFile(const QString &title, const QString &filter) = 0;
    virtual QString saveFile(const QString &title, const QString &filter) = 0;
    // The clipboard: cleared, then given the text.
    virtual void setClipboardText(const QString &text) = 0;
    virtual void beep() = 0;
    // Seconds since midnight, with fractions.
    virtual double secondsSinceMidnight() = 0;
};

// The adapter in use. Until one is set, every request fails loudly.
Ui &current();
void setCurrent(Ui *ui);

Answer MsgBox(const QString &text, const QString &title, Buttons buttons = Buttons::Ok,
              Answer defaultButton = Answer::Ok, Icon icon = Icon::None);

// The common error box: title "Error", an exclamation icon and OK.
void ErrorBox(const QString &text);

} // namespace vorlix::ui
