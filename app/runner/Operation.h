// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the "Do it!" button: the checks before an operation, its
// confirmation, the space estimate, the key extension and the run.
#pragma once

#include "RunTexts.h"

#include <QString>

#include <functional>

namespace vorlix::setup {
class MainScreen;
}

namespace vorlix::runner {

class ReportRun;

struct OperationEnvironment {
    setup::MainScreen *main = nullptr;
    ReportRun *report = nullptr;
    // Free bytes of a drive ("D:"); false when it cannot be queried. Empty:
    // the file system's own figure.
    std::function<bool(const QString &drive, double &freeBytes)> freeSpace;
    // The reliability test: its dialog, and the test itself. Without them
    // the test is not offered and a marked set is an ordinary operation.
    std::function<void()> offerReliabilityTest;
    std::function<void()> runReliabilityTest;
    // Shows the report window (not modal) before the run.
    std::function<void()> showReport;
    // Repaints the main screen after a dialog.
    std::function<void()> repaintMain;
};

// True when the setup marks a reliability test: encrypting *.tst files (by
// extension) in a folder ending in "vorlixtest\" on a fixed drive, without
// subfolders, while no test is running.
bool MarksReliabilityTest(const setup::MainScreen &main);

// The handler of "Do it!". Every refusal is a message box before any file is
// touched.
void DoIt(const OperationEnvironment &env);

// The confirmation: counts the matching files, describes the operation in
// frmConfirmOperation and returns the answer (false when counting failed).
bool ConfirmOperation(const setup::MainScreen &main, const ReportRun &report);

// A key shorter than 64 characters becomes the first 64 characters of four
// copies of itself.
void ExtendKeyTo64();

// The input bytes of the operation (all matching files, subfolders included
// when the setup says so), for the progress of the whole run.
int64_t TotalInputBytes(const QString &folder, const QString &spec, bool subfolders);

} // namespace vorlix::runner
