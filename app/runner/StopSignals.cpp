// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the stop signals.
#include "StopSignals.h"

#include <algorithm>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <unistd.h>

namespace vorlix::runner {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

enum Phase : int { kIdle = 0, kAbandonable = 1, kCommitting = 2 };

volatile sig_atomic_t g_signals = 0;
volatile sig_atomic_t g_lastSignal = 0;
volatile sig_atomic_t g_phase = kIdle;
volatile sig_atomic_t g_exitAfterFile = 0;
char g_name[64] = "vorlix";
char g_temporary[4200];
char g_file[1200];

void Say(const char *a, const char *b = "", const char *c = "") {
    const char *parts[] = {g_name, ": ", a, b, c, "\n"};
    for (const char *s : parts) {
        (void)!::write(STDERR_FILENO, s, std::strlen(s));
    }
}

void Abandon(int status) {
    if (g_phase == kCommitting) {
        g_exitAfterFile = 1;
        return;
    }
    if (g_phase == kAbandonable) {
        if (g_temporary[0] != '\0') {
            (void)::unlink(g_temporary);
        }
        Say("abandoned ", g_file, "; its temporary file was removed, nothing else changed");
    }
    ::_exit(status);
}

void OnSignal(int signal) {
    g_lastSignal = signal;
    if (++g_signals == 1) {
        Say("stopping after the file in work (send the signal again to abandon it)");
        return;
    }
    Abandon(128 + signal);
}

// Signals held back while the file in work is described, so that the
// handler never reads half a path.
class Held {
public:
    Held() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kStopSignals) {
            sigaddset(&set, s);
        }
        ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~Held() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

void Copy(char *to, size_t size, const QByteArray &from) {
    const size_t n = std::min(size - 1, size_t(from.size()));
    std::memcpy(to, from.constData(), n);
    to[n] = '\0';
}

} // namespace

void InstallStopSignals(const char *name) {
    std::strncpy(g_name, name, sizeof g_name - 1);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    for (int s : kStopSignals) {
        struct sigaction old {};
        ::sigaction(s, nullptr, &old);
        if (old.sa_handler == SIG_IGN) {
            continue; // ignored when we started (nohup, a background job): so it stays
        }
        struct sigaction a {};
        a.sa_handler = OnSignal;
        sigemptyset(&a.sa_mask);
        for (int other : kStopSignals) {
            sigaddset(&a.sa_mask, other);
        }
        ::sigaction(s, &a, nullptr);
    }
}

void BlockStopSignalsInThisThread() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals) {
        sigaddset(&set, s);
    }
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void AbandonFileInWork() {
    sigset_t set, previous;
    sigemptyset(&set);
    for (int s : kStopSignals) {
        sigaddset(&set, s);
    }
    ::pthread_sigmask(SIG_BLOCK, &set, &previous);
    Abandon(1);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool StopSignalled() {
    return g_signals > 0;
}

void FileInWork(const QByteArray &temporaryHostPath, const QByteArray &shownName) {
    const Held held;
    Copy(g_temporary, sizeof g_temporary, temporaryHostPath);
    Copy(g_file, sizeof g_file, shownName);
    g_phase = kAbandonable;
}

void CommittingFile() {
    g_phase = kCommitting;
}

void FileDone() {
    {
        const Held held;
        g_phase = kIdle;
        g_temporary[0] = '\0';
    }
    if (g_exitAfterFile != 0) {
        Say("stopped after ", g_file);
        ::_exit(g_lastSignal != 0 ? 128 + g_lastSignal : 1);
    }
}

} // namespace vorlix::runner
