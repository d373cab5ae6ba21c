// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix tests - linked into every test binary: a run with skipped cases
// does not end as passed, and cases that need file modes to hold run again
// without root's rights over them.
#include "vorlix_test_support.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vorlix::test {
namespace {

// Skipped cases are named at the end. When every case that ran was
// skipped, the binary exits with 77, which ctest reports as skipped (every
// test entry has SKIP_RETURN_CODE 77); a skip among cases that ran is a
// failure, so that no test entry reads "Passed" over a case that did not run.
class SkippedCasesDoNotPass : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest &unit) override {
        const int skipped = unit.skipped_test_count();
        if (skipped == 0 || unit.failed_test_count() > 0) {
            return;
        }
        std::fflush(stdout);
        if (skipped == unit.test_to_run_count()) {
            std::fprintf(stderr, "every case skipped itself: reported as skipped\n");
            std::exit(kSkipped);
        }
        std::fprintf(stderr,
                     "%d case(s) skipped themselves among cases that ran: a case that cannot run "
                     "on this machine fails, or has a test entry of its own\n",
                     skipped);
        std::exit(1);
    }
};

const bool g_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkippedCasesDoNotPass);
    return true;
}();

constexpr const char *kChildVariable = "VORLIX_TEST_WITHOUT_FILE_RIGHTS";
constexpr int kFileRights[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

bool Effective(int cap) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    return (data[cap / 32].effective & (1u << (cap % 32))) != 0;
}

bool AnyFileRight() {
    for (int cap : kFileRights) {
        if (Effective(cap)) {
            return true;
        }
    }
    return false;
}

// In the forked child, before exec: only system calls. The rights leave the
// bounding and inheritable sets too, so that the program exec'd as root
// does not get them back.
bool DropFileRights() {
    for (int cap : kFileRights) {
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) {
            return false;
        }
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    for (int cap : kFileRights) {
        const uint32_t bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// This binary's arguments as it was started, without the ones that would
// make the child run other cases or write this run's reports.
std::vector<std::string> OwnArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) {
        if (arg.rfind("--gtest_filter", 0) != 0 && arg.rfind("--gtest_output", 0) != 0 &&
            arg.rfind("--gtest_repeat", 0) != 0 && arg.rfind("--gtest_shuffle", 0) != 0) {
            args.push_back(arg);
        }
    }
    return args;
}

} // namespace

bool RanWhereFileModesHold() {
    const bool child = std::getenv(kChildVariable) != nullptr;
    if (!AnyFileRight()) {
        return false; // modes hold here: the case runs in this process
    }
    if (child) {
        ADD_FAILURE() << "the child kept root's rights over file modes";
        return true;
    }
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> args = OwnArguments();
    if (args.empty()) {
        ADD_FAILURE() << "cannot read this program's arguments";
        return true;
    }
    args.push_back(std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name());
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    env.push_back(std::string(kChildVariable) + "=1");
    std::vector<char *> argv, envp;
    for (std::string &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (std::string &e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return true;
    }
    if (pid == 0) {
        if (!DropFileRights()) {
            ::_exit(126);
        }
        ::execve("/proc/self/exe", argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126) {
        ADD_FAILURE() << "cannot drop root's rights over file modes (no CAP_SETPCAP?)";
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the case without root's rights over file modes failed (its output is above)";
    }
    return true;
}

} // namespace vorlix::test
