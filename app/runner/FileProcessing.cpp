// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the report window as a front end of the operation core: its
// events become report lines, its questions message boxes.
#include "ReportRun.h"
#include "StopSignals.h"

#include "KeyState.h"
#include "Purge.h"
#include "TextHelpers.h"
#include "UiCommon.h"

namespace vorlix::runner {

using operation::AntivirusQuestion;
using operation::BytesText;
using operation::kDontShowAgain;
using operation::kUnusableName;
using operation::PurgeAdviceText;
using operation::StopSignalled;
using ui::Answer;
using ui::Buttons;

namespace {

// The name padded to its column; a longer name stays whole.
QString PaddedName(const QString &name) {
    // The two spaces stand outside the padding, so even a name longer than the column stays apart
    // from the byte count that follows it.
    return name.leftJustified(kNameColumn, QLatin1Char(' '), false) + QStringLiteral("  ");
}

} // namespace

// Turns the core's callbacks into report text, counters and progress on the owning ReportRun. What
// a callback needs from an earlier one is kept here: fileStarted stores the name and length,
// working uses them for the progress display, so fileStarted has to come first for a file. Report
// text goes through AppendToReport, which drops it once the report is switched off; the counters
// go on regardless, so the closing summary stays right.
class ReportRun::Events : public OperationEvents {
public:
    explicit Events(ReportRun &r) : r_(r) {}

