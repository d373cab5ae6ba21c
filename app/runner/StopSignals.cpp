// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the stop signals.
#include "StopSignals.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <unistd.h>

namespace vorlix::runner {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

enum Phase : int { kIdle = 0, kAbandonable = 1, kCommitting = 2 };

// One slot per thread that works on files at once (the main thread and the
// engine's lanes), read by the handler on the main thread. A slot's text is
// rewritten only between two changes of its generation (odd while
// writing), so that the handler never takes half a path.
struct Slot {
    std::atomic<int> phase{kIdle};
    std::atomic<unsigned> generation{0};
    char temporary[4200];
    char file[1200];
};
constexpr int kSlots = 3;
Slot g_slots[kSlots];
thread_local int t_slot = 0;

volatile sig_atomic_t g_signals = 0;
volatile sig_atomic_t g_lastSignal = 0;
std::atomic<int> g_exitAfterFile{0};
char g_name[64] = "vorlix";

void Say(const char *a, const char *b = "", const char *c = "") {
    const char *parts[] = {g_name, ": ", a, b, c, "\n"};
    for (const char *s : parts) {
        (void)!::write(STDERR_FILENO, s, std::strlen(s));
    }
}

bool AnyCommitting() {
    for (const Slot &s : g_slots) {
        if (s.phase.load() == kCommitting) {
            return true;
        }
    }
    return false;
}

// Removes the temporary file of every file in work and says so.
void AbandonAll() {
    for (Slot &s : g_slots) {
        const unsigned before = s.generation.load();
        if ((before & 1) != 0 || s.phase.load() != kAbandonable) {
            continue;
        }
        char temporary[sizeof s.temporary], file[sizeof s.file];
        std::memcpy(temporary, s.temporary, sizeof temporary);
        std::memcpy(file, s.file, sizeof file);
        if (s.generation.load() != before) {
            continue; // the slot moved on to another file meanwhile
        }
        if (temporary[0] != '\0') {
            (void)::unlink(temporary);
        }
        Say("abandoned ", file, "; its temporary file was removed, nothing else changed");
    }
}

void Abandon(int status) {
    if (AnyCommitting()) {
        g_exitAfterFile = 1;
        return;
    }
    AbandonAll();
    ::_exit(status);
}

void OnSignal(int signal) {
    g_lastSignal = signal;
    g_signals = g_signals + 1;
    if (g_signals == 1) {
        Say("stopping after the file in work (send the signal again to abandon it)");
        return;
    }
    Abandon(128 + signal);
}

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

void UseWorkSlotInThisThread(int slot) {
    t_slot = std::clamp(slot, 0, kSlots - 1);
}

void FileInWork(const QByteArray &temporaryHostPath, const QByteArray &shownName) {
    Slot &s = g_slots[t_slot];
    s.generation.fetch_add(1);
    s.phase = kIdle;
    Copy(s.temporary, sizeof s.temporary, temporaryHostPath);
    Copy(s.file, sizeof s.file, shownName);
    s.phase = kAbandonable;
    s.generation.fetch_add(1);
}

void CommittingFile() {
    g_slots[t_slot].phase = kCommitting;
}

int WorkSlotOfThisThread() {
    return t_slot;
}

void FileDone(int slot) {
    Slot &s = g_slots[slot < 0 ? t_slot : std::min(slot, kSlots - 1)];
    s.phase = kIdle;
    if (g_exitAfterFile.load() != 0 && !AnyCommitting()) {
        AbandonAll();
        Say("stopped after ", s.file);
        ::_exit(g_lastSignal != 0 ? 128 + g_lastSignal : 1);
    }
}

} // namespace vorlix::runner
