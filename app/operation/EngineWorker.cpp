// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the engine's own thread.
#include "EngineWorker.h"

#include "StopSignals.h"
#include "usable_cpus.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vorlix::operation {
namespace {

// True on a thread that calls the engine itself (the engine's thread and
// lane threads): a job there runs at once, with no event loop.
thread_local bool t_engineThread = false;

class Worker {
public:
    static Worker &instance() {
        static Worker worker;
        return worker;
    }
    // A lane of its own: its thread holds an engine instance of its own
    // from its first job to its end; or the lanes' commit thread, which
    // never calls the engine.
    enum class Role { OwnInstance, Commit };
    explicit Worker(Role role) : engine_(role == Role::OwnInstance), thread_([this] { Loop(); }) {}
    // False when a job is still waiting to be taken (one at a time).
    bool post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (job_) {
                return false;
            }
            job_ = std::move(job);
        }
        wake_.notify_one();
        return true;
    }

    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
private:
    Worker() : thread_([this] { Loop(); }) {}
    void Loop() {
        BlockStopSignalsInThisThread();
        t_engineThread = engine_;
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
    bool engine_ = true;
    std::thread thread_;
};

bool g_busy = false;

// Lets the calling thread serve its events until another thread says that
// its work is done: that thread stores done and then, as the very last thing
// it does for the caller, writes an eventfd that a socket notifier of the
// calling thread watches. No Qt object crosses threads; done's release hands
// the result over; and the caller destroys nothing before it has read every
// write it is owed (drain), so that no worker still uses the descriptor.
class Wakeup {
public:
    Wakeup()
        : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          notifier_(fd_, QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, &loop_, [this] {
            consume();
            loop_.quit();
        });
    }
    ~Wakeup() {
        drain();
        notifier_.setEnabled(false);
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Wakeup(const Wakeup &) = delete;
    Wakeup &operator=(const Wakeup &) = delete;
    bool usable() const { return fd_ >= 0; }
    // The calling thread, for each job it hands to another thread.
    void expect() { ++owed_; }
    // The other thread, after storing done; it touches nothing of the
    // caller's afterwards.
    void wake() {
        const uint64_t one = 1;
        (void)!::write(fd_, &one, sizeof one);
    }
    void wait(const std::atomic<bool> &done) {
        waitUntil([&] { return done.load(std::memory_order_acquire); });
    }
    void waitUntil(const std::function<bool()> &ready) {
        while (!ready()) {
            loop_.exec();
        }
    }
    // Waits for every write still owed.
    void drain() {
        while (fd_ >= 0 && owed_ > 0) {
            struct pollfd p {fd_, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) {
                return;
            }
            consume();
        }
    }

private:
    void consume() {
        uint64_t count = 0;
        if (::read(fd_, &count, sizeof count) == sizeof count) {
            owed_ -= std::min<uint64_t>(owed_, count);
        }
    }
    int fd_;
    uint64_t owed_ = 0;
    QSocketNotifier notifier_;
    QEventLoop loop_;
};

int32_t RunOnThisThread(const EngineExports &e, const EngineJob &job) {
    // The length only seeds the header filler; longer files wrap.
    e.operation_initialization(job.key.data(),
                               int32_t(uint32_t(uint64_t(std::max<int64_t>(0, job.inputLength)))));
    return job.encrypt ? e.encrypt_file(job.input.constData(), job.output.constData())
                       : e.decrypt_file(job.input.constData(), job.output.constData());
}

} // namespace

EngineExports &TheEngine() {
    static EngineExports engine;
    return engine;
}

