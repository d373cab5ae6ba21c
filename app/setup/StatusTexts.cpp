// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the remarks beside the setup on the main screen.
#include "StatusTexts.h"

#include "DrivePaths.h"
#include "FileSpec.h"
#include "Folders.h"
#include "TextHelpers.h"

#include <QCoreApplication>

#include <sys/stat.h>

namespace vorlix::setup {

namespace {
// Works out the texts shown for the input and output side of the setup. ComputeSideStatus fills
// the folder and file labels first and then picks a remark from the form of the specification,
// calling the given randomness function when a single file is named. Its size remark comes from
// FileSizeText, which looks up the length and passes it to SizeText. The setup is read but not
// changed, and results depend on the files present at the time of the call.
struct StatusTextsTr {
    Q_DECLARE_TR_FUNCTIONS(StatusTexts)
};
} // namespace

using files::HasWildcards;
using files::PrintableName;
using files::ShortenPath;

SideStatus ComputeSideStatus(const SetupRecord &setup, int side, const QString &notSpecified,
                             const RandomnessOf &randomness) {
    SideStatus s;
    const QString &folder = setup.astrDirpath[side];
    const QString &spec = setup.astrFilespec[side];
    // The folder is shown as the host path it stands for, shortened first
    // and then escaped where it would print badly, as the specification is.
    const QString shown = files::ShownPath(folder);
    // A path of exactly 70 characters is still shown whole. Escaping comes last and may make the
    // label longer than that.
    s.directory = shown.size() > 70 ? PrintableName(ShortenPath(shown, 70))
                  : folder.isEmpty() ? notSpecified
                                     : PrintableName(shown);
    s.files = spec.isEmpty() ? notSpecified : PrintableName(spec);
    const int length = int(spec.size());
    // In twips: "report.txt" has 10 characters, so the remark stands at 10 * 106 + 300 = 1360.
    const int after = length * kCharWidth + 300;

    // An input pattern longer than 20 characters skips this branch and ends without a remark.
    if (side == kInput && HasWildcards(spec) && length <= 20) {
        if (spec == QLatin1String("*.*")) {
            s.remarkOffset = (length + 2) * kCharWidth;
            s.remark = StatusTextsTr::tr("(All files.)");
        } else {
            s.remarkOffset = after;
            s.remark = spec.startsWith(QLatin1String("*."))
                           ? StatusTextsTr::tr("(All files with extension \"%1\".)")
                                 .arg(PrintableName(spec.mid(2)))
                           : StatusTextsTr::tr("(All files of the form \"%1\".)").arg(s.files);
        }
        return s;
    }
    if (spec.isEmpty()) {
        return s;
    }
    // Decided by the first character alone, in either case, before the file is looked at.
    if (!folder.isEmpty() && folder[0].toUpper() == QLatin1Char('A')) {
        s.remarkOffset = after; // the floppy is not touched
        return s;
    }
    if (!HasWildcards(spec)) {
        // The two parts are joined without a separator, so the folder must end with one.
        s.currentFilePath = folder + spec;
        // Negative results are codes and not measurements; the input side below words three of
        // them.
        const double r = randomness(s.currentFilePath, kMinFilesizeForRandomness);
        s.remarkOffset = int(spec.trimmed().size()) * kCharWidth + 300;
        if (side == kOutput) {
            if (!setup.blnOutputFilesSame && r >= 0) {
                s.remark = StatusTextsTr::tr("(File exists already.)");
            }
            return s;
        }
        if (r == -12) {
            s.remark = StatusTextsTr::tr("(Error reading file.)");
        } else if (r == -11) {
            s.remark = StatusTextsTr::tr("(File not found.)");
        } else if (r == -14) {
            s.remark = StatusTextsTr::tr("(File is empty.)");
        } else {
            s.remark = FileSizeText(s.currentFilePath, 2);
            // A value of 0.5 gets the size and "Seems not Vorlix-encrypted"; one from 0.8 that
            // does not exceed kMinVorlixRandomness gets the size alone.
            if (r <= kMinVorlixRandomness) {
                if (r < 0.8) {
                    s.remark += StatusTextsTr::tr("  (Seems not Vorlix-encrypted.)");
                }
            } else {
                s.remark += StatusTextsTr::tr("  (Seems to be either encrypted or compressed.)");
            }
        }
        return s;
    }
    s.remarkOffset = after;
    return s;
}

QString SingleFileHint(bool inputUnspecified, bool encrypting) {
    if (!inputUnspecified) {
        return QString();
    }
    return encrypting ? StatusTextsTr::tr("To encrypt multiple files specify input folder and input files.")
                      : StatusTextsTr::tr("To decrypt multiple files specify input folder and input files.");
}

QString SizeText(double size, int decimals) {
    if (size == 0) {
        return StatusTextsTr::tr("0 bytes");
    }
    if (size < 1024) {
        return StatusTextsTr::tr("%1 bytes").arg(qint64(size));
    }
    if (size < 1048576) {
        return StatusTextsTr::tr("%1 KB").arg(files::GroupedNumber(size / 1024.0, decimals));
    }
    return StatusTextsTr::tr("%1 MB").arg(files::GroupedNumber(size / 1048576.0, decimals));
}

QString FileSizeText(const QString &path, int decimals) {
    // A missing file, a path without a host form and a failed stat all give an empty text, which
    // ComputeSideStatus can append to without a check.
    if (path.isEmpty() || !files::FileExists(path)) {
        return QString();
    }
    const std::optional<QString> host = files::ToHost(path);
    struct stat st;
    if (!host || ::stat(files::HostBytes(*host).constData(), &st) != 0) {
        return QString();
    }
    return SizeText(double(st.st_size), decimals);
}

} // namespace vorlix::setup
