// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the user-interface adapter.
#include "UiCommon.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTime>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace vorlix::ui {
namespace {

// Stands in until the program or a test sets an adapter.
class NoUi final : public Ui {
public:
    Answer messageBox(const MessageBoxRequest &request) override {
        std::fprintf(stderr, "vorlix: message box without a user interface: %s\n",
                     qPrintable(request.title));
        std::abort();
    }
    QString browseForFolder(const QString &, const QString &) override {
        return fail("folder browser");
    }
    QString fileDialog(const FileDialogRequest &) override { return fail("file dialog"); }
    void setClipboardText(const QString &) override { fail("clipboard"); }
    // Unlike the other requests, a beep or a clock reading needs no one to answer it, so these do
    // not abort. The monotonic clock and the date come from the defaults in Ui.
    void beep() override {}
    double secondsSinceMidnight() override {
        const QTime now = QTime::currentTime();
        return now.msecsSinceStartOfDay() / 1000.0;
    }

private:
    // The QString return type exists only so that callers can write "return fail(...)"; no value
    // is ever produced.
    [[noreturn]] static QString fail(const char *what) {
        std::fprintf(stderr, "vorlix: %s without a user interface\n", what);
        std::abort();
    }
};

NoUi g_none;
// Never null, as setCurrent turns null into g_none. The pointer does not own the adapter, so an
// adapter must be replaced here before it is destroyed.
Ui *g_current = &g_none;

// Purpose -> host folder of the last choice.
std::map<QString, QString> &LastFolders() {
    static std::map<QString, QString> folders;
    return folders;
}

void Remember(const QString &purpose, const QString &folder) {
    // An empty folder means a cancelled browser; the earlier choice is kept.
    if (!folder.isEmpty()) {
        LastFolders()[purpose] = folder;
    }
}

} // namespace

double MonotonicSeconds() {
    // The timer starts on the first call, so only differences between two readings mean anything.
    // 1500000000 ns elapsed reads as 1.5.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(timer.nsecsElapsed()) / 1e9;
}

double Ui::monotonicSeconds() {
    return MonotonicSeconds();
}

Ui &current() {
    return *g_current;
}

void setCurrent(Ui *ui) {
    g_current = ui != nullptr ? ui : &g_none;
}

Answer MsgBox(const QString &text, const QString &title, Buttons buttons, Answer defaultButton,
              Icon icon) {
    MessageBoxRequest request;
    request.text = text;
    request.title = title;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    request.icon = icon;
    // The form fields of the request stay empty, and the request goes to messageBox, not to form.
    return current().messageBox(request);
}

void ErrorBox(const QString &text) {
    MsgBox(text, QStringLiteral("Error"), Buttons::Ok, Answer::Ok, Icon::Exclamation);
}

QString DialogStartFolder(const QString &purpose) {
    const auto last = LastFolders().find(purpose);
    // The remembered folder may be gone by now, so it is tested on each use. Its entry stays and
    // counts again if the folder returns.
    if (last != LastFolders().end() && QFileInfo(last->second).isDir()) {
        return last->second;
    }
    return QDir::homePath();
}

QString FileDialog(FileDialogKind kind, const QString &purpose, const QString &title,
                   const QString &filter) {
    const QString chosen = current().fileDialog({kind, title, filter, DialogStartFolder(purpose)});
    if (!chosen.isEmpty()) {
        // For "/home/u/a.key" this remembers "/home/u". The file itself need not exist, which
        // matters for new names.
        Remember(purpose, QFileInfo(chosen).absolutePath());
    }
    return chosen;
}

QString BrowseForFolder(const QString &purpose, const QString &title) {
    const QString chosen = current().browseForFolder(title, DialogStartFolder(purpose));
    Remember(purpose, chosen);
    return chosen;
}

void ForgetDialogFolders() {
    LastFolders().clear();
}

} // namespace vorlix::ui
