// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the randomness report of a set of files.
#include "SetReport.h"

#include <QCoreApplication>

#include "DrivePaths.h"
#include "FileSpec.h"
#include "Folders.h"
#include "RandomnessTexts.h"
#include "ReportRun.h"
#include "TextHelpers.h"

#include <cmath>
#include <utility>
#include <vector>
#include <sys/stat.h>

namespace vorlix::randomness {

namespace {
// Supplies tr() with the context SetReport to the free functions and to ReportListing alike.
struct SetReportTr {
    Q_DECLARE_TR_FUNCTIONS(SetReport)
};
} // namespace

using operation::kMinFilesizeForRandomness;
using operation::kMinVorlixRandomness;

namespace {

// Length of a file of the folder whose host path is hostFolder; -1 when it
// cannot be had.
int64_t LengthOf(const QString &hostFolder, const QString &name) {
    struct stat st;
    // The folder's host path is joined here instead of converting the whole drive path, so a name
    // that drive paths cannot hold can still be looked up.
    const QString path = hostFolder + QLatin1Char('/') + name;
    if (::stat(files::HostBytes(path).constData(), &st) != 0) {
        return -1;
    }
    return int64_t(st.st_size);
}

} // namespace

// The length is judged before the value: a negative length or one below the minimum decides the
// line whatever r holds.
QString ListingLine(double r, int64_t length, const QString &name) {
    if (length < 0) {
        // A file that its name cannot reach: neither value nor size.
        return QStringLiteral("[-11]   ") + SetReportTr::tr("%1 (size unknown)").arg(name.toLower()) +
               QStringLiteral("   \n");
    }
    QString line;
    if (length < kMinFilesizeForRandomness) {
        line = QStringLiteral("     ");
        // Replaces whatever the caller passed, so that a file too small to measure cannot get the
        // mark below.
        r = -0.5;
    } else if (r <= -11) {
        // A code such as -12 becomes "[-12]", five characters like "0.934" and the five spaces
        // above, which keeps the names in one column.
        line = QLatin1Char('[') + QString::number(std::lround(r)) + QLatin1Char(']');
    } else {
        line = ValueText(r);
    }
    // Compares the unrounded value: 0.8896 is written as 0.890 but stays below 0.89 and gets no
    // mark.
    line += r > kMinVorlixRandomness ? QStringLiteral(" * ") : QStringLiteral("   ");
    // Both texts go into one arg() call, which fills the places in a single pass, so a "%2" inside
    // a file name is left as it is.
    return line + SetReportTr::tr("%1 (%2 bytes)").arg(name.toLower(), GroupedNumber(length)) +
           QStringLiteral("   \n");
}

QString UnreadableFolderLine(const QString &folder, const QString &reason) {
    return SetReportTr::tr("Cannot read the folder %1: %2.")
               .arg(files::PrintableName(files::ShownPath(folder)), reason) +
           QStringLiteral("\n");
}

// Goes depth first: a folder's own entries come before those of its subfolders. An unreadable
// folder does not end the walk; the result is false only after a stop.
bool WalkRandomness(RandomnessListing &listing, bool subfolders, QString folder,
                    const QString &spec, const files::RandomnessOf &fr) {
    // Names are appended directly below, and the recursive call passes folder + sub without a
    // backslash at the end.
    folder = files::AddTrailingBackslash(folder);
    QStringList shownNames, folderNames, unshownNames;
    QString error;
    if (!files::ListFolder(folder, shownNames, folderNames, error, &unshownNames)) {
        listing.folderUnreadable(folder, error);
        return !listing.stopRequested();
    }
    // Names the program cannot handle are listed as well, measured where
    // their path still reaches them, so that no plaintext hides in the set.
    QStringList names;
    for (const QString &name : shownNames + unshownNames) {
        // Either test is enough, since a name the program cannot handle has a matcher of its own.
        if (files::MatchesSpec(name, spec, false) || files::UnhandledNameMatches(name, spec)) {
            names << name;
        }
    }
    // Links and special files are named too, unmeasured: a listing that
    // looks encrypted must not hide what it could not read.
    QStringList links, specials;
    files::ListOtherEntries(folder, links, specials);
    std::vector<ListedEntry> others;
    for (const QStringList *list : {&links, &specials}) {
        for (const QString &name : *list) {
            if (files::MatchesSpec(name, spec, false)) {
                ListedEntry e;
                // The loop runs over pointers to the two lists, so the address tells which kind of
                // entry this is.
                e.kind = list == &links ? ListedEntry::Kind::Link : ListedEntry::Kind::Special;
                e.name = name;
                others.push_back(e);
            }
        }
    }
    // A folder without matches gets no heading and no closing blank line, but its subfolders are
    // still visited.
    if (!names.isEmpty() || !others.empty()) {
        listing.folderStarted(folder);
        const QString host = files::ToHost(folder).value_or(QString());
        for (const QString &name : names) {
            ListedEntry e;
            e.name = name;
            e.length = LengthOf(host, name);
            // A length of -1 also fails this test, so fr is not called for a file that could not
            // be reached.
            e.r = e.length >= kMinFilesizeForRandomness ? fr(folder + name, kMinFilesizeForRandomness)
                                                        : -0.5;
            listing.entryListed(e);
            if (listing.stopRequested()) {
                // Leaves at once: the links and special files are not listed and folderFinished is
                // not called, so a listing must cope with a heading that is never closed.
                return false;
            }
        }
        for (const ListedEntry &e : others) {
            listing.entryListed(e);
        }
        listing.folderFinished();
    }
    if (subfolders) {
        for (const QString &sub : folderNames) {
            // The second test matters for a subfolder without matching files, where the walk
            // returns true without having asked for a stop.
            if (!WalkRandomness(listing, subfolders, folder + sub, spec, fr) ||
                listing.stopRequested()) {
                return false;
            }
        }
    }
    return true;
}

namespace {

// The listing as the report window's text.
class ReportListing final : public RandomnessListing {
public:
    explicit ReportListing(runner::ReportRun &run) : run_(run) {}

