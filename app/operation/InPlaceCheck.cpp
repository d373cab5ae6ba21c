// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the in-place proof in anonymous memory.
#include "InPlaceCheck.h"

#include "RunTexts.h"
#include "StopSignals.h"
#include "secure_wipe.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorlix::operation {
namespace {

// Room for plaintext (the decrypted result and the input it is compared
// with), wiped before it is released.
class WipedBuffer {
public:
    WipedBuffer() = default;
    WipedBuffer(const WipedBuffer &) = delete;
    WipedBuffer &operator=(const WipedBuffer &) = delete;
    ~WipedBuffer() { release(); }

    // At least n bytes (what was in them is gone).
    char *room(size_t n) {
        if (n > size_) {
            release();
            data_.reset(new char[n]);
            size_ = n;
        }
        return data_.get();
    }

private:
    void release() {
        secure_wipe(data_.get(), size_);
        data_.reset();
        size_ = 0;
    }
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
};

// Reads what the engine has written so far, compares it with the input and
// releases the memory behind it, until the engine is done. Once the answer
// is known (a difference that decides it), the anonymous file is sealed
// against growing: the engine's next write fails, and it stops.
class Follower {
public:
    enum class Mode {
        Length,  // the length alone (a decryption's proof)
        Exact,   // every byte; the first difference decides
        Compare, // the first `limit` bytes, every difference noted (Relation)
    };
    Follower(int memory, int input, Mode mode, int64_t limit = INT64_MAX)
        : memory_(memory), input_(input), mode_(mode), limit_(limit) {}

    // Small results are read once the engine is done; large ones as they
    // grow, so that the memory behind the reading is released.
    static constexpr int64_t kFollowFrom = 8 << 20;

    void run(const std::atomic<bool> &engineDone) {
        // Buffers as large as the first read needs, not filled beforehand:
        // most results are small, and each is checked once.
        WipedBuffer gotRoom, wantRoom;
        for (;;) {
            const bool last = engineDone.load(std::memory_order_acquire);
            struct stat st;
            if (::fstat(memory_, &st) != 0) {
                ioError_ = true;
                return;
            }
            const int64_t size = int64_t(st.st_size);
            bool progressed = false;
            while (offset_ < size && !decided()) {
                const size_t n = size_t(std::min<int64_t>(kChunk, size - offset_));
                const size_t compared =
                    mode_ == Mode::Length
                        ? 0
                        : size_t(std::clamp<int64_t>(limit_ - offset_, 0, int64_t(n)));
                if (compared > 0) {
                    char *got = gotRoom.room(compared), *want = wantRoom.room(compared);
                    if (!ReadAt(memory_, got, compared, offset_) ||
                        !ReadAt(input_, want, compared, offset_)) {
                        mismatch(offset_ + int64_t(compared)); // the input is shorter
                        break;
                    }
                    if (std::memcmp(got, want, compared) != 0) {
                        size_t k = compared;
                        while (k > 0 && got[k - 1] == want[k - 1]) {
                            --k;
                        }
                        mismatch(offset_ + int64_t(k));
                    }
                }
                offset_ += int64_t(n);
                progressed = true;
                // The pages behind the comparison are not needed again.
                const int64_t page = offset_ & ~int64_t(kChunk - 1);
                if (page > released_) {
                    (void)::fallocate(memory_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                                      released_, page - released_);
                    released_ = page;
                }
            }
            if (decided() && !last) {
                // Nothing more the engine writes can change the answer.
                sealed_ = ::fcntl(memory_, F_ADD_SEALS, F_SEAL_GROW) == 0;
            }
            if (last || decided()) {
                finalSize_ = size;
                return;
            }
            if (!progressed) {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait_for(lock, std::chrono::milliseconds(5),
                               [&] { return engineDone.load(std::memory_order_acquire); });
            }
        }
    }

    void engineFinished(std::atomic<bool> &engineDone) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            engineDone.store(true, std::memory_order_release);
        }
        wake_.notify_all();
    }

    bool differs() const { return mismatched_; }
    // Where the last difference ends: the bytes from there on are the same.
    int64_t lastDifference() const { return lastDifference_; }
    bool ioError() const { return ioError_; }
    // The engine was stopped by the seal (its failure is no failure of it).
    bool sealed() const { return sealed_; }
    int64_t finalSize() const { return finalSize_; }

