// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the processor count from the affinity mask and the cgroup quota,
// on a cgroup tree made in a temporary folder and on a real affinity mask.
#include "usable_cpus.h"
#include "vorlix_test_support.h"

#include <fstream>
#include <sched.h>
#include <thread>

namespace vorlix::cpus {
namespace {

namespace fs = std::filesystem;

// A result of 0 means no limit, which covers "max", unreadable text and a quota or period that is
// not positive. Otherwise the quotient rounds up: 150000 over 100000 gives (150000 + 99999) /
// 100000 = 2.
TEST(Cpus, QuotaOfACpuMaxText) {
    const struct {
        const char *text;
        int want;
    } cases[] = {
        {"max 100000\n", 0},     {"100000 100000\n", 1}, {"150000 100000\n", 2},
        {"50000 100000\n", 1},   {"400000 100000", 4},   {"200000 50000\n", 4},
        {"", 0},                 {"garbage\n", 0},       {"100000 0\n", 0},
        {"-1 100000\n", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(quota_of(c.text), c.want) << '"' << c.text << '"';
    }
}

class CgroupTree : public ::testing::Test {
protected:
    // The leading slash has to go, because joining a path with an absolute one drops the left side
    // and would write outside the temporary folder. "/" becomes an empty name, the root itself. A
    // second call for the same cgroup replaces its limit.
    void limit(const std::string &cgroup, const std::string &cpu_max) {
        const fs::path dir = root.path / cgroup.substr(1);
        fs::create_directories(dir);
        std::ofstream(dir / "cpu.max") << cpu_max;
    }
    int count(int affinity, const std::string &proc) {
        return usable_from(affinity, proc, root.path.string());
    }
    test::TempFolder root;
};

TEST_F(CgroupTree, TheSmallestQuotaOnThePathToTheRootCounts) {
    limit("/", "max 100000\n");
    limit("/user.slice", "max 100000\n");
    limit("/user.slice/job", "150000 100000\n"); // 1.5 processors: two threads
    limit("/user.slice/job/step", "max 100000\n");
    // Only the "0::" line names the path to walk; the other two must be skipped, though they come
    // first.
    const std::string proc = "2:cpu,cpuacct:/elsewhere\n1:name=systemd:/\n0::/user.slice/job/step\n";
    EXPECT_EQ(count(8, proc), 2);
    EXPECT_EQ(count(1, proc), 1) << "the affinity mask is smaller than the quota";
    limit("/user.slice", "100000 100000\n");
    EXPECT_EQ(count(8, proc), 1) << "a parent's quota limits its children";
    limit("/", "50000 100000\n");
    EXPECT_EQ(count(8, "0::/\n"), 1) << "the root's own quota (a container's namespace)";
}

TEST_F(CgroupTree, NoQuotaLeavesTheAffinityMask) {
    limit("/a", "max 100000\n");
    EXPECT_EQ(count(6, "0::/a\n"), 6);
    // Each level up to the root is still tried; a file that cannot be opened reads as empty text,
    // a quota of 0.
    EXPECT_EQ(count(6, "0::/no/such/cgroup\n"), 6) << "missing files limit nothing";
    EXPECT_EQ(count(6, "4:cpu:/a\n"), 6) << "cgroup v1 only";
    EXPECT_EQ(count(6, ""), 6);
    EXPECT_EQ(count(0, "0::/a\n"), 1) << "never fewer than one";
}

// The real call on a thread whose affinity mask holds one processor: what
// taskset -c 0 gives a process.
TEST(Cpus, OneProcessorInTheAffinityMaskCountsOne) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    // Processor 0 may be outside the mask, so the first permitted one is looked up.
    while (!CPU_ISSET(first, &all)) {
        ++first;
    }
    int inside = 0, before = 0;
    // Pid 0 means the calling thread, so narrowing the mask in a thread of its own leaves the test
    // runner's mask alone. The join makes both results readable afterwards.
    std::thread([&] {
        before = usable();
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        inside = usable();
    }).join();
    EXPECT_EQ(inside, 1);
    EXPECT_GE(before, 1);
    EXPECT_LE(before, CPU_COUNT(&all));
}

} // namespace
} // namespace vorlix::cpus
