// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - start-up with a hostile operation file, and the label work on long
// paths.
//
//   label_bench [--max BYTES]
//
// Prints seconds (wall clock, the best of three where a run is short) of:
// - start-up as the program does it (setup, next-run file, labels) and the
//   main window built and shown offscreen, with a next-run file whose input
//   folder is a run of backslashes (the larger ones are refused by the
//   reader, and then the start is a plain one), one of many short folder
//   names, and the largest file the reader accepts (1 MiB: folders and
//   specifications at their longest, the rest of the file blank);
// - ShortenPath, ShownPath, ToHost, FromHost and the status texts of a side
//   on paths of 4 KiB to 1 MiB, of separators alone and of one-letter
//   folders, and the matching of a name against a specification of that
//   size made of "*a", so that a quadratic step shows as a time that grows
//   sixteenfold when the size grows fourfold.
// --max skips every case larger than BYTES (work that is quadratic takes
// hours on the largest).
#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "FileSpec.h"
#include "MainScreen.h"
#include "MainWindow.h"
#include "OperationFile.h"
#include "ScriptedUi.h"
#include "StatusTexts.h"
#include "TextHelpers.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace vorlix;

namespace {

// Seconds of one call of work; the best of three when one call is short.
double Seconds(const std::function<void()> &work) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
        if (best > 0.5) {
            break;
        }
    }
    return best;
}

// An operation file with both folders and specifications as given, padded
// with blank lines to padTo bytes.
std::string OperationFile(const std::string &folder, const std::string &spec,
                          const std::string &outputSpec, size_t padTo = 0) {
    std::string s = "9.21\r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n";
    s += '"' + folder + "\"\r\n\"" + spec + "\"\r\n\"" + folder + "\"\r\n\"" + outputSpec + "\"\r\n";
    if (s.size() < padTo) {
        s.append(padTo - s.size() - 2, ' ');
        s += "\r\n";
    }
    return s;
}

// Start-up with this next-run file, then the main window shown; seconds of
// the start and of the window, and whether the file was taken.
void TimeStart(const char *what, const std::string &content, const fs::path &folder) {
    const fs::path file = folder / "vorlix.opn";
    std::ofstream(file, std::ios::binary) << content;
    setup::MainScreen::Environment env;
    env.version = "1.01";
    env.notSpecified = "(not specified)";
    env.nextRunSetupPath = files::FromHost(QString::fromStdString(file.string()));
    env.randomness = [](const QString &path, int32_t min) { return files::Fr(path, min); };
    const auto t0 = Clock::now();
    setup::MainScreen model(env);
    model.InitialiseSetup();
    model.FinishStartup();
    const double start = std::chrono::duration<double>(Clock::now() - t0).count();
    const bool taken = operation::ReadSetupFile(QString::fromStdString(file.string())).has_value();
    {
        setup::MainWindow window(model, {}, QStringLiteral("Vorlix 1.01"));
        window.Refresh();
        window.show();
        QApplication::processEvents();
    }
    const double shown = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("  %-52s %9zu bytes  %-8s start %8.4f s  window shown %8.4f s\n", what,
                content.size(), taken ? "loaded" : "refused", start, shown);
    std::fflush(stdout);
}

std::string Repeat(const std::string &piece, size_t bytes) {
    std::string s;
    while (s.size() + piece.size() <= bytes) {
        s += piece;
    }
    return s;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    size_t max = size_t(1) << 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--max") {
            max = size_t(std::atoll(argv[i + 1]));
        }
    }
    if (const QString e = files::CheckCompanionLibraries(); !e.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    // Message boxes would wait for a user: they are noted (cut short) and
    // answered at once.
    ui::ScriptedUi::SetFailureHandler([](const QString &m) {
        std::fprintf(stderr, "  (%s)\n", qPrintable(m.left(100) + QStringLiteral("...")));
    });
    ui::ScriptedUi user;
    char folderName[] = "/tmp/vorlix-label-bench-XXXXXX";
    if (::mkdtemp(folderName) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = folderName;

    std::printf("start-up with a hostile next-run file (largest case: %zu bytes)\n", max);
    for (size_t n : {10'000, 20'000, 40'000, 160'000, 1'048'000}) {
        if (n + 100 > max) {
            continue;
        }
        const std::string what = "input folder of " + std::to_string(n) + " backslashes";
        TimeStart(what.c_str(), OperationFile("C:" + std::string(n, '\\'), "x.txt", "x.txt"),
                  folder);
    }
    for (size_t n : {4'096, 160'000}) {
        if (n + 100 > max) {
            continue;
        }
        const std::string what = "input folder of " + std::to_string(n / 2) + " one-letter names";
        TimeStart(what.c_str(), OperationFile("C:" + Repeat("\\a", n - 2), "x.txt", "x.txt"),
                  folder);
    }
    if (size_t(1) << 20 <= max) {
        TimeStart("largest accepted: 4,096-byte fields, 1 MiB in all",
                  OperationFile("C:" + std::string(4094, '\\'), std::string(4096, '*'),
                                std::string(4096, 'x'), size_t(1) << 20),
                  folder);
    }

    std::printf("\nlabel work (seconds per call)\n");
    std::printf("  %-28s %10s %10s %10s %10s %10s\n", "path", "Shorten", "ShownPath", "ToHost",
                "FromHost", "status");
    for (size_t bytes = 4096; bytes <= (size_t(1) << 20) && bytes <= max; bytes *= 4) {
        const struct {
            const char *kind;
            std::string drive;
        } shapes[] = {
            {"backslashes", "C:" + std::string(bytes - 2, '\\')},
            {"one-letter folders", "C:" + Repeat("\\a", bytes - 2) + "\\"},
        };
        for (const auto &shape : shapes) {
            const QString drive = QString::fromStdString(shape.drive);
            const QString host = files::ShownPath(drive);
            operation::SetupRecord s;
            s.astrDirpath[operation::kInput] = drive;
            s.astrFilespec[operation::kInput] = QStringLiteral("x.txt");
            const auto fr = [](const QString &path, int32_t min) { return files::Fr(path, min); };
            const double shorten = Seconds([&] { (void)files::ShortenPath(host, 70); });
            const double shown = Seconds([&] { (void)files::ShownPath(drive); });
            const double toHost = Seconds([&] { (void)files::ToHost(drive); });
            const double fromHost = Seconds([&] { (void)files::FromHost(host); });
            const double status = Seconds(
                [&] { (void)setup::ComputeSideStatus(s, operation::kInput, "(not specified)", fr); });
            const std::string label = std::to_string(bytes / 1024) + " KiB " + shape.kind;
            std::printf("  %-28s %10.6f %10.6f %10.6f %10.6f %10.6f\n", label.c_str(), shorten,
                        shown, toHost, fromHost, status);
            std::fflush(stdout);
        }
    }
    // What a run does with the input specification of a hostile file: every
    // name of the folder is matched against it.
    std::printf("\nmatching a name against a specification of stars (seconds per name)\n");
    for (size_t bytes = 4096; bytes <= (size_t(1) << 20) && bytes <= max; bytes *= 4) {
        QString spec, name(qsizetype(bytes / 2), QLatin1Char('a'));
        for (size_t i = 0; i < bytes / 2; ++i) {
            spec += QStringLiteral("*a");
        }
        const double t = Seconds([&] { (void)files::MatchesSpec(name, spec, false); });
        std::printf("  %-28s %10.6f\n", (std::to_string(bytes / 1024) + " KiB \"*a*a...\"").c_str(),
                    t);
    }
    fs::remove_all(folder);
    return 0;
}
