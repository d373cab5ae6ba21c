// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the engine state: one instance per thread that allocated
// one, and the records in flight through the stages of a file.
#include "state.h"

#include "lzw.h"
#include "pipeline.h"
#include "secure_wipe.h"
#include "usable_cpus.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <thread>

namespace vorlix::engine {
namespace {

// The process-wide instance: the first thread to allocate gets it, and every
// thread without an instance of its own uses it, so that a program may
// allocate on one thread and work on another, one call at a time.
EngineState g_shared;
std::thread::id g_shared_owner;
std::mutex g_instances;
thread_local EngineState *t_own = nullptr;

// Keeps the key, the generators and the block data out of swap where the
// memory-lock limit allows. A refusal is not fatal; it is told once on the
// diagnostic output.
void lock_in_memory(const void *p, size_t n) noexcept {
    static bool told = false;
    if (::mlock(p, n) != 0 && !told) {
        told = true;
        std::fprintf(stderr, "vorlixcore: key memory not locked (%s); it may be swapped out\n",
                     std::strerror(errno));
    }
}

void release_buffers(EngineState &s) noexcept {
    if (s.records != nullptr) {
        wipe(s.records, kRecordsInFlight * sizeof(Record));
        (void)::munlock(s.records, kRecordsInFlight * sizeof(Record));
        std::free(s.records);
        s.records = nullptr;
    }
    if (s.lzw != nullptr) {
        wipe(s.lzw, sizeof(LzwTables));
        (void)::munlock(s.lzw, sizeof(LzwTables));
        std::free(s.lzw);
        s.lzw = nullptr;
    }
    s.block_buffer = nullptr;
    s.work_buffer = nullptr;
}

// VORLIX_ENGINE_SIMD=0 forces the portable code (no AVX2), =avx2 AVX2
// without AVX-512; unset or 1 takes the widest the processor has.
// VORLIX_ENGINE_THREADS=1 keeps a file on the calling thread; unset, two
// threads where the process may use two processors (its affinity mask and
// cgroup quota, not the machine's count); 2 two threads in any case.
void read_code_paths(EngineState &s) noexcept {
    const char *simd = std::getenv("VORLIX_ENGINE_SIMD");
    const bool portable = simd != nullptr && std::strcmp(simd, "0") == 0;
    const bool avx2 = simd != nullptr && std::strcmp(simd, "avx2") == 0;
    s.md5_lanes = portable ? md5::Lanes::portable
                  : avx2   ? std::min(md5::Lanes::avx2, md5::widest_lanes())
                           : md5::widest_lanes();
    s.simd = s.md5_lanes >= md5::Lanes::avx2;
    const char *threads = std::getenv("VORLIX_ENGINE_THREADS");
    if (threads != nullptr && std::strcmp(threads, "1") == 0) {
        s.threads = 1;
    } else {
        s.threads = cpus::usable() >= 2 ? 2 : 1;
        if (threads != nullptr && std::strcmp(threads, "2") == 0) {
            s.threads = 2;
        }
    }
}

} // namespace

void wipe(void *p, size_t n) noexcept {
    secure_wipe(p, n);
}

EngineState &state() noexcept {
    return t_own != nullptr ? *t_own : g_shared;
}

bool allocate_for_thread() noexcept {
    std::lock_guard<std::mutex> lock(g_instances);
    if (t_own != nullptr) {
        return true;
    }
    const std::thread::id self = std::this_thread::get_id();
    if (!g_shared.allocated) {
        if (!allocate(g_shared)) {
            return false;
        }
        g_shared_owner = self;
        return true;
    }
    if (g_shared_owner == self) {
        return true; // a second call keeps the buffers
    }
    auto *own = new (std::nothrow) EngineState;
    if (own == nullptr) {
        return false;
    }
    if (!allocate(*own)) {
        delete own;
        return false;
    }
    t_own = own;
    return true;
}

void release_for_thread() noexcept {
    std::lock_guard<std::mutex> lock(g_instances);
    if (t_own != nullptr) {
        release(*t_own);
        delete t_own;
        t_own = nullptr;
        return;
    }
    release(g_shared);
    g_shared_owner = std::thread::id();
}

bool allocate(EngineState &s) noexcept {
    if (s.allocated) {
        return true;
    }
    lock_in_memory(&s, sizeof s);
    s.records = static_cast<Record *>(std::calloc(kRecordsInFlight, sizeof(Record)));
    s.lzw = static_cast<LzwTables *>(std::calloc(1, sizeof(LzwTables)));
    if (s.records == nullptr || s.lzw == nullptr) {
        release_buffers(s);
        return false;
    }
    lock_in_memory(s.records, kRecordsInFlight * sizeof(Record));
    lock_in_memory(s.lzw, sizeof(LzwTables));
    s.block_buffer = s.records[0].data;
    s.work_buffer = s.records[0].scratch;
    read_code_paths(s);
    if (s.threads >= 2) {
        s.pipeline = start_pipeline(s);
        if (s.pipeline == nullptr) {
            s.threads = 1;
        }
    }
    s.allocated = 1;
    return true;
}

void wipe_block_data(EngineState &s) noexcept {
    if (s.allocated) {
        const size_t used = std::clamp<size_t>(s.records_used, 1, kRecordsInFlight);
        wipe(s.records, used * sizeof(Record));
        // The compressor's tables are cleared where it wrote (they are
        // large, and most calls write little of them); the expander's whole.
        clear_compressor(*s.lzw);
        wipe(&s.lzw->prefixes, sizeof(LzwTables) - offsetof(LzwTables, prefixes));
    }
    s.records_used = 0;
    wipe(static_cast<KeyTables *>(&s), sizeof(KeyTables));
    wipe(&s.worker_keys, sizeof s.worker_keys);
}

void release(EngineState &s) noexcept {
    if (!s.allocated) {
        return;
    }
    stop_pipeline(s.pipeline);
    s.pipeline = nullptr;
    release_buffers(s);
    // Everything derived from the key goes too.
    wipe(s.key, sizeof s.key);
    wipe(&s.gen, sizeof s.gen);
    wipe(static_cast<KeyTables *>(&s), sizeof(KeyTables));
    wipe(&s.worker_keys, sizeof s.worker_keys);
    s.allocated = 0;
}

EngineState::~EngineState() {
    release(*this);
}

} // namespace vorlix::engine
