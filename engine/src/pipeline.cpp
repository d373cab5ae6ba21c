// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the stages of a file on one thread or on two.
#include "pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <thread>

namespace vorlix::engine {

struct Pipeline {
    explicit Pipeline(EngineState &owner) : s(owner) {}

    EngineState &s;
    std::mutex m;
    // Signalled when a stage ends, for a thread that found nothing to do
    // (or the caller waiting for the file's end).
    std::condition_variable changed;
    int sleeping = 0;
    FileStages *job = nullptr;
    // Records of this file read, given to the cipher stage, and written;
    // record i uses slot i mod N, free again once the record is written.
    uint64_t produced = 0, claimed = 0, written = 0;
    // Whether the record in a slot has had its cipher work (or needs none).
    bool worked[kRecordsInFlight] = {};
    int busy = 0; // stages under way
    bool reading = false, writing = false;
    bool input_ended = false; // the record that ends the file has been read
    bool finished = false;    // the writing met the record that ends the file
    bool quit = false;
    bool caller_reads = true; // false: only the worker reads (tests)
    std::thread worker;

    // Generator B's bytes do not depend on the data, only on how many each
    // record takes: a thread with nothing else to do draws them ahead, in
    // chunks, and the reading stage takes them from there (or draws a chunk
    // itself when none is ready). Chunk k uses slot k mod kBChunks; the
    // reading stage uses chunk b_used, and the chunks before it are free.
    static constexpr size_t kBChunk = 3 * 4096;
    static constexpr uint64_t kBChunks = 8;
    uint8_t b_bytes[kBChunks][kBChunk];
    Generators b_start[kBChunks]; // B's state before each chunk
    Generators b_frontier;        // B's state after the last chunk made
    uint64_t b_made = 0, b_used = 0;
    bool b_making = false;
    int b_waiting = 0;
    std::condition_variable b_ready;
    BAhead ahead;

    // Records written before their flushes, at most.
    static constexpr size_t kFlushRun = 3;
    // Records read and waiting for their cipher work that wake a sleeping
    // thread.
    static constexpr uint64_t kWakeBatch = 4;

    enum class Stage { None, Write, Read, Cipher, DrawB };

    Record &slot(uint64_t i) { return s.records[i % kRecordsInFlight]; }
    bool ready_to_write() const {
        return written < produced && worked[written % kRecordsInFlight];
    }

    // The stage this thread takes (under m): reading, which only one thread
    // can do at a time, keeps the records coming; writing frees slots; the
    // cipher work fills the rest. After the file's end nothing more is taken.
    Stage next(bool on_caller) {
        if (job == nullptr || finished) {
            return Stage::None;
        }
        if (!reading && !input_ended && produced - written < kRecordsInFlight &&
            (caller_reads || !on_caller)) {
            return Stage::Read;
        }
        if (!writing && ready_to_write()) {
            return Stage::Write;
        }
        // Records that need no cipher work are passed over.
        while (claimed < produced && worked[claimed % kRecordsInFlight]) {
            ++claimed;
        }
        if (claimed < produced) {
            return Stage::Cipher;
        }
        return !input_ended && !b_making && b_made - b_used < kBChunks ? Stage::DrawB
                                                                       : Stage::None;
    }

    void wake() {
        if (sleeping > 0) {
            changed.notify_one();
        }
    }

    void run_stage(Stage stage, KeyTables &keys, std::unique_lock<std::mutex> &lock) {
        FileStages *stages = job;
        ++busy;
        if (stage == Stage::Read) {
            reading = true;
            Record &r = slot(produced);
            lock.unlock();
            stages->read(r);
            lock.lock();
            const bool block = r.kind == RecordKind::Block;
            worked[produced % kRecordsInFlight] = !block;
            ++produced;
            input_ended = !block;
            reading = false;
            // A sleeping thread is woken for a batch of records to work,
            // not for each one: the reading thread goes on reading, or
            // works them itself once the slots are full.
            if (!input_ended && !finished && produced - claimed < kWakeBatch) {
                --busy;
                return;
            }
        } else if (stage == Stage::DrawB) {
            make_b_chunk(lock);
        } else if (stage == Stage::Cipher) {
            const uint64_t i = claimed++;
            Record &r = slot(i);
            lock.unlock();
            stages->cipher(r, keys);
            lock.lock();
            worked[i % kRecordsInFlight] = true;
        } else {
            write_run(*stages, lock);
        }
        --busy;
        wake();
    }

    // Writes the records that are ready, up to kFlushRun of them, each slot
    // free again once written; then flushes them in order.
    void write_run(FileStages &stages, std::unique_lock<std::mutex> &lock) {
        writing = true;
        Written run[kFlushRun];
        int count = 0;
        bool ends_written = false; // a record that ends the file unflushed
        for (;;) {
            Record &r = slot(written);
            lock.unlock();
            const Written w = stages.write(r);
            lock.lock();
            ++written;
            wake(); // a slot is free
            if (!w.ends) {
                run[count++] = w;
            }
            if (w.ends || w.last) {
                ends_written = w.ends;
                break;
            }
            if (count == int(kFlushRun) || !ready_to_write()) {
                break;
            }
        }
        lock.unlock();
        bool ends = false;
        for (int i = 0; i < count && !ends; ++i) {
            ends = stages.flush(run[i]) || run[i].last;
        }
        lock.lock();
        // A record that ended the file unwritten, or a flush that did,
        // finishes it; the flushes all came before the next write.
        finished = finished || ends || ends_written;
        writing = false;
    }

