// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the reliability test.
#include "ReliabilityTest.h"

#include <QCoreApplication>

#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "FileSpec.h"
#include "Folders.h"
#include "KeyState.h"
#include "DoIt.h"
#include "MainScreen.h"
#include "ReportRun.h"
#include "UiCommon.h"
#include "Windows1252.h"
#include "safe_file.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cerrno>

namespace vorlix::reltest {

namespace {
// Runs the reliability test by driving the main screen's own encrypt and decrypt operations over
// the .tst files and comparing the results. Run repeats a pass through InPlaceRun or SeparateRun;
// each of them sets up the file specifications, calls DoIt twice and ends in FileComparison.
// Between passes Pause waits on the clock, then GenerateRandomTextKey replaces the key. The parts
// talk through shared state: the setup record, the held key, the report run and the flags of
// TheReliabilityTest. Run takes a restore point first and restores the setup last, since the
// passes overwrite it.
struct ReliabilityTr {
    Q_DECLARE_TR_FUNCTIONS(ReliabilityTest)
};
} // namespace

using operation::kInput;
using operation::kOutput;

namespace {

// These three live as long as the program, not as long as one ReliabilityTest, so a second test
// starts with the shorter pause.
int g_firstPauseMs = 5000;
int g_laterPauseMs = 4000;
bool g_pausedBefore = false; // the clock has ticked once since the start

// spec with its last three characters replaced by extension ("*.tst" ->
// "*.bak").
QString WithExtension(const QString &spec, const QString &extension) {
    // Counts characters and does not look for the dot, so both the old and the new extension must
    // be three characters long: "f1.tst" is cut to "f1." and "enc" makes it "f1.enc".
    return spec.left(spec.size() - 3) + extension;
}

// Removes the files of folder that match any of the specifications; files
// that cannot be removed are left.
void DeleteMatching(const QString &folder, const QStringList &specs) {
    const std::optional<QString> host = files::ToHost(folder);
    if (!host) {
        return;
    }
    for (const QString &name : files::ListFileNames(folder)) {
        for (const QString &spec : specs) {
            if (files::MatchesSpec(name, spec, false)) {
                (void)safefile::remove_file(
                    files::HostBytes(*host + QLatin1Char('/') + name).constData());
                // One match is enough; going on could try to remove the same file again for
                // another specification.
                break;
            }
        }
    }
}

QString ComparisonText(int64_t code) {
    // Zero or more is the position of the first difference, so 0 is a failure and not a success;
    // identical files give -1. A negative code without a case yields an empty text, but
    // FileComparison still counts it as a failure.
    if (code >= 0) {
        return ReliabilityTr::tr("Files differ at byte %1.").arg(code);
    }
    switch (code) {
    case -1:
        return ReliabilityTr::tr("identical");
    case -11:
        return ReliabilityTr::tr("Unable to open first file.");
    case -12:
        return ReliabilityTr::tr("Unable to open second file.");
    case -21:
        return ReliabilityTr::tr("Unable to read first file.");
    case -22:
        return ReliabilityTr::tr("Unable to read second file.");
    case -31:
        return ReliabilityTr::tr("First file is empty.");
    case -32:
        return ReliabilityTr::tr("Second file is empty.");
    default:
        return QString();
    }
}

} // namespace

QString IntroText() {
    return ReliabilityTr::tr("You have chosen to encrypt files with .tst extension in a subfolder named "
              "\"vorlixtest\", which indicates that you wish to perform the reliability test.");
}

QString ExplanationText(bool inPlace) {
    if (inPlace) {
        return ReliabilityTr::tr("In this test all specified .tst files are first copied to .bak files, then "
                  "the .tst files are encrypted, then decrypted, then the resulting .tst files "
                  "are compared to the .bak files.  If a difference exists then the test stops "
                  "at that point.");
    }
    return ReliabilityTr::tr("In this test all specified .tst files are encrypted to .enc files, then "
              "decrypted to .dec files, then the .dec files are compared to the .tst files. If "
              "a difference exists then the test stops at that point.");
}

QString KeysText() {
    return ReliabilityTr::tr("The first performance of the test uses the currently specified key. "
              "Subsequent performances use randomly-generated keys.");
}

std::optional<int> ParseRunCount(const QString &text, QString &problem) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    // Blanks around the number are ignored for its value but count towards the limit of nine
    // characters: " 12 " gives 12. A number too large for toLongLong clears ok and is refused like
    // other bad text.
    if (text.trimmed().isEmpty() || !ok || n < 1 || n > 32767 || text.size() > 9) {
        problem = ReliabilityTr::tr("Type how many times to perform the test, from 1 to 32767.");
        return std::nullopt;
    }
    // Cleared on success, so a caller can show problem as it stands after either outcome.
    problem.clear();
    return int(n);
}

