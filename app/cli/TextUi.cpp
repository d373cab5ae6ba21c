// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the text front end of the user-interface adapter.
#include "TextUi.h"

#include <QTime>

namespace vorlix::cli {

using ui::Answer;
using ui::Buttons;
using ui::Icon;

namespace {

// Gives print the word that it adds after a question. A value outside the switch yields an empty
// string, which print takes as no answer to add.
QString Word(Answer a) {
    switch (a) {
    case Answer::Ok:
        return QStringLiteral("OK");
    case Answer::Yes:
        return QStringLiteral("Yes");
    case Answer::No:
        return QStringLiteral("No");
    case Answer::Cancel:
        return QStringLiteral("Cancel");
    case Answer::Retry:
        return QStringLiteral("Retry");
    case Answer::DontKnow:
        return QStringLiteral("Don't know");
    }
    return QString();
}

} // namespace

TextUi::TextUi(Output &output, TextAnswers answers)
    : output_(output), answers_(std::move(answers)) {}

void TextUi::print(const ui::MessageBoxRequest &request, const QString &answer) {
    QString line = request.title.isEmpty() ? request.text
                                           : request.title + QStringLiteral(": ") + request.text;
    if (!answer.isEmpty()) {
        line += QLatin1Char(' ') + answer;
    }
    // The replacement runs on the finished line, so it reaches title and text alike. The check is
    // needed because QString::replace with an empty search text would insert the new text around
    // each character.
    if (!pathShown_.first.isEmpty()) {
        line.replace(pathShown_.first, pathShown_.second);
    }
    // A box with OK alone tells why something is not done (a refusal); a
    // question answered here only says how it was answered.
    if (request.buttons == Buttons::Ok || request.icon == Icon::Exclamation ||
        request.icon == Icon::Critical) {
        output_.message(line);
    } else {
        output_.info(line);
    }
}

Answer TextUi::messageBox(const ui::MessageBoxRequest &request) {
    // Counted ahead of the early return below, so a box that is answered without a line still adds
    // to errorsShown when it has one of these icons.
    if (request.icon == Icon::Exclamation || request.icon == Icon::Critical) {
        ++errors_;
    }
    if (request.text.endsWith(QLatin1String("Inspect the key?")) ||
        request.title == QLatin1String("Keyfile does not exist.")) {
        // Nothing to inspect, and no mouse to make a new random key with.
        return Answer::No;
    }
    // The default button stands unless one of the two titles matches exactly; a title with other
    // wording keeps the default.
    Answer a = request.defaultButton;
    if (request.title == QLatin1String("Anomaly")) {
        a = answers_.decryptAnyway ? Answer::Yes : Answer::No;
    } else if (request.title == QLatin1String("Abort?")) {
        a = Answer::No;
    }
    // With OK alone there was no choice, so the line carries no answer word.
    print(request, request.buttons == Buttons::Ok ? QString() : Word(a));
    return a;
}

Answer TextUi::form(const ui::MessageBoxRequest &request, bool *checked) {
    if (request.form == QLatin1String("frmConfirmOperation")) {
        // Tested ahead of answers_.yes: a deferred text is kept for takeConfirmations and is not
        // printed here as well.
        if (deferring_) {
            deferred_ << request.text;
            return Answer::Yes;
        }
        if (answers_.yes) {
            output_.info(request.text);
            output_.info(request.informative + QStringLiteral(" Yes"));
            return Answer::Yes;
        }
        // Asked, it is said in full even with -q.
        output_.message(request.text);
        // An empty std::function tests as false, and calling it would throw. Trimming and lower
        // case make " Y " a yes; a bare Enter leaves an empty text, which is No.
        if (answers_.readTerminalLine) {
            output_.prompt(request.informative + QStringLiteral(" [y/N] "));
            const QString typed = answers_.readTerminalLine().trimmed().toLower();
            return typed == QLatin1String("y") || typed == QLatin1String("yes") ? Answer::Yes
                                                                                : Answer::No;
        }
        output_.message(request.informative + QStringLiteral(" No"));
        output_.message(QStringLiteral("vorlix-cli: not confirmed: give --yes, or type y on a "
                                       "terminal."));
        return Answer::No;
    }
    if (request.form == QLatin1String("frmAntiVirusQuery")) {
        return Answer::No; // so that neither it nor the advice comes again
    }
    if (request.form == QLatin1String("frmPurgeWarning")) {
        if (checked != nullptr) {
            *checked = true;
        }
        return Answer::Ok;
    }
    return messageBox(request);
}

QString TextUi::browseForFolder(const QString &title, const QString &startFolder) {
    (void)title, (void)startFolder;
    return QString();
}

QString TextUi::fileDialog(const ui::FileDialogRequest &request) {
    (void)request;
    return answers_.keyfileHost;
}

// The milliseconds stay as a fraction: 01:00:00.500 gives 3600.5. The value starts again from 0 at
// midnight.
double TextUi::secondsSinceMidnight() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

} // namespace vorlix::cli
