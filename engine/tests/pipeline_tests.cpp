// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - a file worked on two threads ends exactly as on one: the
// same result code, and the same output or none, also when a write or flush
// fails while later records are already read and in work.
#include "engine_test_support.h"
#include "pipeline.h"
#include "vorlixcore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <random>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorlix::engine::test {
namespace {

// Fails the nth write or flush. One thread has made exactly `sequential`
// reads by then; with hold set the hook first waits (briefly) until the
// reading stage has gone further, so that the failure lands while a later
// record is read and in work.
struct LateFault {
    platform::Op op;
    int nth;
    int error;
    bool hold;
    int sequential;
    std::atomic<int> seen{0}, reads{0};
    std::atomic<bool> overlapped{false};

    static int hook(void *context, platform::Op op, size_t) {
        auto *f = static_cast<LateFault *>(context);
        if (op == platform::Op::Read) {
            ++f->reads;
            return 0;
        }
        if (op != f->op || ++f->seen != f->nth) {
            return 0;
        }
        for (int i = 0; f->hold && i < 2000 && f->reads.load() <= f->sequential; ++i) {
            ::usleep(100);
        }
        f->overlapped = f->reads.load() > f->sequential;
        return f->error;
    }
};

// An engine state with the thread count given (nullptr: as the process's
// processors allow), whatever the environment.
struct Engine {
    explicit Engine(const char *threads) {
        const char *before = std::getenv("VORLIX_ENGINE_THREADS");
        const std::optional<std::string> saved =
            before ? std::optional<std::string>(before) : std::nullopt;
        threads ? (void)::setenv("VORLIX_ENGINE_THREADS", threads, 1)
                : (void)::unsetenv("VORLIX_ENGINE_THREADS");
        EXPECT_TRUE(allocate(s));
        saved ? (void)::setenv("VORLIX_ENGINE_THREADS", saved->c_str(), 1)
              : (void)::unsetenv("VORLIX_ENGINE_THREADS");
    }
    ~Engine() { release(s); }
    EngineState s;
};

struct Outcome {
    int32_t code;
    std::optional<Bytes> output;
    bool overlapped;
};

class Pipeline : public ::testing::Test {
protected:
    Pipeline() {
        plain = text_bytes(120000, 4242); // about 15 records
        write_file(dir / "plain", plain);
        write_file(dir / "random", random_bytes(120000, 4243));
        Engine one("1");
        for (const char *name : {"plain", "random"}) {
            key_setup(one.s, key.data(), 0);
            EXPECT_EQ(encrypt_file(one.s, (dir / name).c_str(),
                                   (dir / (std::string(name) + ".enc")).c_str()),
                      0);
        }
    }

    Outcome run(EngineState &s, bool encrypting, const fs::path &in, platform::Op op, int nth,
                int error) {
        // The record that fails, and the reads one thread has made by then:
        // encryption reads once and writes twice per record, decryption
        // reads twice (header, body) and writes once.
        const int writes_per_record = encrypting ? 2 : 1;
        const int record = op == platform::Op::Write ? (nth - 1) / writes_per_record : nth - 1;
        const int sequential = (record + 1) * (encrypting ? 1 : 2);
        LateFault fault{op, nth, error, s.pipeline != nullptr, sequential};
        platform::set_fault_hook(&LateFault::hook, &fault);
        key_setup(s, key.data(), 0);
        const fs::path out = dir / "out";
        const int32_t code = encrypting ? encrypt_file(s, in.c_str(), out.c_str())
                                        : decrypt_file(s, in.c_str(), out.c_str());
        platform::set_fault_hook(nullptr, nullptr);
        std::optional<Bytes> output;
        if (fs::exists(out)) {
            output = read_file(out);
            fs::remove(out);
        }
        return {code, output, fault.overlapped.load()};
    }

    // Encrypts real-looking text longer than the records in flight (so that
    // both threads work records) into "long.enc".
    void encrypt_long_text(EngineState &s, uint32_t seed) {
        write_file(dir / "long", text_bytes(600000, seed));
        key_setup(s, key.data(), 0);
        ASSERT_EQ(encrypt_file(s, (dir / "long").c_str(), (dir / "long.enc").c_str()), 0);
    }

