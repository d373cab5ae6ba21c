// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the "Do it!" button.
#include "DoIt.h"

#include "MainScreen.h"
#include "Preflight.h"
#include "ReportRun.h"
#include "TextHelpers.h"

namespace vorlix::setup {

// Takes one operation from the main screen's settings to a finished run. The checks get callbacks
// into the main screen and the report; if their result is anything but Run, the function returns
// before a file is processed. Otherwise the report's flags and totals are set, the window is shown
// and the files are processed.
void DoIt(const OperationEnvironment &env) {
    MainScreen &main = *env.main;
    runner::ReportRun &report = *env.report;
    SetupRecord &s = main.setup;

    operation::PreflightEnvironment p;
    p.setup = &s;
    p.checkInputFolder = [&main](const QString &spec) { return main.CheckInputFolder(spec); };
    p.switchToInPlace = [&main] { main.SwitchToInPlace(); };
    p.freeSpace = env.freeSpace;
    p.offerReliabilityTest = env.offerReliabilityTest;
    p.runReliabilityTest = env.runReliabilityTest;
    p.repaintMain = env.repaintMain;
    // Runs inside CheckOperation(), while the locals it captures by reference still exist. A
    // selection of 3 gives "Encrypting 3 files"; an empty one names the file specification.
    p.argumentsSet = [&] {
        report.strInputDirpath = s.astrDirpath[kInput];
        report.strOutputDirpath = s.astrDirpath[kOutput];
        report.strInputFilespec = s.astrFilespec[kInput];
        report.strOutputFilespec = s.astrFilespec[kOutput];
        report.caption = (s.blnEncrypt ? MainScreen::tr("Encrypting %1")
                                       : MainScreen::tr("Decrypting %1"))
                             .arg(s.selection.isEmpty()
                                      ? report.strInputFilespec
                                      : MainScreen::tr("%1 files").arg(s.selection.size()));
        report.changed();
    };
    operation::Operation op;
    operation::PlanFacts facts;
    if (operation::CheckOperation(p, op, facts) != operation::Preflight::Run) {
        return;
    }
    report.blnPerformingOperation = true;
    report.blnRandomnessReport = false;
    report.blnGettingInputFilesizes = false;
    // The run bar's scale; runDone goes back to 0 so an earlier run does not count.
    report.progress.runTotal = facts.totalBytes;
    report.progress.runDone = 0;
    report.changed();
    if (env.showReport) {
        env.showReport();
    }
    report.ProcessFiles();
    // Caption and width belong together and are changed as a pair.
    report.buttons.copyCaption = QCoreApplication::translate("ReportRun", "Copy to clipboard");
    report.buttons.copyWidth = 2115;
    report.changed();
}

} // namespace vorlix::setup
