// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the "Do it!" button.
#include "Operation.h"

#include "DrivePaths.h"
#include "FileSpec.h"
#include "Folders.h"
#include "KeyState.h"
#include "MainScreen.h"
#include "ReportRun.h"
#include "TextHelpers.h"
#include "UiCommon.h"

namespace vorlix::runner {

using setup::kInput;
using setup::kOutput;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

namespace {

// Case does not matter: "a:\" and "B:\" count, "C:\" does not. The test for an empty path must
// come first, since path[0] needs a character.
bool IsFloppy(const QString &path) {
    return !path.isEmpty() && path[0].toUpper() <= QLatin1Char('B');
}

// The default for OperationEnvironment::freeSpace. GetDiskFreeSpace signals success with 0, which
// becomes true here; the total is asked for and dropped.
bool SystemFreeSpace(const QString &drive, double &freeBytes) {
    double total = 0;
    return files::GetDiskFreeSpace(drive, freeBytes, total) == 0;
}

} // namespace

// The folder ending is compared with its case and its trailing backslash, the extension without
// case. The flag of a running test is part of the condition, so a DoIt made during a test does not
// offer another one.
bool MarksReliabilityTest(const setup::MainScreen &main) {
    const setup::SetupRecord &s = main.setup;
    const QString &folder = s.astrDirpath[kInput];
    const QString &spec = s.astrFilespec[kInput];
    // The last dot decides: "*.TST" has it at 1 and leaves "TST", a match, while "a.tst.bak"
    // leaves "bak". Without a dot the result is -1, which the condition rejects before taking the
    // part after it.
    const qsizetype dot = spec.lastIndexOf(QLatin1Char('.'));
    return !folder.isEmpty() && folder[0].toUpper() >= QLatin1Char('C') &&
           folder.endsWith(QLatin1String("vorlixtest\\")) && s.blnEncrypt &&
           !TheReliabilityTest().blnPerformingReliabilityTest && !s.blnSubdirectories && dot >= 0 &&
           spec.mid(dot + 1).compare(QLatin1String("tst"), Qt::CaseInsensitive) == 0;
}

// Changes the held key itself, so the longer key stays in force after the operation. A key of 64
// or more is left as it is, which makes a repeated call harmless.
void ExtendKeyTo64() {
    keys::KeyText &key = keys::TheKey().Key;
    const size_t n = key.size();
    // The empty key has to leave here, as the loop below divides by n.
    if (n == 0 || n >= 64) {
        return;
    }
    keys::KeyText longer;
    for (size_t i = 0; i < 64; ++i) {
        // Cycles through the key: "abc" gives "abcabc..." and, since 63 % 3 is 0, ends in "a".
        longer.push_back(key[i % n]);
    }
    key = longer;
}

// Calls itself for subfolders. DoIt uses the sum for the progress display alone; the space check
// has its own figure from the plan.
int64_t TotalInputBytes(const QString &folder, const QString &spec, bool subfolders) {
    const QString base = files::AddTrailingBackslash(folder);
    QStringList names, folders;
    QString error;
    if (!files::ListFolder(base, names, folders, error)) {
        // A folder that cannot be listed adds nothing and raises no message, so the total may come
        // out too low.
        return 0;
    }
    int64_t total = 0;
    for (const QString &name : names) {
        if (files::MatchesSpec(name, spec, false)) {
            // A negative length is taken as 0 so that one such file does not reduce the sum of the
            // others.
            total += std::max<int64_t>(0, files::FileLength(base + name));
        }
    }
    if (subfolders) {
        for (const QString &sub : folders) {
            // The subfolder's path is passed without a trailing backslash; the call adds it at its
            // start.
            total += TotalInputBytes(base + sub, spec, true);
        }
    }
    return total;
}

// Reads the folders and specs from the report, not from the main screen, so DoIt has to copy them
// there before calling.
bool ConfirmOperation(const setup::MainScreen &main, const ReportRun &report) {
    QString error;
    int64_t size = 0;
    const int32_t n = files::CountFiles(report.strInputDirpath, report.strInputFilespec, false,
                                        false, error, size);
    // A negative count means the counting failed. DoIt's earlier count tests for 0 alone and lets
    // such a failure through to this message.
    if (n < 0) {
        ui::ErrorBox(QStringLiteral("Error when attempting to count files in ") +
                     files::ShownPath(report.strInputDirpath) + QLatin1Char('.'));
        return false;
    }
    OperationArgs args;
    args.inputFolder = files::ShownPath(report.strInputDirpath);
    args.inputSpec = report.strInputFilespec;
    args.outputFolder = files::ShownPath(report.strOutputDirpath);
    args.outputSpec = report.strOutputFilespec;
    args.encrypting = main.setup.blnEncrypt;
    args.subfolders = main.setup.blnSubdirectories;
    args.inPlace = main.setup.blnOutputFilesSame;
    ui::MessageBoxRequest r;
    r.form = QStringLiteral("frmConfirmOperation");
    r.title = QStringLiteral("Confirm operation");
    r.text = DescribeOperation(args, n);
    r.informative = PerformQuestion(args.encrypting);
    r.buttons = Buttons::YesNo;
    r.defaultButton = Answer::Yes;
    return ui::current().form(r, nullptr) == Answer::Yes;
}

// The checks run from cheap to costly and return at the first refusal. After them come the
// confirmation, a planning pass for the disk space where one is needed, the key extension and the
// real run. ProcessFiles is used for both passes; blnGettingInputFilesizes tells them apart.
void DoIt(const OperationEnvironment &env) {
    setup::MainScreen &main = *env.main;
    ReportRun &report = *env.report;
    setup::SetupRecord &s = main.setup;
    ReliabilityFlags &test = TheReliabilityTest();
    const auto verb = [&s](const char *w) {
        return files::TxtEncDec(QLatin1String(w), s.blnEncrypt);
    };

    if (!main.IsInputSpecified()) {
        ui::ErrorBox(QStringLiteral("Input file(s) not specified."));
        return;
    }
    if (!main.CheckInputFolder(s.astrFilespec[kInput])) {
        return;
    }
    QString error;
    int64_t size = 0;
    // A count of 0 ends the matter only without subfolders, since matching files may still lie
    // deeper.
    if (files::CountFiles(s.astrDirpath[kInput], s.astrFilespec[kInput], false, false, error,
                          size) == 0 &&
        !s.blnSubdirectories) {
        ui::MsgBox(QStringLiteral("The input folder contains no matching files."),
                   QStringLiteral("Nothing to do"), Buttons::Ok, Answer::Ok, Icon::Exclamation);
        return;
    }
    if (keys::TheKey().Source == keys::KeySource::None) {
        ui::MsgBox(QStringLiteral("Please specify the ") + verb("encryption") +
                       QStringLiteral(" key."),
                   verb("Encryption") + QStringLiteral(" key not specified"));
        return;
    }
    // Comes before the output check, so a marked test set can be taken up without any output being
    // specified.
    if (env.offerReliabilityTest && MarksReliabilityTest(main)) {
        env.offerReliabilityTest();
        if (env.repaintMain) {
            env.repaintMain();
        }
        if (test.blnCancel) {
            return;
        }
        // When the test was accepted, DoIt ends here even if the number of tests is 0. When it was
        // declined without cancelling, neither flag is set and the set goes on as an ordinary
        // operation.
        if (test.blnPerformingReliabilityTest) {
            if (test.intNumReliabilityTests > 0 && env.runReliabilityTest) {
                env.runReliabilityTest();
            }
            test.blnPerformingReliabilityTest = false;
            return;
        }
    }
    if (!main.IsOutputSpecified()) {
        ui::ErrorBox(QStringLiteral("Output file(s) not specified."));
        return;
    }
    // One folder by its letters regardless of case, and, where both exist,
    // the same folder on the disk (here two names may differ only in case).
    if (s.astrDirpath[kOutput].compare(s.astrDirpath[kInput], Qt::CaseInsensitive) == 0 &&
        files::SameFolder(s.astrDirpath[kOutput], s.astrDirpath[kInput]) &&
        s.astrFilespec[kOutput].compare(s.astrFilespec[kInput], Qt::CaseInsensitive) == 0) {
        // Equal input and output mean in-place work even if the user typed both. This must come
        // before the subfolder check below, which would otherwise refuse a setup that is in place
        // in fact.
        s.blnOutputFilesSame = false;
        main.OutputFilesSame();
    }
    if (s.blnSubdirectories && !s.blnOutputFilesSame) {
        ui::MsgBox(QStringLiteral("If subfolders are included then the output files must be the "
                                  "same as the input files."),
                   QString(), Buttons::Ok, Answer::Ok, Icon::Information);
        return;
    }
    // From here on the report holds the arguments: ConfirmOperation and CurrentOperation both read
    // these fields.
    report.strInputDirpath = s.astrDirpath[kInput];
    report.strOutputDirpath = s.astrDirpath[kOutput];
    report.strInputFilespec = s.astrFilespec[kInput];
    report.strOutputFilespec = s.astrFilespec[kOutput];
    report.caption = verb("Encrypting") + QLatin1Char(' ') + report.strInputFilespec;
    report.changed();
    // During a reliability test no confirmation is asked.
    if (!test.blnPerformingReliabilityTest) {
        const bool yes = ConfirmOperation(main, report);
        if (env.repaintMain) {
            env.repaintMain();
        }
        if (!yes) {
            return;
        }
    }
    // ProcessFiles does no work unless this or blnRandomnessReport is set, and ReopenReport clears
    // both.
    report.blnPerformingOperation = true;
    report.blnRandomnessReport = false;

    // In-place work on other drives skips the planning pass, so duplicate names or an empty total
    // are not looked for at this point.
    if (IsFloppy(report.strInputDirpath) || !s.blnOutputFilesSame) {
        // Tells a running reliability test that its run did not take place; outside a test it does
        // nothing.
        const auto refused = [&test] {
            if (test.blnPerformingReliabilityTest) {
                test.blnRunRefused = true;
            }
        };
        report.lngTotalInputFilesize = 0;
        report.blnGettingInputFilesizes = true;
        report.ProcessFiles();
        // No message here, as ProcessFiles has already shown the duplicate names.
        if (report.intOperationResult == -1) {
            refused();
            return;
        }
        const int64_t total = report.lngTotalInputFilesize;
        if (total == 0) {
            ui::ErrorBox(QStringLiteral("Total input filesize is 0 bytes."));
            refused();
            return;
        }
        // In place (only reached from a floppy) the temporary file goes to
        // the first fixed drive; new files go to the output folder, whose own
        // file system is asked (a drive letter here stands for many).
        const QString drive =
            s.blnOutputFilesSame ? files::FirstFixedDrive() : report.strOutputDirpath;
        double freeBytes = 0;
        // A function given by the environment replaces the system's own query.
        const bool known = env.freeSpace ? env.freeSpace(drive, freeBytes)
                                         : SystemFreeSpace(drive, freeBytes);
        if (!known) {
            ui::ErrorBox(QStringLiteral("Error when attempting to access drive ") +
                         files::ShownPath(drive));
            return;
        }
        // A text comes back only when space is short; no value means the operation may go on.
        if (const std::optional<QString> text = InsufficientSpaceText(files::ShownPath(drive), total, freeBytes)) {
            ui::MsgBox(*text, QStringLiteral("Insufficient disk space"), Buttons::Ok, Answer::Ok,
                       Icon::Exclamation);
            refused();
            return;
        }
    }
    // Placed after the last refusal, so an operation turned down above leaves the key as it was
    // entered.
    ExtendKeyTo64();
    report.blnGettingInputFilesizes = false;
    // Set before the run and kept by it: ProcessFiles zeroes runDone and the file figures but not
    // runTotal.
    report.progress.runTotal = TotalInputBytes(report.strInputDirpath, report.strInputFilespec,
                                               s.blnSubdirectories);
    report.progress.runDone = 0;
    // The window has to be up first, because ProcessFiles returns only when the run is over.
    if (env.showReport) {
        env.showReport();
    }
    report.ProcessFiles();
    report.buttons.copyCaption = QStringLiteral("Copy to clipboard");
    report.buttons.copyWidth = 2115;
    report.changed();
}

} // namespace vorlix::runner
