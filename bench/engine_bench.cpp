// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - engine speed side by side with gpg, ccrypt and openssl.
//
//   engine_bench [--rounds N] [--mib N] [--disk DIR] [--files N] [--no-disk]
//                [--concurrent]
//
// On the same data in one run: real text (this machine's documentation and
// sources, concatenated) and random bytes, in tmpfs (/dev/shm) and on disk,
// and a folder of real files (the engine one file at a time, and two at a
// time on two instances as the runner's lanes). The tools take turns within
// each round (so a slow spell of the machine hits them alike) and the
// minimum of N rounds (at least 5) is shown, in seconds and as the peer's
// time over Vorlix's (above 1: Vorlix is faster).
//
// --concurrent runs only the two-instance case instead: two threads of one
// process, each with an engine instance of its own, share a set of real
// files (many of about 20 KB and a few large ones), against one thread
// taking them all and against two threads whose instances keep every file
// on their own thread.
//
// On disk every record is flushed, so the disk times are set against the
// bound they cannot beat: max(CPU time, required flushes), with CPU time the
// same operation's time in tmpfs (where nothing is flushed), and the
// required flushes timed on the same disk as the engine makes them: its
// records (as many, of the same bytes) written in runs of up to three, then
// each record of the run flushed in turn, while the other thread goes on
// with the cipher work (so the two overlap, and the larger one bounds). The
// share printed is bound / time (1.00: at the bound). Each peer also has a
// durable row there: the peer, then sync of its output and its folder (the
// engine's output is flushed and its name too).
#include "RealText.h"
#include "vorlixcore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int g_rounds = 5;
size_t g_mib = 64;
size_t g_files = 1000;

// Filled once: the lanes ask for it from two threads at once.
const uint8_t *bench_key() {
    static const auto key = [] {
        std::array<uint8_t, 64> k{};
        for (int i = 0; i < 64; ++i) {
            k[i] = uint8_t(33 + (i * 71) % 223);
        }
        return k;
    }();
    return key.data();
}

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::vector<uint8_t> random_data(size_t n) {
    std::mt19937_64 rng(2);
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint64_t v = rng();
        std::memcpy(&out[i], &v, 8);
    }
    return out;
}

void write_file(const fs::path &p, const std::vector<uint8_t> &d) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char *>(d.data()), std::streamsize(d.size()));
}

std::vector<uint8_t> read_all(const fs::path &p) {
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> out(size_t(std::max<std::streamoff>(0, in.tellg())));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(out.data()), std::streamsize(out.size()));
    out.resize(size_t(std::max<std::streamsize>(0, in.gcount())));
    return out;
}

// Whether a peer is installed; its rows are left out, with a word, if not.
bool have(const char *tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    const bool found = std::system(cmd.c_str()) == 0;
    if (!found) {
        std::fprintf(stderr, "%s is not installed: its rows are left out (see the README)\n", tool);
    }
    return found;
}

// A path as one word of a shell command, whatever it holds.
std::string q(const fs::path &p) {
    std::string out = "'";
    for (char c : p.string()) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Seconds of a shell command; negative when it fails.
double run_command(const std::string &cmd) {
    auto t0 = Clock::now();
    if (std::system(cmd.c_str()) != 0) {
        std::printf("failed: %s\n", cmd.c_str());
        return -1;
    }
    return seconds_since(t0);
}

// Write calls of this process so far (all its threads).
uint64_t write_calls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "syscw:") {
            return value;
        }
    }
    return 0;
}

// The engine with the code path of the environment settings given.
void engine_with(const char *threads) {
    deallocate_buffers();
    if (threads != nullptr) {
        ::setenv("VORLIX_ENGINE_THREADS", threads, 1);
    } else {
        ::unsetenv("VORLIX_ENGINE_THREADS");
    }
    if (allocate_buffers() != 1) {
        std::printf("allocate_buffers failed\n");
        std::exit(1);
    }
}

