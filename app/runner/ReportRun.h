// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - frmReport without its widgets: the run state of an operation or a
// randomness report, the growing report text, the per-file processing of a
// folder tree, and the buttons' rules.
//
// A run executes inside the handler that started it and yields to the event
// loop after every file (CheckPauseOrStop) and while the engine works on a
// file (on a worker thread), so the window's Stop, Pause/Continue and Close
// buttons are served during the run; they take effect at the next file.
// Lines end with "\n".
#pragma once

#include "OperationCore.h"
#include "Preflight.h"
#include "RunTexts.h"
#include "SetupRecord.h"
#include "UiCommon.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vorlix::runner {

// The core's words, as the report window speaks them.
using operation::CoreSeams;
using operation::FileResult;
using operation::FileStart;
using operation::kContinuation;
using operation::kLineEnd;
using operation::kNameColumn;
using operation::Operation;
using operation::OperationCore;
using operation::OperationEvents;
using operation::PlanFacts;
using operation::Question;
using operation::ReliabilityFlags;
using operation::RunSummary;
using operation::TheReliabilityTest;

// What the window shows besides the text (widths in twips).
struct ReportButtons {
    bool stopVisible = false;
    QString stopCaption = QStringLiteral("Stop at next file");
    int stopWidth = 2300;
    bool pauseVisible = false;
    QString pauseCaption = QStringLiteral("Pause at next file");
    int pauseWidth = 2500;
    bool closeVisible = true;
    bool copyVisible = false;
    QString copyCaption = QStringLiteral("Copy to clipboard");
    int copyWidth = 2115;
    QString lblPausedDone;
    bool clockRunning = false;
    int textHeight = 4635; // of the report box; the window is 1230 taller

    bool operator==(const ReportButtons &) const = default;
};

// Progress of the file in the engine and of the whole run, in input bytes.
struct RunProgress {
    QString file; // name of the file in the engine; empty between files
    QString totals; // while paused: the totals so far, on one line
    int64_t fileDone = 0, fileTotal = 0;
    int64_t runDone = 0, runTotal = 0;
};

// The window's side of the report: it mirrors the text and the state.
class ReportObserver {
public:
    virtual ~ReportObserver() = default;
    virtual void reportReset() {}
    virtual void reportAppended(const QString &text, bool scroll) { (void)text, (void)scroll; }
    virtual void reportCut(const QString &removed) { (void)removed; }
    virtual void stateChanged() {}
    virtual void progressChanged() {}
    virtual void showWindow() {}
    // The window comes to the front (a question about a file in it).
    virtual void raiseWindow() {}
    virtual void hideWindow() {}
    virtual void caretToEnd() {}
    virtual void caretToStart() {}
    virtual QString selectedText() { return QString(); }
};

// Where a run meets the rest of the program. Every member has a working
// default; tests replace some of them.
struct RunServices {
    // The core's file operations (tests replace them).
    CoreSeams seams;
    // A path as the report shows it.
    std::function<QString(const QString &path)> shown;
    // The set report of randomness values (the randomness report's lister).
    std::function<void(const QString &folder, const QString &spec)> listRandomness;
    // Runs when Stop is pressed (the reliability test's pacing).
    std::function<void()> onStop;
    // The reliability test's Close: restores the setup as "Restore setup".
    std::function<void()> restoreSetup;
    // Tests: called at every pause/stop point, before the flags are read.
    std::function<void()> onYield;
    // Called once for every file that got a report line, after its line:
    // its result code, or skipped when the "Anomaly" question left it alone.
    std::function<void(int result, bool skipped)> fileFinished;
};

class ReportRun {
    Q_DECLARE_TR_FUNCTIONS(ReportRun)

public:
    // The setup it reads; numFiles, where given, receives the count of the
    // last folder's matching files (the main screen's).
    explicit ReportRun(operation::SetupRecord &setup, int *numFiles = nullptr);

    RunServices services;
    void setObserver(ReportObserver *observer) { observer_ = observer; }