    Key key = text_key("a key of some length, typed by hand");
    Bytes plain;
    TempDir dir;
};

TEST_F(Pipeline, FailuresWhileLaterRecordsAreInWorkEndAsOnOneThread) {
    struct Case {
        const char *what;
        bool encrypting;
        const char *input;
        platform::Op op;
        int nth, error;
    };
    const Case cases[] = {
        {"encryption, second header", true, "plain", platform::Op::Write, 3, EIO},
        {"encryption, disk full in the third body", true, "plain", platform::Op::Write, 6, ENOSPC},
        {"encryption, fourth flush", true, "plain", platform::Op::Sync, 4, EIO},
        {"decryption, second write", false, "plain.enc", platform::Op::Write, 2, EIO},
        {"decryption, fifth flush", false, "plain.enc", platform::Op::Sync, 5, EIO},
        {"decryption of random data, third write", false, "random.enc", platform::Op::Write, 3,
         EIO},
    };
    Engine one("1"), two("2");
    ASSERT_NE(two.s.pipeline, nullptr);
    for (const Case &c : cases) {
        const Outcome a = run(one.s, c.encrypting, dir / c.input, c.op, c.nth, c.error);
        const Outcome b = run(two.s, c.encrypting, dir / c.input, c.op, c.nth, c.error);
        EXPECT_LT(a.code, 0) << c.what;
        EXPECT_EQ(b.code, a.code) << c.what;
        EXPECT_EQ(b.output.has_value(), a.output.has_value()) << c.what;
        if (a.output && b.output) {
            EXPECT_EQ(*b.output, *a.output) << c.what;
        }
        EXPECT_TRUE(b.overlapped) << c.what << ": the failure did not meet later reads";
    }
}

// The writer may write the next records before it flushes the ones before
// them. Fails the first flush that comes after a later record's write (in
// encryption, after such a write failed for lack of space), from record 4
// on; the write of record 3 waits until later records are read, so that
// several records are ready when the writer goes on.
struct FlushAfterLaterWrites {
    bool encrypting;
    std::atomic<int> reads{0}, writes{0}, syncs{0}, failed_sync{0};
    std::atomic<bool> write_failed{false};

