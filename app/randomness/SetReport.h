// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the randomness report of a set of files, listed in the report
// window: a heading per folder, then one line per matching file with its
// randomness value, the mark of a file that looks encrypted, its name and
// its size.
#pragma once

#include "CompanionLibraries.h"

#include <QString>

#include <cstdint>

namespace vorlix::runner {
class ReportRun;
}

namespace vorlix::randomness {

// One line of the listing, line end included: the value with three decimals
// (five spaces below the smallest length, "[code]" when fr gave none), " * "
// above 0.89 or three spaces, the name in small letters and the size; a
// length below 0 (the name does not reach the file) gives "[-11]" and no size.
QString ListingLine(double r, int64_t length, const QString &name);

// One matching entry of a listed folder.
struct ListedEntry {
    enum class Kind { File, Link, Special };
    Kind kind = Kind::File;
    QString name;        // as listed
    int64_t length = -1; // -1: the name does not reach the file (and for links and specials)
    double r = -0.5;     // the value; -0.5 below the smallest length, -11 or less: none
};

// What a walk over folders finds, in order: each folder with matching
// entries between folderStarted and folderFinished; a folder that cannot be
// read is told instead of being skipped.
class RandomnessListing {
public:
    virtual ~RandomnessListing() = default;
    virtual void folderStarted(const QString &folder) = 0; // drive form, ending in "\"
    virtual void entryListed(const ListedEntry &entry) = 0;
    virtual void folderFinished() = 0;
    virtual void folderUnreadable(const QString &folder, const QString &reason) = 0;
    // The pause/stop point after every file: true to stop.
    virtual bool stopRequested() = 0;
};

// Lists folder and, with subfolders, every folder below it in listing
// order: the matching files with their values from fr (files the program's
// names cannot hold included), then the matching links and special files,
// unmeasured. False when the listing was stopped.
bool WalkRandomness(RandomnessListing &listing, bool subfolders, QString folder,
                    const QString &spec, const files::RandomnessOf &fr);

// The line of an unreadable folder, line end included.
QString UnreadableFolderLine(const QString &folder, const QString &reason);

// ListRandomness: lists folder and, with subfolders, every folder below it
// into the run's report, with a pause/stop point after every file. fr gives
// the randomness values.
void ListRandomness(runner::ReportRun &run, bool subfolders, QString folder, const QString &spec,
                    const files::RandomnessOf &fr);

} // namespace vorlix::randomness
