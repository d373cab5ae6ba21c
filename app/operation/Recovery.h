// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - what an interrupted run left in a folder, put right before a new
// run works there.
//
// A run that is killed, or a computer that stops, may leave beside a name
// N the numbered files of its work: N1, N2, ... (the result under its
// temporary name, complete or not, and, in place, the original moved aside
// while the result took the name). Such files are recognised by their
// content, never by their names alone, with the run's key, as the engine
// gives the same output for the same key and input:
// - beside N, a file that is what this run would write for N, or a proper
//   beginning of it (an unfinished result), or the decryption of N, or the
//   file whose decryption N is (an original whose result took the name), is
//   a leftover: purged (plaintext) or removed (ciphertext);
// - where N is missing, of two numbered files the one that decrypts to the
//   other takes the name and the other is purged, so the name holds the
//   ciphertext and no plaintext copy is left; and an original beside a
//   proper beginning of its result takes its name back.
// Anything else is left as it is; a user's own "report.txt1" is a file like
// any other. Each step is a line of the report. A name given back is where
// the interrupted run left its file: the new run does not work on it.
#pragma once

#include "Operation.h"
#include "Plan.h"

#include <QStringList>

namespace vorlix::operation {

class Recovery {
public:
    Recovery(const Operation &op, const CoreSeams &seams) : op_(op), seams_(seams) {}
    // Puts right what an interrupted run left where the run works on folder
    // (the folder itself in place, its output folder otherwise); lines gets
    // a line for each step. True when names of the input folder changed (it
    // is listed again); restored: the names that were given a file.
    bool putRight(Folder &folder, QStringList &lines, QList<QByteArray> &restored);

private:
    bool inPlace(Folder &folder, QStringList &lines, QList<QByteArray> &restored);
    void newFiles(Folder &folder, QStringList &lines);
    // Purges (plaintext) or removes (ciphertext) name in dir; false when it
    // is still there.
    bool discard(int dir, const QByteArray &name, bool plaintext);

    const Operation &op_;
    const CoreSeams &seams_;
};

} // namespace vorlix::operation
