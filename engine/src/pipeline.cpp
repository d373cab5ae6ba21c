// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the stages of a file on one thread or on three.
#include "pipeline.h"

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
    std::condition_variable changed;
    FileStages *job = nullptr;
    // Records done by each stage in this file; record i uses slot i mod N.
    uint64_t produced = 0, ciphered = 0, written = 0;
    bool finished = false; // the writer met the record that ends the file
    bool quit = false;
    std::thread cipher_thread, writer_thread;

    Record &slot(uint64_t i) { return s.records[i % kRecordsInFlight]; }

    void cipher_loop() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            changed.wait(lock, [&] { return quit || (job != nullptr && ciphered < produced); });
            if (quit) {
                return;
            }
            Record &r = slot(ciphered);
            const bool skip = finished || r.kind != RecordKind::Block;
            FileStages *stages = job;
            lock.unlock();
            if (!skip) {
                stages->cipher(r);
            }
            lock.lock();
            ++ciphered;
            changed.notify_all();
        }
    }

    void writer_loop() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            changed.wait(lock, [&] { return quit || (job != nullptr && written < ciphered); });
            if (quit) {
                return;
            }
            Record &r = slot(written);
            const bool skip = finished;
            FileStages *stages = job;
            lock.unlock();
            const bool ends = !skip && stages->write(r);
            lock.lock();
            ++written;
            finished = finished || ends;
            changed.notify_all();
        }
    }

    void run(FileStages &stages) {
        std::unique_lock<std::mutex> lock(m);
        job = &stages;
        produced = ciphered = written = 0;
        finished = false;
        for (;;) {
            changed.wait(lock, [&] { return finished || produced - written < kRecordsInFlight; });
            if (finished) {
                break;
            }
            Record &r = slot(produced);
            lock.unlock();
            stages.read(r);
            lock.lock();
            ++produced;
            changed.notify_all();
            if (r.kind != RecordKind::Block) {
                break;
            }
        }
        // Whatever was read after the record that ended the file is passed
        // over; the workers are idle again before the call returns.
        changed.wait(lock, [&] { return written == produced; });
        job = nullptr;
    }
};

void run_stages(EngineState &s, FileStages &stages, bool parallel) noexcept {
    if (parallel && s.pipeline != nullptr) {
        s.pipeline->run(stages);
        return;
    }
    Record &r = s.records[0];
    for (;;) {
        stages.read(r);
        if (r.kind == RecordKind::Block) {
            stages.cipher(r);
        }
        if (stages.write(r)) {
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
        p->changed.notify_all();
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
    p->changed.notify_all();
    p->cipher_thread.join();
    p->writer_thread.join();
    delete p;
}

} // namespace vorlix::engine