// One engine call; records receives the records it wrote (2 writes each
// for encryption, 1 for decryption; the markers of bad blocks aside).
double engine_call(bool encrypting, const fs::path &in, const fs::path &out, uint64_t *records) {
    std::error_code ec;
    operation_initialization(bench_key(), int32_t(fs::file_size(in, ec)));
    const uint64_t writes = write_calls();
    auto t0 = Clock::now();
    const int32_t rc = encrypting ? encrypt_file(in.c_str(), out.c_str())
                                  : decrypt_file(in.c_str(), out.c_str());
    const double t = seconds_since(t0);
    if (records != nullptr) {
        *records = (write_calls() - writes) / (encrypting ? 2 : 1);
    }
    if (rc != 0) {
        std::printf("engine failed: %d on %s\n", rc, in.c_str());
        std::exit(1);
    }
    return t;
}

// Records the engine's writing stage writes before it flushes them in turn
// (the pipeline's flush run).
constexpr uint64_t kFlushRun = 3;

// Seconds of the flushes a file of `records` records and `bytes` bytes
// requires on the disk of dir, made as the engine makes them at best: the
// records written in runs of kFlushRun, each followed by its own fdatasync
// (the first of a run takes the run's bytes to the disk, the others find
// little left), and the folder flushed once for the new file's name.
double required_flushes(const fs::path &dir, uint64_t records, uint64_t bytes) {
    const fs::path p = dir / "flush-probe";
    fs::remove(p);
    const auto t0 = Clock::now();
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || records == 0) {
        return -1;
    }
    // Records of the mean size; the last one takes what is left.
    std::vector<uint8_t> record(size_t(bytes / records + bytes % records), 0x55);
    uint64_t left = bytes;
    for (uint64_t i = 0; i < records; i += kFlushRun) {
        const uint64_t run = std::min(kFlushRun, records - i);
        for (uint64_t r = 0; r < run; ++r) {
            const size_t n = size_t(i + r + 1 == records ? left : bytes / records);
            if (::write(fd, record.data(), n) != ssize_t(n)) {
                std::printf("the flush probe cannot write in %s\n", dir.c_str());
                std::exit(1);
            }
            left -= n;
        }
        for (uint64_t r = 0; r < run; ++r) {
            (void)::fdatasync(fd);
        }
    }
    ::close(fd);
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    const double t = seconds_since(t0);
    fs::remove(p);
    return t;
}

// A tool's four timed jobs: encrypt and decrypt, text and random.
struct Tool {
    std::string name;
    // (encrypting, plaintext, ciphertext, decrypted) -> seconds
    std::function<double(bool, const fs::path &, const fs::path &, const fs::path &)> run;
};

const char *kJobs[4] = {"enc text", "dec text", "enc random", "dec random"};

// Minimum seconds per tool and job over the rounds, tools taking turns;
// records and bytes (when given) receive the engine's records and output
// bytes per job.
std::map<std::string, std::vector<double>> side_by_side(const std::vector<Tool> &tools,
                                                        const fs::path &dir,
                                                        std::vector<uint64_t> *records,
                                                        std::vector<uint64_t> *bytes = nullptr) {
    std::map<std::string, std::vector<double>> best;
    for (const Tool &t : tools) {
        best[t.name] = std::vector<double>(4, 1e30);
    }
    const fs::path plain[2] = {dir / "real text.bin", dir / "random.bin"};
    for (int round = 0; round < g_rounds; ++round) {
        for (int kind = 0; kind < 2; ++kind) {
            for (const Tool &t : tools) {
                const fs::path enc = dir / "out.enc", dec = dir / "out.dec";
                const double e = t.run(true, plain[kind], enc, dec);
                const double d = t.run(false, plain[kind], enc, dec);
                double &be = best[t.name][size_t(2 * kind)], &bd = best[t.name][size_t(2 * kind + 1)];
                be = e < 0 ? -1 : std::min(be, e);
                bd = d < 0 ? -1 : std::min(bd, d);
                fs::remove(enc);
                fs::remove(dec);
            }
        }
    }
    if (records != nullptr) {
        records->assign(4, 0);
        if (bytes != nullptr) {
            bytes->assign(4, 0);
        }
        for (int kind = 0; kind < 2; ++kind) {
            const fs::path enc = dir / "out.enc", dec = dir / "out.dec";
            engine_call(true, plain[kind], enc, &(*records)[size_t(2 * kind)]);
            engine_call(false, enc, dec, &(*records)[size_t(2 * kind + 1)]);
            if (bytes != nullptr) {
                (*bytes)[size_t(2 * kind)] = fs::file_size(enc);
                (*bytes)[size_t(2 * kind + 1)] = fs::file_size(dec);
            }
            fs::remove(enc);
            fs::remove(dec);
        }
    }
    return best;
}

