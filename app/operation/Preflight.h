// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the checks before an operation ("Do it!"), its confirmation, the
// space estimate and the key extension, shared by every front end.
#pragma once

#include "OperationCore.h"
#include "RunTexts.h"
#include "SetupRecord.h"

#include <QString>

#include <functional>

namespace vorlix::operation {

// The reliability test's flags, which the checks before an operation, the
// run and the report window read (the test's dialog owns them).
struct ReliabilityFlags {
    bool blnCancel = false;
    bool blnPerformingReliabilityTest = false;
    bool blnReliabilityTestFailed = false;
    int intReliabilityTestNum = 0;
    int intNumReliabilityTests = 1;
    bool blnRunRefused = false; // the operation of a test run did not start
};
ReliabilityFlags &TheReliabilityTest();

// True when the setup marks a reliability test: encrypting *.tst files (by
// extension) in a folder ending in "vorlixtest\" on a fixed drive, without
// subfolders, while no test is running.
bool MarksReliabilityTest(const SetupRecord &setup);

// What the checks of "Do it!" need besides the setup record; the main
// screen, the command line and the reliability test each give their own.
struct PreflightEnvironment {
    SetupRecord *setup = nullptr;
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
bool CheckInputFolder(const SetupRecord &setup, const QString &spec);

// The confirmation: counts the matching files, describes the operation in
// frmConfirmOperation and returns the answer (false when counting failed).
// replaced: the number of existing files that new outputs would replace.
bool ConfirmOperation(const SetupRecord &setup, int64_t replaced);

// A key shorter than 64 characters becomes the first 64 characters of four
// copies of itself.
void ExtendKeyTo64();


} // namespace vorlix::operation

