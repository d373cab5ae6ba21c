// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the per-file processing of a folder tree.
#include "ReportRun.h"

#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "EngineBinding.h"
#include "FileSpec.h"
#include "Folders.h"
#include "MainScreen.h"
#include "Purge.h"
#include "StatusTexts.h"
#include "TextHelpers.h"
#include "UiCommon.h"
#include "safe_file.h"

#include <QSet>

#include <sys/stat.h>

namespace vorlix::runner {

using setup::kMinFilesizeForRandomness;
using setup::kMinVorlixRandomness;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

namespace {

bool IsFloppyPath(const QString &path) {
    return !path.isEmpty() && path[0].toUpper() <= QLatin1Char('B');
}

// The name padded to its column; a longer name stays whole.
QString PaddedName(const QString &name) {
    return name.leftJustified(kNameColumn, QLatin1Char(' '), false) + QStringLiteral("  ");
}

// Names of the file at path (hard links); 0 when there is none.
int64_t LinkCount(const QString &path) {
    const std::optional<QString> host = files::ToHost(path);
    struct stat st;
    if (!host || ::lstat(files::HostBytes(*host).constData(), &st) != 0) {
        return 0;
    }
    return int64_t(st.st_nlink);
}

void RemoveName(const QString &path) {
    if (const std::optional<QString> host = files::ToHost(path)) {
        (void)safefile::remove_file(files::HostBytes(*host).constData());
    }
}

} // namespace

int64_t ReportRun::FileLength(const QString &path) const {
    return files::FileLength(path);
}

QString ReportRun::GetTemporaryOutputPath(const QString &outputPath) const {
    QString path = outputPath;
    if (IsFloppyPath(path)) {
        // A floppy has little room: the temporary file goes to the first
        // fixed drive, and the final rename moves it back.
        path = files::FirstFixedDrive() + path.mid(path.lastIndexOf(QLatin1Char('\\')));
        if (files::NewFileCreatable(path)) {
            return path;
        }
    } else if (files::NewFileCreatable(path)) {
        return path;
    }
    const int32_t n = files::NewFilepathExtension(path);
    return n != 0 ? path + QString::number(n) : QString();
}

void ReportRun::ProcessFolder(QString inputFolder, const QString &inputSpec, QString outputFolder,
                              const QString &outputSpec) {
    inputFolder = files::AddTrailingBackslash(inputFolder);
    outputFolder = files::AddTrailingBackslash(outputFolder);
    const bool sizeOnly = blnGettingInputFilesizes;
    const bool inPlace = main_.setup.blnOutputFilesSame;

    // One reading of the folder serves the count, the names and the walk.
    QStringList fileNames, folderNames, unshownNames;
    QString error;
    if (!files::ListFolder(inputFolder, fileNames, folderNames, error, &unshownNames)) {
        // A folder that cannot be read is named and left; the run goes on.
        ui::ErrorBox(QStringLiteral("Cannot read the folder ") + Shown(inputFolder) +
                     QStringLiteral(": ") + error + QLatin1Char('.'));
        return;
    }
    // Files whose names the program cannot handle (its paths cannot hold
    // them, or they hold wildcards) are not processed, but never passed over
    // in silence: matched with those characters as plain ones.
    QStringList matching, unusable;
    for (const QString &name : fileNames) {
        if (files::MatchesSpec(name, inputSpec, false)) {
            matching << name;
        } else if (!sizeOnly && files::UnhandledNameMatches(name, inputSpec)) {
            unusable << name;
        }
    }
    for (const QString &name : unshownNames) {
        if (!sizeOnly && files::UnhandledNameMatches(name, inputSpec)) {
            unusable << name;
        }
    }
    const int count = int(matching.size());
    main_.intNumFiles = count;

    if (count >= 1 || !unusable.isEmpty()) {
        if (!sizeOnly) {
            AppendToReport(files::TxtEncDec(QStringLiteral("Encrypting"), main_.setup.blnEncrypt) +
                               QLatin1Char(' ') + inputSpec + QStringLiteral(" in ") +
                               Shown(inputFolder) + kLineEnd,
                           false);
            ++intNumReportLines;
        }
        astrInputNames = matching;
        astrOutputNames.clear();
        for (const QString &name : matching) {
            astrOutputNames << (inPlace ? name : files::DeriveOutputName(name, outputSpec).name);
        }
        if (count >= 2 && !inPlace) {
            QSet<QString> seen;
            for (const QString &name : astrOutputNames) {
                const QString key = name.toLower();
                if (seen.contains(key)) {
                    intOperationResult = -1;
                    return;
                }
                seen.insert(key);
            }
        }
        for (int i = 0; i < count && !blnStop; ++i) {
            if (sizeOnly) {
                const int64_t length = std::max<int64_t>(0, FileLength(inputFolder + matching[i]));
                lngTotalInputFilesize =
                    inPlace ? std::max(lngTotalInputFilesize, length) : lngTotalInputFilesize + length;
            } else if (ProcessOneFile(inputFolder, outputFolder, i, count) == FileOutcome::Abort) {
                return;
            }
            CheckPauseOrStop();
            if (blnStop) {
                return;
            }
        }
        for (const QString &name : unusable) {
            ResultDetails d;
            d.encrypting = main_.setup.blnEncrypt;
            AppendToReport(PaddedName(name) + ResultText(kUnusableName, d) + kLineEnd, false);
            ++intNumFilesListed;
            ++intNumReportLines;
            if (services.fileFinished) {
                services.fileFinished(kUnusableName, false);
            }
        }
        if (!sizeOnly) {
            AppendToReport(kLineEnd, false);
            ++intNumReportLines;
        }
        if (!ReliabilityTestRunning()) {
            astrInputNames.clear();
            astrOutputNames.clear();
        }
    }

    if (main_.setup.blnSubdirectories) {
        for (const QString &sub : folderNames) {
            const QString path = inputFolder + sub;
            ProcessFolder(path, inputSpec, path, outputSpec);
            CheckPauseOrStop();
            if (blnStop) {
                break;
            }
        }
    }
}

ReportRun::FileOutcome ReportRun::ProcessOneFile(const QString &inputFolder,
                                                 const QString &outputFolder, int i, int count) {
    const bool encrypting = main_.setup.blnEncrypt;
    const QString inputPath = inputFolder + astrInputNames[i];
    const QString outputPath = outputFolder + astrOutputNames[i];
    const int64_t length = FileLength(inputPath);
    const auto verb = [encrypting](const char *w) {
        return files::TxtEncDec(QLatin1String(w), encrypting);
    };

    AppendToReport(PaddedName(astrInputNames[i]), false);
    ++intNumFilesListed;

    int result = kDone;
    QString temporary;
    QString note; // a continuation line after the result
    bool skipped = false;
    if (length == 0) {
        result = kEmptyFile;
    } else if (!encrypting && length >= 0 && length < 3) {
        result = kTooSmall;
    } else {
        AppendToReport(BytesText(std::max<int64_t>(length, 0)) + QStringLiteral("   "), true);
        if (!encrypting && length >= kMinFilesizeForRandomness &&
            services.fr(inputPath, kMinFilesizeForRandomness) < kMinVorlixRandomness) {
            // Time spent answering does not count as elapsed time.
            PauseClock();
            const Answer anyway = ui::MsgBox(
                QStringLiteral("This file appears NOT to be encrypted?") + kLineEnd +
                    QStringLiteral("Attempt to decrypt it anyway?"),
                QStringLiteral("Anomaly"), Buttons::YesNo, Answer::No);
            ResumeClock();
            if (anyway != Answer::Yes) {
                AppendToReport(QStringLiteral("skipped (file seems not encrypted)"), true);
                ++intNumReportLines;
                skipped = true;
                bool abort = false;
                if (i < count - 1) {
                    PauseClock();
                    abort = ui::MsgBox(QStringLiteral("Abort this ") + verb("encryption") +
                                           QStringLiteral(" operation?"),
                                       QStringLiteral("Abort?"), Buttons::YesNo,
                                       Answer::Yes) == Answer::Yes;
                    ResumeClock();
                }
                if (abort) {
                    blnStop = true;
                    AppendToReport(kLineEnd, true);
                    ++intNumReportLines;
                    if (services.fileFinished) {
                        services.fileFinished(result, true);
                    }
                    return FileOutcome::Abort;
                }
            }
        }
        if (!skipped) {
            const QString marker = QStringLiteral("  ... ") + verb("encrypting") +
                                   QStringLiteral(" ... ");
            AppendToReport(marker, true);
            progress.file = astrInputNames[i];
            progress.fileDone = 0;
            progress.fileTotal = std::max<int64_t>(length, 0);
            changed();
            if (outputPath == inputPath) {
                temporary = services.temporaryPath(outputPath);
                if (temporary.isEmpty()) {
                    result = kNoTemporaryName;
                } else {
                    // The in-place refusals run whenever the output is the
                    // input, also when the output specification makes it so.
                    result = services.engine(inputPath, temporary, true);
                    if (result == kDone && services.verify) {
                        // Nothing is destroyed before its replacement is proven.
                        const int verified =
                            services.verify(encrypting, inputPath, temporary, note);
                        if (verified == kVerificationFailed || verified == kDecryptionUnproven) {
                            result = verified;
                            // What a wrong key made of the input is purged as
                            // plaintext would be.
                            (void)files::PurgeFile(temporary, encrypting ? 0 : 1000);
                        }
                    }
                    if (result == kDone && LinkCount(inputPath) > 1) {
                        // Overwriting would empty the other names of the
                        // file too: this name alone goes.
                        RemoveName(inputPath);
                        note += (note.isEmpty() ? QString() : kLineEnd + kContinuation) +
                                QStringLiteral("Not purged: the file has other links, which keep "
                                               "its original content.");
                    } else if (result == kDone) {
                        if (encrypting) {
                            if (IsAntivirusWatchedType(inputPath)) {
                                ShowPurgeAdvice(inputPath);
                            }
                            (void)services.purge(inputPath, 1000);
                        } else {
                            (void)services.purge(inputPath, 0);
                        }
                    }
                    if (result == kDone) {
                        // A rename would replace an input that is still
                        // there, unpurged: the result stays where it is.
                        const bool inputGone = FileLength(inputPath) < 0 &&
                                               !files::FileExists(inputPath);
                        if (!inputGone || !services.rename(temporary, inputPath)) {
                            result = inputGone && IsFloppyPath(inputPath) ? kFloppyRenameFailed
                                                                          : kRenameFailed;
                        }
                    }
                }
            } else if (const int refused = check_program_or_keyfile(outputPath)) {
                // An output never replaces the held keyfile or the program.
                result = refused;
            } else {
                result = services.engine(inputPath, outputPath, false);
            }
            progress.runDone += std::max<int64_t>(length, 0);
            progress.file.clear();
            changed();
            if (!blnReportOff) {
                CutFromEnd(marker.size());
            }
        }
    }

    if (!skipped) {
        if (result == kDone || result == kRenameFailed || result == kFloppyRenameFailed) {
            ++intNumFilesDone;
            lngTotalBytesDone += std::max<int64_t>(length, 0);
        }
        ResultDetails d;
        d.encrypting = encrypting;
        d.newOutputFile = outputPath != inputPath;
        d.outputName = astrOutputNames[i];
        d.outputLength = result == kDone ? std::max<int64_t>(0, FileLength(outputPath)) : 0;
        d.temporaryPath = Shown(temporary);
        d.extension = files::ExtensionOf(files::FileNameOf(inputPath, false), true);
        d.drive = inputPath.isEmpty() ? QChar() : inputPath[0].toUpper();
        AppendToReport(ResultText(result, d), false);
        if (result <= -16 && result >= -99) {
            // In place the partial plaintext is in the temporary file.
            const QString where =
                d.newOutputFile ? astrOutputNames[i]
                : files::FolderOf(temporary, false) == inputFolder
                    ? files::FileNameOf(temporary, false)
                    : Shown(temporary);
            AppendToReport(kLineEnd + kContinuation + QStringLiteral("Partial plaintext may be in ") +
                               where + QLatin1Char('.'),
                           false);
        }
        if (!note.isEmpty()) {
            AppendToReport(kLineEnd + kContinuation + note, false);
        }
    }
    AppendToReport(kLineEnd, true);
    ++intNumReportLines;
    if (services.fileFinished) {
        services.fileFinished(result, skipped);
    }
    return FileOutcome::Next;
}

void ReportRun::ShowPurgeAdvice(const QString &path) {
    if (!blnShowPurgeWarning) {
        return;
    }
    PauseClock();
    ui::MessageBoxRequest query;
    query.form = QStringLiteral("frmAntiVirusQuery");
    query.title = QStringLiteral("Antivirus software query");
    query.text = AntivirusQuestion();
    query.buttons = Buttons::YesNoDontKnow;
    query.defaultButton = Answer::DontKnow;
    if (ui::current().form(query, nullptr) == Answer::No) {
        blnShowPurgeWarning = false;
    } else {
        ui::current().beep();
        ui::MessageBoxRequest advice;
        advice.form = QStringLiteral("frmPurgeWarning");
        advice.title = QStringLiteral("Purge advice");
        advice.text = PurgeAdviceText(Shown(path), main_.setup.blnEncrypt);
        advice.checkBox = kDontShowAgain;
        (void)ui::current().form(advice, &purgeDontShowAgain);
        blnShowPurgeWarning = !purgeDontShowAgain;
    }
    ResumeClock();
}

} // namespace vorlix::runner
