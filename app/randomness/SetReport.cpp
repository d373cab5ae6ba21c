// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the randomness report of a set of files.
#include "SetReport.h"

#include "DrivePaths.h"
#include "FileSpec.h"
#include "Folders.h"
#include "RandomnessTexts.h"
#include "ReportRun.h"

#include <cmath>
#include <sys/stat.h>

namespace vorlix::randomness {

using operation::kMinFilesizeForRandomness;
using operation::kMinVorlixRandomness;

namespace {

// Length of a file of the folder whose host path is hostFolder; -1 when it
// cannot be had.
int64_t LengthOf(const QString &hostFolder, const QString &name) {
    struct stat st;
    const QString path = hostFolder + QLatin1Char('/') + name;
    if (::stat(files::HostBytes(path).constData(), &st) != 0) {
        return -1;
    }
    return int64_t(st.st_size);
}

} // namespace

QString ListingLine(double r, int64_t length, const QString &name) {
    if (length < 0) {
        // A file that its name cannot reach: neither value nor size.
        return QStringLiteral("[-11]   ") + name.toLower() + QStringLiteral(" (size unknown)   \n");
    }
    QString line;
    if (length < kMinFilesizeForRandomness) {
        line = QStringLiteral("     ");
        r = -0.5;
    } else if (r <= -11) {
        line = QLatin1Char('[') + QString::number(std::lround(r)) + QLatin1Char(']');
    } else {
        line = ValueText(r);
    }
    line += r > kMinVorlixRandomness ? QStringLiteral(" * ") : QStringLiteral("   ");
    return line + name.toLower() + QStringLiteral(" (") + GroupedNumber(length) +
           QStringLiteral(" bytes)   \n");
}

void ListRandomness(runner::ReportRun &run, bool subfolders, QString folder, const QString &spec,
                    const files::RandomnessOf &fr) {
    folder = files::AddTrailingBackslash(folder);
    QString error;
    int64_t total = 0;
    const int32_t numFiles = files::CountFiles(folder, spec, false, error, total);
    const bool hasSubfolders = files::CountSubfolders(folder, false, true, error) > 0;
    // Names the program cannot handle are listed as well, measured where
    // their path still reaches them, so that no plaintext hides in the set.
    QStringList names;
    for (const QString &name : files::ListFileNames(folder) + files::ListUnshownFileNames(folder)) {
        if (files::MatchesSpec(name, spec, false) || files::UnhandledNameMatches(name, spec)) {
            names << name;
        }
    }
    // Links and special files are named too, unmeasured: a listing that
    // looks encrypted must not hide what it could not read.
    QStringList links, specials, others;
    files::ListOtherEntries(folder, links, specials);
    for (const QStringList *list : {&links, &specials}) {
        for (const QString &name : *list) {
            if (files::MatchesSpec(name, spec, false)) {
                others << name + (list == &links ? QStringLiteral(" (a symbolic link, not followed)")
                                                 : QStringLiteral(" (not a regular file)"));
            }
        }
    }
    if (numFiles >= 1 || !names.isEmpty() || !others.isEmpty()) {
        run.AppendToReport(files::ShownPath(folder) + QLatin1Char('\n'), true); // the heading
        const QString host = files::ToHost(folder).value_or(QString());
        for (const QString &name : names) {
            ++run.intNumFilesListed;
            const int64_t length = LengthOf(host, name);
            const double r = length >= kMinFilesizeForRandomness
                                 ? fr(folder + name, kMinFilesizeForRandomness)
                                 : -0.5;
            run.AppendToReport(ListingLine(r, length, name), true);
            ++run.intNumReportLines;
            run.CheckPauseOrStop();
            if (run.blnStop) {
                return;
            }
        }
        for (const QString &other : others) {
            ++run.intNumFilesListed;
            run.AppendToReport(QStringLiteral("  -     ") + other + QLatin1Char('\n'), true);
            ++run.intNumReportLines;
        }
        run.AppendToReport(QStringLiteral("\n"), true);
        ++run.intNumReportLines;
    }
    if (subfolders && hasSubfolders) {
        for (const QString &sub : files::ListSubfolderNames(folder)) {
            ListRandomness(run, subfolders, folder + sub, spec, fr);
            run.CheckPauseOrStop();
            if (run.blnStop) {
                return;
            }
        }
    }
}

} // namespace vorlix::randomness