    static int hook(void *context, platform::Op op, size_t) {
        auto *f = static_cast<FlushAfterLaterWrites *>(context);
        const int per_record = f->encrypting ? 2 : 1;
        if (op == platform::Op::Read) {
            ++f->reads;
            return 0;
        }
        if (op == platform::Op::Write) {
            const int w = ++f->writes;
            const int record = (w - 1) / per_record + 1;
            if ((w - 1) % per_record != 0) {
                return 0;
            }
            if (record == 3) {
                const int reads_per_record = f->encrypting ? 1 : 2;
                for (int i = 0; i < 2000 && f->reads.load() < 7 * reads_per_record; ++i) {
                    ::usleep(100);
                }
                ::usleep(20000);
            }
            if (f->encrypting && record > 4 && record - 1 > f->syncs.load() &&
                !f->write_failed.exchange(true)) {
                return ENOSPC;
            }
            return 0;
        }
        const int n = ++f->syncs;
        const bool later_written =
            f->encrypting ? f->write_failed.load() : f->writes.load() / per_record > n;
        if (n >= 4 && later_written && f->failed_sync.load() == 0) {
            f->failed_sync = n;
            return EIO;
        }
        return 0;
    }
};

TEST_F(Pipeline, AFlushThatFailsAfterLaterWritesEndsAsOnOneThread) {
    Engine one("1"), two("2");
    ASSERT_NE(two.s.pipeline, nullptr);
    for (const bool encrypting : {true, false}) {
        const char *what = encrypting ? "encryption" : "decryption";
        const fs::path in = dir / (encrypting ? "plain" : "plain.enc");
        FlushAfterLaterWrites fault{encrypting};
        platform::set_fault_hook(&FlushAfterLaterWrites::hook, &fault);
        key_setup(two.s, key.data(), 0);
        const fs::path out = dir / "out";
        const int32_t code = encrypting ? encrypt_file(two.s, in.c_str(), out.c_str())
                                        : decrypt_file(two.s, in.c_str(), out.c_str());
        platform::set_fault_hook(nullptr, nullptr);
        ASSERT_GT(fault.failed_sync.load(), 0) << what << ": no flush came after a later write";
        std::optional<Bytes> output;
        if (fs::exists(out)) {
            output = read_file(out);
            fs::remove(out);
        }
        // On one thread the same flush fails with nothing written after it.
        const Outcome a = run(one.s, encrypting, in, platform::Op::Sync,
                              fault.failed_sync.load(), EIO);
        EXPECT_EQ(a.code, encrypting ? VORLIX_WRITE_FAILED : VORLIX_WRITE_FAILED_KEPT) << what;
        EXPECT_EQ(code, a.code) << what;
        EXPECT_EQ(output.has_value(), a.output.has_value()) << what;
        if (a.output && output) {
            EXPECT_EQ(*output, *a.output) << what;
        }
    }
}

TEST_F(Pipeline, WholeFilesAreTheSameOnOneThreadAndOnTwo) {
    Engine one("1"), two("2");
    for (const char *name : {"plain", "random"}) {
        const fs::path in = dir / name;
        const Outcome a = run(one.s, true, in, platform::Op::Write, 0, 0);
        const Outcome b = run(two.s, true, in, platform::Op::Write, 0, 0);
        ASSERT_EQ(a.code, 0);
        ASSERT_EQ(b.code, 0);
        EXPECT_EQ(*b.output, *a.output) << name;
        EXPECT_EQ(*b.output, read_file(dir / (std::string(name) + ".enc"))) << name;
    }
}

// Generator B's bytes are drawn ahead on two threads: after a file, the
// generators stand where the file's own draws left them, as on one thread,
// so a second file encrypted without a new key setup comes out the same.
TEST_F(Pipeline, TheGeneratorsGoOnFromWhereTheFileLeftThem) {
    Engine one("1"), two("2");
    std::optional<Bytes> outputs[2];
    EngineState *states[2] = {&one.s, &two.s};
    for (int i = 0; i < 2; ++i) {
        EngineState &s = *states[i];
        key_setup(s, key.data(), 0);
        ASSERT_EQ(encrypt_file(s, (dir / "plain").c_str(), (dir / "first").c_str()), 0);
        ASSERT_EQ(encrypt_file(s, (dir / "random").c_str(), (dir / "second").c_str()), 0);
        outputs[i] = read_file(dir / "second");
        fs::remove(dir / "first");
        fs::remove(dir / "second");
    }
    EXPECT_EQ(*outputs[1], *outputs[0]);
}

// File stages whose reading draws generator B's bytes in given amounts
// (alternately byte by byte and in one fill), one record per amount.
class ScriptedDraws final : public FileStages {
public:
    ScriptedDraws(EngineState &s, std::vector<size_t> amounts, bool slow)
        : s_(s), amounts_(std::move(amounts)), slow_(slow) {}

    Bytes drawn;

