// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the text front end of the user-interface adapter, for vorlix-cli.
//
// Message boxes and forms become lines on standard error ("Title: text"),
// and the command's options answer them:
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

#include <functional>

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
    // Boxes with an exclamation or critical icon shown so far (errors).
    int errorsShown() const { return errors_; }

private:
    void print(const ui::MessageBoxRequest &request, const QString &answer);

    Output &output_;
    TextAnswers answers_;
    int errors_ = 0;
};

} // namespace vorlix::cli