int32_t RunEngineJob(const EngineJob &job, const std::function<void()> &tick) {
    const EngineExports &e = TheEngine();
    if (e.encrypt_file == nullptr || job.key.size() != 64) {
        return kEngineUnavailable;
    }
    if (t_engineThread) {
        return RunOnThisThread(e, job);
    }
    if (g_busy) {
        return kEngineUnavailable;
    }
    Wakeup wakeup;
    if (!wakeup.usable()) {
        return kEngineUnavailable;
    }
    g_busy = true;
    int32_t result = 0;
    QTimer timer;
    if (tick) {
        QObject::connect(&timer, &QTimer::timeout, tick);
        timer.start(200);
    }
    std::atomic<bool> done{false};
    const bool posted = Worker::instance().post([&] {
        result = RunOnThisThread(e, job);
        done.store(true, std::memory_order_release);
        wakeup.wake();
    });
    if (!posted) {
        g_busy = false;
        return kEngineUnavailable;
    }
    wakeup.expect();
    wakeup.wait(done);
    wakeup.drain();
    g_busy = false;
    return result;
}

struct EngineLanes::Lanes {
    std::unique_ptr<Worker> second, commit;
    Wakeup wakeup;
    std::atomic<uint64_t> finished{0};
};

EngineLanes::EngineLanes(bool evenOnOneCore) {
    const EngineExports &e = TheEngine();
    if (e.allocate_buffers == nullptr || e.encrypt_file == nullptr || g_busy ||
        (!evenOnOneCore && cpus::usable() < 2)) {
        return;
    }
    // The calling thread's instance is the one the engine's thread uses; a
    // second call keeps it.
    if (e.allocate_buffers() != 1) {
        return;
    }
    lanes_ = std::make_unique<Lanes>();
    if (!lanes_->wakeup.usable()) {
        lanes_.reset();
        return;
    }
    lanes_->second = std::make_unique<Worker>(Worker::Role::OwnInstance);
    lanes_->commit = std::make_unique<Worker>(Worker::Role::Commit);
    std::promise<bool> allocated;
    lanes_->second->post([&] { allocated.set_value(e.allocate_buffers() == 1); });
    if (!allocated.get_future().get()) {
        lanes_.reset();
    }
}

EngineLanes::~EngineLanes() {
    if (!lanes_) {
        return;
    }
    // The second instance goes with its key.
    std::promise<void> released;
    lanes_->second->post([&] {
        TheEngine().deallocate_buffers();
        released.set_value();
    });
    released.get_future().wait();
    lanes_->wakeup.drain();
    lanes_.reset();
}

bool EngineLanes::post(int lane, std::function<void()> work, std::atomic<bool> &done) {
    Wakeup *wakeup = &lanes_->wakeup;
    std::atomic<uint64_t> *finished = &lanes_->finished;
    auto job = [work = std::move(work), &done, wakeup, finished] {
        work();
        done.store(true, std::memory_order_release);
        finished->fetch_add(1, std::memory_order_acq_rel);
        wakeup->wake();
    };
    Worker &worker = lane == 0   ? Worker::instance()
                     : lane == 1 ? *lanes_->second
                                 : *lanes_->commit;
    if (!worker.post(std::move(job))) {
        return false; // its lane was busy: the caller posts one work per lane
    }
    wakeup->expect();
    return true;
}

uint64_t EngineLanes::finished() const {
    return lanes_->finished.load(std::memory_order_acquire);
}

void EngineLanes::waitUntil(const std::function<bool()> &ready) {
    lanes_->wakeup.waitUntil(ready);
}

InputPosition::InputPosition(const QByteArray &hostPath, int ownFd)
    : host_(hostPath), own_(ownFd) {}

int64_t InputPosition::read() {
    // Resolved when first asked for: most files are done before that, and
    // resolving costs a system call per path component.
    if (!resolved_) {
        resolved_ = true;
        char buffer[PATH_MAX];
        if (::realpath(host_.constData(), buffer) != nullptr) {
            path_ = QByteArray(buffer);
        }
    }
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
        if (end != e->d_name && *end == '\0' && fd != ::dirfd(dir) && fd != own_ &&
            Names(int(fd))) {
            found = int(fd);
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace vorlix::operation
