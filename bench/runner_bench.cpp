// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the operation runner over a folder of 1,000 files, against the
// engine alone and against its peers (tar | gpg, ccrypt).
//
//   runner_bench [--runs N] [--files N] [--disk DIR] [--tmpfs-only] [--no-others]
//
// Makes a folder of mixed files (two thirds real text of this machine, one
// third random bytes; sizes spread from 100 bytes to 270 KB, about 34 MB in
// all) in tmpfs and on disk, and prints seconds (minimum of N runs, 5 unless told) of:
// the engine alone, file by file; the runner (headless, the report written
// as the window would get it) into new files and in place (with the proof
// of each result and the purge), two files at a time and one at a time;
// tar | gpg --symmetric and ccrypt (once per file, and -r in place) when
// they are installed, and on disk each of them followed by sync (the
// runner's results are on the disk when it ends). Processor time counts
// the threads of this process and the processes it started. Every ratio is
// printed with the two figures it divides. On disk, the group commit: the
// runner over 1,000 and 10,000 real small files (--group-files) against the
// record flushes alone.
//
//   runner_bench ... [--group-files N,N] [--group-only]
#include "RealText.h"

#include "DrivePaths.h"
#include "EngineBinding.h"
#include "FolderFiles.h"
#include "KeyState.h"
#include "MainScreen.h"
#include "ReportRun.h"
#include "ScriptedUi.h"
#include "vorlixcore.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace vorlix;

namespace {

int g_runs = 5;
int g_files = 1000;
std::vector<int> g_groupFiles = {1000, 10000};

double minimum(const std::vector<double> &v) {
    return *std::min_element(v.begin(), v.end());
}

// Seconds of processor time of this process (all its threads) and of the
// processes it started and waited for (the peers' commands), which other
// work on a shared machine hardly disturbs.
double CpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9 + seconds(children.ru_utime) +
           seconds(children.ru_stime);
}

struct Seconds {
    double wall, cpu;
};

struct Job {
    std::function<void()> prepare, work;
};