    // Draws the next chunk of B's bytes (under m, with b_making clear).
    void make_b_chunk(std::unique_lock<std::mutex> &lock) {
        b_making = true;
        const uint64_t k = b_made;
        Generators g;
        g.sb = b_frontier.sb;
        g.pb = b_frontier.pb;
        b_start[k % kBChunks] = g;
        lock.unlock();
        g.fill_b(b_bytes[k % kBChunks], kBChunk);
        lock.lock();
        b_frontier = g;
        wipe(&g, sizeof g);
        ++b_made;
        b_making = false;
        if (b_waiting > 0) {
            b_ready.notify_all();
        }
        wake(); // the next chunk may be drawn
    }

    // The reading stage's next chunk of B's bytes.
    void next_chunk() {
        std::unique_lock<std::mutex> lock(m);
        if (ahead.chunk != nullptr) {
            ++b_used;
            wake(); // a slot for a chunk is free
        }
        while (b_used >= b_made) {
            if (!b_making) {
                make_b_chunk(lock);
                continue;
            }
            ++b_waiting;
            b_ready.wait(lock);
            --b_waiting;
        }
        ahead.chunk = b_bytes[b_used % kBChunks];
        ahead.pos = 0;
        ahead.size = kBChunk;
    }

    // Sets s.gen's B state to where the reading stage's draws left it, and
    // wipes the bytes drawn ahead (under m, the stages all done).
    void settle_b() {
        if (ahead.chunk != nullptr) {
            Generators g;
            g.sb = b_start[b_used % kBChunks].sb;
            g.pb = b_start[b_used % kBChunks].pb;
            for (size_t i = 0; i < ahead.pos; ++i) {
                (void)g.b();
            }
            s.gen.sb = g.sb;
            s.gen.pb = g.pb;
            wipe(&g, sizeof g);
        }
        s.gen.ahead = nullptr;
        wipe(b_bytes, size_t(std::min(b_made, kBChunks)) * kBChunk);
        wipe(b_start, sizeof b_start);
        wipe(&b_frontier, sizeof b_frontier);
        ahead = BAhead{};
    }

    void worker_loop() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            if (quit) {
                return;
            }
            const Stage stage = next(false);
            if (stage != Stage::None) {
                run_stage(stage, s.worker_keys, lock);
                continue;
            }
            ++sleeping;
            changed.wait(lock);
            --sleeping;
        }
    }

    void run(FileStages &stages) {
        std::unique_lock<std::mutex> lock(m);
        job = &stages;
        produced = claimed = written = 0;
        std::fill(std::begin(worked), std::end(worked), false);
        input_ended = false;
        finished = false;
        b_frontier.sb = s.gen.sb;
        b_frontier.pb = s.gen.pb;
        b_made = b_used = 0;
        ahead = BAhead{};
        ahead.pipeline = this;
        s.gen.ahead = &ahead;
        wake(); // the worker may draw ahead at once
        for (;;) {
            const Stage stage = next(true);
            if (stage != Stage::None) {
                run_stage(stage, s, lock);
                continue;
            }
            // Whatever was read after the record that ended the file is
            // passed over; the worker is idle again before the call returns.
            if (finished && busy == 0) {
                break;
            }
            ++sleeping;
            changed.wait(lock);
            --sleeping;
        }
        settle_b();
        // The records this file filled, for wipe_block_data.
        s.records_used = size_t(std::min<uint64_t>(produced, kRecordsInFlight));
        job = nullptr;
    }
};

void run_stages(EngineState &s, FileStages &stages, bool parallel) noexcept {
    if (parallel && s.pipeline != nullptr) {
        s.pipeline->run(stages);
        return;
    }
    s.records_used = std::max<size_t>(s.records_used, 1);
    Record &r = s.records[0];
    for (;;) {
        stages.read(r);
        if (r.kind == RecordKind::Block) {
            stages.cipher(r, s);
        }
        const Written w = stages.write(r);
        if (w.ends || stages.flush(w) || w.last) {
            return;
        }
    }
}

void next_b_chunk(BAhead &ahead) noexcept {
    static_cast<Pipeline *>(ahead.pipeline)->next_chunk();
}

Pipeline *start_pipeline(EngineState &s) noexcept {
    auto *p = new (std::nothrow) Pipeline(s);
    if (p == nullptr) {
        return nullptr;
    }
    try {
        p->worker = std::thread([p] { p->worker_loop(); });
    } catch (...) {
        delete p;
        return nullptr;
    }
    (void)::mlock(p, sizeof *p); // generator bytes drawn ahead: key material, as the records are
    return p;
}

void let_caller_read(EngineState &s, bool reads) noexcept {
    if (s.pipeline != nullptr) {
        std::lock_guard<std::mutex> lock(s.pipeline->m);
        s.pipeline->caller_reads = reads;
    }
}

void stop_pipeline(Pipeline *p) noexcept {
    if (p == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(p->m);
        p->quit = true;
    }
    p->changed.notify_all();
    p->worker.join();
    (void)::munlock(p, sizeof *p);
    delete p;
}

} // namespace vorlix::engine