uint32_t RandomBetween(uint32_t lo, uint32_t hi, const keys::RandomSource &source) {
    // The count passed on includes both ends: 32 to 122 makes 91 values, of which 0 stands for 32
    // and 90 for 122.
    return lo + keys::UniformBelow(hi - lo + 1, source);
}

void GenerateRandomTextKey(const keys::RandomSource &source) {
    keys::KeyState &k = keys::TheKey();
    // The old key has to go before the new one is stored, as erasing later would wipe the new one.
    // The draws follow a fixed order, first the length, then the kind, then one for each
    // character, so a source that repeats its bytes repeats the key.
    keys::EraseKey();
    const uint32_t length = 16 + RandomBetween(0, 48, source);
    const bool keyboard = RandomBetween(0, 9, source) != 0;
    keys::KeyText key;
    for (uint32_t i = 0; i < length; ++i) {
        key.push_back(uint8_t(RandomBetween(32, keyboard ? 122 : 255, source)));
    }
    k.Key = key;
    // The header and the failure message read the key from LastRawText, so it must hold the same
    // bytes as Key.
    k.LastRawText.assign(key.data(), key.size());
    k.Source = keyboard ? keys::KeySource::Keyboard : keys::KeySource::Keyfile;
}

void SetPauseForTesting(int firstMs, int laterMs) {
    g_firstPauseMs = firstMs;
    g_laterPauseMs = laterMs;
    g_pausedBefore = false;
}

ReliabilityTest::ReliabilityTest(ReliabilityEnvironment env) : env_(std::move(env)) {
    clock.setObjectName("Clock");
    clock.setSingleShot(false);
    // The tick just raises the flag; the waiting loop in Pause sees it and stops the clock. The
    // handler captures this, which is sound because clock is a member and goes away with the
    // object.
    QObject::connect(&clock, &QTimer::timeout, [this] {
        blnGenerateNextKey = true;
        if (!g_pausedBefore) { // 5000 ms the first time, then 4000 for good
            g_pausedBefore = true;
            clock.setInterval(g_laterPauseMs);
        }
    });
}

void ReliabilityTest::Append(const QString &text) {
    env_.report->AppendToReport(text, true);
}

void ReliabilityTest::ShowSettings() {
    env_.main->ShowBothStatus();
    if (env_.refreshMain) {
        env_.refreshMain();
    }
}

bool ReliabilityTest::DoIt() {
    operation::ReliabilityFlags &flags = operation::TheReliabilityTest();
    runner::ReportRun &report = *env_.report;
    // Cleared before the operation, so that whatever stands in these flags afterwards was set by
    // this operation and not by the one before.
    flags.blnRunRefused = false;
    report.blnPerformingOperation = false;
    report.blnStop = false;
    setup::DoIt(*env_.operation);
    // A check that refused the run before it set out counts as a refusal
    // too: the runner has said why.
    if (flags.blnRunRefused || !report.blnPerformingOperation) {
        // A refusal is not a failed comparison. The false result makes the pass return Ended, and
        // Run then leaves out the summary.
        flags.blnReliabilityTestFailed = false;
        return false;
    }
    if (report.blnStop) {
        // Remembered apart from blnStop, which the next DoIt clears; InPlaceRun uses it to tell a
        // stop from a refusal.
        stopped_ = true;
        return false;
    }
    return true;
}