    void read(Record &r) noexcept override {
        if (next_ == amounts_.size()) {
            r.kind = RecordKind::End;
            return;
        }
        const size_t n = amounts_[next_];
        const size_t at = drawn.size();
        drawn.resize(at + n);
        if (next_++ % 2 == 0) {
            for (size_t i = 0; i < n; ++i) {
                drawn[at + i] = s_.gen.b();
            }
        } else {
            s_.gen.fill_b(drawn.data() + at, n);
        }
        if (slow_) {
            ::usleep(3000); // the other thread meanwhile draws ahead as far as it may
        }
        r.kind = RecordKind::Block;
    }
    void cipher(Record &, KeyTables &) noexcept override {}
    Written write(Record &r) noexcept override {
        Written w{};
        w.ends = r.kind != RecordKind::Block;
        return w;
    }
    bool flush(const Written &) noexcept override { return false; }

private:
    EngineState &s_;
    std::vector<size_t> amounts_;
    size_t next_ = 0;
    bool slow_;
};

// The reading stage's B draws on two threads are generator B's own bytes,
// across the chunks drawn ahead, and the generators end where those draws
// left them: at chunk boundaries, on either side of one, and after every
// slot for chunks has been used again.
TEST_F(Pipeline, BytesDrawnAheadAreGeneratorBsOwn) {
    Engine two("2");
    ASSERT_NE(two.s.pipeline, nullptr);
    const size_t chunk = 3 * 4096;
    const std::vector<size_t> many(40, 3000); // ten chunks and more
    struct Case {
        const char *what;
        std::vector<size_t> amounts;
        bool slow;
    };
    const Case cases[] = {
        {"nothing drawn", {0}, false},
        {"one chunk exactly", {chunk}, false},
        {"two chunks exactly", {chunk - 5, 5, chunk}, false},
        {"one byte short of a chunk", {chunk - 1}, false},
        {"one byte past a chunk", {7, chunk - 6}, false},
        {"slots used again", many, true},
    };
    for (const Case &c : cases) {
        key_setup(two.s, key.data(), 0);
        (void)two.s.gen.b(); // B's state part-used: pb is 1
        Generators reference = two.s.gen;
        ScriptedDraws stages(two.s, c.amounts, c.slow);
        run_stages(two.s, stages, true);
        Bytes expected(stages.drawn.size());
        reference.fill_b(expected.data(), expected.size());
        EXPECT_EQ(stages.drawn, expected) << c.what;
        EXPECT_EQ(two.s.gen.sb, reference.sb) << c.what;
        EXPECT_EQ(two.s.gen.pb, reference.pb) << c.what;
        EXPECT_EQ(two.s.gen.ahead, nullptr) << c.what;
    }
}

// A full disk while a bad block's marker is written (that failure is
// ignored, and the output's length is no longer counted), then a failed
// flush of the record after the bad block: the output is cut back to that
// record, or removed, exactly as on one thread. Flush n is record n's in
// both, so the same flush fails.
struct FullDiskInABadBlock {
    int fail_sync;                  // 0: none; the syncs before the first marker are counted
    std::atomic<int> syncs{0}, syncs_before_marker{-1};
    std::atomic<bool> marker_failed{false};

