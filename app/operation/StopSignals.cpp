// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the stop signals.
#include "StopSignals.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <unistd.h>

namespace vorlix::operation {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A slot per file in work. It is taken from idle to reserved by a
// compare-and-swap, and its texts are written only while it is reserved,
// which the handler never reads; leaving "abandonable" is a
// compare-and-swap too, so that the handler (or the main thread) that
// claims a file for abandoning and the thread that begins to commit it
// never both win. A reserved slot is making its temporary file: a second
// signal then waits for it as for a commit, since until the slot names the
// file the handler could not remove it.
enum Phase : int { kIdle = 0, kAbandonable = 1, kCommitting = 2, kAbandoned = 3, kReserved = 4 };

struct Slot {
    std::atomic<int> phase{kIdle};
    char temporary[4200];
    char file[1200];
};
constexpr int kSlots = kWorkSlots;
Slot g_slots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

// Files finished on the lanes whose lines are not in the report yet (at
// most the lanes' window). A lane fills an entry (free, then being written,
// then set); the main thread frees it once the line is written; the
// handler, on the main thread, names the set ones.
enum EntryState : int { kFree = 0, kWriting = 1, kSet = 2 };
struct Unreported {
    std::atomic<int> state{kFree};
    size_t order = 0;
    char file[1200];
};
constexpr int kUnreportedEntries = int(kUnreportedFiles);
Unreported g_unreported[kUnreportedEntries];

volatile sig_atomic_t g_signals = 0;
volatile sig_atomic_t g_lastSignal = 0;
std::atomic<int> g_exitAfterFile{0};
char g_name[64] = "vorlix";
char g_lastDone[1200];

void Say(const char *a, const char *b = "", const char *c = "") {
    const char *parts[] = {g_name, ": ", a, b, c, "\n"};
    for (const char *s : parts) {
        (void)!::write(STDERR_FILENO, s, std::strlen(s));
    }
}

// Names the files finished on the lanes that the report does not list yet,
// in their order.
void SayUnreported() {
    int set[kUnreportedEntries];
    int count = 0;
    for (int i = 0; i < kUnreportedEntries; ++i) {
        if (g_unreported[i].state.load(std::memory_order_acquire) != kSet) {
            continue;
        }
        int at = count++;
        for (; at > 0 && g_unreported[set[at - 1]].order > g_unreported[i].order; --at) {
            set[at] = set[at - 1];
        }
        set[at] = i;
    }
    for (int k = 0; k < count; ++k) {
        Say("also done, not yet in the report: ", g_unreported[set[k]].file);
    }
}

bool AnyCommitting() {
    for (const Slot &s : g_slots) {
        const int phase = s.phase.load();
        if (phase == kCommitting || phase == kReserved) {
            return true;
        }
    }
    return false;
}

void BlockStopSignals(sigset_t &previous) {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStopSignals) {
        sigaddset(&set, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &set, &previous);
}

// Claims every file in work that is not being committed, removes its
// temporary file and says so. A claimed slot's thread never touches its
// file again.
void AbandonAll() {
    for (Slot &s : g_slots) {
        int expected = kAbandonable;
        if (!s.phase.compare_exchange_strong(expected, kAbandoned)) {
            continue;
        }
        if (s.temporary[0] != '\0') {
            (void)::unlink(s.temporary);
        }
        Say("abandoned ", s.file, "; its temporary file was removed, nothing else changed");
    }
}

void Abandon(int status) {
    if (AnyCommitting()) {
        g_exitAfterFile = 1;
        return;
    }
    AbandonAll();
    if (AnyCommitting()) {
        // One began to commit before it could be claimed: it ends first.
        g_exitAfterFile = 1;
        return;
    }
    SayUnreported();
    ::_exit(status);
}

// A thread whose file was abandoned waits for the exit.
[[noreturn]] void Park() {
    for (;;) {
        ::pause();
    }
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

int ReserveFile(const QByteArray &shownName) {
    for (int i = 0; i < kSlots; ++i) {
        int expected = kIdle;
        if (g_slots[i].phase.compare_exchange_strong(expected, kReserved)) {
            // Reserved: no handler reads the texts meanwhile.
            g_slots[i].temporary[0] = '\0';
            Copy(g_slots[i].file, sizeof g_slots[i].file, shownName);
            return i;
        }
    }
    return -1;
}

void FileInWork(int slot, const QByteArray &temporaryHostPath, const QByteArray &shownName) {
    if (slot < 0) {
        return;
    }
    Slot &s = g_slots[slot];
    sigset_t previous;
    BlockStopSignals(previous);
    if (s.phase.load() == kAbandoned) {
        Park();
    }
    // Idle or reserved: no handler reads the texts of such a slot.
    const int was = s.phase.load();
    Copy(s.temporary, sizeof s.temporary, temporaryHostPath);
    Copy(s.file, sizeof s.file, shownName);
    s.phase = kAbandonable;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (was == kReserved && g_exitAfterFile.load() != 0) {
        // A second signal came while the temporary was being made: it is
        // named now, so the abandoning it waited for happens.
        ExitIfAsked();
    }
}

void CommittingFile(int slot) {
    if (slot < 0) {
        return;
    }
    int expected = kAbandonable;
    Slot &s = g_slots[slot];
    if (!s.phase.compare_exchange_strong(expected, kCommitting) && expected == kAbandoned) {
        Park(); // its temporary file is gone and the process is ending
    }
    s.phase = kCommitting;
}

void CommittingFiles(const int *slotOf, bool *taken, int count) {
    // All of them at once, as far as the handler of this thread can tell.
    sigset_t previous;
    BlockStopSignals(previous);
    for (int i = 0; i < count; ++i) {
        taken[i] = true;
        if (slotOf[i] < 0) {
            continue;
        }
        Slot &s = g_slots[slotOf[i]];
        int expected = kAbandonable;
        if (!s.phase.compare_exchange_strong(expected, kCommitting) && expected == kAbandoned) {
            taken[i] = false;
            continue;
        }
        s.phase = kCommitting;
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void FileWorkEnded(int slot) {
    if (slot < 0) {
        return;
    }
    // A slot abandoned meanwhile stays so: the process is ending.
    Slot &s = g_slots[slot];
    int expected = s.phase.load();
    while (expected != kIdle && expected != kAbandoned &&
           !s.phase.compare_exchange_weak(expected, kIdle)) {
    }
}

bool FileAbandoned(int slot) {
    return slot >= 0 && slot < kSlots && g_slots[slot].phase.load() == kAbandoned;
}

void LaneFileFinished(size_t order, const QByteArray &shownName) {
    for (Unreported &u : g_unreported) {
        int expected = kFree;
        if (u.state.compare_exchange_strong(expected, kWriting)) {
            u.order = order;
            Copy(u.file, sizeof u.file, shownName);
            u.state.store(kSet, std::memory_order_release);
            return;
        }
    }
}

void FileReported(size_t order, const QByteArray &shownName) {
    Copy(g_lastDone, sizeof g_lastDone, shownName);
    for (Unreported &u : g_unreported) {
        if (u.state.load(std::memory_order_acquire) == kSet && u.order == order) {
            u.state.store(kFree, std::memory_order_release);
        }
    }
}

bool ExitAfterFilesInWork() {
    return g_exitAfterFile.load() != 0;
}

void ExitIfAsked() {
    if (g_exitAfterFile.load() != 0 && !AnyCommitting()) {
        AbandonAll();
        if (AnyCommitting()) {
            return;
        }
        Say("stopped after ", g_lastDone);
        SayUnreported();
        ::_exit(g_lastSignal != 0 ? 128 + g_lastSignal : 1);
    }
}

} // namespace vorlix::operation
