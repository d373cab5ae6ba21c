// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli check [OPTIONS] PATH...
//
// Checks encrypted files, as a backup is checked: decrypts every matching
// file of each PATH (all files of a folder without --files) into memory
// only, and prints for each OK or what the decryption found wrong. Nothing
// is written and nothing is changed, so it asks no confirmation; a file that
// does not look encrypted fails without being tried.
//
// OK means that the file decrypts without an error under this key, and its
// line says to how many bytes. The format carries no proof of a whole file:
// a file cut at the end of a record, or with some bytes changed, may still
// decrypt without an error (a checksum list kept beside the files shows
// those). The summary counts the files checked and the files OK. The PATH
// "-" checks standard input.
#include "Command.h"
#include "Csv.h"
#include "FileRun.h"
#include "RunTexts.h"
#include "Streams.h"
#include "UiCommon.h"

#include <cmath>

namespace vorlix::cli {
namespace {

QString CheckSummary(int64_t checked, int64_t ok, double seconds) {
    QString s = operation::kLineEnd + QStringLiteral("Number of files checked: ") +
                QString::number(checked) + operation::kLineEnd +
                QStringLiteral("Number of files OK: ") + QString::number(ok) + operation::kLineEnd;
    if (seconds > 3.0) {
        s += QStringLiteral("Elapsed time: ") +
             operation::FormatDuration(int64_t(std::nearbyint(seconds))) + operation::kLineEnd;
    }
    return s;
}

int CheckStream(Session &session) {
    const double t0 = ui::current().monotonicSeconds();
    StreamResult r = StreamThroughEngine(session, Function::Check);
    if (r.status == kRefused || r.stopped) {
        return r.status;
    }
    const bool ok = r.status == kAllDone;
    const int64_t plain = ok ? r.result->size() : -1;
    r.result.reset(); // the plaintext is wiped as it goes
    const QString text =
        ok ? QStringLiteral("OK (decrypts to ") + operation::BytesText(plain) + QLatin1Char(')')
           : r.text;
    const bool sized = r.length > 0 && r.code != operation::kTooSmall;
    if (session.options.format == Format::Csv) {
        session.output.reportLines(CsvRecord(OperationCsvHeader()) +
                                   CsvRecord({kStream, QString::number(r.length),
                                              r.skipped ? QString() : QString::number(r.code),
                                              QString(), ok ? QString::number(plain) : QString(),
                                              QString(), ok ? QStringLiteral("OK") : r.text}));
    } else {
        QString line = kStream.leftJustified(operation::kNameColumn) + QStringLiteral("  ");
        if (sized) {
            line += operation::BytesText(r.length) + QStringLiteral("   ");
        }
        session.output.reportLines(QStringLiteral("Checking ") + kStreamShown +
                                   operation::kLineEnd + line + text + operation::kLineEnd +
                                   operation::kLineEnd);
    }
    if (!ok) {
        session.fileFailed(kStreamShown, text.simplified());
    }
    RunOutcome outcome;
    outcome.status = ok ? kAllDone : kNotAll;
    outcome.listed = 1;
    outcome.done = ok ? 1 : 0;
    return FinishReport(session, outcome,
                        CheckSummary(1, outcome.done, ui::current().monotonicSeconds() - t0));
}

int Check(Session &session) {
    if (session.options.stream()) {
        return CheckStream(session);
    }
    const RunOutcome outcome = RunOnPaths(session, Function::Check);
    return FinishReport(session, outcome,
                        CheckSummary(outcome.listed, outcome.done, outcome.seconds));
}

QString CheckRefusal(const Options &o) {
    if (o.stream() && (o.files || o.subfolders)) {
        return QStringLiteral("- checks standard input: no ") +
               (o.files ? QStringLiteral("--files") : QStringLiteral("--subfolders"));
    }
    return QString();
}

} // namespace

const Command &CheckCommand() {
    static const Command command{
        QStringLiteral("check"),
        QStringLiteral("[--files SPEC] [--subfolders] [--format csv] --keyfile FILE|--key-stdin "
                       "PATH..."),
        QStringLiteral("  check       decrypts every file into memory only and prints OK or what\n"
                       "              is wrong for each; writes nothing. OK: the file decrypts\n"
                       "              without an error under this key (a file cut short or\n"
                       "              changed may still be OK: keep a sha256sum list too)\n"),
        {Opt::Files, Opt::Subfolders, Opt::Keyfile, Opt::KeyStdin, Opt::Yes, Opt::Format},
        QStringLiteral("check writes nothing"),
        false,
        QStringLiteral("check takes one PATH or more"),
        CheckRefusal,
        Check,
    };
    return command;
}

} // namespace vorlix::cli