    static int hook(void *context, platform::Op op, size_t size) {
        auto *f = static_cast<FullDiskInABadBlock *>(context);
        if (op == platform::Op::Write && size < 64 && !f->marker_failed.exchange(true)) {
            f->syncs_before_marker = f->syncs.load();
            return ENOSPC;
        }
        if (op == platform::Op::Sync && ++f->syncs == f->fail_sync) {
            return EIO;
        }
        return 0;
    }
};

TEST_F(Pipeline, AFullDiskInABadBlockThenAFailedFlushEndsAsOnOneThread) {
    Engine one("1"), two("2");
    encrypt_long_text(one.s, 4246);
    const Bytes enc = read_file(dir / "long.enc");
    auto decrypt = [&](EngineState &s, FullDiskInABadBlock &fault) {
        platform::set_fault_hook(&FullDiskInABadBlock::hook, &fault);
        key_setup(s, key.data(), 0);
        const int32_t code = decrypt_file(s, (dir / "damaged").c_str(), (dir / "out").c_str());
        platform::set_fault_hook(nullptr, nullptr);
        std::optional<Bytes> output;
        if (fs::exists(dir / "out")) {
            output = read_file(dir / "out");
            fs::remove(dir / "out");
        }
        return std::make_pair(code, output);
    };
    int met = 0;
    for (uint32_t seed = 0; seed < 20 && met < 3; ++seed) {
        // One flipped bit in the first half: a bad block with good ones after it.
        Bytes damaged = enc;
        std::mt19937 rng(seed);
        damaged[20000 + rng() % (damaged.size() / 2)] ^= uint8_t(1u << (rng() % 8));
        write_file(dir / "damaged", damaged);
        FullDiskInABadBlock probe{0};
        const auto plainRun = decrypt(one.s, probe);
        if (probe.syncs_before_marker.load() < 0 || plainRun.first >= 0) {
            continue; // no bad block
        }
        ++met;
        const int fail_sync = probe.syncs_before_marker.load() + 2;
        FullDiskInABadBlock a{fail_sync}, b{fail_sync};
        const auto onOne = decrypt(one.s, a);
        const auto onTwo = decrypt(two.s, b);
        EXPECT_EQ(onOne.first, VORLIX_WRITE_FAILED_KEPT) << "seed " << seed;
        EXPECT_EQ(onTwo.first, onOne.first) << "seed " << seed;
        ASSERT_EQ(onTwo.second.has_value(), onOne.second.has_value()) << "seed " << seed;
        ASSERT_TRUE(onOne.second.has_value()) << "seed " << seed;
        EXPECT_EQ(*onTwo.second, *onOne.second) << "seed " << seed;
        // What is kept was written: the start of the run without the failed flush.
        ASSERT_TRUE(plainRun.second.has_value()) << "seed " << seed;
        const Bytes &kept = *onOne.second, &whole = *plainRun.second;
        EXPECT_LT(kept.size(), whole.size()) << "seed " << seed;
        EXPECT_TRUE(kept.size() <= whole.size() &&
                    std::equal(kept.begin(), kept.end(), whole.begin()))
            << "seed " << seed;
    }
    EXPECT_GT(met, 0) << "no damage made a bad block";
}

// Damaged blocks decode from tables that earlier blocks of the file left,
// so a damaged file decodes the same on two threads as on one, whichever
// thread works which record.
TEST_F(Pipeline, DamagedFilesDecodeAsOnOneThread) {
    Engine one("1"), two("2");
    encrypt_long_text(one.s, 4244);
    const Bytes enc = read_file(dir / "long.enc");
    for (uint32_t seed = 0; seed < 4; ++seed) {
        Bytes damaged = enc;
        std::mt19937 rng(seed);
        for (int k = 0; k < 8; ++k) {
            damaged[4000 + rng() % (damaged.size() - 4000)] ^= uint8_t(1u << (rng() % 8));
        }
        write_file(dir / "damaged", damaged);
        const Outcome a = run(one.s, false, dir / "damaged", platform::Op::Write, 0, 0);
        for (int again = 0; again < 3; ++again) {
            const Outcome b = run(two.s, false, dir / "damaged", platform::Op::Write, 0, 0);
            EXPECT_EQ(b.code, a.code) << "seed " << seed;
            ASSERT_EQ(b.output.has_value(), a.output.has_value()) << "seed " << seed;
            if (a.output) {
                EXPECT_EQ(*b.output, *a.output) << "seed " << seed;
            }
        }
    }
}

// VORLIX_ENGINE_SIMD=avx2 on a processor without AVX2 would run every case
// on the portable lanes: the whole binary is skipped there instead.
class AskedPathExists : public ::testing::Environment {
    void SetUp() override {
        const char *simd = std::getenv("VORLIX_ENGINE_SIMD");
        if (simd != nullptr && std::strcmp(simd, "avx2") == 0 &&
            md5::widest_lanes() < md5::Lanes::avx2) {
            GTEST_SKIP() << "the processor has no AVX2: the AVX2 path cannot be tested here";
        }
    }
};
const auto *const g_asked_path = ::testing::AddGlobalTestEnvironment(new AskedPathExists);

// Pinned to one processor (as taskset -c 0 pins a process), an instance
// keeps every file on the calling thread, not on two threads that would
// share the one processor; VORLIX_ENGINE_THREADS=2 still starts the worker.
TEST(CodePaths, OneProcessorInTheAffinityMaskKeepsFilesOnTheCallingThread) {
    std::thread([] {
        cpu_set_t all;
        ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
        int first = 0;
        while (!CPU_ISSET(first, &all)) {
            ++first;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        Engine pinned(nullptr), forced("2");
        EXPECT_EQ(pinned.s.threads, 1);
        EXPECT_EQ(pinned.s.pipeline, nullptr);
        EXPECT_EQ(forced.s.threads, 2);
        EXPECT_NE(forced.s.pipeline, nullptr);
    }).join();
}

// A write on the calling thread fails (and so ends the file) while the
// worker is reading the next record: the call must return once the read is
// done, with the one-thread result. The calling thread leaves reading to
// the worker (let_caller_read); once `after` records are written, the hook
// holds the worker's next read until a write has failed: held in the
// reading stage, the worker cannot write, so the calling thread writes the
// records read before it, and its first such write fails.
struct WriteFailsWhileTheWorkerReads {
    std::thread::id caller;
    int after; // writes (on either thread) before a read is held
    std::atomic<int> writes{0}, failed_at{0};
    std::atomic<bool> held{false}, in_read{false};

    static int hook(void *context, platform::Op op, size_t) {
        auto *f = static_cast<WriteFailsWhileTheWorkerReads *>(context);
        const bool on_caller = std::this_thread::get_id() == f->caller;
        if (op == platform::Op::Read && !on_caller && f->failed_at.load() == 0 &&
            f->writes.load() >= f->after) {
            // Held until a write fails; a hold that meets none (no record
            // was left to write) lets go and the next read is held.
            f->in_read = true;
            f->held = true;
            for (int i = 0; i < 2000 && f->failed_at.load() == 0; ++i) {
                ::usleep(1000);
            }
            f->held = false;
            if (f->failed_at.load() != 0) {
                ::usleep(20000); // the failing write's run ends first
            }
            f->in_read = false;
            return 0;
        }
        if (op != platform::Op::Write) {
            return 0;
        }
        const int n = ++f->writes; // writes go in file order, on either thread
        if (!on_caller || f->failed_at.load() != 0 || !f->held.load()) {
            return 0;
        }
        f->failed_at = n;
        return EIO;
    }
};

TEST_F(Pipeline, AFailureWhileTheOtherThreadReadsEndsTheCall) {
    Engine one("1"), two("2");
    ASSERT_NE(two.s.pipeline, nullptr);
    encrypt_long_text(one.s, 4245);
    const fs::path in = dir / "long.enc";
    let_caller_read(two.s, false);
    for (int after : {1, 2, 5, 11, 24, 47}) {
        WriteFailsWhileTheWorkerReads fault{{}, after};
        auto call = std::async(std::launch::async, [&] {
            fault.caller = std::this_thread::get_id();
            platform::set_fault_hook(&WriteFailsWhileTheWorkerReads::hook, &fault);
            key_setup(two.s, key.data(), 0);
            const int32_t code = decrypt_file(two.s, in.c_str(), (dir / "out").c_str());
            platform::set_fault_hook(nullptr, nullptr);
            return code;
        });
        if (call.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            std::fprintf(stderr, "decryption failing after write %d never returned\n", after);
            std::_Exit(1); // its threads wait for ever: the process cannot end otherwise
        }
        const int32_t code = call.get();
        EXPECT_FALSE(fault.in_read.load()) << "after " << after << ": returned during the read";
        std::optional<Bytes> output;
        if (fs::exists(dir / "out")) {
            output = read_file(dir / "out");
            fs::remove(dir / "out");
        }
        ASSERT_NE(fault.failed_at.load(), 0)
            << "after " << after << ": no write of the calling thread came while the worker read";
        const Outcome a = run(one.s, false, in, platform::Op::Write, fault.failed_at.load(), EIO);
        EXPECT_EQ(code, a.code) << "after " << after;
        ASSERT_EQ(output.has_value(), a.output.has_value()) << "after " << after;
        if (a.output) {
            EXPECT_EQ(*output, *a.output) << "after " << after;
        }
    }
    let_caller_read(two.s, true);
}

} // namespace
} // namespace vorlix::engine::test
