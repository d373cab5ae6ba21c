// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the randomness report of a set of files, listed in the report
// window: a heading per folder, then one line per matching file with its
// randomness value, the mark of a file that looks encrypted, its name and
// its size.
#pragma once

#include "CompanionLibraries.h"

#include <QString>

namespace vorlix::runner {
class ReportRun;
}

namespace vorlix::randomness {

// One line of the listing, line end included: the value with three decimals
// (five spaces below the smallest length, "[code]" when fr gave none), " * "
// above 0.89 or three spaces, the name in small letters and the size; a
// length below 0 (the name does not reach the file) gives "[-11]" and no size.
QString ListingLine(double r, int64_t length, const QString &name);

// ListRandomness: lists folder and, with subfolders, every folder below it
// into the run's report, with a pause/stop point after every file. fr gives
// the randomness values.
void ListRandomness(runner::ReportRun &run, bool subfolders, QString folder, const QString &spec,
                    const files::RandomnessOf &fr);

} // namespace vorlix::randomness
