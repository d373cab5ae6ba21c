// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the randomness report behind the main screen's button.
#include "RandomnessReport.h"

#include <QCoreApplication>

#include "DrivePaths.h"
#include "TextHelpers.h"
#include "FileSpec.h"
#include "Folders.h"
#include "UiCommon.h"

#include <QLocale>

#include <sys/stat.h>

namespace vorlix::randomness {

namespace {
// Free functions have no tr() of their own, so they borrow this one. Its context,
// RandomnessReport, is part of the key under which translations are looked up.
struct RandomnessTr {
    Q_DECLARE_TR_FUNCTIONS(RandomnessReport)
};
} // namespace

using operation::kInput;
using operation::kMinFilesizeForRandomness;

namespace {

QString Title() { return RandomnessTr::tr("Randomness report"); }

// A path without a host form and a failed stat both give 0, so a caller cannot tell them from an
// empty file.
int64_t FileLength(const QString &path) {
    const std::optional<QString> host = files::ToHost(path);
    struct stat st;
    if (!host || ::stat(files::HostBytes(*host).constData(), &st) != 0) {
        return 0;
    }
    return int64_t(st.st_size);
}

} // namespace

RandomnessMenu::RandomnessMenu(setup::MainScreen &model, RandomnessEnvironment env)
    : model_(model), env_(std::move(env)) {}

bool RandomnessMenu::Open() {
    const bool input = model_.IsInputSpecified();
    const bool output = model_.IsOutputSpecified();
    // Refused before any state is touched, so the main screen stays enabled and changed is not
    // called.
    if (!input && !output) {
        ui::ErrorBox(RandomnessTr::tr("Neither input files nor output files are specified."));
        return false;
    }
    open_ = true;
    inputEnabled_ = input;
    outputEnabled_ = output;
    model_.labels.menuEnabled = false;
    // Called last, so that a listener reading isOpen() or the labels sees the finished state.
    if (changed) {
        changed();
    }
    return true;
}

void RandomnessMenu::Close() {
    open_ = false;
    model_.labels.menuEnabled = true;
    if (changed) {
        changed();
    }
}

void RandomnessMenu::NotNow() {
    Close();
}

void RandomnessMenu::Report(int side) {
    const QString folder = model_.setup.astrDirpath[side];
    const QString spec = model_.setup.astrFilespec[side];
    const bool wildcards = files::HasWildcards(spec);
    const bool subfolders = model_.setup.blnSubdirectories;
    // With subfolders a match may lie deeper down, so an empty top folder proves nothing and the
    // check is left out.
    if (!subfolders) {
        QString error;
        int64_t total = 0;
        if (files::CountFiles(folder, spec, true, error, total) < 1) {
            const QString text =
                wildcards ? RandomnessTr::tr("There are no files in %1 matching %2.")
                                .arg(files::ShownPath(folder), spec)
                          : RandomnessTr::tr("File %1 not found.").arg(spec);
            ui::MsgBox(text, Title(), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Exclamation);
            Close();
            return;
        }
    }
    open_ = false; // the menu goes; the main screen stays disabled meanwhile
    if (changed) {
        changed();
    }
    // With subfolders even a plain name can match one file in several folders, so only a plain
    // name without them gets the single-file report.
    if (!subfolders && !wildcards) {
        SingleFile(side, folder, spec);
    } else if (env_.showSetReport) {
        const QString caption =
            (side == kInput ? RandomnessTr::tr("Randomness report for input files %1")
                            : RandomnessTr::tr("Randomness report for output files %1"))
                .arg(spec);
        env_.showSetReport(folder, spec, caption);
    } else {
        ui::MsgBox(RandomnessTr::tr("A randomness report on several files is not available in this "
                      "version yet."),
                   Title(), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Information);
    }
    // Reached after the report has returned, so the main screen is enabled again only then.
    // changed runs a second time here.
    Close();
}

void RandomnessMenu::SingleFile(int side, const QString &folder, const QString &spec) {
    // Plain joining: folder has to end in its backslash already.
    const QString path = folder + spec;
    int64_t length = FileLength(path);
    if (env_.showStatus) {
        env_.showStatus(RandomnessTr::tr("Checking file ..."));
    }
    // Unlike the other hooks this one is called without a test, so it must be set.
    const double r = env_.randomness(path, kMinFilesizeForRandomness);
    if (env_.showStatus) {
        // Cleared before the result is examined, so that no message box appears with the status
        // still showing.
        env_.showStatus(QString());
    }
    // The code for a file below the smallest length. The text gives the true size, such as 255,
    // because length is made even only further down.
    if (r == -15) {
        ui::MsgBox(RandomnessTr::tr("%1 is too small (%2 bytes) to have a randomness value.")
                       .arg(spec)
                       .arg(length),
                   Title(), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::None);
        return;
    }
    if (r <= -11) {
        ui::ErrorBox(RandomnessTr::tr("Cannot give a randomness report for this file."));
        return;
    }
    // A file of 1,001 bytes gives 1,000, and both the size shown and the length handed to the plot
    // use that figure.
    length -= length % 2; // the plot reads whole pairs
    GraphicSetup g;
    g.caption = (side == kInput ? RandomnessTr::tr("Input file: %1") : RandomnessTr::tr("Output file: %1"))
                    .arg(files::FileNameOf(path, false));
    g.filesize = RandomnessTr::tr("Filesize = %1 bytes").arg(GroupedNumber(length));
    g.randomness = RandomnessTr::tr("Randomness = %1").arg(ValueText(r));
    g.path = path;
    g.length = length;
    if (env_.showGraphic) {
        env_.showGraphic(g);
    }
}

} // namespace vorlix::randomness
