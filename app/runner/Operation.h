// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the "Do it!" button: the checks before an operation, its
// confirmation, the space estimate, the key extension and the run.
#pragma once

#include "OperationCore.h"
#include "RunTexts.h"
#include "SetupRecord.h"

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
bool MarksReliabilityTest(const setup::SetupRecord &setup);

// What the checks of "Do it!" need besides the setup record; the main
// screen, the command line and the reliability test each give their own.
struct PreflightEnvironment {
    setup::SetupRecord *setup = nullptr;
    // The input-folder check with its messages; empty: the plain check.
    std::function<bool(const QString &spec)> checkInputFolder;
    // Switches in-place output on (the main screen's button); empty: the
    // record alone.
    std::function<void()> switchToInPlace;
    std::function<bool(const QString &drive, double &freeBytes)> freeSpace;
    std::function<void()> offerReliabilityTest;
    std::function<void()> runReliabilityTest;
    std::function<void()> repaintMain;
    // The setup passed every check up to the confirmation (its arguments are
    // now the operation's).
    std::function<void()> argumentsSet;
    // New outputs leave existing files alone (Operation::noClobber), so the
    // confirmation says nothing of replacing them.
    bool noClobber = false;
};

enum class Preflight { Run, Refused, TestHandled };

// The checks of "Do it!", its confirmation, the space estimate and the key
// extension. Run: op is the operation to run, with the held key (64 bytes)
// copied in, and facts what its plan found. Every refusal is a message box
// before any file is touched.
Preflight CheckOperation(const PreflightEnvironment &env, Operation &op, PlanFacts &facts);

// The checks of the input folder with their messages, on the record alone.
bool CheckInputFolder(const setup::SetupRecord &setup, const QString &spec);

// The handler of "Do it!". Every refusal is a message box before any file is
// touched.
void DoIt(const OperationEnvironment &env);

// The confirmation: counts the matching files, describes the operation in
// frmConfirmOperation and returns the answer (false when counting failed).
// replaced: the number of existing files that new outputs would replace.
bool ConfirmOperation(const setup::SetupRecord &setup, int64_t replaced);

// A key shorter than 64 characters becomes the first 64 characters of four
// copies of itself.
void ExtendKeyTo64();

// The input bytes of the operation (all matching files, subfolders included
// when the setup says so), for the progress of the whole run.
int64_t TotalInputBytes(const QString &folder, const QString &spec, bool subfolders);

} // namespace vorlix::runner

