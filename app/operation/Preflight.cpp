// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the checks before an operation.
#include "Preflight.h"

#include "DrivePaths.h"
#include "EraseMedium.h"
#include "FileSpec.h"
#include "Folders.h"
#include "KeyState.h"
#include "TextHelpers.h"
#include "UiCommon.h"

namespace vorlix::operation {

using ui::Answer;
using ui::Buttons;
using ui::Icon;

namespace {

// Only the first character counts: "a:\" and "B:\" pass, "C:\" does not, and an empty path is no
// floppy.
bool IsFloppy(const QString &path) {
    return !path.isEmpty() && path[0].toUpper() <= QLatin1Char('B');
}

bool SystemFreeSpace(const QString &drive, double &freeBytes) {
    double total = 0;
    return files::GetDiskFreeSpace(drive, freeBytes, total) == 0;
}

} // namespace

// One set of flags for the whole program. They keep their values from one operation to the next,
// so whoever sets one must also clear it.
ReliabilityFlags &TheReliabilityTest() {
    static ReliabilityFlags flags;
    return flags;
}

// True for encrypting "*.tst" in "C:\vorlixtest\" without subfolders. It is false while a test is
// being performed, so the runs of the test do not offer another. The folder's ending must match in
// case; the extension need not.
bool MarksReliabilityTest(const SetupRecord &s) {
    const QString &folder = s.astrDirpath[kInput];
    const QString &spec = s.astrFilespec[kInput];
    const qsizetype dot = spec.lastIndexOf(QLatin1Char('.'));
    return !folder.isEmpty() && folder[0].toUpper() >= QLatin1Char('C') &&
           folder.endsWith(QLatin1String("vorlixtest\\")) && s.blnEncrypt &&
           !TheReliabilityTest().blnPerformingReliabilityTest && !s.blnSubdirectories && dot >= 0 &&
           spec.mid(dot + 1).compare(QLatin1String("tst"), Qt::CaseInsensitive) == 0;
}

// Tells the user itself why the folder cannot be used, so a caller only has to stop on false. A
// folder with subfolders but no matching files passes; CheckOperation decides later whether that
// is enough.
bool CheckInputFolder(const SetupRecord &setup, const QString &spec) {
    QString error;
    int64_t total = 0;
    const int32_t count =
        files::CountFiles(setup.astrDirpath[kInput], spec, false, error, total);
    const int32_t subs = files::CountSubfolders(setup.astrDirpath[kInput], false, false, error);
    // A count of -1 means failure, not emptiness, and needs its own message.
    if (count == -1 || subs == -1) {
        ui::MsgBox(QStringLiteral("Cannot access the input folder."), QStringLiteral("Error"),
                   Buttons::Ok, Answer::Ok, Icon::Critical);
        return false;
    }
    if (count != 0 || subs != 0) {
        return true;
    }
    ui::MsgBox(
        spec == QLatin1String("*.*")
            ? QStringLiteral("The input folder contains no files and no subfolders.")
            : QStringLiteral("The input folder contains no matching files and no subfolders."),
        QStringLiteral("Empty folder"), Buttons::Ok, Answer::Ok, Icon::Exclamation);
    return false;
}

// Repeats the key in place until it has 64 characters: "abc" becomes 21 times "abc" and a final
// "a". An empty key is left alone, which also keeps i % n from dividing by zero. A key of 64 or
// more is unchanged, so a second call does nothing.
void ExtendKeyTo64() {
    keys::KeyText &key = keys::TheKey().Key;
    const size_t n = key.size();
    if (n == 0 || n >= 64) {
        return;
    }
    keys::KeyText longer;
    for (size_t i = 0; i < 64; ++i) {
        longer.push_back(key[i % n]);
    }
    key = longer;
}

// Adds up the lengths of the matching files, going down into the subfolders on request. A folder
// that cannot be listed adds 0, so the sum can be too low without any sign of it.
int64_t TotalInputBytes(const QString &folder, const QString &spec, bool subfolders) {
    const QString base = files::AddTrailingBackslash(folder);
    QStringList names, folders;
    QString error;
    if (!files::ListFolder(base, names, folders, error)) {
        return 0;
    }
    int64_t total = 0;
    for (const QString &name : names) {
        if (files::MatchesSpec(name, spec, false)) {
            // A negative length is taken as 0, so that it cannot reduce the sum.
            total += std::max<int64_t>(0, files::FileLength(base + name));
        }
    }
    if (subfolders) {
        for (const QString &sub : folders) {
            total += TotalInputBytes(base + sub, spec, true);
        }
    }
    return total;
}

// Asks the user whether to go on; anything but Yes counts as no. The caller passes replaced as 0
// when nothing will be replaced, and that paragraph is then left out.
bool ConfirmOperation(const SetupRecord &s, int64_t replaced) {
    QString error;
    int64_t size = 0;
    const int32_t n =
        !s.selection.isEmpty()
            ? int32_t(s.selection.size())
            : files::CountFiles(s.astrDirpath[kInput], s.astrFilespec[kInput], false, error, size);
    if (n < 0) {
        ui::ErrorBox(QStringLiteral("Error when attempting to count files in ") +
                     files::ShownPath(s.astrDirpath[kInput]) + QLatin1Char('.'));
        return false;
    }
    OperationArgs args;
    // Names are shown escaped, as in the report.
    args.inputFolder = files::PrintableName(files::ShownPath(s.astrDirpath[kInput]));
    args.inputSpec = files::PrintableName(s.astrFilespec[kInput]);
    args.outputFolder = files::PrintableName(files::ShownPath(s.astrDirpath[kOutput]));
    args.outputSpec = files::PrintableName(s.astrFilespec[kOutput]);
    args.encrypting = s.blnEncrypt;
    args.subfolders = s.blnSubdirectories;
    args.inPlace = s.blnOutputFilesSame;
    ui::MessageBoxRequest r;
    r.form = QStringLiteral("frmConfirmOperation");
    r.title = QStringLiteral("Confirm operation");
    if (!s.selection.isEmpty()) {
        // Chosen files: said as such, and listed.
        args.inputSpec = QStringLiteral("the chosen files");
        r.text = DescribeOperation(args, s.selection.size()) + QStringLiteral("\n");
        // Up to 12 names are listed in full. With 13 only 10 are shown, followed by "and 3 more",
        // so the last line never stands for just one or two files.
        const int listed = s.selection.size() > 12 ? 10 : int(s.selection.size());
        for (int i = 0; i < listed; ++i) {
            r.text += QStringLiteral("\n") + files::PrintableName(files::ShownPath(s.selection[i]));
        }
        if (listed < s.selection.size()) {
            r.text += QStringLiteral("\n") + QStringLiteral("and %1 more").arg(s.selection.size() - listed);
        }
    } else {
        r.text = DescribeOperation(args, n);
    }
    if (replaced > 0 && !args.inPlace) {
        // Said before it happens.
        r.text += QStringLiteral("\n\n") + ReplacedFilesText(replaced);
    }
    if (args.inPlace) {
        if (const QString w = files::OverwriteWarningForFolder(s.astrDirpath[kInput]); !w.isEmpty()) {
            r.text += QStringLiteral("\n\n") + w;
        }
    }
    r.informative = PerformQuestion(args.encrypting);
    r.buttons = Buttons::YesNo;
    r.defaultButton = Answer::Yes;
    return ui::current().form(r, nullptr) == Answer::Yes;
}

// Runs the checks in order and stops at the first that fails, after telling the user. The hooks in
// env are optional. Only on Run is op complete, with its key; facts is filled once the plan has
// been made, so an early refusal leaves it as it came.
Preflight CheckOperation(const PreflightEnvironment &env, Operation &op, PlanFacts &facts) {
    SetupRecord &s = *env.setup;
    ReliabilityFlags &test = TheReliabilityTest();
    const auto verb = [&s](const char *w) {
        return files::TxtEncDec(QLatin1String(w), s.blnEncrypt);
    };
    // Used for the refusals after planning: if the run belongs to a reliability test, the test
    // learns through blnRunRefused that its run did not take place.
    const auto refused = [&test] {
        if (test.blnPerformingReliabilityTest) {
            test.blnRunRefused = true;
        }
        return Preflight::Refused;
    };

    if (s.astrDirpath[kInput].isEmpty() || s.astrFilespec[kInput].isEmpty()) {
        ui::ErrorBox(QStringLiteral("Input file(s) not specified."));
        return Preflight::Refused;
    }
    // A selection names its files itself: the plan below tells what of it
    // is there.
    const bool selection = !s.selection.isEmpty();
    // In place, a folder that holds only what an interrupted run left (its
    // numbered files) has work: the run puts it right.
    const bool leftovers = [&] {
        // New files leave no such work in the input folder, and a selection names its files
        // itself, so neither needs the extra listing.
        if (!s.blnOutputFilesSame || selection) {
            return false;
        }
        Operation probe;
        probe.encrypting = s.blnEncrypt;
        probe.inputFolder = s.astrDirpath[kInput];
        probe.inputSpec = s.astrFilespec[kInput];
        probe.inPlace = true;
        probe.subfolders = s.blnSubdirectories;
        return OperationCore(probe).plan().numberedFiles > 0;
    }();
    // The order matters: with a selection or leftovers the folder check is not called at all,
    // because it would show its message about an empty folder.
    const bool inputUsable =
        selection || leftovers ||
        (env.checkInputFolder ? env.checkInputFolder(s.astrFilespec[kInput])
                              : CheckInputFolder(s, s.astrFilespec[kInput]));
    if (!inputUsable) {
        return Preflight::Refused;
    }
    QString error;
    int64_t size = 0;
    // With subfolders included, no match at the top is no reason to stop, since files may lie
    // deeper.
    if (!selection && !leftovers &&
        files::CountFiles(s.astrDirpath[kInput], s.astrFilespec[kInput], false, error, size) ==
            0 &&
        !s.blnSubdirectories) {
        ui::MsgBox(QStringLiteral("The input folder contains no matching files."),
                   QStringLiteral("Nothing to do"), Buttons::Ok, Answer::Ok, Icon::Exclamation);
        return Preflight::Refused;
    }
    if (keys::TheKey().Source == keys::KeySource::None) {
        ui::MsgBox(QStringLiteral("Please specify the ") + verb("encryption") +
                       QStringLiteral(" key."),
                   verb("Encryption") + QStringLiteral(" key not specified"));
        return Preflight::Refused;
    }
    // This comes before the output fields are checked, so the test can be offered while they are
    // still empty.
    if (env.offerReliabilityTest && MarksReliabilityTest(s)) {
        env.offerReliabilityTest();
        if (env.repaintMain) {
            env.repaintMain();
        }
        if (test.blnCancel) {
            return Preflight::TestHandled;
        }
        if (test.blnPerformingReliabilityTest) {
            if (test.intNumReliabilityTests > 0 && env.runReliabilityTest) {
                env.runReliabilityTest();
            }
            // Cleared after the test, or later ordinary operations would skip the confirmation and
            // never be offered a test again.
            test.blnPerformingReliabilityTest = false;
            return Preflight::TestHandled;
        }
    }
    if (s.astrDirpath[kOutput].isEmpty() || s.astrFilespec[kOutput].isEmpty()) {
        ui::ErrorBox(QStringLiteral("Output file(s) not specified."));
        return Preflight::Refused;
    }
    // One folder by its letters regardless of case, and, where both exist,
    // the same folder on the disk (here two names may differ only in case).
    if (s.astrDirpath[kOutput].compare(s.astrDirpath[kInput], Qt::CaseInsensitive) == 0 &&
        files::SameFolder(s.astrDirpath[kOutput], s.astrDirpath[kInput]) &&
        s.astrFilespec[kOutput].compare(s.astrFilespec[kInput], Qt::CaseInsensitive) == 0) {
        // Same folder and same specification mean that each file would be written over its own
        // input, so the run is turned into one in place. op.inPlace is read from the setup below,
        // so the switch has to reach the setup by then.
        if (s.blnOutputFilesSame) {
            // in place already
        } else if (env.switchToInPlace) {
            env.switchToInPlace();
        } else {
            s.blnOutputFilesSame = true;
        }
    }
    // With subfolders and another output folder, the output folder receives
    // the same tree of folders.
    op = Operation();
    op.encrypting = s.blnEncrypt;
    op.inputFolder = s.astrDirpath[kInput];
    op.inputSpec = s.astrFilespec[kInput];
    op.outputFolder = s.astrDirpath[kOutput];
    op.outputSpec = s.astrFilespec[kOutput];
    op.inPlace = s.blnOutputFilesSame;
    op.subfolders = s.blnSubdirectories;
    op.mirrorTree = op.subfolders && !op.inPlace;
    // In place every file is meant to be replaced, so the wish to keep existing files applies only
    // to new outputs.
    op.noClobber = env.noClobber && !op.inPlace;
    op.inputFiles = s.selection;
    // Chosen files whose output folder is their input folder get their new
    // outputs beside them, each in its own folder.
    op.outputBeside = !s.selection.isEmpty() && !op.inPlace &&
                      s.astrDirpath[kOutput] == s.astrDirpath[kInput];
    {
        // Listed, not touched: the estimate, the duplicates and what would
        // be replaced.
        OperationCore planner(op);
        // The planner ends with this block and only its facts are kept.
        facts = planner.plan();
    }
    if (!facts.overlap.isEmpty()) {
        ui::ErrorBox(facts.overlap);
        return refused();
    }
    if (selection && facts.matchingFiles == 0) {
        ui::MsgBox(QStringLiteral("None of the chosen files is there any more."),
                   QStringLiteral("Nothing to do"), Buttons::Ok, Answer::Ok, Icon::Exclamation);
        return Preflight::Refused;
    }
    if (env.argumentsSet) {
        env.argumentsSet();
    }
    if (!test.blnPerformingReliabilityTest) {
        // When existing files are kept, nothing is replaced, so the question is given 0 and does
        // not mention it. A reliability test asks no question at all.
        const bool yes = ConfirmOperation(s, op.noClobber ? 0 : facts.replacedFiles);
        if (env.repaintMain) {
            env.repaintMain();
        }
        if (!yes) {
            return Preflight::Refused;
        }
    }
    // Two inputs with one output name would leave only one result. Plan fills this pair only for
    // new files, so a run in place passes.
    if (!facts.duplicateA.isEmpty()) {
        ui::ErrorBox(QStringLiteral("Output file specification \"") + op.outputSpec +
                     QStringLiteral("\" produces duplicate output filenames!") +
                     QStringLiteral("\n\n") + facts.duplicateA + QStringLiteral("\n") +
                     facts.duplicateB);
        return refused();
    }
    if (IsFloppy(op.inputFolder) || !op.inPlace) {
        // In place one file's temporary copy needs room at a time; new files all need it together.
        // For files of 3, 5 and 4 MB that is 5 MB in place and 12 MB otherwise.
        const int64_t total = op.inPlace ? facts.largestFile : facts.totalBytes;
        if (total == 0) {
            ui::ErrorBox(QStringLiteral("Total input filesize is 0 bytes."));
            return refused();
        }
        // In place (only reached from a floppy) the temporary file lies
        // beside the input; new files go to the output folder, whose own file
        // system is asked (a drive letter here stands for many).
        const QString drive = op.inPlace ? op.inputFolder : op.outputFolder;
        double freeBytes = 0;
        const bool known = env.freeSpace ? env.freeSpace(drive, freeBytes)
                                         : SystemFreeSpace(drive, freeBytes);
        // Free space that cannot be found out stops the run; it is not taken as enough.
        if (!known) {
            ui::ErrorBox(QStringLiteral("Error when attempting to access drive ") +
                         files::ShownPath(drive));
            return Preflight::Refused;
        }
        if (const std::optional<QString> text =
                InsufficientSpaceText(files::ShownPath(drive), total, freeBytes)) {
            ui::MsgBox(*text, QStringLiteral("Insufficient disk space"), Buttons::Ok, Answer::Ok,
                       Icon::Exclamation);
            return refused();
        }
    }
    // Left until every check has passed, because it changes the program's own key: after a refusal
    // the key is still as it was entered.
    ExtendKeyTo64();
    const keys::KeyText &key = keys::TheKey().Key;
    // op gets the extended key, and only here; the plans above were made without one.
    op.key.assign(key.data(), key.size());
    return Preflight::Run;
}

} // namespace vorlix::operation
