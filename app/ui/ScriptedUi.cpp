// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - a scripted user for tests.
#include "ScriptedUi.h"

#include <cstdio>
#include <cstdlib>

namespace vorlix::ui {

namespace {

// Answers the program's prompts from queues filled in advance, in place of a user. While it lives,
// a ScriptedUi is the current UI; each prompt is recorded and takes the front answer of its queue,
// or is noted as unexpected when the queue is empty. The destructor reports answers left over and
// unexpected prompts to the failure handler, or prints them and aborts when none is set.
std::function<void(const QString &)> &FailureHandler() {
    static std::function<void(const QString &)> handler;
    return handler;
}

} // namespace

void ScriptedUi::SetFailureHandler(std::function<void(const QString &)> handler) {
    FailureHandler() = std::move(handler);
}

// previous_ is read before setCurrent replaces it. Nested objects have to end in reverse order, or
// an outer one's end would displace the inner.
ScriptedUi::ScriptedUi() : previous_(&current()) {
    setCurrent(this);
}

ScriptedUi::~ScriptedUi() {
    setCurrent(previous_);
    if (!boxAnswers_.empty() || !folderAnswers_.empty() || !fileAnswers_.empty() ||
        !unexpected_.isEmpty()) {
        const QString message =
            QStringLiteral("ScriptedUi: %1 box answers, %2 folders and %3 files not taken; %4")
                .arg(boxAnswers_.size())
                .arg(folderAnswers_.size())
                .arg(fileAnswers_.size())
                .arg(unexpected_.join(QStringLiteral("; ")));
        // With a handler set the process goes on, so a test can check the failure itself.
        if (FailureHandler()) {
            FailureHandler()(message);
            return;
        }
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

Answer ScriptedUi::messageBox(const MessageBoxRequest &request) {
    return form(request, nullptr);
}

Answer ScriptedUi::form(const MessageBoxRequest &request, bool *checked) {
    boxes_.push_back(request);
    // Runs before the queue is looked at, so an answer queued by the callback still serves this
    // prompt.
    if (onPrompt) {
        onPrompt(request);
    }
    if (boxAnswers_.empty()) {
        unexpected_ << QStringLiteral("unexpected box \"%1\": %2").arg(request.title, request.text);
        return request.defaultButton;
    }
    const BoxAnswer a = boxAnswers_.front();
    boxAnswers_.pop_front();
    // Without a tick in the answer, the caller's check box value stays as it was.
    if (checked != nullptr && a.tick) {
        *checked = *a.tick;
    }
    return a.answer;
}

QString ScriptedUi::browseForFolder(const QString &title, const QString &startFolder) {
    browserTitles_ << title;
    startFolders_ << startFolder;
    if (folderAnswers_.empty()) {
        unexpected_ << QStringLiteral("unexpected folder browser \"%1\"").arg(title);
        return QString();
    }
    const QString a = folderAnswers_.front();
    folderAnswers_.pop_front();
    return a;
}

QString ScriptedUi::fileDialog(const FileDialogRequest &request) {
    const QString kind = request.kind == FileDialogKind::Open        ? QStringLiteral("open")
                         : request.kind == FileDialogKind::OpenOrNew ? QStringLiteral("open or new")
                                                                     : QStringLiteral("save");
    fileDialogs_ << kind + QStringLiteral(": ") + request.title + QStringLiteral(" | ") +
                        request.filter;
    // Shared with browseForFolder, so the start folders of both kinds stand in the order of the
    // prompts.
    startFolders_ << request.startFolder;
    if (fileAnswers_.empty()) {
        unexpected_ << QStringLiteral("unexpected file dialog \"%1\"").arg(request.title);
        return QString();
    }
    const QString a = fileAnswers_.front();
    fileAnswers_.pop_front();
    return a;
}

} // namespace vorlix::ui