private:
    static constexpr size_t kChunk = 1 << 20;

    void mismatch(int64_t end) {
        mismatched_ = true;
        lastDifference_ = std::max(lastDifference_, end);
    }
    // Exact: any difference; Compare: a difference once the output is
    // longer than what it is compared with (then it can be neither the same
    // nor begin with it).
    bool decided() const {
        return mismatched_ && (mode_ == Mode::Exact || offset_ > limit_);
    }

    static bool ReadAt(int fd, char *buffer, size_t n, int64_t offset) {
        size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(fd, buffer + done, n - done, off_t(offset + int64_t(done)));
            if (r < 0 && errno == EINTR) {
                continue;
            }
            if (r <= 0) {
                return false;
            }
            done += size_t(r);
        }
        return true;
    }

    int memory_, input_;
    Mode mode_;
    int64_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int64_t offset_ = 0, released_ = 0, finalSize_ = -1, lastDifference_ = 0;
    bool mismatched_ = false, ioError_ = false, sealed_ = false;
};

// Runs the job while the follower reads its output: on a thread of its own
// for large files, after the engine for small ones.
int32_t FollowEngine(const EngineJob &job, Follower &follower, std::atomic<bool> &engineDone,
                     const std::function<void()> &tick) {
    if (job.inputLength < Follower::kFollowFrom) {
        const int32_t code = RunEngineJob(job, tick);
        engineDone.store(true);
        follower.run(engineDone);
        return code;
    }
    std::thread reader([&] {
        BlockStopSignalsInThisThread();
        follower.run(engineDone);
    });
    const int32_t code = RunEngineJob(job, tick);
    follower.engineFinished(engineDone);
    reader.join();
    return code;
}

// Fewer bytes than this prove nothing about where they came from.
constexpr int64_t kLeastEvidence = 64;

bool IsWriteFailure(int32_t code) {
    return code == -5 || code == -7 || code == -9 || code == -17;
}

} // namespace

CheckOutcome ProveInPlace(const CheckRequest &request, const EngineKey &key, QString &reason) {
    const int memory = ::memfd_create("vorlix-check", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memory < 0) {
        reason = QStringLiteral("no memory for the check: ") +
                 QString::fromLocal8Bit(std::strerror(errno));
        return CheckOutcome::NotChecked;
    }
    struct stat resultStat;
    if (::stat(request.result.constData(), &resultStat) != 0) {
        ::close(memory);
        reason = QStringLiteral("the result cannot be read");
        return CheckOutcome::NotChecked;
    }
    EngineJob job;
    job.encrypt = !request.encrypting;
    job.input = request.result;
    job.output = "/proc/self/fd/" + QByteArray::number(memory);
    job.key = key;
    job.inputLength = int64_t(resultStat.st_size);

    std::atomic<bool> engineDone{false};
    Follower follower(memory, request.inputFd,
                      request.encrypting ? Follower::Mode::Exact : Follower::Mode::Length);
    const int32_t code = FollowEngine(job, follower, engineDone, {});
    ::close(memory);

    if (follower.sealed()) {
        return CheckOutcome::Failed;
    }
    if (IsWriteFailure(code)) {
        reason = QStringLiteral("no memory for the check");
        return CheckOutcome::NotChecked;
    }
    if (code == kEngineUnavailable || follower.ioError()) {
        reason = QStringLiteral("the check could not read the result");
        return CheckOutcome::NotChecked;
    }
    const bool same = code == 0 && !follower.differs() &&
                      follower.finalSize() == request.inputLength;
    return same ? CheckOutcome::Proven : CheckOutcome::Failed;
}

