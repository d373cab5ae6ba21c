// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - frmReport without its widgets: the run, the text and the buttons.
#include "ReportRun.h"

#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "EngineBinding.h"
#include "Folders.h"
#include "Purge.h"
#include "TextHelpers.h"
#include "UiCommon.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

namespace vorlix::runner {

using operation::ProtectedFilesScope;
using operation::SummaryText;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

// numFiles may be null; otherwise it must outlive this object, as Events::folderFinished writes
// the number of inputs through it.
ReportRun::ReportRun(operation::SetupRecord &setup, int *numFiles)
    : setup_(setup), intNumFiles_(numFiles) {
    services.shown = files::ShownPath;
    // In the user's language (the defaults of ReportButtons are English).
    buttons.stopCaption = tr("Stop at next file");
    buttons.pauseCaption = tr("Pause at next file");
    buttons.copyCaption = tr("Copy to clipboard");
}

// The observer is optional. Without one the run works the same, with its state readable in
// buttons, progress and the text.
void ReportRun::changed() {
    if (observer_ != nullptr) {
        observer_->stateChanged();
    }
}

bool ReportRun::ReliabilityTestRunning() const {
    return TheReliabilityTest().blnPerformingReliabilityTest;
}

QString ReportRun::Shown(const QString &path) const {
    return services.shown ? services.shown(path) : path;
}

// Checks neither the capacity nor blnReportOff. That is what lets the buffer-full messages and the
// closing summary appear in a report that is full or switched off.
void ReportRun::AppendDirect(const QString &text) {
    text_ += text;
    if (observer_ != nullptr) {
        observer_->reportAppended(text, false);
    }
}

// Asking for more than there is empties the report. The observer gets the removed text itself, so
// that is copied before the text is shortened.
void ReportRun::CutFromEnd(qsizetype characters) {
    characters = std::min(characters, text_.size());
    const QString removed = text_.right(characters);
    text_.chop(characters);
    if (observer_ != nullptr) {
        observer_->reportCut(removed);
    }
}

// The checked way to add text. What would pass the capacity is not split: either the whole text is
// added or none of it.
void ReportRun::AppendToReport(const QString &text, bool scroll) {
    if (blnReportOff) {
        return;
    }
    if (text_.size() + text.size() > capacity_) {
        // Comes back with either blnReportOff or blnStop set, depending on the user's answer, and
        // with the end of the report cut to make room.
        RunTimeFailure(tr("The report holds at most %1 characters.")
                           .arg(QLocale().toString(qlonglong(capacity_))));
        // The append is tried again: it writes nothing once the report is
        // off, and fits after the cut when the user chose to stop.
        if (blnReportOff || text_.size() + text.size() > capacity_) {
            return;
        }
    }
    text_ += text;
    if (observer_ != nullptr) {
        observer_->reportAppended(text, scroll);
    }
}

void ReportRun::ClearReport() {
    text_.clear();
    if (observer_ != nullptr) {
        observer_->reportReset();
    }
}

void ReportRun::RunTimeFailure(const QString &description) {
    ui::ErrorBox(description);
    ReportBufferFull();
    // Only the choice to stop halts the clock; an operation that goes on without reporting keeps
    // it running.
    if (blnStop) {
        buttons.clockRunning = false;
        changed();
    }
}

// Ends reporting in one of three ways: a randomness report stops, an operation stops at the user's
// wish, or it continues with blnReportOff set.
void ReportRun::ReportBufferFull() {
    // Makes room for the closing messages, which go through AppendDirect and so are not checked
    // against the capacity. The cut goes by characters and may end in the middle of a line.
    CutFromEnd(500);
    AppendDirect(kLineEnd + kLineEnd);
    if (blnRandomnessReport) {
        ui::MsgBox(tr("The output report buffer has been filled.") + kLineEnd +
                       tr("This randomness report cannot continue and will now terminate."),
                   tr("Report buffer full"), Buttons::Ok, Answer::Ok,
                   Icon::Exclamation);
        AppendDirect(tr("The output report buffer was filled.") + kLineEnd +
                     tr("This randomness report was terminated at this point.") +
                     kLineEnd);
        blnStop = true;
    } else {
        const Answer a = ui::MsgBox(
            tr("The output report buffer has been filled, so this report cannot continue.") +
                kLineEnd + kLineEnd +
                tr("The operation, however, may continue, but without report of results for "
                   "individual files.") +
                kLineEnd +
                tr("It is recommended to continue the operation.  Do you wish to continue?"),
            tr("Report buffer full"), Buttons::YesNo, Answer::Yes);
        AppendDirect(tr("The output report buffer was filled.") + kLineEnd);
        // Anything but a plain No continues, in line with the recommendation in the question.
        if (a != Answer::No) {
            AppendDirect(tr("Subsequent operations on individual files will continue,") +
                         kLineEnd + tr("but results will not be reported here.") +
                         kLineEnd + kLineEnd);
            blnReportOff = true;
        } else {
            AppendDirect(
                tr("This operation was terminated at the user's request.") + kLineEnd +
                (setup_.blnEncrypt ? tr("Note: Some files were not encrypted.")
                                   : tr("Note: Some files were not decrypted.")) +
                kLineEnd);
            // Stops nothing by itself; the operation learns of it when it next asks through
            // stopRequested or stopPending.
            blnStop = true;
        }
    }
    if (observer_ != nullptr) {
        observer_->caretToEnd();
    }
}

// Keeps a single start time, so pauses must not be nested: a second call before ResumeClock would
// lose the time already waited.
void ReportRun::PauseClock() {
    buttons.clockRunning = false;
    sngPauseStart_ = ui::current().monotonicSeconds();
    changed();
}

void ReportRun::ResumeClock() {
    // The waits add up over the run, and ProcessFiles subtracts the sum. Started at 100 s, paused
    // from 130 to 150 and ended at 180, a run has taken 180 - 100 - 20 = 60 s.
    sngPausedSeconds_ += ui::current().monotonicSeconds() - sngPauseStart_;
    buttons.clockRunning = true;
    changed();
}

// The point where the run gives way to the window. The operation works in the same call chain as
// the event loop, so clicks on Stop and Pause are handled here and seen right after as blnStop and
// blnPaused.
void ReportRun::CheckPauseOrStop() {
    if (services.onYield) {
        services.onYield();
    }
    QCoreApplication::processEvents();
    if (blnStop) {
        // Closes the report's current line before the summary; written directly so that it appears
        // even with the report off.
        AppendDirect(kLineEnd);
        ++intNumReportLines;
        return;
    }
    if (!blnPaused) {
        return;
    }
    if (observer_ != nullptr) {
        observer_->caretToEnd();
    }
    // Paused, and how far the run got: a pause after the last file does not
    // look finished.
    const QString shownBefore = buttons.lblPausedDone;
    buttons.lblPausedDone = tr("Paused");
    progress.totals = TotalsSoFar();
    PauseClock();
    // The wait sleeps in the event loop; the timer wakes it now and then.
    QTimer wake;
    // Without the timer the wait would sleep until some event came, and onYield would not be
    // called meanwhile. It now gets its turn about every 100 ms.
    wake.start(100);
    while (!blnStop && blnPaused) {
        if (services.onYield) {
            services.onYield();
        }
        // Asked again because onYield may itself have stopped or continued the run; sleeping then
        // would delay the reaction.
        if (!blnStop && blnPaused) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    progress.totals.clear();
    // StopClicked may have changed the label to "Stopped" during the wait. The old text is put
    // back only if the label is still the one set here.
    if (buttons.lblPausedDone == tr("Paused")) {
        buttons.lblPausedDone = shownBefore;
    }
    if (blnStop) {
        AppendDirect(kLineEnd);
        ++intNumReportLines;
    }
    // Also reached after a stop, so that the time spent paused is left out of the elapsed time in
    // the summary.
    ResumeClock();
}

// Builds the one-line state shown while paused, from the same counters as the closing summary; the
// elapsed time goes in as 0 and no line count is wanted.
QString ReportRun::TotalsSoFar() const {
    // The elapsed time is said at the end only.
    QStringList lines = SummaryText({blnPerformingOperation, setup_.blnEncrypt, intNumFilesListed,
                                     intNumFilesDone, lngTotalBytesDone, 0.0},
                                    nullptr)
                            .split(kLineEnd, Qt::SkipEmptyParts);
    if (intNumFilesListed == 1 && lines.size() < 2) {
        // One file: its count is not a summary line at the end, but is said here.
        lines.prepend(tr("Number of files processed: 1"));
    }
    return lines.join(QStringLiteral(", "));
}

// Does not touch the clock; the callers in Events pause it before and resume it after.
ui::Answer ReportRun::AskAboutFile(const QString &text, const QString &shownPath,
                                   const QString &title, ui::Buttons buttonSet,
                                   ui::Answer defaultButton) {
    if (observer_ != nullptr) {
        observer_->raiseWindow();
        observer_->caretToEnd(); // the file's line is the last one
    }
    ui::MessageBoxRequest r;
    r.text = shownPath.isEmpty() ? text : text + kLineEnd + kLineEnd + shownPath;
    r.title = title;
    r.buttons = buttonSet;
    r.defaultButton = defaultButton;
    r.owner = QStringLiteral("frmReport");
    return ui::current().messageBox(r);
}

// One path for the planning pass, the real run, a reliability test, a randomness report and the
// reopening of an old one. It resets the state, does the work, then puts the buttons and closing
// lines in place. The planning pass and a test get no summary or date, and the planning pass is
// not counted in runsFinished.
void ReportRun::ProcessFiles() {
    buttons.lblPausedDone.clear();
    intOperationResult = 0;
    blnReportOff = false;
    // The way of ReopenReport: with neither flag set the old text is kept and merely shown again,
    // so this return must stay ahead of the clearing below.
    if (!blnPerformingOperation && !blnRandomnessReport) {
        changed();
        if (observer_ != nullptr && !text_.isEmpty()) {
            observer_->caretToEnd();
        }
        return;
    }
    // Read once, so the start and the end of the run treat it alike even if the flag changes in
    // between.
    const bool test = ReliabilityTestRunning();
    text_.clear();
    if (observer_ != nullptr) {
        observer_->reportReset();
    }
    buttons.clockRunning = true;
    buttons.copyVisible = false;
    buttons.closeVisible = false;
    buttons.stopVisible = true;
    buttons.stopCaption = tr("Stop at next file");
    buttons.stopWidth = 2300;
    buttons.pauseCaption = tr("Pause at next file");
    buttons.pauseWidth = 2500;
    buttons.pauseVisible = !test;
    // Normally false. When the program is already quitting the run starts out stopped and ends at
    // the first check.
    blnStop = quitting;
    blnPaused = false;
    blnComparisonClose = false;
    intNumFilesDone = intNumFilesListed = intNumReportLines = lngTotalBytesDone = 0;
    progress.file.clear();
    progress.fileDone = progress.fileTotal = progress.runDone = 0;
    if (!test) {
        buttons.textHeight = 4635;
    }
    running_ = true;
    changed();

    double elapsed = 0;
    const files::FolderListingScope listings;
    const ProtectedFilesScope protectedFiles;
    if (blnRandomnessReport) {
        if (services.listRandomness) {
            services.listRandomness(strNextDirPath, strCurrentFileSpec);
        }
    } else if (test) {
        RunOperation();
    } else {
        // The pause sum is reset together with the start time, since the elapsed time is worked
        // out from both.
        const double t0 = ui::current().monotonicSeconds();
        sngPausedSeconds_ = 0;
        blnShowPurgeWarning = true;
        RunOperation();
        elapsed = ui::current().monotonicSeconds() - t0 - sngPausedSeconds_;
    }

    buttons.stopVisible = false;
    buttons.pauseVisible = false;
    buttons.closeVisible = true;
    buttons.clockRunning = false;
    progress.file.clear();
    if (!blnGettingInputFilesizes && !test) {
        int lines = 0;
        AppendDirect(SummaryText({blnPerformingOperation, setup_.blnEncrypt,
                                  intNumFilesListed, intNumFilesDone, lngTotalBytesDone, elapsed},
                                 &lines));
        intNumReportLines += lines;
    }
    // The window keeps its height between runs: a button does not move
    // away under the pointer.
    changed();
    // The codes come from RunOperation. The window is hidden before the message, as there is no
    // finished run to look at.
    if (intOperationResult == -1) {
        if (observer_ != nullptr) {
            observer_->hideWindow();
        }
        QString clash;
        if (!duplicateA.isEmpty()) {
            clash = kLineEnd + kLineEnd + duplicateA + kLineEnd + duplicateB;
        }
        ui::ErrorBox(QStringLiteral("Output file specification \"") + strOutputFilespec +
                     QStringLiteral("\" produces duplicate output filenames!") + clash);
    } else if (intOperationResult == -2) {
        if (observer_ != nullptr) {
            observer_->hideWindow();
        }
        ui::ErrorBox(refusal);
    }
    if (!blnGettingInputFilesizes && !test) {
        const QDateTime now = ui::current().now();
        AppendDirect(kLineEnd + files::ShortDate(now.date()) +
                     QStringLiteral(", ") + now.time().toString(QStringLiteral("hh:mm")) +
                     kLineEnd);
        buttons.copyVisible = !text_.isEmpty();
    }
    // "Done" needs at least one finished file and must not replace "Stopped". The labels are
    // compared in translated form, so StopClicked and this line have to use the same source text.
    if (buttons.lblPausedDone != tr("Stopped") && buttons.lblPausedDone != tr("Paused") && !test &&
        intNumFilesDone >= 1) {
        buttons.lblPausedDone = tr("Done");
    }
    running_ = false;
    if (!blnGettingInputFilesizes) {
        ++runsFinished;
    }
    changed();
    if (observer_ != nullptr) {
        observer_->caretToEnd();
    }
}

// Sets the flag and updates the buttons at once; the run itself ends later, when the operation
// asks. The label "Stopped" then lasts until ProcessFiles clears it for the next run.
void ReportRun::StopClicked() {
    blnStop = true;
    if (services.onStop) {
        services.onStop();
    }
    buttons.clockRunning = false;
    buttons.stopVisible = false;
    buttons.pauseVisible = false;
    buttons.closeVisible = true;
    buttons.lblPausedDone = tr("Stopped");
    changed();
}

// Switches between pausing and going on. The flag takes effect in CheckPauseOrStop, both at the
// start of the wait and to end it. The Stop button loses "at next file" because a stop during the
// wait acts at once.
void ReportRun::PauseContinueClicked() {
    blnPaused = !blnPaused;
    if (blnPaused) {
        buttons.stopCaption = tr("Stop");
        buttons.stopWidth = 1000;
        buttons.pauseCaption = tr("Continue");
        buttons.pauseWidth = 1500;
    } else {
        buttons.stopCaption = tr("Stop at next file");
        buttons.stopWidth = 2200;
        buttons.pauseCaption = tr("Pause at next file");
        buttons.pauseWidth = 2500;
    }
    changed();
}

// Does one of three things: stops a running test, ends the view of a comparison and restores the
// setup, or hides the window.
void ReportRun::CloseClicked() {
    if (ReliabilityTestRunning()) {
        // While a test runs, Close acts as Stop; the setup is restored only
        // when the test has ended.
        StopClicked();
        return;
    }
    if (blnComparisonClose) {
        if (observer_ != nullptr) {
            observer_->hideWindow();
        }
        // Cleared before restoreSetup is called, so a further Close does not restore the setup a
        // second time.
        blnComparisonClose = false;
        if (services.restoreSetup) {
            services.restoreSetup();
        }
        return;
    }
    // Closing the window during a run ends the run as well. The text is kept, so ReopenReport can
    // still show it.
    blnStop = true;
    buttons.clockRunning = false;
    changed();
    if (observer_ != nullptr) {
        observer_->hideWindow();
    }
}

void ReportRun::CopyClicked() {
    if (!text_.isEmpty()) {
        // The selection is asked for at this moment and wins over the whole text. The button's
        // caption plays no part in what is copied.
        const QString selection = observer_ != nullptr ? observer_->selectedText() : QString();
        ui::current().setClipboardText(selection.isEmpty() ? text_ : selection);
    }
    buttons.lblPausedDone.clear();
    buttons.copyCaption = tr("Copy to clipboard");
    buttons.copyWidth = 2115;
    changed();
}

void ReportRun::ReportMouseUp(bool hasSelection) {
    // The copy button is hidden while a run is going, so a selection made then changes nothing.
    if (!buttons.copyVisible) {
        return;
    }
    if (hasSelection) {
        buttons.copyCaption = tr("Copy selected text to clipboard");
        buttons.copyWidth = 3165;
        buttons.lblPausedDone.clear();
    } else {
        buttons.copyCaption = tr("Copy to clipboard");
        buttons.copyWidth = 2115;
    }
    changed();
}

// Only the caption returns to the whole text; a selection that still exists is copied all the same
// by CopyClicked.
void ReportRun::Activated() {
    buttons.copyCaption = tr("Copy to clipboard");
    buttons.copyWidth = 2115;
    changed();
}

// Keeps the end of the report in view while the run goes on.
void ReportRun::ClockTick() {
    if (observer_ != nullptr) {
        observer_->caretToEnd();
    }
}

void ReportRun::ReopenReport() {
    if (text_.isEmpty()) {
        ui::MsgBox(tr("The report screen is empty."), tr("Report screen"));
        return;
    }
    // Both flags must be off, or ProcessFiles would clear the text and start a new run instead of
    // showing the old report.
    blnPerformingOperation = false;
    blnRandomnessReport = false;
    if (observer_ != nullptr) {
        observer_->showWindow();
    }
    ProcessFiles();
    if (observer_ != nullptr) {
        // Has to follow ProcessFiles, which moves the caret to the end.
        observer_->caretToStart();
    }
}

// Uses its own notification instead of changed(), so progress within a file does not announce a
// change of the whole state. runDone stays as it is until Events::working(false) adds the finished
// file.
void ReportRun::FileProgress(int64_t done, int64_t total) {
    progress.fileDone = done;
    progress.fileTotal = total;
    if (observer_ != nullptr) {
        observer_->progressChanged();
    }
}

} // namespace vorlix::runner
