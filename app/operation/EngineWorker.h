// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the engine's own thread: one job at a time, each with its key.
//
// The engine keeps one state per process (per thread once it has one), so
// every file goes through one worker thread for the program's life, or
// through one of two lanes while two files are worked at once. The
// caller's thread serves its events while a job runs.
#pragma once

#include "SecretBytes.h"
#include "vorlixcore.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vorlix::operation {

// The engine's six exports as vorlixcore.h declares them, bound by
// LoadEngine (EngineBinding.h): the program loads the library by name and
// never links it.
struct EngineExports {
    void *handle = nullptr;
    decltype(&::allocate_buffers) allocate_buffers = nullptr;
    decltype(&::deallocate_buffers) deallocate_buffers = nullptr;
    decltype(&::operation_initialization) operation_initialization = nullptr;
    decltype(&::encrypt_file) encrypt_file = nullptr;
    decltype(&::decrypt_file) decrypt_file = nullptr;
    decltype(&::key_is_text) key_is_text = nullptr;
};
EngineExports &TheEngine();

using EngineKey = keys::SecretBytes<64>;

// One file through the engine: host paths as the engine takes them.
struct EngineJob {
    bool encrypt = true;
    QByteArray input, output;
    EngineKey key;           // exactly 64 bytes
    int64_t inputLength = 0; // seeds the header filler only
};

// Refused: the engine is not loaded, or a job is already running (a caller
// that re-enters from its event loop).
inline constexpr int32_t kEngineUnavailable = VORLIX_INPUT_OPEN_FAILED;

// Runs job on the engine's thread and returns the engine's result. While it
// runs, the calling thread serves its events and calls tick every 200 ms.
int32_t RunEngineJob(const EngineJob &job, const std::function<void()> &tick = {});

// Two lanes that run the engine at once, for two files at a time: lane 0 is
// the engine's thread (the process's engine instance), lane 1 a thread with
// an instance of its own, made for one run and released with it (its key
// wiped). On a lane RunEngineJob runs its job at once; from the calling
// thread it goes to lane 0, which must then be idle. Beside them a thread
// commits finished files while the lanes go on.
class EngineLanes {
public:
    explicit EngineLanes(bool evenOnOneCore = false);
    ~EngineLanes(); // the caller has waited for the work it posted
    EngineLanes(const EngineLanes &) = delete;
    EngineLanes &operator=(const EngineLanes &) = delete;
    // False when this process may not use two processors (affinity mask,
    // cgroup quota) or there is no second engine instance.
    bool available() const { return lanes_ != nullptr; }
    // Runs work on lane 0 or 1, or on the commit thread (kCommitLane), which
    // never calls the engine: one work per lane at a time; then stores done
    // (release): the last it touches of the caller's, so the caller may
    // destroy done's owner once it reads true. False when the lane is still
    // busy: nothing runs then.
    static constexpr int kCommitLane = 2;
    bool post(int lane, std::function<void()> work, std::atomic<bool> &done);
    // How many works have finished so far: it grows after each done is
    // stored, before the calling thread is woken, so a waiter that took
    // this count before looking at its done flags misses no finish.
    uint64_t finished() const;
    // Serves this thread's events until ready() (asked again after each
    // post has stored its done).
    void waitUntil(const std::function<bool()> &ready);

private:
    struct Lanes;
    std::unique_ptr<Lanes> lanes_;
};

// How far the engine has read the input at hostPath: the position of the
// descriptor it opened, found in /proc/self/fd by the file it names; -1
// when it cannot be told. ownFd, the caller's own descriptor of the file,
// is never taken for the engine's.
class InputPosition {
public:
    explicit InputPosition(const QByteArray &hostPath, int ownFd = -1);
    int64_t read();

private:
    bool Names(int fd) const;
    int Find() const;
    QByteArray host_;
    QByteArray path_; // host_ with its links resolved, at the first read
    bool resolved_ = false;
    int own_ = -1;
    int fd_ = -1;
};

} // namespace vorlix::operation