ReliabilityTest::RunOutcome ReliabilityTest::InPlaceRun(int run) {
    operation::SetupRecord &s = env_.main->setup;
    const QString folder = s.astrDirpath[kInput], spec = s.astrFilespec[kInput];
    // Each run sets its own output side: in place, in the test folder.
    s.astrDirpath[kOutput] = folder;
    s.astrFilespec[kOutput] = spec;
    s.blnOutputFilesSame = true;
    // The copies must exist before the first DoIt, because encrypting in place overwrites the .tst
    // files and leaves the .bak files as the one record of their contents. If copying fails,
    // nothing has been encrypted yet.
    if (files::CopyMatchingFiles(folder, spec, folder, WithExtension(spec, QStringLiteral("bak")),
                                 true) != 0) {
        ui::ErrorBox(ReliabilityTr::tr("Unable to copy specified .tst files to .bak files."));
        return RunOutcome::Ended;
    }
    const auto stoppedMessage = [this] {
        // Silent after a refusal; the warning about a mixture of encrypted and plain files applies
        // to a run that was stopped part way.
        if (stopped_) {
            ui::MsgBox(ReliabilityTr::tr("Since the output files have the same names as the input files, \nit "
                          "is likely that some of the .tst files will be encrypted \nand some "
                          "not.  You may wish to set up the .tst files again."),
                       ReliabilityTr::tr("Reliability test stopped"), ui::Buttons::Ok, ui::Answer::Ok,
                       ui::Icon::Information);
        }
    };
    if (!DoIt()) {
        stoppedMessage();
        return RunOutcome::Ended;
    }
    // Run switched the function to encryption before this pass, so the first DoIt encrypts and the
    // second, on the same names, decrypts.
    env_.main->SetFunction(false);
    if (!DoIt()) {
        stoppedMessage();
        return RunOutcome::Ended;
    }
    // Must be set before the comparison: the header prints this number, and both the header and
    // the failure message use it to decide whether the key may be shown.
    operation::TheReliabilityTest().intReliabilityTestNum = run;
    FileComparison(QStringLiteral("bak"));
    return RunOutcome::Done;
}

ReliabilityTest::RunOutcome ReliabilityTest::SeparateRun(int run) {
    operation::SetupRecord &s = env_.main->setup;
    const QString tst = s.astrFilespec[kInput];
    // Each run sets its own output side: new files in the test folder.
    s.astrDirpath[kOutput] = s.astrDirpath[kInput];
    s.astrFilespec[kOutput] = WithExtension(tst, QStringLiteral("enc"));
    s.blnOutputFilesSame = false;
    ShowSettings();
    if (!DoIt()) {
        return RunOutcome::Ended;
    }
    env_.main->SetFunction(false);
    // The files just written become the input. The order matters, since the input takes over
    // "*.enc" before the output changes to "*.dec". The input specification stays at "*.enc" after
    // the pass, and Pause puts it back for the next one.
    s.astrFilespec[kInput] = s.astrFilespec[kOutput];
    s.astrFilespec[kOutput] = WithExtension(s.astrFilespec[kInput], QStringLiteral("dec"));
    ShowSettings();
    if (!DoIt()) {
        return RunOutcome::Ended;
    }
    operation::TheReliabilityTest().intReliabilityTestNum = run;
    FileComparison(QStringLiteral("tst"));
    return RunOutcome::Done;
}

bool ReliabilityTest::Pause(bool inPlace) {
    runner::ReportRun &report = *env_.report;
    report.buttons.stopVisible = true;
    report.buttons.closeVisible = false;
    report.buttons.lblPausedDone = QCoreApplication::translate("ReportRun", "Paused");
    if (!inPlace) {
        report.buttons.stopCaption = QCoreApplication::translate("ReportRun", "Stop");
        report.buttons.stopWidth = 1000;
    }
    report.changed();
    Append(QStringLiteral("\n") + ReliabilityTr::tr("OK so far ... "));
    // Lowered before the clock starts, because a flag left over from earlier would end the wait at
    // once.
    blnGenerateNextKey = false;
    clock.start(g_pausedBefore ? g_laterPauseMs : g_firstPauseMs);
    // Sleeps until an event arrives and keeps the windows responsive meanwhile. Two things end the
    // loop: the tick of the clock, and the onStop handler that Run installs, which raises the same
    // flag.
    while (!blnGenerateNextKey) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    clock.stop();
    blnGenerateNextKey = false;
    report.buttons.lblPausedDone.clear();
    report.changed();
    // Since a tick and a stop raise the same flag, blnStop has to tell them apart.
    if (report.blnStop) {
        stopped_ = true;
        return false;
    }
    if (!inPlace) {
        report.buttons.stopCaption = QCoreApplication::translate("ReportRun", "Stop at next file");
        report.buttons.stopWidth = 2300;
        report.changed();
        operation::SetupRecord &s = env_.main->setup;
        // Undoes the shift made by SeparateRun: "*.enc" as input becomes "*.tst" again and the
        // output becomes "*.enc". An in-place test keeps its names from pass to pass and needs no
        // such step.
        const QString tst = WithExtension(s.astrFilespec[kInput], QStringLiteral("tst"));
        s.astrFilespec[kInput] = tst;
        s.astrFilespec[kOutput] = WithExtension(tst, QStringLiteral("enc"));
        ShowSettings();
    }
    return true;
}

