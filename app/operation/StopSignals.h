// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - SIGINT, SIGTERM and SIGHUP, the same in the program and in
// vorlix-cli.
//
// The first of them asks for a stop after the file in work (the program
// quits then, as its Quit button does). A second one abandons the file in
// work: its temporary file is removed, nothing else changes, and the process
// exits at once with 128 + the signal's number (130, 143, 129), after saying
// which file it abandoned. While a file's result is being committed (the
// purge of the input and the rename), abandoning would lose it: a second
// signal then ends the process right after that file instead.
// With two files in work at once (two engine lanes) a second signal
// abandons both, or ends the process once the committed ones are done; it
// names the files the lanes finished that the report does not list yet.
// A signal that was ignored when the process started stays ignored (nohup).
// SIGXFSZ and SIGPIPE are ignored, so that a write beyond a size limit or
// into a closed pipe fails with an error that its file's line reports.
#pragma once

#include <QByteArray>

#include <cstddef>

namespace vorlix::operation {

// Once, at start. name is how the process calls itself in its messages.
void InstallStopSignals(const char *name);

// Threads that the program starts block the stop signals, so that they
// reach the main thread, which alone describes the file in work.
void BlockStopSignalsInThisThread();

// A second Quit in the program: the same as a second signal (exit status 1).
void AbandonFileInWork();

// A stop was asked for by a signal.
bool StopSignalled();

// Each file in work holds a slot of its own from before its temporary file
// is made until its work is over (WorkSlot.h holds the order), whichever
// thread works on it: the thread that runs the operation, an engine lane,
// or none for a while (a proven result that waits for the commit of its
// group, Commit.h). Enough for every file the lanes' window holds and
// the calling thread's own.
constexpr int kWorkSlots = 40;

// A file's work begins and its temporary file is about to be made: its
// slot, or -1 when every slot is taken (never: the window is smaller).
// Until FileInWork names the temporary, a second signal waits (as during a
// commit), so no temporary is ever left behind unnamed.
int ReserveFile(const QByteArray &shownName);
// The file in work, around the engine and the proof: a second signal
// removes temporaryHostPath (empty: nothing to remove) and exits. shownName
// is what the message names.
void FileInWork(int slot, const QByteArray &temporaryHostPath, const QByteArray &shownName);
// The result is about to be committed (the original set aside, the result
// renamed, the original purged): a second signal now waits for the file's
// end. A file abandoned a moment before never returns from here: the
// process is ending.
void CommittingFile(int slot);
// The files of a group are committed together: from here on a second
// signal waits for the end of them all. For a file that a second signal
// abandoned a moment before (its temporary is gone) taken[i] is false: it
// stays out of the group.
void CommittingFiles(const int *slotOf, bool *taken, int count);
// The file's work is over. A slot that a second signal abandoned stays
// claimed (the process is ending); the caller goes on to the end, which
// the thread that runs the operation reaches in ExitIfAsked.
void FileWorkEnded(int slot);
// A second signal came while a file was committed: no new file may begin;
// the process ends once the files in work are over and reported.
bool ExitAfterFilesInWork();
// Ends the process when a second signal asked for it and nothing is being
// committed (files still in work are abandoned).
void ExitIfAsked();
// Whether the file in slot was claimed by a second signal.
bool FileAbandoned(int slot);
// A lane finished the file at order in its folder (before its line is in
// the report): a second signal that ends the process before the line names
// the file, so that no file it changed goes unmentioned. Called before
// FileWorkEnded. Room for kUnreportedFiles at once: the lanes' window must
// stay within it, or a stop would leave some of them unnamed.
constexpr size_t kUnreportedFiles = 32;
void LaneFileFinished(size_t order, const QByteArray &shownName);
// The main thread reported the file at order, done on a lane: the name a
// stop names.
void FileReported(size_t order, const QByteArray &shownName);

} // namespace vorlix::operation
