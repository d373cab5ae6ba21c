// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli randomness [OPTIONS] PATH
//
// Prints the program's set report of randomness values: for every matching
// file of PATH (all files of a folder without --files, and those of all
// lower folders with --subfolders) its value, a * when it looks encrypted or
// compressed, its name and its size; a file shorter than 256 bytes has no
// value. A folder that cannot be read gets a line of its own and makes the
// list incomplete (exit status 1). With --format csv, one row per file. The
// PATH "-" measures standard input.
#include "Command.h"
#include "CompanionLibraries.h"
#include "Csv.h"
#include "DrivePaths.h"
#include "FileRun.h"
#include "FileSpec.h"
#include "Folders.h"
#include "SetReport.h"
#include "SetupRecord.h"
#include "StopSignals.h"
#include "Streams.h"
#include "TextHelpers.h"
#include "UiCommon.h"

#include <QCoreApplication>

#include <cmath>

namespace vorlix::cli {
namespace {

using randomness::ListedEntry;

// Runs the randomness command. Randomness settles the folder and the file spec, then
// WalkRandomness goes through the folder and reports to a Printer, which writes each entry at
// once, as text or as a CSV row. Standard input takes another way: RandomnessOfStream holds it in
// a memory file, measures that and gives the Printer a single entry. Both ways end in
// FinishReport, with a status that tells whether the listing is complete.
QStringList CsvHeader() {
    return {QStringLiteral("name"),       QStringLiteral("size"),
            QStringLiteral("randomness"), QStringLiteral("looks_encrypted"),
            QStringLiteral("folder"),     QStringLiteral("note")};
}

// What a CSV row says beside the value.
QString NoteOf(const ListedEntry &e) {
    // The order of the tests matters: the kind comes first, then an unknown size, which is below 0
    // and would otherwise pass for a small file, and the value last.
    switch (e.kind) {
    case ListedEntry::Kind::Link:
        return QStringLiteral("a symbolic link, not followed");
    case ListedEntry::Kind::Special:
        return QStringLiteral("not a regular file");
    case ListedEntry::Kind::File:
        break;
    }
    if (e.length < 0) {
        return QStringLiteral("size unknown");
    }
    if (e.length < operation::kMinFilesizeForRandomness) {
        return QStringLiteral("too small for a value");
    }
    // Results of -11 and below are codes, not measurements. The note shows the code rounded, so
    // -11.2 gives "no value (-11)".
    if (e.r <= -11) {
        return QStringLiteral("no value (%1)").arg(std::lround(e.r));
    }
    return QString();
}

// The listing on standard output, as the report window holds it or as CSV.
class Printer final : public randomness::RandomnessListing {
public:
    // The session is held by reference and must outlive the printer. The CSV header goes out here,
    // before any entry, so that a listing that finds nothing still has its header row.
    explicit Printer(Session &s) : s_(s), csv_(s.options.format == Format::Csv) {
        if (csv_) {
            s_.output.reportLines(CsvRecord(CsvHeader()));
        }
    }

    void folderStarted(const QString &folder) override {
        // Kept for both formats: text shows the folder once as a heading, while CSV repeats it in
        // every row.
        folder_ = files::PrintableName(files::ShownPath(folder));
        if (!csv_) {
            s_.output.reportLines(folder_ + QLatin1Char('\n'));
        }
    }
    void entryListed(const ListedEntry &e) override {
        ++listed;
        const QString name = files::PrintableName(e.name);
        if (csv_) {
            // These are the conditions under which NoteOf returns an empty text, so a row carries
            // either a value or a note. A change to one needs the same change in the other.
            const bool measured = e.kind == ListedEntry::Kind::File &&
                                  e.length >= operation::kMinFilesizeForRandomness && e.r > -11;
            // An unknown size leaves its field empty. An entry without a value also gets 0 for
            // looks_encrypted, so only the randomness field tells "not measured" from "measured
            // and low".
            s_.output.reportLines(
                CsvRecord({name, e.length >= 0 ? QString::number(e.length) : QString(),
                           measured ? QString::number(e.r, 'f', 3) : QString(),
                           measured && e.r > operation::kMinVorlixRandomness ? QStringLiteral("1")
                                                                             : QStringLiteral("0"),
                           folder_, NoteOf(e)}));
            return;
        }
        switch (e.kind) {
        case ListedEntry::Kind::File:
            s_.output.reportLines(randomness::ListingLine(e.r, e.length, name));
            break;
        case ListedEntry::Kind::Link:
        case ListedEntry::Kind::Special:
            s_.output.reportLines(QStringLiteral("  -     ") + name + QStringLiteral(" (") +
                                  NoteOf(e) + QStringLiteral(")\n"));
            break;
        }
    }
    void folderFinished() override {
        if (!csv_) {
            s_.output.reportLines(QStringLiteral("\n"));
        }
    }
    void folderUnreadable(const QString &folder, const QString &reason) override {
        // Counted apart from the listed entries; one such folder is enough to make the final
        // status kNotAll.
        ++unreadable;
        const QString line = randomness::UnreadableFolderLine(folder, reason);
        // The reason goes to standard error as well as into the report, so it is seen even when
        // the report is sent to a file, and the saved report still shows the gap.
        s_.output.message(QStringLiteral("vorlix-cli: ") + line.trimmed());
        if (csv_) {
            s_.output.reportLines(CsvRecord({QString(), QString(), QString(), QString(),
                                             files::PrintableName(files::ShownPath(folder)),
                                             QStringLiteral("cannot be read: ") + reason}));
        } else {
            s_.output.reportLines(line + QLatin1Char('\n'));
        }
    }
    bool stopRequested() override {
        // Each call also lets Qt handle its pending events before it looks for a stop signal.
        QCoreApplication::processEvents();
        return operation::StopSignalled();
    }