void ReliabilityTest::Run() {
    setup::MainScreen &main = *env_.main;
    operation::SetupRecord &s = main.setup;
    runner::ReportRun &report = *env_.report;
    operation::ReliabilityFlags &flags = operation::TheReliabilityTest();

    main.TakeRestorePoint(); // restored at the end, as "Restore setup" does
    s.astrDirpath[kOutput] = s.astrDirpath[kInput];
    s.astrFilespec[kOutput] = s.astrFilespec[kInput];
    const bool inPlace = s.blnOutputFilesSame;
    main.labels.menuEnabled = false;
    if (env_.showStatus) {
        env_.showStatus(env_.performingText);
    }
    ShowSettings();

    flags.blnReliabilityTestFailed = false;
    flags.blnRunRefused = false;
    stopped_ = false;
    const int runs = flags.intNumReliabilityTests;
    // Kept so it can be put back after the loop; the handler set below captures this and must not
    // stay on the report run once the test is over.
    const std::function<void()> previousOnStop = report.services.onStop;
    report.services.onStop = [this] {
        blnGenerateNextKey = true;
        clock.stop();
    };
    bool ended = false;
    for (int t = 1; t <= runs; ++t) {
        // Leftovers of the previous pass or of an earlier test are cleared first, so that the
        // comparison reads files made in this pass.
        DeleteMatching(s.astrDirpath[kInput],
                       {QStringLiteral("*.enc"), QStringLiteral("*.dec"), QStringLiteral("*.bak")});
        main.SetFunction(true);
        main.SetSubfolders(false);
        if ((inPlace ? InPlaceRun(t) : SeparateRun(t)) == RunOutcome::Ended) {
            ended = true;
            break;
        }
        // A failed comparison still returns Done, so it is caught here by its flag. Leaving before
        // Pause also means no new key is drawn after the last pass: three runs have two pauses and
        // two random keys.
        if (t == runs || flags.blnReliabilityTestFailed) {
            break;
        }
        if (!Pause(inPlace)) {
            ended = true;
            break;
        }
        GenerateRandomTextKey();
    }
    report.services.onStop = previousOnStop;

    report.buttons.stopVisible = false;
    report.buttons.closeVisible = true;
    report.changed();
    if (!ended && !flags.blnReliabilityTestFailed) {
        // With more than 11 files FileComparison closes the report with a second header that has
        // no line break at its end, so one more break is needed to leave a blank line before the
        // summary.
        if (main.intNumFiles > 11) {
            Append(QStringLiteral("\n"));
        }
        const QString performed =
            runs == 1   ? ReliabilityTr::tr("The reliability test was performed once.")
            : runs == 2 ? ReliabilityTr::tr("The reliability test was performed twice.")
                        : ReliabilityTr::tr("The reliability test was performed %1 times.").arg(runs);
        Append(QStringLiteral("\n") + performed + QStringLiteral("\n") +
               ReliabilityTr::tr("All decrypted files were found to be identical with the original files."));
    }

    if (env_.showStatus) {
        env_.showStatus(QString());
    }
    main.labels.menuEnabled = true;
    // Comes before refreshMain, so that the window shows the restored setup and not the names of
    // the last pass.
    main.RestoreSetup(); // the setup as it was, and no key
    if (env_.refreshMain) {
        env_.refreshMain();
    }
}

