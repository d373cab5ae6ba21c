// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the user-interface adapter.
#include "UiCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTime>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace vorlix::ui {
namespace {

// Stands in until the program or a test sets an adapter.
class NoUi final : public Ui {
public:
    // Prints the title only and never returns, because any Answer given back here would be taken
    // for a real choice by the caller.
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
    void beep() override {}
    // Unlike the requests above, the clock still works with no adapter set: 10:30 is 37,800,000 ms
    // and reads as 37800.0.
    double secondsSinceMidnight() override {
        const QTime now = QTime::currentTime();
        return now.msecsSinceStartOfDay() / 1000.0;
    }

private:
    // Declared to return QString, though it never returns, so that the overrides above can write
    // "return fail(...)".
    [[noreturn]] static QString fail(const char *what) {
        std::fprintf(stderr, "vorlix: %s without a user interface\n", what);
        std::abort();
    }
};

NoUi g_none;
// Never null, since setCurrent puts g_none in place of a null pointer. The adapter is not owned
// here.
Ui *g_current = &g_none;

// Purpose -> host folder of the last choice.
std::map<QString, QString> &LastFolders() {
    static std::map<QString, QString> folders;
    return folders;
}

// Path of the store file. While it is empty, SaveStore does nothing and choices last for this run
// only.
QString &Store() {
    static QString path;
    return path;
}

// The store: one "purpose=folder" a line, UTF-8.
void SaveStore() {
    if (Store().isEmpty()) {
        return;
    }
    QDir().mkpath(QFileInfo(Store()).absolutePath());
    // QSaveFile replaces the old file only at commit, so a failed write leaves the earlier store
    // intact.
    QSaveFile file(Store());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        return; // not kept; the dialogs still work
    }
    // The whole map is written each time. SetDialogFolderStore splits at the first '=', so a
    // folder may contain one but a purpose must not.
    for (const auto &[purpose, folder] : LastFolders()) {
        file.write((purpose + QLatin1Char('=') + folder + QLatin1Char('\n')).toUtf8());
    }
    (void)file.commit();
}

void Remember(const QString &purpose, const QString &folder) {
    // An empty folder means a cancelled dialog and is tested first, as operator[] would otherwise
    // add an entry for it. An unchanged folder causes no disk write.
    if (!folder.isEmpty() && LastFolders()[purpose] != folder) {
        LastFolders()[purpose] = folder;
        SaveStore();
    }
}

} // namespace

double MonotonicSeconds() {
    // Starts on the first call, which therefore reads close to 0. Only differences between two
    // readings mean anything.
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

// The caller keeps ownership and must set another adapter, or null, before destroying this one.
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
    return current().messageBox(request);
}

void ErrorBox(const QString &text) {
    MsgBox(text, QCoreApplication::translate("UiCommon", "Error"), Buttons::Ok, Answer::Ok,
           Icon::Exclamation);
}

QString DialogStartFolder(const QString &purpose) {
    const auto last = LastFolders().find(purpose);
    // A remembered folder may have been removed since. Its entry is kept, so it is used again once
    // the folder is back.
    if (last != LastFolders().end() && QFileInfo(last->second).isDir()) {
        return last->second;
    }
    return QDir::homePath();
}

QString FileDialog(FileDialogKind kind, const QString &purpose, const QString &title,
                   const QString &filter) {
    const QString chosen = current().fileDialog({kind, title, filter, DialogStartFolder(purpose)});
    if (!chosen.isEmpty()) {
        // absolutePath works on the text of the path, so a name that does not exist yet is fine:
        // "/home/a/new.txt" remembers "/home/a".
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
    // The store's path stays set, so the next choice rewrites the file from the map as it is then.
    LastFolders().clear();
}

void SetDialogFolderStore(const QString &filePath) {
    // Set before the file is opened, so that a first run with no file yet still saves later
    // choices.
    Store() = filePath;
    QFile file(filePath);
    if (filePath.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return;
    }
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        // Needs text on both sides of '='. "keyfile=/home/a" has eq 7 and size 15 and is taken;
        // the empty piece after the last newline has eq -1 and is skipped.
        if (eq > 0 && eq + 1 < text.size()) {
            LastFolders()[text.left(eq)] = text.mid(eq + 1);
        }
    }
}

QString StateFolder() {
    // A relative XDG_STATE_HOME is invalid and ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return base + QStringLiteral("/vorlix");
}

} // namespace vorlix::ui
