// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli as a front end of the operation core.
#include "ReportEvents.h"

#include "Csv.h"
#include "RunTexts.h"
#include "StopSignals.h"
#include "TextHelpers.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace vorlix::cli {

using operation::kLineEnd;
using operation::kNameColumn;

// Turns the events of a run into report lines or CSV rows and counts the results. fileStarted
// stores the name, the size and the beginning of the line, and fileFinished completes and writes
// them, so the two must come in that order for each file. Between them, working and progress feed
// the progress line. ask answers from the options and the kind of run, without waiting for a
// person.
QStringList OperationCsvHeader() {
    return {QStringLiteral("name"),        QStringLiteral("size"),
            QStringLiteral("result_code"), QStringLiteral("output_name"),
            QStringLiteral("output_size"), QStringLiteral("folder"),
            QStringLiteral("result_text")};
}

ReportEvents::ReportEvents(Session &session, Function function)
    : session_(session), function_(function), encrypting_(function == Function::Encrypt) {
    // csv() reads the options through session_, which the initialiser list has set by now. Writing
    // the header here puts it ahead of every row.
    if (csv()) {
        session_.output.reportLines(CsvRecord(OperationCsvHeader()));
    }
}

bool ReportEvents::csv() const {
    return session_.options.format == Format::Csv;
}

void ReportEvents::row(const QString &name, const QString &size, const QString &code,
                       const QString &outputName, const QString &outputSize, const QString &folder,
                       const QString &text) {
    // A result of several lines is one line in its field.
    QStringList lines = text.split(QLatin1Char('\n'));
    // "first\n  second" becomes "first second": each line is trimmed, then all are joined by one
    // blank.
    for (QString &line : lines) {
        line = line.trimmed();
    }
    session_.output.reportLines(CsvRecord(
        {name, size, code, outputName, outputSize, folder, lines.join(QLatin1Char(' '))}));
}

// Reports a file without the state that fileStarted leaves: name and folder are taken from the
// host path, and the file is counted here as listed and failed.
void ReportEvents::unhandled(const QString &hostPath, int code) {
    ++listed;
    ++failures;
    operation::ResultDetails d;
    d.encrypting = encrypting_;
    const QString text = operation::ResultText(code, d);
    const QFileInfo info(hostPath);
    const QString name = files::PrintableName(info.fileName());
    QString folder = files::PrintableName(info.absolutePath());
    // The root folder already ends in a slash, other folders do not; this lets folder and name be
    // joined directly below.
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    if (csv()) {
        row(name, QString(), QString::number(code), QString(), QString(), folder, text);
    } else {
        session_.output.reportLines(name.leftJustified(kNameColumn, QLatin1Char(' '), false) +
                                    QStringLiteral("  ") + text + kLineEnd);
    }
    session_.fileFailed(folder + name, text.section(QLatin1Char('\n'), 0, 0));
}

void ReportEvents::folderStarted(const QString &header) {
    // "Decrypting SPEC in FOLDER": the verb is one word.
    const qsizetype verb = header.indexOf(QLatin1Char(' '));
    folder_ = header.mid(verb + 1 + spec_.size() + 4);
    if (!csv()) {
        session_.output.reportLines((function_ == Function::Check
                                         ? QStringLiteral("Checking") + header.mid(verb)
                                         : header) +
                                    kLineEnd);
    }
}

void ReportEvents::fileStarted(const operation::FileStart &file) {
    name_ = file.name;
    // Held back until the result is known, so that name, size and result come out as one line. A
    // name longer than the column is not cut.
    pending_ = file.name.leftJustified(kNameColumn, QLatin1Char(' '), false) + QStringLiteral("  ");
    sized_ = file.length >= 0;
    // An unknown length is negative and counts as 0, so that it cannot lower the totals; sized_
    // remembers that it was unknown.
    length_ = std::max<int64_t>(0, file.length);
    if (sized_) {
        pending_ += operation::BytesText(file.length) + QStringLiteral("   ");
    }
}

void ReportEvents::working(bool on) {
    progress_.file = on ? name_ : QString();
    progress_.fileDone = 0;
    progress_.fileTotal = length_;
    if (!on) {
        // The file's full length joins runDone only when its work ends, whatever the result. Until
        // then ProgressLine adds fileDone itself, so adding the length earlier would count the
        // bytes twice.
        progress_.runDone += length_;
    }
    showProgress();
}