void print_row(const std::string &name, const std::vector<double> &v, const char *format) {
    std::printf("%-30s", name.c_str());
    for (double x : v) {
        if (x < 0) {
            std::printf(" %11s", "failed");
        } else {
            std::printf(format, x);
        }
    }
    std::printf("\n");
}

// The peer's job followed by sync of the output it wrote and of its
// folder, so that the output and its name are on the disk, as the engine's
// are when it returns.
Tool durable(const Tool &peer) {
    return {peer.name + ", then sync",
            [peer](bool e, const fs::path &p, const fs::path &c, const fs::path &d) {
                const auto t0 = Clock::now();
                if (peer.run(e, p, c, d) < 0) {
                    return -1.0;
                }
                const fs::path &out = e ? c : d;
                if (run_command("sync " + q(out) + " " + q(out.parent_path())) < 0) {
                    return -1.0;
                }
                return seconds_since(t0);
            }};
}

std::vector<Tool> tools_for(const fs::path &dir, bool with_durable = false) {
    std::vector<Tool> tools;
    tools.push_back({"vorlix", [](bool e, const fs::path &p, const fs::path &c, const fs::path &d) {
                         return e ? engine_call(true, p, c, nullptr) : engine_call(false, c, d, nullptr);
                     }});
    tools.push_back({"vorlix, one thread",
                     [](bool e, const fs::path &p, const fs::path &c, const fs::path &d) {
                         engine_with("1");
                         const double t = e ? engine_call(true, p, c, nullptr)
                                            : engine_call(false, c, d, nullptr);
                         engine_with(nullptr);
                         return t;
                     }});
    if (have("gpg")) {
        const fs::path home = dir / "gnupg";
        fs::create_directories(home);
        fs::permissions(home, fs::perms::owner_all);
        const std::string base = "GNUPGHOME=" + q(home) +
                                 " gpg --batch --yes --quiet --pinentry-mode loopback "
                                 "--passphrase bench-passphrase ";
        tools.push_back({"gpg --symmetric",
                         [base](bool e, const fs::path &p, const fs::path &c, const fs::path &d) {
                             return run_command(e ? base + "--symmetric -o " + q(c) + " " + q(p)
                                                  : base + "-d -o " + q(d) + " " + q(c) +
                                                        " 2>/dev/null");
                         }});
    }
    if (have("ccrypt")) {
        tools.push_back({"ccrypt", [](bool e, const fs::path &p, const fs::path &c,
                                      const fs::path &d) {
                             return run_command(e ? "ccrypt -e -K bench < " + q(p) + " > " + q(c)
                                                  : "ccrypt -d -K bench < " + q(c) + " > " + q(d));
                         }});
    }
    if (have("openssl")) {
        const std::string base = "openssl enc -aes-256-ctr -pbkdf2 -pass pass:bench ";
        tools.push_back({"openssl aes-256-ctr",
                         [base](bool e, const fs::path &p, const fs::path &c, const fs::path &d) {
                             return run_command(e ? base + "-in " + q(p) + " -out " + q(c)
                                                  : base + "-d -in " + q(c) + " -out " + q(d));
                         }});
    }
    if (with_durable) {
        const size_t peers = tools.size();
        for (size_t i = 2; i < peers; ++i) {
            tools.push_back(durable(tools[i]));
        }
    }
    return tools;
}