void ReliabilityTest::WriteTestHeader() {
    const operation::ReliabilityFlags &flags = operation::TheReliabilityTest();
    const setup::MainScreen &main = *env_.main;
    QString header;
    if (flags.intNumReliabilityTests > 1) {
        header += ReliabilityTr::tr("Reliability test #%1 of %2")
                      .arg(flags.intReliabilityTestNum)
                      .arg(flags.intNumReliabilityTests) +
                  QLatin1Char('\n');
    }
    header += (main.intNumFiles == 1 ? ReliabilityTr::tr("%1 test file in %2") : ReliabilityTr::tr("%1 test files in %2"))
                  .arg(main.intNumFiles)
                  .arg(files::ShownPath(main.setup.astrDirpath[kInput])) +
              QLatin1Char('\n');
    const keys::KeyState &k = keys::TheKey();
    // Without a keyIsText callback the key counts as non-text, and its length alone is written.
    const bool text =
        env_.keyIsText && env_.keyIsText(k.LastRawText.data(), int32_t(k.LastRawText.size()));
    const qsizetype bytes = qsizetype(k.LastRawText.size());
    if (!text) {
        header += ReliabilityTr::tr("%1-byte non-text key").arg(bytes);
    } else if (flags.intReliabilityTestNum <= 1) {
        header += ReliabilityTr::tr("%1-byte text key").arg(bytes); // the user's own key is not shown
    } else {
        header += ReliabilityTr::tr("%1-byte text key: ").arg(bytes);
        for (size_t i = 0; i < k.LastRawText.size(); ++i) {
            // Converted byte by byte, so one byte of the key gives one character, including those
            // above 127.
            const char32_t c = keys::FromWindows1252(k.LastRawText[i]);
            header += QString::fromUcs4(&c, 1);
        }
    }
    Append(header);
}

void ReliabilityTest::FileComparison(const QString &extension) {
    runner::ReportRun &report = *env_.report;
    operation::ReliabilityFlags &flags = operation::TheReliabilityTest();
    report.caption = ReliabilityTr::tr("Comparison of decrypted files with original files");
    report.buttons.lblPausedDone.clear();
    report.ClearReport();
    WriteTestHeader();
    Append(QStringLiteral("\n\n"));
    report.blnComparisonClose = true;
    report.changed();
    if (env_.beforeComparison) {
        env_.beforeComparison(flags.intReliabilityTestNum);
    }
    const QString folder = env_.main->setup.astrDirpath[kInput];
    const QStringList outputs = report.astrOutputNames;
    for (const QString &f : outputs) {
        // Builds the partner's name from the output name: "f3.dec" with "tst" gives "f3.tst", and
        // in place "f3.tst" with "bak" gives "f3.bak".
        const QString first = f.left(f.size() - 3) + extension;
        Append(first + QStringLiteral(", ") + f + QStringLiteral(": "));
        int64_t code = files::CompareFiles(folder + first, folder + f);
        // CompareFiles reports an empty file as an error, so an empty test file would fail even
        // when it came back empty. Both lengths must be 0 for this; if one file has contents, the
        // code stands and the test fails.
        if ((code == -31 || code == -32) && files::FileLength(folder + first) == 0 &&
            files::FileLength(folder + f) == 0) {
            code = -1; // two empty files are identical
        }
        Append(ComparisonText(code) + QLatin1Char('\n'));
        // A file that cannot be opened or read counts as a failure just like a difference, and the
        // files after it are not compared.
        if (code != -1) {
            // The user's own key is not shown; the line says so.
            QString key = ReliabilityTr::tr(" (your own key: not shown)");
            if (flags.intReliabilityTestNum > 1) {
                key.clear();
                const keys::KeyState &k = keys::TheKey();
                for (size_t i = 0; i < k.LastRawText.size(); ++i) {
                    // Written as decimal numbers with a blank after each, so bytes 65 and 10
                    // appear as "65 10 " and unprintable ones stay readable.
                    key += QString::number(k.LastRawText[i]) + QLatin1Char(' ');
                }
            }
            Append(QStringLiteral("\n") + ReliabilityTr::tr("Reliability test failed.") + QStringLiteral("\n") +
                   ReliabilityTr::tr("Ascii values of bytes in key:") + key + QLatin1Char('\n'));
            // Run reads this flag to leave its loop and to hold back the summary.
            flags.blnReliabilityTestFailed = true;
            report.StopClicked();
            break;
        }
    }
    if (env_.main->intNumFiles > 11) {
        Append(QStringLiteral("\n"));
        WriteTestHeader();
    }
}

} // namespace vorlix::reltest
