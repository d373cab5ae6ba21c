// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a command as on a file system that refuses renameat2's
// RENAME_NOREPLACE (EINVAL, as some network and FUSE file systems answer),
// and with --no-links hard links too (EPERM, as FAT and some FUSE file
// systems answer): a seccomp filter of the process and its children.
//   refuse_renames [--no-links] COMMAND [ARGUMENT...]
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this machine"
#endif

int main(int argc, char **argv) {
    int first = 1;
    bool noLinks = false;
    if (argc > 1 && std::strcmp(argv[1], "--no-links") == 0) {
        noLinks = true;
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--no-links] COMMAND [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const auto ld = [](unsigned offset) {
        return sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset);
    };
    const auto ret = [](unsigned value) { return sock_filter BPF_STMT(BPF_RET | BPF_K, value); };
    const auto jeq = [](unsigned value, unsigned char yes, unsigned char no) {
        return sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, yes, no);
    };
    std::vector<sock_filter> f = {
        ld(offsetof(seccomp_data, arch)),
        jeq(kArch, 1, 0),
        ret(SECCOMP_RET_ALLOW),
        ld(offsetof(seccomp_data, nr)),
        // renameat2 with RENAME_NOREPLACE in its flags (the low word of the
        // fifth argument): EINVAL.
        jeq(__NR_renameat2, 0, 4),
        ld(offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_NOREPLACE, 0, 1),
        ret(SECCOMP_RET_ERRNO | EINVAL),
        ret(SECCOMP_RET_ALLOW),
    };
    if (noLinks) {
        f.push_back(jeq(__NR_linkat, 2, 0));
#ifdef __NR_link
        f.push_back(jeq(__NR_link, 1, 0));
#else
        f.push_back(jeq(__NR_linkat, 0, 0));
#endif
        f.push_back(ret(SECCOMP_RET_ALLOW));
        f.push_back(ret(SECCOMP_RET_ERRNO | EPERM));
    } else {
        f.push_back(ret(SECCOMP_RET_ALLOW));
    }
    sock_fprog program{static_cast<unsigned short>(f.size()), f.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
        std::perror("seccomp");
        return 77; // the tests that need the filter are skipped
    }
    ::execvp(argv[first], argv + first);
    std::perror(argv[first]);
    return 127;
}
