// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - what an interrupted run left in a folder, put right before a new
// run works there.
//
// A run that is killed, or a computer that stops, may leave beside a name
// N the numbered files of its work: N1, N2, ... (the result under its
// temporary name, complete or not, and, in place, the original moved aside
// while the result took the name, maybe half purged). Such files are
// recognised by their content under the run's key, never by their names
// alone (the engine's output is the same for the same key and input), and
// a file of fewer than 64 bytes proves nothing:
// - beside N, this run's own unfinished result for N (a proper beginning of
//   what it would write) is removed, or purged if it is plaintext; so is an
//   unfinished result of the other function, or a complete one;
// - beside N, an original whose result took the name N (it is N's
//   decryption, whole or with its beginning overwritten by a purge that
//   stopped; or N is its decryption) is purged or removed; where that
//   result is what this run would make, N is done and this run leaves it;
// - where N is missing, of two numbered files the one that decrypts to the
//   other is the pair of an original and its result: the one this run
//   would have made takes the name (the ciphertext when encrypting, the
//   plaintext when decrypting), the other goes, and this run leaves N.
// Numbered files that nothing proves to be leftovers are files like any
// other ("chapter1" and "chapter2" without a "chapter", a user's own
// "report.txt1" beside "report.txt"). Each step is a line of the report.
#pragma once

#include "Operation.h"
#include "Plan.h"

#include <QList>
#include <QStringList>

namespace vorlix::operation {

class Recovery {
public:
    Recovery(const Operation &op, const CoreSeams &seams) : op_(op), seams_(seams) {}

    struct Outcome {
        QStringList lines;
        bool changed = false;        // names of the folder changed: list it again
        QList<QByteArray> leftOut;   // names this run does not work on
    };
    // Puts right what an interrupted run left where the run works on folder
    // (the folder itself in place, its output folder otherwise).
    Outcome putRight(Folder &folder);

private:
    struct Group;   // a name and the numbered files beside it
    struct Opened;  // a regular file of the folder, open for reading
    struct Finding; // what a numbered file beside a name is
    struct Lengths {
        int64_t decrypted = -2, encrypted = -2; // of the name's file; -2 not yet known
    };
    Finding identify(const Opened &named, const Opened &other, Lengths &lengths) const;
    void beside(Folder &folder, const Group &group, Outcome &outcome);
    void nameMissing(Folder &folder, const Group &group, Outcome &outcome);
    void newFiles(Folder &folder, Outcome &outcome);
    // Purges (plaintext) or removes (ciphertext) name in dir while it is
    // still the file open at fd; the line says which, or that it stayed.
    void discard(int dir, const QByteArray &name, int fd, bool plaintext, const QString &what,
                 Outcome &outcome);

    const Operation &op_;
    const CoreSeams &seams_;
};

} // namespace vorlix::operation