    int64_t listed = 0, unreadable = 0;

private:
    Session &s_;
    bool csv_;
    QString folder_;
};

// The value of standard input, as a listing of one entry.
int RandomnessOfStream(Session &s) {
    bool stopped = false;
    // The input is only measured, so it is held as Public and not overwritten on release. A null
    // result means a stop or a failure; stopped tells which, and so picks between kNotAll and
    // kRefused.
    const std::unique_ptr<MemoryFile> input =
        ReadStandardInput(s, MemoryFile::Holds::Public, stopped);
    if (!input) {
        return stopped ? kNotAll : kRefused;
    }
    ListedEntry e;
    e.name = kStream;
    e.length = input->size();
    // An input of 100 bytes is not measured and gets -0.5, as does one of unknown size (-1). In
    // CSV the length test in entryListed keeps this number out of the row.
    e.r = e.length >= operation::kMinFilesizeForRandomness
              ? files::FrHost(input->path(), operation::kMinFilesizeForRandomness)
              : -0.5;
    Printer printer(s);
    if (s.options.format == Format::Text) {
        s.output.reportLines(kStreamShown + QLatin1Char('\n'));
    }
    printer.entryListed(e);
    printer.folderFinished();
    RunOutcome outcome;
    // An input too short for a value is still listed, so the run counts as done.
    outcome.status = kAllDone;
    outcome.listed = 1;
    return FinishReport(s, outcome, QString());
}

int Randomness(Session &s) {
    const Options &o = s.options;
    if (!s.start(false)) {
        return kRefused;
    }
    if (o.stream()) {
        return RandomnessOfStream(s);
    }
    QString hostFolder, spec;
    if (const QString refused =
            InputOf(o, o.paths.first(), QStringLiteral("*.*"), hostFolder, spec);
        !refused.isEmpty()) {
        s.output.message(refused);
        return kRefused;
    }
    const QString folder = DriveFolder(hostFolder);
    if (folder.isEmpty()) {
        s.output.message(Unusable(hostFolder));
        return kRefused;
    }
    // Asked for a single folder only: with --subfolders a match may lie in a lower folder, so none
    // at the top proves nothing.
    if (!o.subfolders) {
        QString error;
        int64_t total = 0;
        // A folder that cannot be read (-1) gets its line below.
        if (files::CountFiles(folder, spec, true, error, total) == 0) {
            // A spec with wildcards, such as *.txt, is told as no matching files in the folder; a
            // plain name, such as a.txt, as a file not found.
            ui::MsgBox(files::HasWildcards(spec)
                           ? QStringLiteral("There are no files in ") +
                                 files::PrintableName(files::ShownPath(folder)) +
                                 QStringLiteral(" matching ") + spec + QLatin1Char('.')
                           : QStringLiteral("File ") + spec + QStringLiteral(" not found."),
                       QStringLiteral("Randomness report"), ui::Buttons::Ok, ui::Answer::Ok,
                       ui::Icon::Exclamation);
            return kRefused;
        }
    }
    // Taken before the walk, so that only errors shown during it affect the status.
    const int errorsBefore = s.ui.errorsShown();
    Printer printer(s);
    RunOutcome outcome;
    outcome.stopped = !randomness::WalkRandomness(printer, o.subfolders, folder, spec, files::Fr);
    outcome.listed = printer.listed;
    // A stop, an unreadable folder or an error shown on the way makes the list incomplete. A link
    // or a file too small for a value does not, by itself.
    outcome.status = outcome.stopped || printer.unreadable > 0 || s.ui.errorsShown() > errorsBefore
                         ? kNotAll
                         : kAllDone;
    return FinishReport(s, outcome,
                        operation::SummaryText({false, false, outcome.listed, 0, 0, 0}, nullptr));
}

QString RandomnessRefusal(const Options &o) {
    // Standard input has no names to match and no folders to enter. With both options given, the
    // message names --files.
    if (o.stream() && (o.files || o.subfolders)) {
        return QStringLiteral("- measures standard input: no ") +
               (o.files ? QStringLiteral("--files") : QStringLiteral("--subfolders"));
    }
    return QString();
}

} // namespace

const Command &RandomnessCommand() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const Command command{
        QStringLiteral("randomness"),
        QStringLiteral("[--subfolders] [--files SPEC] [--format csv] PATH"),
        QStringLiteral(
            "  randomness  lists the randomness value of every matching file (all files\n"
            "              of a folder without --files), with a * for files that\n"
            "              look encrypted\n"),
        {Opt::Files, Opt::Subfolders, Opt::Format},
        QStringLiteral("randomness reads no key and writes nothing"),
        true,
        QStringLiteral("randomness takes one PATH"),
        RandomnessRefusal,
        Randomness,
    };
    return command;
}

} // namespace vorlix::cli
