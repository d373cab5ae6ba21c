// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the run of encrypt, decrypt and check over PATHs, and of run over
// an operation file: the PATHs as groups (a folder with the files of
// --files, or the named files of one folder), the checks of "Do it!" for
// each, one confirmation for all, then the operation core over each in the
// order of the PATHs.
#pragma once

#include "ReportEvents.h"
#include "Session.h"
#include "SetupRecord.h"

#include <QString>

#include <cstdint>

namespace vorlix::cli {

using Function = ReportEvents::Function;

// How a run ended.
struct RunOutcome {
    int status = kRefused; // kAllDone, kNotAll, or kRefused (nothing was touched)
    bool stopped = false;  // by a signal
    bool encrypting = true;
    int64_t listed = 0, done = 0, bytes = 0;
    double seconds = 0;
};

// The files of the PATHs (a check: all files of a folder without --files).
RunOutcome RunOnPaths(Session &session, Function function);

// The operation saved in an operation file (host path, as given).
RunOutcome RunOperationFile(Session &session, const QString &path);

// The summary of an encryption or a decryption, as the program's report
// window writes it.
QString OperationSummary(const RunOutcome &outcome);

// The end of a report: its summary (as SummaryText gives it, or a check's),
// the date and time, and "Stopped" after a stop; nothing but the status
// with --format csv. The exit status.
int FinishReport(Session &session, const RunOutcome &outcome, const QString &summary);

} // namespace vorlix::cli