    void folderStarted(const QString &folder) override {
        run_.AppendToReport(files::ShownPath(folder) + QLatin1Char('\n'), true); // the heading
    }
    void entryListed(const ListedEntry &e) override {
        // Links and special files count as listed too, although they are not measured.
        ++run_.intNumFilesListed;
        switch (e.kind) {
        case ListedEntry::Kind::File:
            run_.AppendToReport(ListingLine(e.r, e.length, e.name), true);
            break;
        case ListedEntry::Kind::Link:
            // Eight characters, as wide as a value of five and its mark of three, so the names
            // stay aligned.
            run_.AppendToReport(QStringLiteral("  -     ") +
                                    SetReportTr::tr("%1 (a symbolic link, not followed)").arg(e.name) +
                                    QStringLiteral("\n"),
                                true);
            break;
        case ListedEntry::Kind::Special:
            run_.AppendToReport(
                QStringLiteral("  -     ") + SetReportTr::tr("%1 (not a regular file)").arg(e.name) +
                    QStringLiteral("\n"),
                true);
            break;
        }
        ++run_.intNumReportLines;
    }
    void folderFinished() override {
        run_.AppendToReport(QStringLiteral("\n"), true);
        ++run_.intNumReportLines;
    }
    void folderUnreadable(const QString &folder, const QString &reason) override {
        run_.AppendToReport(UnreadableFolderLine(folder, reason) + QLatin1Char('\n'), true);
        // Two lines: the message brings its own line end, and the extra one leaves a blank line.
        run_.intNumReportLines += 2;
    }
    bool stopRequested() override {
        // Has to come before blnStop is read, so that a stop noticed at this point takes effect at
        // once.
        run_.CheckPauseOrStop();
        return run_.blnStop;
    }

private:
    runner::ReportRun &run_;
};

} // namespace

void ListRandomness(runner::ReportRun &run, bool subfolders, QString folder, const QString &spec,
                    const files::RandomnessOf &fr) {
    // The walk's result can be dropped, because blnStop in the run already tells the caller of a
    // stop.
    ReportListing listing(run);
    (void)WalkRandomness(listing, subfolders, std::move(folder), spec, fr);
}

} // namespace vorlix::randomness
