// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the program against its own command line on the same job: a
// folder of real files (this machine's documentation and sources) in tmpfs,
// into new files and in place, through the program's real windows
// (offscreen: the main window, "Do it!", the confirmation answered Yes, the
// report window filling) and through vorlix-cli.
//
//   program_bench [--runs N] [--files N[,N...]] [--cli PATH]
//
// Prints seconds (minimum of N runs, 3 unless told) from Yes until the
// program is idle again (every line drawn), and for vorlix-cli the whole
// process; the ratio beside the two figures it divides. The goal: the
// program within 1.2 times the command line.
#include "RealText.h"

#include "DrivePaths.h"
#include "EngineBinding.h"
#include "KeyState.h"
#include "MainWindow.h"
#include "RunnerWindows.h"
#include "WidgetsUi.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLocale>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace vorlix;

namespace {

const char kKeyText[] = "PROGRAMBENCHKEY0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ9876543210AB";

// n real files (whole files of this machine, in a fixed order) in folder.
void MakeFolder(const fs::path &folder, size_t n) {
    // copy_file throws when the target exists, and the names start at f0 again for each count, so
    // the folder must be emptied first.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<fs::path> sources = bench::RealTextFiles();
    size_t made = 0;
    // i walks the candidates and made counts the copies. When n exceeds the list, the modulo
    // starts it again: with 300 sources, none of them skipped, f300 is a second copy of
    // sources[0]. An empty list leaves the folder empty.
    for (size_t i = 0; made < n && !sources.empty(); ++i) {
        const fs::path &from = sources[i % sources.size()];
        // Files above 1 MiB (1,048,576 bytes) are passed over without using up a number, so the
        // names stay consecutive from f0.
        if (fs::file_size(from) > (1u << 20)) {
            continue;
        }
        fs::copy_file(from, folder / ("f" + std::to_string(made) + from.extension().string()));
        ++made;
    }
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs the command line directly, without a shell, so a pattern such as *.* reaches it unexpanded.
// Returns its exit code; 127 also stands for a child that could not redirect its output or start
// the program.
int RunCli(const std::string &cli, const std::vector<std::string> &args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The pointers refer to the strings in cli and args, which stay alive until execv replaces
        // the process; execv needs the null pointer at the end.
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(cli.c_str()));
        for (const std::string &a : args) {
            argv.push_back(const_cast<char *>(a.c_str()));
        }
        argv.push_back(nullptr);
        // Output goes to /dev/null, so drawing on a terminal is not part of the time. _exit ends
        // the child without running the exit handlers it inherited from the benchmark.
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr) {
            ::_exit(127);
        }
        ::execv(cli.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code; 128 makes it count as a failure for the caller.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The program's windows, made once, as the program makes them.
struct Program {
    setup::MainScreen::Environment env;
    std::unique_ptr<setup::MainScreen> model;
    std::unique_ptr<setup::MainWindow> window;
    ui::WidgetsUi widgetsUi;
    // Declared after the model, the window and widgetsUi, so it is destroyed before them; it is
    // built from all three.
    std::unique_ptr<runner::RunnerWindows> runs;

    explicit Program(const fs::path &home) {
        env.version = "1.01";
        env.notSpecified = "(not specified)";
        env.nextRunSetupPath = files::FromHost(QString::fromStdString((home / "vorlix.opn").string()));
        // A constant takes the place of reading the file, so no time goes into judging its
        // randomness.
        env.randomness = [](const QString &, int32_t) { return 0.5; };
        env.eraseKey = [] {};
        model = std::make_unique<setup::MainScreen>(env);
        model->InitialiseSetup();
        model->FinishStartup();
        setup::MainWindow::Services services;
        services.openHelp = [](int) {};
        services.quit = [] {};
        // The window and runs need each other. The services capture this and look at runs only
        // when called, so the window can be built first; busy also tests for null because runs is
        // still empty until then.
        services.doIt = [this] { runs->DoIt(); };
        services.reportScreen = [this] { runs->ReportScreen(); };
        services.busy = [this] { return runs && runs->Busy(); };
        services.stopForQuit = [this] { runs->StopForQuit(); };
        window = std::make_unique<setup::MainWindow>(*model, services, "Vorlix 1.01");
        ui::setCurrent(&widgetsUi);
        runs = std::make_unique<runner::RunnerWindows>(*model, window.get(), widgetsUi,
                                                       [this] { window->Refresh(); });
        window->show();
        // The confirmation is answered Yes as soon as it shows; the clock
        // starts then.
        ui::SetModalInterceptor([this](QDialog &dialog) {
            // The time is taken before the click, so whatever the click sets off is counted. Any
            // other dialog is rejected, as nobody is there to answer it.
            if (dialog.objectName() == QLatin1String("frmConfirmOperation")) {
                yes = Clock::now();
                dialog.findChild<QPushButton *>(QStringLiteral("cmdYes"))->click();
            } else {
                dialog.reject();
            }
        });
    }

    // Seconds from Yes until the program is idle again.
    double run(const fs::path &in, const fs::path &out, bool inPlace) {
        // The separator is added on the host path, before FromHost converts it to the program's
        // own form: ".../in" goes in as ".../in/".
        const auto drive = [](const fs::path &p) {
            return files::FromHost(QString::fromStdString(p.string() + "/"));
        };
        operation::SetupRecord &s = model->setup;
        s.blnEncrypt = true;
        s.astrDirpath[operation::kInput] = drive(in);
        s.astrFilespec[operation::kInput] = QStringLiteral("*.*");
        s.blnOutputFilesSame = inPlace;
        // In place, the output side repeats the input folder and its *.* pattern, and out stays
        // unused.
        s.astrDirpath[operation::kOutput] = inPlace ? drive(in) : drive(out);
        s.astrFilespec[operation::kOutput] = inPlace ? QStringLiteral("*.*") : QStringLiteral("*.enc");
        s.blnSubdirectories = false;
        keys::TheKey().Key.assign(reinterpret_cast<const uint8_t *>(kKeyText), 64);
        keys::TheKey().Source = keys::KeySource::Keyboard;
        window->Refresh();
        runs->DoIt();
        // Idle: every posted event (the last lines' repaints) handled.
        for (int i = 0; i < 3; ++i) {
            // Handling one event can post another, such as a repaint, hence several rounds; they
            // lie inside the measured time.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return Seconds(yes);
    }

    // Set by the interceptor while DoIt runs and read at the end of run(), so filling the setup
    // and refreshing the window are not counted.
    Clock::time_point yes;
};

} // namespace

int main(int argc, char **argv) {
    // Must come before QApplication, which picks its platform when constructed. A value already
    // set by the user is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    int runs = 3;
    std::vector<size_t> counts = {1000, 10000};
    // "build/program_bench" gives "build/vorlix-cli". Without a folder in argv[0] the name is
    // looked up in the current folder, since execv does not search PATH.
    std::string cli = (fs::path(argv[0]).parent_path() / "vorlix-cli").string();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--files") && i + 1 < argc) {
            // The given list replaces the default counts. Text that is no number converts to 0 and
            // is raised to 1, so "500,x" gives 500 and 1.
            counts.clear();
            for (const QString &n : QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','))) {
                counts.push_back(size_t(std::max(1, n.toInt())));
            }
        } else if (!std::strcmp(argv[i], "--cli") && i + 1 < argc) {
            cli = argv[++i];
        } else {
            // An option that lacks its value ends up here too.
            std::fprintf(stderr, "usage: %s [--runs N] [--files N[,N...]] [--cli PATH]\n", argv[0]);
            return 2;
        }
    }
    // LoadEngine returns an error text, empty on success; the buffers are allocated only after
    // that.
    if (!operation::LoadEngine().isEmpty() || !operation::AllocateBuffers()) {
        std::fprintf(stderr, "the engine cannot be loaded\n");
        return 1;
    }
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // The process id keeps two benchmarks running at once out of each other's folders.
    const fs::path root = base / ("vorlix-program-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const fs::path keyfile = root / "bench.key";
    std::ofstream(keyfile, std::ios::binary) << kKeyText;
    // Needs the QApplication for its widgets and is used for all runs, so its start-up is in none
    // of the times.
    Program program(root);
    std::printf("%d runs each, minimum; real files in %s\n", runs, base.c_str());
    std::printf("%-8s %-14s %10s %10s %8s\n", "files", "job", "program", "vorlix-cli", "ratio");
    for (const size_t n : counts) {
        const fs::path source = root / "source";
        MakeFolder(source, n);
        for (const bool inPlace : {false, true}) {
            double best[2] = {1e9, 1e9};
            for (int r = 0; r < runs; ++r) {
                // The two take turns within each round, so a slow spell of the machine is less
                // likely to hit only one of them.
                for (int who = 0; who < 2; ++who) {
                    const fs::path in = root / "in";
                    const fs::path out = root / "out";
                    fs::remove_all(in);
                    fs::remove_all(out);
                    // Each timing starts from a fresh copy, because an in-place run changes its
                    // input.
                    fs::copy(source, in);
                    fs::create_directories(out);
                    double t = 0;
                    if (who == 0) {
                        t = program.run(in, out, inPlace);
                    } else {
                        std::vector<std::string> args = {"encrypt", "-q", "--files", "*.*",
                                                         "--keyfile", keyfile.string(), "--yes"};
                        if (inPlace) {
                            args.push_back("--in-place");
                        } else {
                            args.insert(args.end(), {"--output-folder", out.string(),
                                                     "--output-files", "*.enc"});
                        }
                        args.push_back(in.string());
                        const auto start = Clock::now();
                        if (RunCli(cli, args) != 0) {
                            std::fprintf(stderr, "vorlix-cli failed\n");
                        }
                        // Includes starting and ending the process, unlike the program's figure.
                        t = Seconds(start);
                    }
                    best[who] = std::min(best[who], t);
                }
            }
            // A ratio above 1 means the program was slower: 1.2 s against 1.0 s prints 1.20.
            std::printf("%-8zu %-14s %9.3fs %9.3fs %8.2f\n", n, inPlace ? "in place" : "into new files",
                        best[0], best[1], best[0] / best[1]);
        }
    }
    fs::remove_all(root);
    return 0;
}