void stop_gpg_agent(const fs::path &dir) {
    const fs::path home = dir / "gnupg";
    if (fs::exists(home)) {
        // The agent gpg started must go before its home folder does.
        if (std::system(("gpgconf --homedir " + q(home) + " --kill gpg-agent >/dev/null 2>&1")
                            .c_str()) != 0) {
            std::printf("(gpg's agent did not stop)\n");
        }
    }
}

void make_data(const fs::path &dir) {
    const size_t size = g_mib << 20;
    write_file(dir / "real text.bin", vorlix::bench::RealText(size));
    write_file(dir / "random.bin", random_data(size));
}

std::vector<double> bench_tmpfs(const fs::path &dir) {
    fs::create_directories(dir);
    make_data(dir);
    const double mb = double(g_mib << 20) / 1e6;
    std::printf("\n== tmpfs (%s): %zu MiB each, minimum of %d interleaved rounds\n",
                dir.c_str(), g_mib, g_rounds);
    std::printf("%-30s %11s %11s %11s %11s\n", "seconds", kJobs[0], kJobs[1], kJobs[2], kJobs[3]);
    const std::vector<Tool> tools = tools_for(dir);
    auto best = side_by_side(tools, dir, nullptr);
    for (const Tool &t : tools) {
        print_row(t.name, best[t.name], " %11.3f");
    }
    std::printf("%-30s", "vorlix MB/s");
    for (double x : best["vorlix"]) {
        std::printf(" %11.1f", mb / x);
    }
    std::printf("\nratio: peer time / vorlix time (above 1: vorlix is faster)\n");
    for (const Tool &t : tools) {
        if (t.name == "vorlix") {
            continue;
        }
        std::vector<double> r(4);
        for (size_t j = 0; j < 4; ++j) {
            r[j] = best[t.name][j] < 0 ? -1 : best[t.name][j] / best["vorlix"][j];
        }
        print_row(t.name, r, " %11.2f");
    }
    stop_gpg_agent(dir);
    return best["vorlix"];
}

void bench_disk(const fs::path &dir, const std::vector<double> &cpu) {
    fs::create_directories(dir);
    make_data(dir);
    std::printf("\n== disk (%s): %zu MiB each, minimum of %d interleaved rounds\n", dir.c_str(),
                g_mib, g_rounds);
    std::printf("%-30s %11s %11s %11s %11s\n", "seconds", kJobs[0], kJobs[1], kJobs[2], kJobs[3]);
    std::vector<uint64_t> records, bytes;
    const std::vector<Tool> tools = tools_for(dir, true);
    auto best = side_by_side(tools, dir, &records, &bytes);
    for (const Tool &t : tools) {
        print_row(t.name, best[t.name], " %11.3f");
    }
    // The required flushes, as many rounds as the jobs, the minimum.
    std::vector<double> rec(4), out(4), flushes(4, 1e30), bound(4), share(4);
    for (int round = 0; round < g_rounds; ++round) {
        for (size_t j = 0; j < 4; ++j) {
            flushes[j] = std::min(flushes[j], required_flushes(dir, records[j], bytes[j]));
        }
    }
    for (size_t j = 0; j < 4; ++j) {
        rec[j] = double(records[j]);
        out[j] = double(bytes[j]) / 1e6;
        bound[j] = std::max(cpu[j], flushes[j]);
        share[j] = bound[j] / best["vorlix"][j];
    }
    print_row("records (each flushed)", rec, " %11.0f");
    print_row("output MB", out, " %11.1f");
    print_row("CPU time (vorlix in tmpfs)", cpu, " %11.3f");
    print_row("required flushes, runs of 3", flushes, " %11.3f");
    print_row("bound max(CPU, flushes)", bound, " %11.3f");
    print_row("vorlix (from above)", best["vorlix"], " %11.3f");
    print_row("share: bound / vorlix", share, " %11.2f");
    std::printf("ratio: peer time / vorlix time (both above)\n");
    for (const Tool &t : tools) {
        if (t.name == "vorlix") {
            continue;
        }
        std::vector<double> r(4);
        for (size_t j = 0; j < 4; ++j) {
            r[j] = best[t.name][j] < 0 ? -1 : best[t.name][j] / best["vorlix"][j];
        }
        print_row(t.name, r, " %11.2f");
    }
    stop_gpg_agent(dir);
}

