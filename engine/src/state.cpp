// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the process-wide engine state.
#include "state.h"

#include "secure_wipe.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/mman.h>

namespace vorlix::engine {

EngineState &state() noexcept {
    static EngineState s;
    return s;
}

void wipe(void *p, size_t n) noexcept {
    secure_wipe(p, n);
}

namespace {

template <typename T> void wipe_and_free(T *&p, size_t count) noexcept {
    wipe(p, count * sizeof(T));
    std::free(p);
    p = nullptr;
}

void release_buffers(EngineState &s) noexcept {
    // Wiped while still locked, then unlocked and released.
    for (uint8_t *p : {s.block_buffer, s.work_buffer, s.mask_buffer}) {
        if (p != nullptr) {
            wipe(p, kBufferSize);
            (void)::munlock(p, kBufferSize);
        }
    }
    wipe_and_free(s.block_buffer, kBufferSize);
    wipe_and_free(s.work_buffer, kBufferSize);
    wipe_and_free(s.mask_buffer, kBufferSize);
    wipe_and_free(s.lzw_codes, kLzwTableSize);
    wipe_and_free(s.lzw_prefixes, kLzwTableSize);
    wipe_and_free(s.lzw_suffixes, kLzwTableSize);
}

} // namespace

namespace {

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

} // namespace

bool allocate(EngineState &s) noexcept {
    if (s.allocated) {
        return true;
    }
    lock_in_memory(&s, sizeof s);
    s.block_buffer = static_cast<uint8_t *>(std::calloc(kBufferSize, 1));
    s.work_buffer = static_cast<uint8_t *>(std::calloc(kBufferSize, 1));
    s.mask_buffer = static_cast<uint8_t *>(std::calloc(kBufferSize, 1));
    s.lzw_codes = static_cast<int32_t *>(std::calloc(kLzwTableSize, sizeof(int32_t)));
    s.lzw_prefixes = static_cast<uint32_t *>(std::calloc(kLzwTableSize, sizeof(uint32_t)));
    s.lzw_suffixes = static_cast<uint8_t *>(std::calloc(kLzwTableSize, 1));
    if (!s.block_buffer || !s.work_buffer || !s.mask_buffer || !s.lzw_codes || !s.lzw_prefixes ||
        !s.lzw_suffixes) {
        release_buffers(s);
        return false;
    }
    lock_in_memory(s.block_buffer, kBufferSize);
    lock_in_memory(s.work_buffer, kBufferSize);
    lock_in_memory(s.mask_buffer, kBufferSize);
    s.allocated = 1;
    return true;
}

void wipe_block_data(EngineState &s) noexcept {
    if (s.allocated) {
        wipe(s.block_buffer, kBufferSize);
        wipe(s.work_buffer, kBufferSize);
        wipe(s.mask_buffer, kBufferSize);
        wipe(s.lzw_codes, kLzwTableSize * sizeof *s.lzw_codes);
        wipe(s.lzw_prefixes, kLzwTableSize * sizeof *s.lzw_prefixes);
        wipe(s.lzw_suffixes, kLzwTableSize);
    }
    wipe(s.hidden_bytes, sizeof s.hidden_bytes);
    wipe(s.decode_stack, sizeof s.decode_stack);
    wipe(s.lzw_filter, sizeof s.lzw_filter);
    wipe(s.lzw_string_at, sizeof s.lzw_string_at);
    wipe(s.lzw_string_length, sizeof s.lzw_string_length);
}

void release(EngineState &s) noexcept {
    if (!s.allocated) {
        return;
    }
    release_buffers(s);
    // Everything derived from the key goes too.
    wipe(s.key, sizeof s.key);
    wipe(&s.gen, sizeof s.gen);
    wipe(s.block_key, sizeof s.block_key);
    wipe(s.feedback, sizeof s.feedback);
    wipe(s.mix_buffer, sizeof s.mix_buffer);
    wipe(s.digest_pool, sizeof s.digest_pool);
    wipe(s.hidden_bytes, sizeof s.hidden_bytes);
    wipe(s.unshuffle_index, sizeof s.unshuffle_index);
    wipe(s.decode_stack, sizeof s.decode_stack);
    s.allocated = 0;
}

} // namespace vorlix::engine
