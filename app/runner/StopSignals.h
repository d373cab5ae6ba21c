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
// abandons both, or ends the process once the committed ones are done.
// A signal that was ignored when the process started stays ignored (nohup).
// SIGXFSZ and SIGPIPE are ignored, so that a write beyond a size limit or
// into a closed pipe fails with an error that its file's line reports.
#pragma once

#include <QByteArray>

namespace vorlix::runner {

// Once, at start. name is how the process calls itself in its messages.
void InstallStopSignals(const char *name);

// Threads that the program starts block the stop signals, so that they
// reach the main thread, which alone describes the file in work.
void BlockStopSignalsInThisThread();

// A second Quit in the program: the same as a second signal (exit status 1).
void AbandonFileInWork();

// A stop was asked for by a signal.
bool StopSignalled();

// Each thread that works on a file while another does (the engine's lanes)
// describes its file in a slot of its own: 1 or 2; the main thread's is 0.
void UseWorkSlotInThisThread(int slot);
int WorkSlotOfThisThread();

// The file in work, around the engine and the proof: a second signal
// removes temporaryHostPath and exits. shownName is what the message names.
void FileInWork(const QByteArray &temporaryHostPath, const QByteArray &shownName);
// The result is being committed: a second signal waits for the file's end.
void CommittingFile();
// The file is done: nothing to abandon; a second signal that came while it
// was committed ends the process now (once no other file is committed).
// slot: the thread's own when -1; the main thread tells a lane's file done
// once its line is reported.
void FileDone(int slot = -1);

} // namespace vorlix::runner