// A folder of real files, each its own file as found on this machine.
size_t make_folder(const fs::path &dir) {
    fs::create_directories(dir);
    size_t bytes = 0, n = 0;
    std::error_code ec;
    for (const fs::path &p : vorlix::bench::RealTextFiles()) {
        if (n == g_files) {
            break;
        }
        const auto size = fs::file_size(p, ec);
        if (ec || size > (1u << 20)) {
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "f%04zu%s", n++, p.extension().c_str());
        fs::copy_file(p, dir / name, fs::copy_options::overwrite_existing, ec);
        bytes += size;
    }
    return bytes;
}

// Runs body(t) for t = 0 .. threads - 1, each on a thread of its own with
// an engine instance of its own, and waits for them all.
void on_instances(int threads, const std::function<void(int)> &body) {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            if (allocate_buffers() != 1) {
                std::printf("allocate_buffers failed\n");
                std::exit(1);
            }
            body(t);
            deallocate_buffers();
        });
    }
    for (std::thread &w : workers) {
        w.join();
    }
}

// Runs job on every file: one lane on the calling thread (the process's own
// instance); more on threads with instances of their own that each take the
// next file when they are free (as the runner's lanes).
void on_lanes(int lanes, const std::vector<fs::path> &files,
              const std::function<void(const fs::path &)> &job) {
    if (lanes == 1) {
        for (const fs::path &f : files) {
            job(f);
        }
        return;
    }
    std::atomic<size_t> next{0};
    on_instances(lanes, [&](int) {
        for (size_t i; (i = next.fetch_add(1)) < files.size();) {
            job(files[i]);
        }
    });
}

