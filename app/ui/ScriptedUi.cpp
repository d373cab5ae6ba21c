// Vorlix - a scripted user for tests.
#include "ScriptedUi.h"

#include <cstdio>
#include <cstdlib>

namespace vorlix::ui {

ScriptedUi::ScriptedUi() : previous_(&current()) {
    setCurrent(this);
}

ScriptedUi::~ScriptedUi() {
    setCurrent(previous_);
    if (!boxAnswers_.empty() || !folderAnswers_.empty() || !unexpected_.isEmpty()) {
        std::fprintf(stderr, "ScriptedUi: %zu box answers and %zu folders not taken; %s\n",
                     boxAnswers_.size(), folderAnswers_.size(),
                     qPrintable(unexpected_.join(QStringLiteral("; "))));
        std::abort();
    }
}

Answer ScriptedUi::messageBox(const MessageBoxRequest &request) {
    boxes_.push_back(request);
    if (boxAnswers_.empty()) {
        unexpected_ << QStringLiteral("unexpected box \"%1\": %2").arg(request.title, request.text);
        return request.defaultButton;
    }
    const Answer a = boxAnswers_.front();
    boxAnswers_.pop_front();
    return a;
}

QString ScriptedUi::browseForFolder(const QString &title) {
    browserTitles_ << title;
    if (folderAnswers_.empty()) {
        unexpected_ << QStringLiteral("unexpected folder browser \"%1\"").arg(title);
        return QString();
    }
    const QString a = folderAnswers_.front();
    folderAnswers_.pop_front();
    return a;
}

} // namespace vorlix::ui
