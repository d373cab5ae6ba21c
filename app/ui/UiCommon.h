// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the user-interface adapter.
//
// Every message box and folder browser of the program goes through the one
// process-wide Ui, so that tests replace it with a script of answers.
#pragma once

#include <QDateTime>
#include <QString>

namespace vorlix::ui {

enum class Buttons { Ok, YesNo, YesNoCancel, RetryCancel, YesNoDontKnow };
enum class Icon { None, Exclamation, Critical, Information };
enum class Answer { Ok, Yes, No, Cancel, Retry, DontKnow };

struct MessageBoxRequest {
    QString text;
    QString title;
    Buttons buttons = Buttons::Ok;
    Answer defaultButton = Answer::Ok;
    Icon icon = Icon::None;
    // Set for the program's own modal forms ("frmConfirmOperation", ...),
    // which the widgets layer shows instead of a standard box.
    QString form;
    // Caption of the form's check box; empty when it has none.
    QString checkBox;
    // A second text of a form (the question under a description).
    QString informative;
    // The window the box belongs over (its objectName, such as "frmReport"),
    // when not the main window: a question about a file in the report.
    QString owner;
};

// Open: an existing file. OpenOrNew: the open dialog, which also takes the
// name of a file that does not exist yet. Save: the save dialog.
enum class FileDialogKind { Open, OpenOrNew, Save };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    QString filter;      // such as "All files (*.*) | *.*"
    QString startFolder; // host folder the dialog opens in
};

class Ui {
public:
    virtual ~Ui() = default;
    virtual Answer messageBox(const MessageBoxRequest &request) = 0;
    // The folder the user chose, as a host path; empty when cancelled.
    virtual QString browseForFolder(const QString &title, const QString &startFolder) = 0;
    // The chosen file as a host path; empty when cancelled.
    virtual QString fileDialog(const FileDialogRequest &request) = 0;
    // The clipboard: cleared, then given the text.
    virtual void setClipboardText(const QString &text) = 0;
    virtual void beep() = 0;
    // Seconds since midnight, with fractions.
    virtual double secondsSinceMidnight() = 0;

    // One of the program's own modal forms, named in request.form. checked,
    // when given, carries the state of the form's check box in and out.
    virtual Answer form(const MessageBoxRequest &request, bool *checked) {
        (void)checked;
        return messageBox(request);
    }
    // Seconds of a clock that never jumps (elapsed times).
    virtual double monotonicSeconds();
    // The local date and time (report dates).
    virtual QDateTime now() { return QDateTime::currentDateTime(); }
    // A desktop notification (a long run ended while the program was in the
    // background); nothing where the desktop has none.
    virtual void notify(const QString &title, const QString &text) {
        (void)title, (void)text;
    }
};

// The adapter in use. Until one is set, every request fails loudly.
Ui &current();
void setCurrent(Ui *ui);

Answer MsgBox(const QString &text, const QString &title, Buttons buttons = Buttons::Ok,
              Answer defaultButton = Answer::Ok, Icon icon = Icon::None);

// File dialogs and the folder browser for one purpose ("keyfile",
// "operation file", ...): the first opens in the user's home folder, each
// later one in the folder of the last choice made for the same purpose.
// A cancelled dialog remembers nothing.
QString FileDialog(FileDialogKind kind, const QString &purpose, const QString &title,
                   const QString &filter);
QString BrowseForFolder(const QString &purpose, const QString &title);
QString DialogStartFolder(const QString &purpose);
void ForgetDialogFolders(); // tests start afresh (the store stays as it is)
// Where the last folders are kept across runs (a text file; the program
// gives StateFolder() + "/dialog-folders"); empty: for this run only. The
// folders in the file are read at once.
void SetDialogFolderStore(const QString &filePath);
// The program's folder for state kept between runs:
// $XDG_STATE_HOME/vorlix, by default ~/.local/state/vorlix.
QString StateFolder();

// Seconds since an arbitrary start, from the system's monotonic clock.
double MonotonicSeconds();

// The common error box: title "Error", an exclamation icon and OK.
void ErrorBox(const QString &text);

} // namespace vorlix::ui