    // Public run state.
    bool blnGettingInputFilesizes = false;
    bool blnRandomnessReport = false;
    bool blnPerformingOperation = false;
    bool blnStop = false;
    int intOperationResult = 0;
    int64_t lngTotalInputFilesize = 0;
    QString strNextDirPath, strCurrentFileSpec;
    QString strInputDirpath, strOutputDirpath, strInputFilespec, strOutputFilespec;
    QString caption;
    // Set by the reliability test's comparison: Close then restores the setup.
    bool blnComparisonClose = false;
    // The purge advice may still be shown in this operation.
    bool blnShowPurgeWarning = true;
    // The program is ending: every run from now on stops before its next file.
    bool quitting = false;
    // The advice's check box keeps its state for the program's life.
    bool purgeDontShowAgain = false;

    // Counters of the run (64-bit: today's disks hold more than 32,767 files).
    bool blnPaused = false;
    bool blnReportOff = false;
    int64_t intNumFilesListed = 0;
    int64_t intNumFilesDone = 0;
    int64_t lngTotalBytesDone = 0;
    int64_t intNumReportLines = 0;
    // The names of the folder in work; kept after a folder while a
    // reliability test runs (its comparison reads them).
    QStringList astrInputNames, astrOutputNames;

    ReportButtons buttons;
    RunProgress progress;

    // Runs one run as the mode flags say; returns when it is finished or
    // stopped. With neither mode flag set it only scrolls (re-opening).
    void ProcessFiles();
    bool running() const { return running_; }

    // The operation of the setup and the run's arguments, with the held key.
    Operation CurrentOperation() const;
    // Two inputs that give one output name, and a refusal of the last run.
    QString duplicateA, duplicateB, refusal;

    // Appends unless the report is switched off; scroll moves the view to the
    // end. Appending beyond the capacity leads into ReportBufferFull.
    void AppendToReport(const QString &text, bool scroll);
    // The pause/stop point after every file.
    void CheckPauseOrStop();
    // The report cannot take more text: continue without per-file lines, or stop.
    void ReportBufferFull();

    const QString &text() const { return text_; }
    // Empties the report (the reliability test's comparison starts afresh).
    void ClearReport();
    // Characters the report holds at most (tests make it small).
    void setCapacity(qsizetype characters) { capacity_ = characters; }
    qsizetype capacity() const { return capacity_; }

    // Buttons and events of the window.
    void StopClicked();
    void PauseContinueClicked();
    void CloseClicked();
    void CopyClicked();
    void ReportMouseUp(bool hasSelection);
    void Activated();
    void ClockTick();

    // The main screen's "Report screen" button.
    void ReopenReport();

    // The run's totals so far on one line ("Number of files processed: 3,
    // ..."), without the elapsed time.
    QString TotalsSoFar() const;
    // Runs (operations and randomness reports) that have ended.
    int64_t runsFinished = 0;

    // Progress from the engine worker (input bytes of the current file).
    void FileProgress(int64_t done, int64_t total);

    void changed();

private:
    class Events;
    friend class Events;
    void RunOperation();
    bool ShowPurgeAdvice(const QString &shownPath);
    void AppendDirect(const QString &text);
    void CutFromEnd(qsizetype characters);
    void RunTimeFailure(const QString &description);
    void PauseClock();
    void ResumeClock();
    // A question about a file: the report in front, at the file's line; the
    // file named on a line of its own.
    ui::Answer AskAboutFile(const QString &text, const QString &shownPath, const QString &title,
                            ui::Buttons buttonSet, ui::Answer defaultButton);
    bool ReliabilityTestRunning() const;
    QString Shown(const QString &path) const;

    operation::SetupRecord &setup_;
    int *intNumFiles_ = nullptr; // the main screen's count of the last folder
    ReportObserver *observer_ = nullptr;
    QString text_;
    qsizetype capacity_ = 4'000'000;
    bool running_ = false;
    double sngPauseStart_ = 0;
    double sngPausedSeconds_ = 0;
};

} // namespace vorlix::runner
