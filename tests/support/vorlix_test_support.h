// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix tests - what every test binary shares: a private temporary folder
// per test and the printed, overridable seed of the random cases.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace vorlix::test {

// The exit code of a test binary whose cases were all skipped: every test
// entry has it as its SKIP_RETURN_CODE, so that ctest lists it as skipped.
inline constexpr int kSkipped = 77;

// Root reads and writes every file whatever its mode. A case about files or
// folders that the user may not read starts with
//   if (RanWhereFileModesHold()) return;
// As root it runs the case again in a child process of this binary that
// has no rights over file modes (no CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH or
// CAP_FOWNER: root's own files then obey their modes as a user's do), takes
// the child's result as the case's own and returns true. Where modes hold
// already (an ordinary user, and that child) it returns false: the case
// goes on here.
bool RanWhereFileModesHold();

// Seed of the random cases: printed once, and taken from VORLIX_TEST_SEED
// when that is set.
inline uint32_t TestSeed() {
    static const uint32_t seed = [] {
        const char *env = std::getenv("VORLIX_TEST_SEED");
        const uint32_t s = env ? uint32_t(std::strtoul(env, nullptr, 10)) : 20261216u;
        std::printf("random seed %u (set VORLIX_TEST_SEED to repeat)\n", s);
        return s;
    }();
    return seed;
}

// While it lives, a call that blocks ends the test binary (SIGALRM) instead
// of hanging the suite: for FIFOs and devices that must be refused at once.
struct NoHang {
    NoHang() { ::alarm(10); }
    ~NoHang() { ::alarm(0); }
    NoHang(const NoHang &) = delete;
    NoHang &operator=(const NoHang &) = delete;
};

// While it lives, writes that would make a file longer than limit bytes fail
// with EFBIG: a disk that fills up in the middle of a write, on a real file
// system.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit r = saved_;
        r.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit saved_ {};
    void (*previous_)(int) = nullptr;
};

// While it lives, the runner works on count ("1" or "2") files at a time,
// whatever the machine's cores: one for tests of where a stop or a pause
// takes effect, two to run the engine's lanes anywhere.
class RunnerLanes {
public:
    explicit RunnerLanes(const char *count) { ::setenv("VORLIX_RUNNER_LANES", count, 1); }
    ~RunnerLanes() { ::unsetenv("VORLIX_RUNNER_LANES"); }
    RunnerLanes(const RunnerLanes &) = delete;
    RunnerLanes &operator=(const RunnerLanes &) = delete;
};

// The whole content of a file.
inline std::string ReadAll(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Text of a given length from a fixed passage of prose.
inline std::string Prose(size_t length) {
    static const std::string passage =
        "It was the best of times, it was the worst of times, it was the age of wisdom, it "
        "was the age of foolishness, it was the epoch of belief, it was the epoch of "
        "incredulity, it was the season of Light, it was the season of Darkness. ";
    std::string s;
    while (s.size() < length) {
        s += passage;
    }
    s.resize(length);
    return s;
}

// A folder of the running test's own, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("vorlix-" + std::string(info ? info->name() : "test") + "-" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::filesystem::path operator/(const std::string &name) const { return path / name; }

    std::filesystem::path path;
};

} // namespace vorlix::test
