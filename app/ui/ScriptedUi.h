// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - a scripted user for tests: answers prompts from a script and
// records every prompt. A prompt that nobody expected, or an answer that
// nobody took, fails the test.
#pragma once

#include "UiCommon.h"

#include <QStringList>

#include <deque>
#include <optional>
#include <functional>
#include <vector>

namespace vorlix::ui {

class ScriptedUi final : public Ui {
public:
    // How a broken script is reported; by default the process aborts.
    // Test suites set it to fail the running test instead.
    static void SetFailureHandler(std::function<void(const QString &message)> handler);

    ScriptedUi();           // becomes the current adapter
    ~ScriptedUi() override; // restores the previous one; checks the script was used up

    // The next message box gets this answer; the next folder browser this path.
    // For a form with a check box, tick (when given) is the box's state left
    // by the user.
    void answerBox(Answer answer, std::optional<bool> tick = std::nullopt) {
        boxAnswers_.push_back({answer, tick});
    }
    void chooseFolder(const QString &hostPath) { folderAnswers_.push_back(hostPath); }
    // The next file dialog (open or save) returns this host path.
    void chooseFile(const QString &hostPath) { fileAnswers_.push_back(hostPath); }

    // The clock reads this time until set again.
    void setTime(double secondsSinceMidnight) { time_ = secondsSinceMidnight; }
    // The monotonic clock and the date, until set again.
    void setMonotonic(double seconds) { monotonic_ = seconds; }
    void setNow(const QDateTime &now) { now_ = now; }
    // Runs before every answer is taken (tests act "while the box is open").
    std::function<void(const MessageBoxRequest &)> onPrompt;

    const std::vector<MessageBoxRequest> &boxes() const { return boxes_; }
    const QString &clipboard() const { return clipboard_; }
    int beeps() const { return beeps_; }
    const QStringList &browserTitles() const { return browserTitles_; }
    // "open: title | filter", "open or new: ..." or "save: ...", in order.
    const QStringList &fileDialogs() const { return fileDialogs_; }
    // The folder each file dialog and folder browser opened in, in order.
    const QStringList &startFolders() const { return startFolders_; }
    QStringList unexpected() const { return unexpected_; }

    Answer messageBox(const MessageBoxRequest &request) override;
    QString browseForFolder(const QString &title, const QString &startFolder) override;
    QString fileDialog(const FileDialogRequest &request) override;
    void setClipboardText(const QString &text) override { clipboard_ = text; }
    void beep() override { ++beeps_; }
    double secondsSinceMidnight() override { return time_; }
    Answer form(const MessageBoxRequest &request, bool *checked) override;
    double monotonicSeconds() override { return monotonic_; }
    QDateTime now() override { return now_; }
    void notify(const QString &title, const QString &text) override {
        notifications_.append(title + QStringLiteral(" | ") + text);
    }
    // "title | text" of each notification, in order.
    const QStringList &notifications() const { return notifications_; }

private:
    Ui *previous_;
    struct BoxAnswer {
        Answer answer;
        std::optional<bool> tick;
    };
    std::deque<BoxAnswer> boxAnswers_;
    std::deque<QString> folderAnswers_;
    std::deque<QString> fileAnswers_;
    QStringList fileDialogs_;
    QStringList startFolders_;
    std::vector<MessageBoxRequest> boxes_;
    QStringList browserTitles_;
    QStringList unexpected_;
    QStringList notifications_;
    QString clipboard_;
    int beeps_ = 0;
    double time_ = 0;
    double monotonic_ = 0;
    QDateTime now_{QDate(2026, 12, 16), QTime(10, 30)};
};

} // namespace vorlix::ui
