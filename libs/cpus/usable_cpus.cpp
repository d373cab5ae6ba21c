// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - cpus: the affinity mask and the cgroup quota of this process.
#include "usable_cpus.h"

#include <fstream>
#include <sched.h>
#include <sstream>

namespace vorlix::cpus {
namespace {

std::string read_text(const std::string &path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The path of the process's cgroup v2 (the "0::" line), or "" when it has
// none (cgroup v1 only).
std::string unified_path(const std::string &proc_self_cgroup) {
    std::istringstream lines(proc_self_cgroup);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("0::", 0) == 0) {
            return line.substr(3);
        }
    }
    return {};
}

} // namespace

int quota_of(const std::string &cpu_max) noexcept {
    try {
        std::istringstream in(cpu_max);
        std::string quota;
        long long period = 0;
        if (!(in >> quota >> period) || quota == "max" || period <= 0) {
            return 0;
        }
        const long long q = std::stoll(quota);
        if (q <= 0) {
            return 0;
        }
        const long long n = (q + period - 1) / period;
        return n > 1 << 20 ? 0 : int(n);
    } catch (...) {
        return 0;
    }
}

int usable_from(int affinity, const std::string &proc_self_cgroup,
                const std::string &cgroup_root) noexcept {
    int n = affinity < 1 ? 1 : affinity;
    try {
        std::string path = unified_path(proc_self_cgroup);
        if (path.empty() || path[0] != '/') {
            return n;
        }
        // Every level from the process's cgroup up to the root limits it.
        for (;;) {
            const int quota = quota_of(read_text(cgroup_root + path + (path == "/" ? "" : "/") +
                                                 "cpu.max"));
            if (quota > 0 && quota < n) {
                n = quota;
            }
            if (path == "/") {
                break;
            }
            const size_t slash = path.find_last_of('/');
            path = slash == 0 ? "/" : path.substr(0, slash);
        }
    } catch (...) {
    }
    return n;
}

int usable() noexcept {
    int affinity = 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        affinity = CPU_COUNT(&set);
    }
    try {
        return usable_from(affinity, read_text("/proc/self/cgroup"), "/sys/fs/cgroup");
    } catch (...) {
        return affinity < 1 ? 1 : affinity;
    }
}

} // namespace vorlix::cpus