// Runs the jobs in turn, N rounds of one run each, so that a machine that
// slows down for a while slows all of them alike; the minimum per job.
std::vector<Seconds> TimeInTurn(const std::vector<Job> &jobs) {
    std::vector<std::vector<double>> wall(jobs.size()), cpu(jobs.size());
    for (int i = 0; i < g_runs; ++i) {
        for (size_t j = 0; j < jobs.size(); ++j) {
            jobs[j].prepare();
            const auto t0 = Clock::now();
            const double c0 = CpuSeconds();
            jobs[j].work();
            cpu[j].push_back(CpuSeconds() - c0);
            wall[j].push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
    }
    std::vector<Seconds> out;
    for (size_t j = 0; j < jobs.size(); ++j) {
        out.push_back({minimum(wall[j]), minimum(cpu[j])});
    }
    return out;
}

void Shell(const std::string &command) {
    if (std::system(command.c_str()) != 0) {
        std::printf("failed: %s\n", command.c_str());
    }
}

// A path as one word of a shell command.
std::string Quoted(const fs::path &p) {
    std::string out = "'";
    for (char c : p.string()) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Whether a peer is installed; its rows are left out, with a word, if not.
bool Have(const char *tool) {
    const bool found =
        std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
    if (!found) {
        std::fprintf(stderr, "%s is not installed: its rows are left out (see the README)\n", tool);
    }
    return found;
}

// The files of the set: sizes log-uniform in 100 .. 200,000 bytes.
size_t MakeFiles(const fs::path &dir) {
    fs::create_directories(dir);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> logSize(std::log(100.0), std::log(270000.0));
    std::vector<size_t> sizes;
    size_t textTotal = 0;
    for (int i = 0; i < g_files; ++i) {
        sizes.push_back(size_t(std::exp(logSize(rng))));
        if (i % 3 != 2) {
            textTotal += sizes.back();
        }
    }
    const std::vector<uint8_t> text = bench::RealText(textTotal);
    size_t at = 0, total = 0;
    for (int i = 0; i < g_files; ++i) {
        std::vector<uint8_t> bytes(sizes[size_t(i)]);
        if (i % 3 != 2) {
            std::copy(text.begin() + long(at), text.begin() + long(at + bytes.size()),
                      bytes.begin());
            at += bytes.size();
        } else {
            for (auto &b : bytes) {
                b = uint8_t(rng());
            }
        }
        char name[32];
        std::snprintf(name, sizeof name, "file%04d.%s", i, i % 3 != 2 ? "txt" : "dat");
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        total += bytes.size();
    }
    return total;
}

void Fresh(const fs::path &from, const fs::path &to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto &e : fs::directory_iterator(from)) {
        fs::copy_file(e.path(), to / e.path().filename());
    }
}

void Empty(const fs::path &dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

bool g_others = true;

// durable: on disk, where each peer also gets a row followed by sync.
void Medium(const char *medium, const fs::path &root, bool durable) {
    const fs::path set = root / "set", work = root / "work", out = root / "out";
    const size_t total = MakeFiles(set);
    std::printf("\n== %s (%s): %d files, %.1f MB, minimum of %d runs taken in turn\n", medium, root.c_str(),
                g_files, double(total) / 1e6, g_runs);

    const std::string key64 = std::string("BENCHMARKKEY0123") + std::string(48, 'Q');
    keys::KeyState &k = keys::TheKey();
    k.Key.assign(reinterpret_cast<const uint8_t *>(key64.data()), key64.size());
    k.Source = keys::KeySource::Keyboard;

    // The engine alone: one initialisation and one encryption per file.
    std::vector<fs::path> inputs;
    for (const auto &e : fs::directory_iterator(set)) {
        inputs.push_back(e.path());
    }
    std::sort(inputs.begin(), inputs.end());
    const Job engineJob{[&] { Empty(out); },
                        [&] {
                            for (const fs::path &p : inputs) {
                                operation_initialization(
                                    reinterpret_cast<const uint8_t *>(key64.data()),
                                    int32_t(fs::file_size(p)));
                                const fs::path o = out / p.filename().replace_extension(".enc");
                                if (encrypt_file(p.c_str(), o.c_str()) != 0) {
                                    std::printf("engine failed on %s\n", p.c_str());
                                    std::exit(1);
                                }
                            }
                        }};

    // The runner, headless.
    setup::MainScreen::Environment env;
    env.notSpecified = "(not specified)";
    env.randomness = [](const QString &, int32_t) { return 0.5; };
    setup::MainScreen main(env);
    main.InitialiseSetup();
    runner::ReportRun report(main.setup, &main.intNumFiles);
    const auto drive = [](const fs::path &p) {
        return files::FromHost(QString::fromStdString(p.string() + "/"));
    };
    const auto run = [&](const fs::path &in, const fs::path &o, bool inPlace) {
        main.setup.blnEncrypt = true;
        main.setup.blnOutputFilesSame = inPlace;
        main.setup.blnSubdirectories = false;
        report.strInputDirpath = drive(in);
        report.strInputFilespec = "*.*";
        report.strOutputDirpath = drive(o);
        report.strOutputFilespec = inPlace ? "*.*" : "*.enc";
        report.blnPerformingOperation = true;
        report.blnRandomnessReport = false;
        report.blnGettingInputFilesizes = false;
        report.ProcessFiles();
        if (report.intNumFilesDone != g_files) {
            std::printf("runner did %lld of %d files\n%s\n", (long long)report.intNumFilesDone,
                        g_files, qPrintable(report.text().right(2000)));
            std::exit(1);
        }
    };
    // In place, every file is proven before its input goes (there is no
    // way to switch the proof off).
    const auto oneLane = [&](const fs::path &in, const fs::path &o, bool inPlace) {
        ::setenv("VORLIX_RUNNER_LANES", "1", 1);
        run(in, o, inPlace);
        ::unsetenv("VORLIX_RUNNER_LANES");
    };
    const std::vector<Seconds> times = TimeInTurn({
        engineJob,
        {[&] { Empty(out); }, [&] { run(set, out, false); }},
        {[&] { Fresh(set, work); }, [&] { run(work, work, true); }},
        {[&] { Empty(out); }, [&] { oneLane(set, out, false); }},
        {[&] { Fresh(set, work); }, [&] { oneLane(work, work, true); }},
    });
    const Seconds engine = times[0], runner = times[1], verified = times[2];

    std::printf("%-50s %9s %9s %9s\n", "", "seconds", "MB/s", "cpu s");
    const auto line = [total](const std::string &what, Seconds s) {
        std::printf("%-50s %9.2f %9.1f %9.2f\n", what.c_str(), s.wall,
                    double(total) / s.wall / 1e6, s.cpu);
    };
    const auto ratio = [](const std::string &what, double a, double b) {
        std::printf("  %s: %.3f / %.3f = %.2f\n", what.c_str(), a, b, a / b);
    };
    line("engine alone, file by file", engine);
    line("runner, two lanes: new output files", runner);
    line("runner, two lanes: in place (proof, purge)", verified);
    line("runner, one lane: new output files", times[3]);
    line("runner, one lane: in place (proof, purge)", times[4]);
    // Like with like: the engine alone works one file at a time, as the
    // runner on one lane does.
    std::printf("runner's own cost over the engine, both one file at a time, into new files:\n");
    ratio("seconds, runner on one lane / engine alone", times[3].wall, engine.wall);
    ratio("processor seconds, runner on one lane / engine alone", times[3].cpu, engine.cpu);
    std::printf("per file: engine %.3f ms, runner (two lanes) into new files %.3f ms, in place "
                "%.3f ms\n",
                engine.wall * 1e3 / g_files, runner.wall * 1e3 / g_files,
                verified.wall * 1e3 / g_files);

    // The peers on the same folder, taken in turn with the runner (its rows
    // of these rounds are printed, and the ratios are over them): gpg and
    // ccrypt once per file, tar | gpg into one file (against the runner into
    // new files) and ccrypt -r in place on a fresh copy (against the runner
    // in place, which also checks and purges); on disk each peer once more
    // followed by sync, since the runner's files are on the disk when it
    // ends and the peers' may still be in memory.
    if (g_others) {
        const fs::path home = root / "gnupg";
        fs::create_directories(home);
        fs::permissions(home, fs::perms::owner_all);
        const std::string gpg = "GNUPGHOME=" + Quoted(home) +
                                " gpg --batch --yes --quiet --pinentry-mode loopback "
                                "--passphrase bench --symmetric";
        const std::string sync = " && sync -f " + Quoted(root);
        struct Peer {
            std::string name;
            bool inPlace;
            Job job;
        };
        std::vector<Peer> peers;
        const auto add = [&](const std::string &name, bool inPlace, std::function<void()> prepare,
                             const std::string &command) {
            peers.push_back({name, inPlace, {prepare, [command] { Shell(command); }}});
            if (durable) {
                peers.push_back({name + ", then sync", inPlace, {prepare, [command, sync] {
                                     Shell(command + sync);
                                 }}});
            }
        };
        if (Have("gpg")) {
            add("tar | gpg --symmetric, one file", false, [&] { Empty(out); },
                "tar -C " + Quoted(set) + " -cf - . | " + gpg + " -o " + Quoted(out / "set.tar.gpg"));
        }
        if (Have("ccrypt")) {
            add("ccrypt, once per file", false, [&] { Empty(out); },
                "cd " + Quoted(set) + " && for f in *; do ccrypt -e -K bench < \"$f\" > " +
                    Quoted(out) + "/\"$f.cpt\" || exit 1; done");
            add("ccrypt -r, in place (no check, no purge)", true, [&] { Fresh(set, work); },
                "ccrypt -e -r -f -K bench " + Quoted(work));
        }
        std::vector<Job> jobs;
        for (const Peer &p : peers) {
            jobs.push_back(p.job);
        }
        jobs.push_back({[&] { Empty(out); }, [&] { run(set, out, false); }});
        jobs.push_back({[&] { Fresh(set, work); }, [&] { run(work, work, true); }});
        const std::vector<Seconds> t = TimeInTurn(jobs);
        const Seconds runnerNew = t[t.size() - 2], runnerChecked = t[t.size() - 1];
        std::printf("peers, taken in turn with the runner:\n");
        line("runner, two lanes: new output files", runnerNew);
        line("runner, two lanes: in place (proof, purge)", runnerChecked);
        for (size_t i = 0; i < peers.size(); ++i) {
            line(peers[i].name, t[i]);
        }
        for (size_t i = 0; i < peers.size(); ++i) {
            ratio(peers[i].name + " / runner " + (peers[i].inPlace ? "in place" : "into new files"),
                  t[i].wall, (peers[i].inPlace ? runnerChecked : runnerNew).wall);
        }
        Shell("gpgconf --homedir " + Quoted(home) + " --kill gpg-agent >/dev/null 2>&1");
        fs::remove_all(home);
    }
    keys::EraseKey();
    k.Source = keys::KeySource::None;
}

// The group commit on disk: the runner in place and into new files over
// real small files of this machine (whole files of up to 16 KB), against
// the bound, the record flushes that the format requires alone: each file's
// ciphertext written record by record into a new file, each record flushed,
// on two threads as the engine's two lanes write them, and nothing else (no
// folder flush, no proof, no purge). A file has as many records as it has
// blocks of 8192 bytes, the blocks' mean length. Every run starts from
// files that are on the disk.
void GroupCommit(const fs::path &root, int count) {
    const fs::path set = root / "small", work = root / "work", out = root / "out",
                   records = root / "records", bound = root / "bound";
    fs::create_directories(set);
    std::vector<fs::path> real;
    for (const fs::path &p : bench::RealTextFiles()) {
        std::error_code ec;
        if (fs::file_size(p, ec) <= 16384 && !ec && bench::LooksLikeText(p)) {
            real.push_back(p);
        }
    }
    if (real.empty()) {
        std::printf("no real files of up to 16 KB on this machine: no group commit figures\n");
        return;
    }
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.txt", i);
        fs::copy_file(real[size_t(i) % real.size()], set / name);
        total += fs::file_size(set / name);
    }
    const std::string key64 = std::string("BENCHMARKKEY0123") + std::string(48, 'Q');
    keys::KeyState &k = keys::TheKey();
    k.Key.assign(reinterpret_cast<const uint8_t *>(key64.data()), key64.size());
    k.Source = keys::KeySource::Keyboard;

    // The ciphertexts, made once, for the bound.
    struct Cipher {
        std::string name;
        std::vector<char> bytes;
        size_t records;
    };
    std::vector<Cipher> ciphers;
    fs::create_directories(records);
    for (const auto &e : fs::directory_iterator(set)) {
        const fs::path o = records / e.path().filename();
        operation_initialization(reinterpret_cast<const uint8_t *>(key64.data()),
                                 int32_t(fs::file_size(e.path())));
        if (encrypt_file(e.path().c_str(), o.c_str()) != 0) {
            std::printf("engine failed on %s\n", e.path().c_str());
            std::exit(1);
        }
        std::ifstream in(o, std::ios::binary);
        Cipher c{e.path().filename().string(),
                 std::vector<char>(std::istreambuf_iterator<char>(in), {}),
                 std::max<size_t>(1, (fs::file_size(e.path()) + 8191) / 8192)};
        ciphers.push_back(std::move(c));
    }
    fs::remove_all(records);
    size_t flushes = 0;
    for (const Cipher &c : ciphers) {
        flushes += c.records;
    }
    const auto flushRecords = [&] {
        const int dir = ::open(bound.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::atomic<size_t> next{0};
        const auto lane = [&] {
            for (size_t i; (i = next++) < ciphers.size();) {
                const Cipher &c = ciphers[i];
                const int fd = ::openat(dir, c.name.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                const size_t per = (c.bytes.size() + c.records - 1) / c.records;
                for (size_t at = 0; at < c.bytes.size(); at += per) {
                    const size_t n = std::min(per, c.bytes.size() - at);
                    if (::write(fd, c.bytes.data() + at, n) != ssize_t(n) || ::fdatasync(fd) != 0) {
                        std::printf("the bound's write failed\n");
                        std::exit(1);
                    }
                }
                ::close(fd);
            }
        };
        std::thread other(lane);
        lane();
        other.join();
        ::close(dir);
    };

    setup::MainScreen::Environment env;
    env.notSpecified = "(not specified)";
    env.randomness = [](const QString &, int32_t) { return 0.5; };
    setup::MainScreen main(env);
    main.InitialiseSetup();
    runner::ReportRun report(main.setup, &main.intNumFiles);
    const auto run = [&](const fs::path &in, const fs::path &o, bool inPlace) {
        main.setup.blnEncrypt = true;
        main.setup.blnOutputFilesSame = inPlace;
        main.setup.blnSubdirectories = false;
        report.strInputDirpath = files::FromHost(QString::fromStdString(in.string() + "/"));
        report.strInputFilespec = "*.*";
        report.strOutputDirpath = files::FromHost(QString::fromStdString(o.string() + "/"));
        report.strOutputFilespec = inPlace ? "*.*" : "*.enc";
        report.blnPerformingOperation = true;
        report.blnRandomnessReport = false;
        report.blnGettingInputFilesizes = false;
        report.ProcessFiles();
        if (report.intNumFilesDone != count) {
            std::printf("runner did %lld of %d files\n", (long long)report.intNumFilesDone, count);
            std::exit(1);
        }
    };
    const auto onDisk = [&root] {
        const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        (void)::syncfs(fd);
        ::close(fd);
    };
    const std::vector<Seconds> t = TimeInTurn({
        {[&] { Empty(bound); onDisk(); }, flushRecords},
        {[&] { Fresh(set, work); onDisk(); }, [&] { run(work, work, true); }},
        {[&] { Empty(out); onDisk(); }, [&] { run(set, out, false); }},
    });
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QString type = operation::FileSystemName(rootFd);
    ::close(rootFd);
    std::printf("\n== group commit on disk (%s, %s): %d real files of up to 16 KB, %.1f MB, "
                "minimum of %d runs taken in turn\n",
                root.c_str(), qPrintable(type), count, double(total) / 1e6, g_runs);
    std::printf("%-58s %9.2f s (%zu records flushed)\n",
                "record flushes alone, two threads (the bound)", t[0].wall, flushes);
    std::printf("%-58s %9.2f s\n", "runner, in place (proof, purge)", t[1].wall);
    std::printf("%-58s %9.2f s\n", "runner, new output files", t[2].wall);
    std::printf("  in place / bound: %.2f / %.2f = %.2f (goal: at most 1.3)\n", t[1].wall,
                t[0].wall, t[1].wall / t[0].wall);
    std::printf("  new output files / bound: %.2f / %.2f = %.2f (goal: at most 1.1)\n",
                t[2].wall, t[0].wall, t[2].wall / t[0].wall);
    keys::EraseKey();
    k.Source = keys::KeySource::None;
    fs::remove_all(root);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    fs::path disk = fs::current_path() / "bench-data";
    bool tmpfsOnly = false;
    bool others = true;
    bool groupOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            g_runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--files") && i + 1 < argc) {
            g_files = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--disk") && i + 1 < argc) {
            disk = argv[++i];
        } else if (!std::strcmp(argv[i], "--tmpfs-only")) {
            tmpfsOnly = true;
        } else if (!std::strcmp(argv[i], "--no-others")) {
            others = false;
        } else if (!std::strcmp(argv[i], "--group-files") && i + 1 < argc) {
            g_groupFiles.clear();
            std::string list = argv[++i];
            for (size_t at = 0; at < list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                g_groupFiles.push_back(std::max(1, std::atoi(list.substr(at, comma - at).c_str())));
                at = comma + 1;
            }
        } else if (!std::strcmp(argv[i], "--group-only")) {
            groupOnly = true;
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--files N] [--disk DIR] [--tmpfs-only] [--no-others] "
                         "[--group-files N,N] [--group-only]\n",
                         argv[0]);
            return 2;
        }
    }
    g_others = others;
    ui::ScriptedUi user; // an encryption asks nothing; any box would end the run
    if (!operation::LoadEngine().isEmpty() || !operation::AllocateBuffers()) {
        std::fprintf(stderr, "the engine cannot be loaded\n");
        return 1;
    }
    const std::string tag = "vorlix-runner-bench-" + std::to_string(::getpid());
    if (!groupOnly) {
        Medium("tmpfs", fs::path("/dev/shm") / tag, false);
        fs::remove_all(fs::path("/dev/shm") / tag);
    }
    if (!tmpfsOnly) {
        if (!groupOnly) {
            Medium("disk", disk / tag, true);
            fs::remove_all(disk / tag);
        }
        for (const int count : g_groupFiles) {
            GroupCommit(disk / (tag + "-group"), count);
        }
    }
    operation::DeallocateBuffers();
    return 0;
}