void bench_folder(const fs::path &root) {
    const fs::path set = root / "set", out = root / "out", work = root / "work";
    const size_t bytes = make_folder(set);
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(set)) {
        files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::printf("\n== folder (%s): %zu real files, %.1f MB, minimum of %d interleaved rounds\n",
                root.c_str(), files.size(), double(bytes) / 1e6, g_rounds);
    auto reset = [](const fs::path &d) {
        fs::remove_all(d);
        fs::create_directories(d);
    };
    const bool gpg = have("gpg"), ccrypt = have("ccrypt");
    const fs::path home = root / "gnupg";
    fs::create_directories(home);
    fs::permissions(home, fs::perms::owner_all);
    // The engine's side of the runner's jobs, one file at a time and two at
    // a time (the runner's two lanes; the product's figures: runner_bench).
    auto into_new = [&](const fs::path &f) {
        engine_call(true, f, out / (f.filename().string() + ".vx"), nullptr);
    };
    // In place with a check: encrypt to a temporary, decrypt it back and
    // compare, then replace (what the runner's verified mode does at the
    // engine's side).
    auto in_place = [&](const fs::path &set_file) {
        const fs::path f = work / set_file.filename();
        const fs::path tmp = f.string() + ".tmp", back = f.string() + ".chk";
        engine_call(true, f, tmp, nullptr);
        engine_call(false, tmp, back, nullptr);
        if (read_all(back) != read_all(f)) {
            std::printf("check failed: %s\n", f.c_str());
        }
        fs::remove(back);
        fs::rename(tmp, f);
    };
    double engine_new[2] = {1e30, 1e30}, engine_check[2] = {1e30, 1e30};
    double tar_gpg = 1e30, ccrypt_r = 1e30;
    for (int round = 0; round < g_rounds; ++round) {
        for (int l = 0; l < 2; ++l) {
            reset(out);
            auto t0 = Clock::now();
            on_lanes(l + 1, files, into_new);
            engine_new[l] = std::min(engine_new[l], seconds_since(t0));
            reset(work);
            fs::copy(set, work, fs::copy_options::recursive);
            t0 = Clock::now();
            on_lanes(l + 1, files, in_place);
            engine_check[l] = std::min(engine_check[l], seconds_since(t0));
        }
        if (gpg) {
            reset(out);
            const double t = run_command(
                "tar -C " + q(set) + " -cf - . | GNUPGHOME=" + q(home) +
                " gpg --batch --yes --quiet --pinentry-mode loopback --passphrase bench "
                "--symmetric -o " + q(out / "set.tar.gpg"));
            tar_gpg = t < 0 ? -1 : std::min(tar_gpg, t);
        }
        if (ccrypt) {
            reset(work);
            fs::copy(set, work, fs::copy_options::recursive);
            const double t = run_command("ccrypt -e -r -f -K bench " + q(work));
            ccrypt_r = t < 0 ? -1 : std::min(ccrypt_r, t);
        }
    }
    const char *how[] = {"one at a time", "two at a time"};
    for (int l = 0; l < 2; ++l) {
        std::printf("vorlix engine into new files, %-26s %8.3f s\n", how[l], engine_new[l]);
    }
    for (int l = 0; l < 2; ++l) {
        std::printf("vorlix engine in place, each file checked, %-13s %8.3f s\n", how[l],
                    engine_check[l]);
    }
    if (gpg) {
        std::printf("%-56s %8.3f s  (ratio %.2f; one at a time %.2f)\n",
                    "tar | gpg --symmetric into one file", tar_gpg, tar_gpg / engine_new[1],
                    tar_gpg / engine_new[0]);
    }
    if (ccrypt) {
        std::printf("%-56s %8.3f s  (ratio %.2f; one at a time %.2f)\n",
                    "ccrypt -r in place (no check, no purge)", ccrypt_r,
                    ccrypt_r / engine_check[1], ccrypt_r / engine_check[0]);
    }
    stop_gpg_agent(root);
}

// Encrypts and decrypts each file of files[i] for i = first, first + step,
// ... on the calling thread, with the engine instance it is given.
void work_files(const std::vector<fs::path> &files, size_t first, size_t step,
                const fs::path &out) {
    for (size_t i = first; i < files.size(); i += step) {
        const fs::path enc = out / (files[i].filename().string() + ".vx");
        const fs::path dec = out / (files[i].filename().string() + ".back");
        engine_call(true, files[i], enc, nullptr);
        engine_call(false, enc, dec, nullptr);
    }
}

// Seconds for the whole set on `threads` threads, each with an instance of
// its own allocated under the VORLIX_ENGINE_THREADS value given.
double concurrent_round(const std::vector<fs::path> &files, int threads, const char *setting,
                        const fs::path &out) {
    fs::remove_all(out);
    fs::create_directories(out);
    if (setting != nullptr) {
        ::setenv("VORLIX_ENGINE_THREADS", setting, 1);
    } else {
        ::unsetenv("VORLIX_ENGINE_THREADS");
    }
    auto t0 = Clock::now();
    on_instances(threads, [&](int t) { work_files(files, size_t(t), size_t(threads), out); });
    const double seconds = seconds_since(t0);
    ::unsetenv("VORLIX_ENGINE_THREADS");
    return seconds;
}

