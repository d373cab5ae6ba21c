// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the reliability test on many real files: both modes, several
// runs, through the real runner and engine, without windows.
//
//   reltest_bench [--files N] [--runs R] [--dir DIR]
//
// Copies N files (Python sources and documentation of this system, each
// below 1 MiB) into DIR/vorlixtest as .tst files and runs the test R times
// in place and R times with separate files, with the pause between runs
// shortened to 10 ms. Prints for each mode whether it passed, the seconds
// it took and the megabytes compared.
#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "EngineBinding.h"
#include "KeyState.h"
#include "DoIt.h"
#include "MainScreen.h"
#include "Preflight.h"
#include "ReliabilityTest.h"
#include "ReportRun.h"
#include "ScriptedUi.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>

using namespace vorlix;

// Builds a folder of real files, wires a main screen, a report and the reliability test together
// by hand, and passes them to setup::DoIt once per mode. The environments hold plain pointers and
// a captured reference to these locals, so all of them must outlive the loop. The engine and its
// buffers come first and are released after the last mode. The exit status is 1 when the
// preparation or either mode fails.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // This variable and operation further down share names with namespaces; files:: and
    // operation:: still work, because lookup before :: passes over variables.
    int files = 300, runs = 3;
    QString dir = QDir::tempPath() + "/vorlix-reltest-bench";
    // Options are read as name and value pairs. An unknown name is skipped with its value, and a
    // last name without a value is ignored: "--files 50 --runs" leaves runs at 3.
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray a = argv[i];
        if (a == "--files") {
            files = std::max(1, std::atoi(argv[i + 1]));
        } else if (a == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (a == "--dir") {
            dir = QString::fromLocal8Bit(argv[i + 1]);
        }
    }
    // The order matters: buffers are allocated only once the libraries are found and the engine is
    // loaded.
    if (!files::CheckCompanionLibraries().isEmpty() || !operation::LoadEngine().isEmpty() ||
        !operation::AllocateBuffers()) {
        std::fprintf(stderr, "the engine or a companion library is missing\n");
        return 1;
    }
    // Answers nothing: any message box would be an unexpected prompt.
    ui::ScriptedUi user;
    // The handler only prints; it neither ends the run nor counts as a failure itself.
    ui::ScriptedUi::SetFailureHandler(
        [](const QString &m) { std::fprintf(stderr, "unexpected: %s\n", qPrintable(m)); });

    const QString folder = dir + "/vorlixtest";
    // The whole of dir is deleted here and again at the end, so --dir must name a folder with
    // nothing to keep.
    QDir(dir).removeRecursively();
    QDir().mkpath(folder);
    int copied = 0;
    qint64 bytes = 0;
    for (const QString &root : {QStringLiteral("/usr/lib/python3"),
                                QStringLiteral("/usr/share/doc"), QStringLiteral("/usr/lib")}) {
        QDirIterator it(root, {"*.py", "*.txt", "copyright", "*.md"}, QDir::Files,
                        QDirIterator::Subdirectories);
        // The count runs on across the roots. /usr/lib also contains /usr/lib/python3, so a file
        // may come up twice; numbering by copied gives each copy its own name.
        while (it.hasNext() && copied < files) {
            const QFileInfo f(it.next());
            if (f.size() > 0 && f.size() < (1 << 20) &&
                QFile::copy(f.filePath(), QStringLiteral("%1/f%2.tst").arg(folder).arg(copied))) {
                bytes += f.size();
                ++copied;
            }
        }
    }
    std::printf("%d real files, %.1f MB, %d runs per mode\n", copied, double(bytes) / 1e6, runs);

    reltest::SetPauseForTesting(10, 10);
    setup::MainScreen::Environment env;
    env.version = "1.01";
    env.notSpecified = "(not specified)";
    env.nextRunSetupPath = files::FromHost(dir + "/vorlix.opn");
    env.randomness = [](const QString &path, int32_t min) { return files::Fr(path, min); };
    env.eraseKey = [] { keys::ForgetKey(); };
    setup::MainScreen main(env);
    main.InitialiseSetup();
    main.FinishStartup();
    runner::ReportRun report(main.setup, &main.intNumFiles);
    setup::OperationEnvironment operation;
    operation.main = &main;
    operation.report = &report;
    reltest::ReliabilityEnvironment e;
    e.main = &main;
    e.report = &report;
    e.operation = &operation;
    e.keyIsText = [](const uint8_t *k, int32_t n) { return operation::KeyIsText(k, n); };
    reltest::ReliabilityTest test(e);
    // Takes the place of the user's answer: clears a cancel left from the mode before and asks for
    // the given number of runs.
    operation.offerReliabilityTest = [runs] {
        operation::ReliabilityFlags &f = operation::TheReliabilityTest();
        f.blnCancel = false;
        f.blnPerformingReliabilityTest = true;
        f.intNumReliabilityTests = runs;
    };
    operation.runReliabilityTest = [&test] { test.Run(); };

    int failures = 0;
    for (bool inPlace : {true, false}) {
        operation::SetupRecord &s = main.setup;
        s.blnEncrypt = true;
        s.blnSubdirectories = false;
        s.blnOutputFilesSame = inPlace;
        // Both modes stay in one folder; separate files differ from their inputs only by
        // extension.
        s.astrDirpath[operation::kInput] = s.astrDirpath[operation::kOutput] =
            files::FromHost(folder + "/");
        s.astrFilespec[operation::kInput] = "*.tst";
        s.astrFilespec[operation::kOutput] = inPlace ? "*.tst" : "*.enc";
        // The eraseKey callback forgets the key, so each mode commits its own.
        const std::string key = "a bench key of some length";
        keys::KeyCandidate c;
        c.Source = keys::KeySource::Keyboard;
        c.KeyBytes.assign(reinterpret_cast<const uint8_t *>(key.data()), key.size());
        keys::CommitKey(c);
        QElapsedTimer t;
        t.start();
        setup::DoIt(operation);
        const double seconds = double(t.elapsed()) / 1000.0;
        // The verdict rests on this exact sentence in the report; if its wording changes there,
        // both modes count as failed.
        const bool passed = report.text().contains(
            QStringLiteral("All decrypted files were found to be identical"));
        failures += passed ? 0 : 1;
        // The megabytes are calculated, not measured: 12 MB of copies and 3 runs print 36.0.
        std::printf("%-15s %s in %.1f s (%.1f MB compared)\n",
                    inPlace ? "in place" : "separate files", passed ? "passed" : "FAILED", seconds,
                    double(bytes) * runs / 1e6);
        if (!passed) {
            std::printf("%s\n", qPrintable(report.text().right(2000)));
        }
    }
    operation::DeallocateBuffers();
    QDir(dir).removeRecursively();
    return failures == 0 ? 0 : 1;
}
