// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the stages of a file on one thread or on three.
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
    // One condition per waiting thread: the cipher worker waits for records
    // read, the writer for records worked, the caller for free slots. A
    // sleeping thread is woken once a batch of records waits for it (or the
    // file's last one does), so that it is not woken for every record.
    std::condition_variable to_cipher, to_write, to_read;
    FileStages *job = nullptr;
    // Records done by each stage in this file; record i uses slot i mod N.
    // A record's slot is free once it is written; flushing_done counts the
    // records whose flushes are done too.
    uint64_t produced = 0, ciphered = 0, written = 0, flushing_done = 0;
    bool input_ended = false; // the caller has read the record that ends the file
    bool finished = false;    // the writer met the record that ends the file
    bool quit = false;
    std::thread cipher_thread, writer_thread;

    // A sleeping stage is woken once kBatch records wait for it. Half the
    // records in flight: a stage that stops short of a batch for lack of
    // free slots has then always woken the stage after it (a batch needs
    // kRecordsInFlight >= 2 * kBatch - 1), and fewer wake-ups leave the
    // cores to the work.
    static constexpr uint64_t kBatch = kRecordsInFlight / 2;
    static_assert(kRecordsInFlight >= 2 * kBatch - 1 && kBatch >= 1);
    // Records written before their flushes, at most.
    static constexpr size_t kFlushRun = 3;

    Record &slot(uint64_t i) { return s.records[i % kRecordsInFlight]; }

    void cipher_loop() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            to_cipher.wait(lock, [&] { return quit || (job != nullptr && ciphered < produced); });
            if (quit) {
                return;
            }
            Record &r = slot(ciphered);
            const bool block = r.kind == RecordKind::Block;
            const bool skip = finished || !block;
            FileStages *stages = job;
            lock.unlock();
            if (!skip) {
                stages->cipher(r);
            }
            lock.lock();
            ++ciphered;
            if (ciphered - written >= kBatch || !block || input_ended || finished) {
                to_write.notify_one();
            }
        }
    }

    void writer_loop() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            to_write.wait(lock, [&] { return quit || (job != nullptr && written < ciphered); });
            if (quit) {
                return;
            }
            FileStages *stages = job;
            // Writes the records that are ready, up to kFlushRun of them, each
            // slot free again once written; then flushes them in order.
            Written run[kFlushRun];
            int count = 0;
            bool stop = false;
            bool ends_written = false; // a record that ends the file unflushed
            while (!stop && count < int(kFlushRun) && written < ciphered) {
                Record &r = slot(written);
                const bool skip = finished;
                lock.unlock();
                Written w{};
                w.ends = true;
                if (!skip) {
                    w = stages->write(r);
                }
                lock.lock();
                ++written;
                if (!skip && !w.ends) {
                    run[count++] = w;
                }
                stop = skip || w.ends || w.last;
                if (stop) {
                    ends_written = !skip;
                }
                if (kRecordsInFlight - (produced - written) >= kBatch || written == produced) {
                    to_read.notify_one();
                }
            }
            lock.unlock();
            bool ends = false;
            for (int i = 0; i < count && !ends; ++i) {
                ends = stages->flush(run[i]) || run[i].last;
            }
            lock.lock();
            // A record that ended the file unwritten, or a flush that did,
            // finishes it; the flushes all came before the next write.
            finished = finished || ends || ends_written;
            flushing_done = written;
            if (finished || flushing_done == produced) {
                to_read.notify_one();
            }
            if (finished) {
                to_cipher.notify_one(); // to pass over what was read ahead
            }
        }
    }

    void run(FileStages &stages) {
        std::unique_lock<std::mutex> lock(m);
        job = &stages;
        produced = ciphered = written = flushing_done = 0;
        input_ended = false;
        finished = false;
        for (;;) {
            to_read.wait(lock, [&] { return finished || produced - written < kRecordsInFlight; });
            if (finished) {
                break;
            }
            Record &r = slot(produced);
            lock.unlock();
            stages.read(r);
            lock.lock();
            ++produced;
            const bool last = r.kind != RecordKind::Block;
            if (produced - ciphered >= kBatch || last) {
                to_cipher.notify_one();
            }
            if (last) {
                break;
            }
        }
        input_ended = true;
        // A sleeping worker may hold one record back for its batch: the
        // file's end releases it.
        to_cipher.notify_one();
        to_write.notify_one();
        // Whatever was read after the record that ended the file is passed
        // over; the workers are idle again before the call returns.
        to_read.wait(lock, [&] { return flushing_done == produced; });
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
    for (;;) {
        stages.read(r);
        if (r.kind == RecordKind::Block) {
            stages.cipher(r);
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
        p->cipher_thread = std::thread([p] { p->cipher_loop(); });
    } catch (...) {
        delete p;
        return nullptr;
    }
    try {
        p->writer_thread = std::thread([p] { p->writer_loop(); });
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(p->m);
            p->quit = true;
        }
        p->to_cipher.notify_all();
        p->cipher_thread.join();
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
    p->to_cipher.notify_all();
    p->to_write.notify_all();
    p->cipher_thread.join();
    p->writer_thread.join();
    delete p;
}

} // namespace vorlix::engine
