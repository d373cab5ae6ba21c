// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - engine throughput against gpg and openssl on the same files.
//
//   engine_bench [--runs N] [--mib N] [--disk DIR]
//
// Takes real text (this machine's documentation and sources) and random
// data, in tmpfs (/dev/shm) and on disk, and
// prints MB/s (10^6 bytes per second, medians of N runs) of encrypt_file and
// decrypt_file, of `gpg --symmetric` with default settings and of
// `openssl enc -aes-256-ctr -pbkdf2` where installed, with the engine's
// ratios to gpg, and the cost of flushing one 8 KiB record on each medium.
#include "RealText.h"
#include "vorlixcore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int g_runs = 5;
size_t g_mib = 64;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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

bool have(const char *tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Median seconds of a shell command over the runs; negative when it fails.
double time_command(const std::string &cmd) {
    std::vector<double> t;
    for (int i = 0; i < g_runs; ++i) {
        auto t0 = Clock::now();
        if (std::system(cmd.c_str()) != 0) {
            return -1;
        }
        t.push_back(seconds_since(t0));
    }
    return median(t);
}

struct EngineTimes {
    double encrypt, decrypt;
};

EngineTimes time_engine(const fs::path &in, const fs::path &enc, const fs::path &dec, size_t size) {
    uint8_t key[64];
    for (int i = 0; i < 64; ++i) {
        key[i] = uint8_t(33 + (i * 71) % 223);
    }
    std::vector<double> te, td;
    for (int i = 0; i < g_runs; ++i) {
        operation_initialization(key, int32_t(size));
        auto t0 = Clock::now();
        int32_t rc = encrypt_file(in.c_str(), enc.c_str());
        te.push_back(seconds_since(t0));
        operation_initialization(key, int32_t(fs::file_size(enc)));
        t0 = Clock::now();
        int32_t rd = decrypt_file(enc.c_str(), dec.c_str());
        td.push_back(seconds_since(t0));
        if (rc != 0 || rd != 0) {
            std::printf("engine failed: encrypt %d, decrypt %d\n", rc, rd);
            std::exit(1);
        }
    }
    return {median(te), median(td)};
}

// Average milliseconds to write and flush one 8 KiB record in folder dir.
double flush_cost_ms(const fs::path &dir) {
    const fs::path p = dir / "flush-probe";
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        return -1;
    }
    std::vector<uint8_t> record(8192, 0x55);
    const int n = 200;
    double flushing = 0;
    for (int i = 0; i < n; ++i) {
        if (::write(fd, record.data(), record.size()) != ssize_t(record.size())) {
            break;
        }
        auto t0 = Clock::now();
        ::fdatasync(fd);
        flushing += seconds_since(t0);
    }
    ::close(fd);
    fs::remove(p);
    return flushing / n * 1000.0;
}

double mbps(size_t bytes, double s) {
    return s > 0 ? double(bytes) / s / 1e6 : 0;
}

void bench_medium(const char *medium, const fs::path &dir) {
    fs::create_directories(dir);
    const size_t size = g_mib << 20;
    std::printf("\n== %s (%s), %zu MiB, median of %d runs\n", medium, dir.c_str(), g_mib, g_runs);
    std::printf("flush of one 8 KiB record: %.3f ms\n", flush_cost_ms(dir));
    const bool gpg = have("gpg"), openssl = have("openssl");
    const fs::path gnupg_home = dir / "gnupg";
    fs::create_directories(gnupg_home);
    fs::permissions(gnupg_home, fs::perms::owner_all);
    const std::string gpg_base = "GNUPGHOME=" + gnupg_home.string() +
                                 " gpg --batch --yes --quiet --pinentry-mode loopback "
                                 "--passphrase bench-passphrase ";
    std::printf("%-12s %-26s %10s %10s %12s\n", "data", "tool", "enc MB/s", "dec MB/s",
                "size/input");
    for (const char *kind : {"real text", "random"}) {
        const fs::path in = dir / (std::string(kind) + ".bin");
        const fs::path enc = dir / "out.enc", dec = dir / "out.dec";
        write_file(in, std::string(kind) == "random" ? random_data(size) : vorlix::bench::RealText(size));

        allocate_buffers() ? void() : std::exit(1);
        const EngineTimes e = time_engine(in, enc, dec, size);
        const double ratio = double(fs::file_size(enc)) / double(size);
        std::printf("%-12s %-26s %10.1f %10.1f %12.3f\n", kind, "vorlixcore", mbps(size, e.encrypt),
                    mbps(size, e.decrypt), ratio);
        deallocate_buffers();

        if (gpg) {
            const double ge =
                time_command(gpg_base + "--symmetric -o " + enc.string() + " " + in.string());
            const double ratio_g = double(fs::file_size(enc)) / double(size);
            const double gd = time_command(gpg_base + "-d -o " + dec.string() + " " + enc.string() +
                                           " 2>/dev/null");
            std::printf("%-12s %-26s %10.1f %10.1f %12.3f\n", kind, "gpg --symmetric",
                        mbps(size, ge), mbps(size, gd), ratio_g);
            std::printf("%-12s %-26s %10.2f %10.2f\n", kind, "vorlixcore / gpg", ge / e.encrypt,
                        gd / e.decrypt);
        }
        if (openssl) {
            const std::string base = "openssl enc -aes-256-ctr -pbkdf2 -pass pass:bench ";
            const double oe = time_command(base + "-in " + in.string() + " -out " + enc.string());
            const double od =
                time_command(base + "-d -in " + enc.string() + " -out " + dec.string());
            std::printf("%-12s %-26s %10.1f %10.1f\n", kind, "openssl aes-256-ctr", mbps(size, oe),
                        mbps(size, od));
        }
        fs::remove(in);
        fs::remove(enc);
        fs::remove(dec);
    }
    // The agent gpg started must go before its home folder does.
    if (std::system(("gpgconf --homedir " + gnupg_home.string() +
                     " --kill gpg-agent >/dev/null 2>&1")
                        .c_str()) != 0) {
        std::printf("(gpg's agent did not stop)\n");
    }
    fs::remove_all(gnupg_home);
}

} // namespace

int main(int argc, char **argv) {
    fs::path disk = fs::current_path() / "bench-data";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            g_runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--mib") && i + 1 < argc) {
            g_mib = size_t(std::max(1, std::atoi(argv[++i])));
        } else if (!std::strcmp(argv[i], "--disk") && i + 1 < argc) {
            disk = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--mib N] [--disk DIR]\n", argv[0]);
            return 2;
        }
    }
    const fs::path shm = "/dev/shm/vorlix-bench-" + std::to_string(::getpid());
    bench_medium("tmpfs", shm);
    fs::remove_all(shm);
    bench_medium("disk", disk / ("vorlix-bench-" + std::to_string(::getpid())));
    fs::remove_all(disk / ("vorlix-bench-" + std::to_string(::getpid())));
    return 0;
}
