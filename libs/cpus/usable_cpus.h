// SPDX-License-Identifier: GPL-3.0-or-later
/* Vorlix - cpus: how many processors this process can keep busy, for the
 * engine's pipeline and the runner's lanes.
 *
 * The count is that of the processors in the process's affinity mask
 * (sched_getaffinity: taskset, a container's cpuset), lowered to the
 * processor time its cgroup v2 quota allows: cpu.max of the process's cgroup
 * and of every cgroup above it, the smallest, rounded up (a quota of 1.5
 * processors still lets a second thread run half of the time). It is at
 * least 1. std::thread::hardware_concurrency() counts the machine's
 * processors instead, whatever the process may use.
 *
 * Standard library and POSIX only; nothing here throws.
 */
#ifndef VORLIX_USABLE_CPUS_H
#define VORLIX_USABLE_CPUS_H

#include <string>

namespace vorlix::cpus {

/* The processors of this process, as above. Reads the affinity mask,
 * /proc/self/cgroup and the cpu.max files under /sys/fs/cgroup at each call. */
int usable() noexcept;

/* The same from given facts: affinity, the number of processors in the
 * affinity mask (at most 1 counts as 1); proc_self_cgroup, the text of
 * /proc/self/cgroup; cgroup_root, where the cgroup v2 hierarchy is mounted.
 * A missing or unreadable file means no limit from it. */
int usable_from(int affinity, const std::string &proc_self_cgroup,
                const std::string &cgroup_root) noexcept;

/* The processors a cpu.max text allows ("QUOTA PERIOD" in microseconds,
 * rounded up; "max PERIOD" or anything unreadable: 0, no limit). */
int quota_of(const std::string &cpu_max) noexcept;

} // namespace vorlix::cpus

#endif
