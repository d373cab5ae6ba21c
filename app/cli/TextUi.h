// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the text front end of the user-interface adapter, for vorlix-cli.
//
// Message boxes and forms become lines on standard error ("Title: text";
// with -q only those of errors), and the command's options answer them:
//   - the confirmation (frmConfirmOperation) prints the description and the
//     question; Yes with --yes, else a "y" typed on a terminal, else No;
//   - "Anomaly" is answered No (the file is skipped), Yes with
//     --decrypt-anyway; "Abort?" No;
//   - the antivirus question does not apply on a command line: it is answered
//     No without a line, so the purge advice never follows;
//   - "Inspect the key?" No, without a line (nothing to look at);
//   - any other question its default button, and the line says which.
// The keyfile dialog "chooses" the file named by --keyfile.
#pragma once

#include "Output.h"
#include "UiCommon.h"

#include <QStringList>

#include <functional>
#include <utility>

namespace vorlix::cli {

struct TextAnswers {
    bool yes = false;           // --yes
    bool decryptAnyway = false; // --decrypt-anyway
    // Reads the answer to a question typed on a terminal; absent when
    // standard input is not a terminal.
    std::function<QString()> readTerminalLine;
    QString keyfileHost; // the file of --keyfile, absolute
};

class TextUi final : public ui::Ui {
public:
    TextUi(Output &output, TextAnswers answers);

    ui::Answer messageBox(const ui::MessageBoxRequest &request) override;
    ui::Answer form(const ui::MessageBoxRequest &request, bool *checked) override;
    QString browseForFolder(const QString &title, const QString &startFolder) override;
    QString fileDialog(const ui::FileDialogRequest &request) override;
    void setClipboardText(const QString &text) override { (void)text; }
    void beep() override {}
    double secondsSinceMidnight() override;

    // The file that the keyfile dialog chooses (a host path).
    void setKeyfile(const QString &host) { answers_.keyfileHost = host; }
    // Messages show path as shownAs (the keyfile read from a pipe is read
    // again from anonymous memory).
    void setPathShownAs(const QString &path, const QString &shownAs) {
        pathShown_ = {path, shownAs};
    }
    // Boxes with an exclamation or critical icon shown so far (errors).
    int errorsShown() const { return errors_; }
    // While on, a confirmation is answered Yes without a line and its text
    // kept, so that several operations are confirmed once together.
    void deferConfirmations(bool on) { deferring_ = on; }
    QStringList takeConfirmations() { return std::exchange(deferred_, {}); }

private:
    void print(const ui::MessageBoxRequest &request, const QString &answer);

    Output &output_;
    TextAnswers answers_;
    int errors_ = 0;
    bool deferring_ = false;
    std::pair<QString, QString> pathShown_;
    QStringList deferred_;
};

} // namespace vorlix::cli
