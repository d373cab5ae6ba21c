// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the stages of a file on one thread or on two.
#include "pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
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
    std::thread worker;

    // Records written before their flushes, at most.
    static constexpr size_t kFlushRun = 3;
    // Records read and waiting for their cipher work that wake a sleeping
    // thread.
    static constexpr uint64_t kWakeBatch = 4;

    enum class Stage { None, Write, Read, Cipher };

    Record &slot(uint64_t i) { return s.records[i % kRecordsInFlight]; }
    bool ready_to_write() const {
        return written < produced && worked[written % kRecordsInFlight];
    }

    // The stage this thread takes (under m): reading, which only one thread
    // can do at a time, keeps the records coming; writing frees slots; the
    // cipher work fills the rest. After the file's end nothing more is taken.
    Stage next() {
        if (job == nullptr || finished) {
            return Stage::None;
        }
        if (!reading && !input_ended && produced - written < kRecordsInFlight) {
            return Stage::Read;
        }
        if (!writing && ready_to_write()) {
            return Stage::Write;
        }
        // Records that need no cipher work are passed over.
        while (claimed < produced && worked[claimed % kRecordsInFlight]) {
            ++claimed;
        }
        return claimed < produced ? Stage::Cipher : Stage::None;
    }

    void wake() {
        if (sleeping > 0) {
            changed.notify_one();
        }
    }

    void run_stage(Stage stage, StageTables tables, std::unique_lock<std::mutex> &lock) {
        FileStages *stages = job;
        ++busy;
        if (stage == Stage::Read) {
            reading = true;
            Record &r = slot(produced);
            lock.unlock();
            stages->read(r, tables);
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
        } else if (stage == Stage::Cipher) {
            const uint64_t i = claimed++;
            Record &r = slot(i);
            lock.unlock();
            stages->cipher(r, tables);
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

    void worker_loop() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            if (quit) {
                return;
            }
            const Stage stage = next();
            if (stage != Stage::None) {
                run_stage(stage, s.worker_tables(), lock);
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
        for (;;) {
            const Stage stage = next();
            if (stage != Stage::None) {
                run_stage(stage, s.caller_tables(), lock);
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
        job = nullptr;
    }
};

void run_stages(EngineState &s, FileStages &stages, bool parallel) noexcept {
    if (parallel && s.pipeline != nullptr) {
        s.records_used = kRecordsInFlight;
        s.pipeline->run(stages);
        return;
    }
    s.records_used = std::max<size_t>(s.records_used, 1);
    Record &r = s.records[0];
    const StageTables tables = s.caller_tables();
    for (;;) {
        stages.read(r, tables);
        if (r.kind == RecordKind::Block) {
            stages.cipher(r, tables);
        }
        const Written w = stages.write(r);
        if (w.ends || stages.flush(w) || w.last) {
            return;
        }
    }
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
    return p;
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
    delete p;
}

} // namespace vorlix::engine
