// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the "Do it!" button: the checks before an operation, its
// confirmation, and the run in the report window.
#pragma once

#include <QString>

#include <functional>

namespace vorlix::runner {
class ReportRun;
}

namespace vorlix::setup {

class MainScreen;

struct OperationEnvironment {
    MainScreen *main = nullptr;
    runner::ReportRun *report = nullptr;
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

// The handler of "Do it!". Every refusal is a message box before any file is
// touched.
void DoIt(const OperationEnvironment &env);

} // namespace vorlix::setup