    void folderStarted(const QString &header) override {
        r_.AppendToReport(header + kLineEnd, false);
        ++r_.intNumReportLines;
    }
    void fileStarted(const FileStart &file) override {
        r_.AppendToReport(PaddedName(file.name), false);
        // Counted on listing, while intNumFilesDone waits for a successful result; the gap between
        // the two is the files that failed or were skipped.
        ++r_.intNumFilesListed;
        // A negative length prints no byte count and enters the progress sums as 0, so it cannot
        // pull runDone backwards.
        length_ = std::max<int64_t>(0, file.length);
        if (file.length >= 0) {
            r_.AppendToReport(BytesText(file.length) + QStringLiteral("   "), true);
        }
        name_ = file.name;
    }
    // The marker is temporary text at the end of the report: written when work starts and cut off
    // when it ends, so the result takes its place on the same line. Nothing else may be appended
    // in between, or the cut would remove the wrong characters.
    void working(bool on) override {
        if (on) {
            marker_ = r_.setup_.blnEncrypt ? ReportRun::tr("  ... encrypting ... ")
                                           : ReportRun::tr("  ... decrypting ... ");
            r_.AppendToReport(marker_, true);
            r_.progress.file = name_;
            r_.progress.fileDone = 0;
            r_.progress.fileTotal = length_;
            r_.changed();
        } else {
            // The whole listed length is added whether or not the file succeeded, because the
            // outcome is not known until fileFinished. The run's progress thus moves past failed
            // files too.
            r_.progress.runDone += length_;
            r_.progress.file.clear();
            r_.changed();
            // With the report off the marker was never written, and cutting its length would eat
            // into the closing message of ReportBufferFull.
            if (!r_.blnReportOff) {
                r_.CutFromEnd(marker_.size());
            }
        }
    }
    void progress(int64_t done, int64_t total) override { r_.FileProgress(done, total); }
    void fileFinished(const FileResult &result) override {
        if (result.done) {
            ++r_.intNumFilesDone;
            r_.lngTotalBytesDone += result.length;
        }
        r_.AppendToReport(result.text, result.skipped);
        // A skipped file counts for two report lines, this one and the one for the line end below;
        // another file counts for one.
        if (result.skipped) {
            ++r_.intNumReportLines;
        }
        r_.AppendToReport(kLineEnd, true);
        ++r_.intNumReportLines;
        if (r_.services.fileFinished) {
            r_.services.fileFinished(result.code, result.skipped);
        }
    }
    void note(const QString &line, bool failure) override {
        r_.AppendToReport(line + kLineEnd + kLineEnd, true);
        // Two line ends are written, the second leaving a blank line, hence two lines counted.
        r_.intNumReportLines += 2;
        // A failure noted here has no fileFinished event of its own in this method, so the service
        // is told directly, with kUnusableName as the code.
        if (failure && r_.services.fileFinished) {
            r_.services.fileFinished(kUnusableName, false);
        }
    }
    void folderFinished(const QStringList &inputs, const QStringList &outputs) override {
        r_.AppendToReport(kLineEnd, false);
        ++r_.intNumReportLines;
        // The reliability test's comparison reads the names of its folder.
        r_.astrInputNames = inputs;
        r_.astrOutputNames = outputs;
        if (r_.intNumFiles_ != nullptr) {
            *r_.intNumFiles_ = int(inputs.size());
        }
    }
    // Runs in the middle of the operation and holds it until the user answers. A question not
    // handled by the switch gets false.
    bool ask(Question q, const QString &shownPath) override {
        switch (q) {
        case Question::Anomaly: {
            // Time spent answering does not count as elapsed time.
            r_.PauseClock();
            // The default is No, so pressing Enter leaves the file alone; the abort question below
            // defaults to Yes.
            const Answer a = r_.AskAboutFile(
                ReportRun::tr("This file appears NOT to be encrypted?") + kLineEnd +
                    ReportRun::tr("Attempt to decrypt it anyway?"),
                shownPath, ReportRun::tr("Anomaly"), Buttons::YesNo, Answer::No);
            r_.ResumeClock();
            return a == Answer::Yes;
        }
        case Question::Abort: {
            r_.PauseClock();
            const bool abort =
                r_.AskAboutFile(r_.setup_.blnEncrypt
                                    ? ReportRun::tr("Abort this encryption operation?")
                                    : ReportRun::tr("Abort this decryption operation?"),
                                shownPath, ReportRun::tr("Abort?"), Buttons::YesNo,
                                Answer::Yes) == Answer::Yes;
            r_.ResumeClock();
            if (abort) {
                // The answer is also kept in blnStop, so later calls of stopRequested and
                // stopPending report the stop without asking again.
                r_.blnStop = true;
            }
            return abort;
        }
        case Question::PurgeAdvice:
            // No clock calls here: ShowPurgeAdvice pauses and resumes the clock itself, and may
            // return without showing anything.
            return r_.ShowPurgeAdvice(shownPath);
        }
        return false;
    }
    // May take long: CheckPauseOrStop handles window events and, when paused, does not return
    // until the user continues or stops. The flag is therefore read after it.
    bool stopRequested() override {
        r_.CheckPauseOrStop();
        return r_.blnStop;
    }
    // Unlike stopRequested this reads flags without handling events or waiting. A pause counts as
    // pending too, though it need not end in a stop.
    bool stopPending() override { return r_.blnStop || r_.blnPaused || StopSignalled(); }

private:
    ReportRun &r_;
    QString name_, marker_;
    int64_t length_ = 0;
};

// Gathers the setup record, the report's path fields and the held key into one Operation. The path
// fields must be filled beforehand, as DoIt does.
Operation ReportRun::CurrentOperation() const {
    Operation op;
    op.encrypting = setup_.blnEncrypt;
    op.inputFolder = strInputDirpath;
    op.inputSpec = strInputFilespec;
    op.outputFolder = strOutputDirpath;
    op.outputSpec = strOutputFilespec;
    op.inPlace = setup_.blnOutputFilesSame;
    op.subfolders = setup_.blnSubdirectories;
    op.mirrorTree = op.subfolders && !op.inPlace;
    // Chosen files: exactly these; new outputs beside them when the output
    // folder is their input folder (as the checks planned it).
    op.inputFiles = setup_.selection;
    op.outputBeside = !op.inputFiles.isEmpty() && !op.inPlace && op.outputFolder == op.inputFolder;
    const keys::KeyText &key = keys::TheKey().Key;
    // In DoIt's size pass a shorter key has not been extended yet and is left out here; that pass
    // only plans. By the real run ExtendKeyTo64 has brought it to 64.
    if (key.size() == 64) {
        op.key.assign(key.data(), key.size());
    }
    return op;
}

// Works in two modes. With blnGettingInputFilesizes set it only plans and leaves a byte count for
// the space check; otherwise it runs the operation through Events. The outcome goes into
// intOperationResult: -1 for duplicate output names, -2 for a refusal, and untouched on success,
// so ProcessFiles must have zeroed it.
void ReportRun::RunOperation() {
    duplicateA.clear();
    duplicateB.clear();
    refusal.clear();
    OperationCore core(CurrentOperation(), services.seams);
    if (blnGettingInputFilesizes) {
        const PlanFacts facts = core.plan();
        if (!facts.duplicateA.isEmpty()) {
            intOperationResult = -1;
            duplicateA = facts.duplicateA;
            duplicateB = facts.duplicateB;
            return;
        }
        // In place, room is needed for one temporary file at a time; new files need room together.
        // Inputs of 10, 30 and 60 bytes give 60 in place and 100 otherwise.
        lngTotalInputFilesize = setup_.blnOutputFilesSame ? facts.largestFile
                                                               : facts.totalBytes;
        return;
    }
    Events events(*this);
    const RunSummary summary = core.run(events);
    if (summary.duplicates) {
        intOperationResult = -1;
        // The summary is used only as a flag for duplicates; the clashing pair of names for the
        // message comes from planning again.
        const PlanFacts facts = core.plan();
        duplicateA = facts.duplicateA;
        duplicateB = facts.duplicateB;
    } else if (summary.refused) {
        intOperationResult = -2;
        refusal = summary.message;
    }
}

// The result says whether advice is still wanted after this call. The flag lasts for the run:
// ProcessFiles sets it to true again before the next ordinary one.
bool ReportRun::ShowPurgeAdvice(const QString &shownPath) {
    if (!blnShowPurgeWarning) {
        return false;
    }
    PauseClock();
    ui::MessageBoxRequest query;
    query.form = QStringLiteral("frmAntiVirusQuery");
    query.title = tr("Antivirus software query");
    query.text = AntivirusQuestion();
    query.buttons = Buttons::YesNoDontKnow;
    query.defaultButton = Answer::DontKnow;
    // Only a plain No ends the advice; Yes and "don't know" both lead to the advice box, whose
    // check box then decides about further ones.
    if (ui::current().form(query, nullptr) == Answer::No) {
        blnShowPurgeWarning = false;
    } else {
        ui::current().beep();
        ui::MessageBoxRequest advice;
        advice.form = QStringLiteral("frmPurgeWarning");
        advice.title = tr("Purge advice");
        advice.text = PurgeAdviceText(shownPath, setup_.blnEncrypt);
        advice.checkBox = kDontShowAgain;
        (void)ui::current().form(advice, &purgeDontShowAgain);
        blnShowPurgeWarning = !purgeDontShowAgain;
    }
    ResumeClock();
    return blnShowPurgeWarning;
}

} // namespace vorlix::runner
