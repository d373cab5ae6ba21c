// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the process-wide engine state.
#pragma once

#include "generators.h"
#include "md5.h"

#include <cstddef>
#include <cstdint>

namespace vorlix::engine {

inline constexpr size_t kBufferSize = 20480;  // block, work and mask buffers
inline constexpr size_t kLzwTableSize = 5003; // LZW hash table slots
inline constexpr uint32_t kMaxBlockLength = 10232;
inline constexpr size_t kMaxKeyTable = 400;
inline constexpr size_t kDecodeStack = 4096;
inline constexpr size_t kInputPathBuffer = 256;  // 255 bytes of path and a zero
inline constexpr size_t kOutputPathBuffer = 260; // 259 bytes of path and a zero

// Fixed 16-bit offset added to the filler seed. It changes filler bytes only,
// so files stay readable whatever its value.
inline constexpr uint32_t kFillerSeedOffset = 0x5a17;

struct EngineState {
    // Storage obtained by allocate_buffers.
    uint8_t *block_buffer = nullptr;
    uint8_t *work_buffer = nullptr;
    uint8_t *mask_buffer = nullptr;
    int32_t *lzw_codes = nullptr;
    uint32_t *lzw_prefixes = nullptr;
    uint8_t *lzw_suffixes = nullptr;
    int allocated = 0;

    uint8_t key[64] = {};
    Generators gen;

    char input_path[kInputPathBuffer] = {};
    char output_path[kOutputPathBuffer] = {};
    int input_fd = -1;
    int output_fd = -1;

    int32_t block_index = -1;
    int32_t subblock_counter = 0;
    uint8_t block_key[kMaxKeyTable] = {};
    uint32_t key_length = 0; // K, 200..400
    uint8_t feedback[kMaxKeyTable] = {};
    uint8_t mix_buffer[2 * kMaxKeyTable] = {};
    uint8_t digest_pool[80] = {};

    uint32_t block_length = 0;
    int compressed = 0;
    int code_width = 10;
    uint32_t rotation = 0;
    uint8_t hidden_bytes[2] = {};
    int32_t bad_blocks = 0;
    uint32_t unshuffle_index[kMaxKeyTable - 1] = {};
    uint8_t decode_stack[kDecodeStack] = {};
    // Compressor: a filter over the strings in the table, so that a byte
    // pair that is surely absent costs no probe once the table is full.
    uint64_t lzw_filter[1024] = {};
    // Decompressor: where each code's string stands in the block's output.
    uint16_t lzw_string_at[4096] = {};
    uint16_t lzw_string_length[4096] = {};
};

// The one engine state of the process.
EngineState &state() noexcept;

// Obtains the buffers of s, zero-filled; false (and nothing held) on failure.
bool allocate(EngineState &s) noexcept;

// Wipes and releases the buffers of s and wipes its key material.
void release(EngineState &s) noexcept;

// Wipes everything that held a block of the last file: the three block
// buffers, the compressor's and decompressor's tables and the record's
// hidden bytes. The key and the generators stay (they are the caller's to
// renew). Run at the end of every encrypt_file and decrypt_file call.
void wipe_block_data(EngineState &s) noexcept;

// Overwrites n bytes at p with zeros in a way the compiler keeps.
void wipe(void *p, size_t n) noexcept;

} // namespace vorlix::engine