void bench_concurrent(const fs::path &root) {
    // Real files of 16..24 KB as found on this machine, and four large
    // pieces of real text, the large ones spread over both threads.
    const fs::path set = root / "set";
    fs::create_directories(set);
    std::vector<fs::path> files;
    std::error_code ec;
    size_t small_bytes = 0;
    for (const fs::path &p : vorlix::bench::RealTextFiles()) {
        if (files.size() == g_files) {
            break;
        }
        const auto size = fs::file_size(p, ec);
        if (ec || size < 16384 || size > 24576) {
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "s%04zu", files.size());
        fs::copy_file(p, set / name, fs::copy_options::overwrite_existing, ec);
        files.push_back(set / name);
        small_bytes += size;
    }
    const size_t large = 4, large_mib = std::max<size_t>(1, g_mib / 4);
    const std::vector<uint8_t> text = vorlix::bench::RealText(large * (large_mib << 20));
    for (size_t i = 0; i < large; ++i) {
        const fs::path p = set / ("large" + std::to_string(i));
        const auto from = text.begin() + long(i * (large_mib << 20));
        write_file(p, std::vector<uint8_t>(from, from + long(large_mib << 20)));
        files.insert(files.begin() + long(i * files.size() / large), p);
    }
    std::printf("\n== two instances at once (%s): %zu real files of 16..24 KB (%.1f MB) and "
                "%zu of %zu MiB,\n   each encrypted and decrypted; minimum of %d interleaved "
                "rounds\n",
                root.c_str(), files.size() - large, double(small_bytes) / 1e6, large, large_mib,
                g_rounds);
    const struct {
        const char *name;
        int threads;
        const char *setting;
    } cases[] = {
        {"one thread, its instance as set", 1, nullptr},
        {"two threads, instances as set", 2, nullptr},
        {"two threads, each file on its thread", 2, "1"},
    };
    std::vector<double> best(std::size(cases), 1e30);
    for (int round = 0; round < g_rounds; ++round) {
        for (size_t c = 0; c < std::size(cases); ++c) {
            best[c] = std::min(best[c], concurrent_round(files, cases[c].threads,
                                                         cases[c].setting, root / "out"));
        }
    }
    for (size_t c = 0; c < std::size(cases); ++c) {
        std::printf("%-52s %8.3f s  (%.2f of the first)\n", cases[c].name, best[c],
                    best[c] / best[0]);
    }
}

} // namespace

int main(int argc, char **argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as it comes
    fs::path disk = fs::current_path() / "bench-data";
    bool on_disk = true, concurrent = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            g_rounds = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--mib") && i + 1 < argc) {
            g_mib = size_t(std::max(1, std::atoi(argv[++i])));
        } else if (!std::strcmp(argv[i], "--files") && i + 1 < argc) {
            g_files = size_t(std::max(1, std::atoi(argv[++i])));
        } else if (!std::strcmp(argv[i], "--disk") && i + 1 < argc) {
            disk = argv[++i];
        } else if (!std::strcmp(argv[i], "--no-disk")) {
            on_disk = false;
        } else if (!std::strcmp(argv[i], "--concurrent")) {
            concurrent = true;
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--mib N] [--disk DIR] [--files N] "
                                 "[--no-disk] [--concurrent]\n", argv[0]);
            return 2;
        }
    }
    engine_with(nullptr);
    const std::string tag = "vorlix-bench-" + std::to_string(::getpid());
    const fs::path shm = fs::path("/dev/shm") / tag;
    if (concurrent) {
        bench_concurrent(shm / "concurrent");
        fs::remove_all(shm);
        deallocate_buffers();
        return 0;
    }
    const std::vector<double> cpu = bench_tmpfs(shm);
    bench_folder(shm / "folder");
    fs::remove_all(shm);
    if (on_disk) {
        bench_disk(disk / tag, cpu);
        fs::remove_all(disk / tag);
    }
    deallocate_buffers();
    return 0;
}