Relation CompareTransform(bool encrypt, const QByteArray &source, int otherFd,
                          const EngineKey &key) {
    struct stat sourceStat, otherStat;
    if (::stat(source.constData(), &sourceStat) != 0 || ::fstat(otherFd, &otherStat) != 0) {
        return Relation::NotChecked;
    }
    const int64_t otherLength = int64_t(otherStat.st_size);
    if (otherLength < kLeastEvidence) {
        return Relation::Differs; // too little to prove anything
    }
    const int memory = ::memfd_create("vorlix-check", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memory < 0) {
        return Relation::NotChecked;
    }
    EngineJob job;
    job.encrypt = encrypt;
    job.input = source;
    job.output = "/proc/self/fd/" + QByteArray::number(memory);
    job.key = key;
    job.inputLength = int64_t(sourceStat.st_size);
    std::atomic<bool> engineDone{false};
    Follower follower(memory, otherFd, Follower::Mode::Compare, otherLength);
    const int32_t code = FollowEngine(job, follower, engineDone, {});
    ::close(memory);
    if (follower.sealed()) {
        return Relation::Differs;
    }
    if (code == kEngineUnavailable || follower.ioError() || IsWriteFailure(code)) {
        return Relation::NotChecked;
    }
    const int64_t length = follower.finalSize();
    if (code != 0 || length < otherLength) {
        return Relation::Differs;
    }
    if (!follower.differs()) {
        return length == otherLength ? Relation::Same : Relation::Prefix;
    }
    // Overwritten at its beginning, the same from some point to its end:
    // what a purge stopped in its first pass leaves.
    return length == otherLength && follower.lastDifference() + kLeastEvidence <= otherLength
               ? Relation::Tail
               : Relation::Differs;
}

int64_t TransformedLength(bool encrypt, const QByteArray &source, const EngineKey &key) {
    struct stat st;
    if (::stat(source.constData(), &st) != 0) {
        return -1;
    }
    const int memory = ::memfd_create("vorlix-check", MFD_CLOEXEC);
    if (memory < 0) {
        return -1;
    }
    EngineJob job;
    job.encrypt = encrypt;
    job.input = source;
    job.output = "/proc/self/fd/" + QByteArray::number(memory);
    job.key = key;
    job.inputLength = int64_t(st.st_size);
    std::atomic<bool> engineDone{false};
    Follower follower(memory, -1, Follower::Mode::Length);
    const int32_t code = FollowEngine(job, follower, engineDone, {});
    ::close(memory);
    return code == 0 && !follower.ioError() ? follower.finalSize() : -1;
}

int32_t CheckDecryption(const QByteArray &source, int sourceFd, int64_t length,
                        const EngineKey &key, int64_t *plainLength) {
    const int memory = ::memfd_create("vorlix-check", MFD_CLOEXEC);
    if (memory < 0) {
        return -5;
    }
    EngineJob job;
    job.encrypt = false;
    job.input = source;
    job.output = "/proc/self/fd/" + QByteArray::number(memory);
    job.key = key;
    job.inputLength = length;
    int32_t code = RunEngineJob(job);
    struct stat st;
    if (plainLength != nullptr) {
        *plainLength = ::fstat(memory, &st) == 0 ? int64_t(st.st_size) : -1;
    }
    if (code == 0) {
        CheckRequest again;
        again.encrypting = false;
        again.result = job.output;
        again.inputFd = sourceFd;
        again.inputLength = length;
        QString reason;
        if (ProveInPlace(again, key, reason) == CheckOutcome::Failed) {
            code = kDecryptionUnproven;
        }
    }
    // The plaintext goes with its memory; none of it was ever on a disk.
    ::close(memory);
    return code;
}

int32_t DecryptIntoNothing(const QByteArray &hostPath, int64_t length, const EngineKey &key,
                           const std::function<void()> &tick, int64_t *plainLength) {
    const int memory = ::memfd_create("vorlix-check", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memory < 0) {
        return -5;
    }
    EngineJob job;
    job.encrypt = false;
    job.input = hostPath;
    job.output = "/proc/self/fd/" + QByteArray::number(memory);
    job.key = key;
    job.inputLength = length;
    std::atomic<bool> engineDone{false};
    Follower follower(memory, -1, Follower::Mode::Length);
    const int32_t code = FollowEngine(job, follower, engineDone, tick);
    ::close(memory);
    if (plainLength != nullptr) {
        *plainLength = follower.ioError() ? -1 : follower.finalSize();
    }
    return code;
}

} // namespace vorlix::operation