void ReportEvents::progress(int64_t fileDone, int64_t total) {
    progress_.fileDone = fileDone;
    progress_.fileTotal = total;
    showProgress();
}

void ReportEvents::showProgress() {
    Output &output = session_.output;
    // Asked first, so that a hidden progress line costs neither the text nor the query for the
    // width.
    if (output.progressShown()) {
        output.progress(ProgressLine(progress_, encrypting_, output.width()));
    }
}

void ReportEvents::fileFinished(const operation::FileResult &r) {
    ++listed;
    QString text = r.text;
    // A file falls into exactly one of done, leftAlone and failures; only a failure is passed on
    // to the session, with the first line of its text.
    if (r.done) {
        ++done;
        bytes += r.length;
        if (function_ == Function::Check && r.outputLength >= 0) {
            // What the check saw: the plaintext's length (a file cut short
            // at a record's end gives less, and is no error of the format).
            text += QStringLiteral(" (decrypts to ") + operation::BytesText(r.outputLength) +
                    QLatin1Char(')');
        }
    } else if (r.code == operation::kOutputExists) {
        ++leftAlone; // asked for with --no-clobber: its line says so
    } else {
        ++failures;
        session_.fileFailed(folder_ + name_, r.text.section(QLatin1Char('\n'), 0, 0));
    }
    if (csv()) {
        // For an empty or too small file the result itself gives the length, even if the start did
        // not know it.
        const bool sizeKnown =
            sized_ || r.code == operation::kEmptyFile || r.code == operation::kTooSmall;
        // The row takes r.text, without the "(decrypts to ...)" added above, because the output
        // length has a field of its own. A skipped file has an empty code.
        row(name_, sizeKnown ? QString::number(r.length) : QString(),
            r.skipped ? QString() : QString::number(r.code), r.outputName,
            r.done && r.outputLength >= 0 ? QString::number(r.outputLength) : QString(), folder_,
            r.text);
    } else {
        session_.output.reportLines(pending_ + text + kLineEnd);
    }
    pending_.clear();
}

void ReportEvents::note(const QString &line, bool failure) {
    // A note belongs to no file, so listed stays as it is; only one marked as a failure is
    // counted.
    failures += failure ? 1 : 0;
    session_.output.message(QStringLiteral("vorlix-cli: ") + line);
    if (csv()) {
        row(QString(), QString(), QString(), QString(), QString(), QString(), line);
    } else {
        session_.output.reportLines(line + kLineEnd + kLineEnd);
    }
}

void ReportEvents::folderFinished(const QStringList &, const QStringList &) {
    if (!csv()) {
        session_.output.reportLines(kLineEnd);
    }
}

bool ReportEvents::ask(operation::Question q, const QString &) {
    if (function_ == Function::Check) {
        // Nothing to ask: a file that does not look encrypted fails the
        // check, with its line.
        return false;
    }
    switch (q) {
    case operation::Question::Anomaly: {
        // The option decides, and the question is printed with its answer so that the log shows
        // the choice. A quiet output hides the text but does not change the answer.
        const bool yes = session_.options.decryptAnyway;
        session_.output.info(QStringLiteral("Anomaly: This file appears NOT to be encrypted?\n"
                                            "Attempt to decrypt it anyway? ") +
                             (yes ? QStringLiteral("Yes") : QStringLiteral("No")));
        return yes;
    }
    case operation::Question::Abort:
        // The answer is always No, so a failed file does not end the run by this question.
        session_.output.info(QStringLiteral("Abort?: Abort this ") +
                             files::TxtEncDec(QStringLiteral("encryption"), encrypting_) +
                             QStringLiteral(" operation? No"));
        return false;
    case operation::Question::PurgeAdvice:
        return false; // no advice on a command line; the purge goes on
    }
    return false;
}

bool ReportEvents::stopRequested() {
    // Pending Qt events are handled first, then the stop signal is looked up.
    QCoreApplication::processEvents();
    return operation::StopSignalled();
}

} // namespace vorlix::cli
