// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the engine's own thread.
#include "EngineWorker.h"

#include "StopSignals.h"

#include <QEventLoop>
#include <QTimer>

#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vorlix::runner {
namespace {

// Runs engine jobs one at a time on a thread kept for the program's life, and tells how far the
// engine has read a file. RunEngineJob takes the functions from TheEngine, posts the job to Worker
// and serves the calling thread's events until the job's last event arrives. Its optional tick
// runs on the calling thread every 200 ms, where a caller can ask InputPosition for the offset.
// The table in TheEngine has to be filled before the first job.
class Worker {
public:
    static Worker &instance() {
        static Worker worker;
        return worker;
    }
    void post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = std::move(job);
        }
        wake_.notify_one();
    }

private:
    Worker() : thread_([this] { Loop(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void Loop() {
        // Called on the new thread itself and before any job, because a signal mask belongs to the
        // thread that sets it.
        BlockStopSignalsInThisThread();
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || job_; });
                if (stop_) {
                    return;
                }
                job = std::move(job_);
                job_ = nullptr;
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool stop_ = false;
    std::thread thread_;
};

// Read and written on the calling thread only, so it needs no lock. It guards against re-entry: an
// event served during a job could start another one, whose post would share the worker's single
// slot.
bool g_busy = false;

} // namespace

EngineExports &TheEngine() {
    static EngineExports engine;
    return engine;
}

int32_t RunEngineJob(const EngineJob &job, const std::function<void()> &tick) {
    const EngineExports &e = TheEngine();
    // Refuses before anything is changed: a key of 63 or 65 bytes never reaches the engine, which
    // is handed a bare pointer to it.
    if (e.encrypt_file == nullptr || g_busy || job.key.size() != 64) {
        return kEngineUnavailable;
    }
    g_busy = true;
    int32_t result = 0;
    QEventLoop loop;
    QTimer timer;
    if (tick) {
        QObject::connect(&timer, &QTimer::timeout, tick);
        timer.start(200);
    }
    // done is set on this thread, by the event the worker posts last: the
    // worker touches nothing here after posting it.
    bool done = false;
    // job, e and the locals are captured by reference; they outlive the work because the wait
    // below ends only when done is set.
    Worker::instance().post([&] {
        // The length only seeds the header filler; longer files wrap.
        e.operation_initialization(job.key.data(),
                                   int32_t(uint32_t(uint64_t(std::max<int64_t>(0, job.inputLength)))));
        result = job.encrypt ? e.encrypt_file(job.input.constData(), job.output.constData())
                             : e.decrypt_file(job.input.constData(), job.output.constData());
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                done = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    // exec may return before the job has ended, for instance when the application quits, so done
    // decides and not the return.
    while (!done) {
        loop.exec();
    }
    g_busy = false;
    return result;
}

InputPosition::InputPosition(const QByteArray &hostPath, int ownFd) : own_(ownFd) {
    char buffer[PATH_MAX];
    // The path is resolved once, here, so the file must already exist; otherwise path_ stays empty
    // and read gives -1 each time.
    if (::realpath(hostPath.constData(), buffer) != nullptr) {
        path_ = QByteArray(buffer);
    }
}

int64_t InputPosition::read() {
    if (path_.isEmpty()) {
        return -1;
    }
    if (fd_ < 0 || !Names(fd_)) {
        fd_ = Find();
    }
    if (fd_ < 0) {
        return -1;
    }
    const QByteArray proc = "/proc/self/fdinfo/" + QByteArray::number(fd_);
    const int info = ::open(proc.constData(), O_RDONLY | O_CLOEXEC);
    if (info < 0) {
        return -1;
    }
    char text[256];
    const ssize_t n = ::read(info, text, sizeof text - 1);
    ::close(info);
    if (n <= 0) {
        return -1;
    }
    text[n] = '\0';
    const char *pos = std::strstr(text, "pos:");
    return pos != nullptr ? std::strtoll(pos + 4, nullptr, 10) : -1;
}

bool InputPosition::Names(int fd) const {
    char link[PATH_MAX];
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(proc.constData(), link, sizeof link);
    return n > 0 && QByteArray(link, int(n)) == path_;
}

int InputPosition::Find() const {
    DIR *dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    int found = -1;
    while (const dirent *e = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        // own_ is left out because a descriptor the caller holds on the same file has an offset of
        // its own, which says nothing about the engine's reading.
        if (end != e->d_name && *end == '\0' && fd != ::dirfd(dir) && fd != own_ &&
            Names(int(fd))) {
            found = int(fd);
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace vorlix::runner
