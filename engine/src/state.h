// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the engine state: one instance per thread that allocated
// one, and the records in flight through the stages of a file.
#pragma once

#include "generators.h"
#include "md5.h"

#include <cstddef>
#include <cstdint>

namespace vorlix::engine {

inline constexpr size_t kBufferSize = 20480; // a record's data and scratch buffers
// The expander's output takes a scratch buffer's first kBufferSize bytes
// and eight of slack; the 256 byte values (and eight bytes of slack) stand
// after them.
inline constexpr size_t kLzwAlphabetAt = kBufferSize + 8;
inline constexpr size_t kScratchSize = kLzwAlphabetAt + 256 + 8;
inline constexpr uint32_t kMaxBlockLength = 10232;
inline constexpr size_t kMaxKeyTable = 400;
inline constexpr size_t kMinKeyTable = 200;
// A body of 10232 bytes in sub-blocks of at least 200 bytes.
inline constexpr size_t kMaxSubBlocks = (kMaxBlockLength + kMinKeyTable - 1) / kMinKeyTable;
inline constexpr size_t kMaxHeader = 383;
inline constexpr size_t kDecodeStack = 4096;
inline constexpr size_t kLzwCodes = 4096;
inline constexpr size_t kLzwDictSlots = 32768; // compressor's strings of 3+ bytes, a power of two
inline constexpr size_t kInputPathBuffer = 256;  // 255 bytes of path and a zero
inline constexpr size_t kOutputPathBuffer = 260; // 259 bytes of path and a zero
// Records on their way through reading, cipher work and writing at once.
inline constexpr size_t kRecordsInFlight = 12;
// Files of up to this many bytes stay on the calling thread while another
// instance of the process is working (see worth_a_pipeline).
inline constexpr int64_t kBusyPipelineLength = 16 * int64_t(kMaxBlockLength);

// Fixed 16-bit offset added to the filler seed. It changes filler bytes only,
// so files stay readable whatever its value.
inline constexpr uint32_t kFillerSeedOffset = 0x5a17;

// The tables of the one stage that compresses (encryption) or expands
// (decryption) blocks.
struct LzwTables {
    // Compressor: the code of every string of two bytes (0: none yet), by
    // its bytes; longer strings by hash, (prefix << 20) | (byte << 12) | code
    // per slot, 0 = empty; and the entries of both written since they were
    // last cleared, so that only those are cleared.
    uint16_t pairs[65536];
    uint32_t dict[kLzwDictSlots];
    uint16_t pairs_used[kLzwCodes];
    uint16_t slots_used[kLzwCodes];
    uint32_t pairs_used_count;
    uint32_t slots_used_count;
    // Decompressor: prefix code and last byte of each code's string, and
    // where that string stands in the block's output.
    uint32_t prefixes[kLzwCodes];
    uint8_t suffixes[kLzwCodes];
    uint16_t string_at[kLzwCodes];
    uint16_t string_length[kLzwCodes];
    uint8_t stack[kDecodeStack];
};

// The generator bytes of one sub-block that the cipher work needs beyond
// its shuffle indexes: the key-table length it is worked with, and the five
// digest positions of the key change after it.
struct SubBlockDraws {
    uint16_t key_length;
    uint8_t positions[5];
};

// How a record leaves the reading stage.
enum class RecordKind : uint8_t {
    Block, // a block to transform and write
    End,   // the input ended: the file is complete
    Error, // reading failed, or a header gave a bad length: stop with code
};

// One record on its way through the stages of a file. The reading stage
// reads it and makes the generator draws that decide where the next record's
// draws start (generator A's own bytes are drawn later, from its position
// kept here); the cipher stage draws those and works the bytes with them;
// the writing stage writes and flushes.
struct Record {
    uint8_t data[kBufferSize];    // plaintext block, body, decompressed block
    uint8_t scratch[kScratchSize]; // rotation copies, code streams, marker texts
    uint8_t header[kMaxHeader + 1];
    // Encryption: the value added to each body byte; decryption: the value
    // that undoes it.
    uint8_t mask[kMaxBlockLength];
    // Shuffle indexes of all sub-blocks, each sub-block's m - 1 in turn.
    uint16_t shuffle_index[kMaxBlockLength];
    // digest_pool positions of every key table that a key change builds.
    uint8_t pool_index[kMaxSubBlocks * kMaxKeyTable];
    uint8_t block_key[kMaxKeyTable]; // the block's first key table
    SubBlockDraws sub[kMaxSubBlocks];
    uint32_t sub_count;

    // Draws of generator A left to the cipher stage (see draw_block_key_b
    // and draw_body_b): where A stood at the block key's draws and at the
    // body's, and the B bytes that are combined with them.
    uint32_t block_number;              // k of the block key
    Generators key_a, body_a;           // only their A state is used
    uint8_t key_b[2 * kMaxKeyTable];    // the block key's B draws
    uint8_t shuffle_b[kMaxBlockLength]; // the shuffles' B draws, sub-block by sub-block

    RecordKind kind;
    int32_t code;           // for Error: the result code pair's removed code
    int32_t kept_code;      // ... and its kept code (decryption)
    uint32_t n;             // plaintext length
    uint32_t length;        // body length L
    uint32_t rotation;      // encryption: R, reduced; decryption: R0
    uint32_t header_length; // H
    int width;              // LZW code width
    int compressed;         // F
    // Decryption, from the cipher stage: whether the block decoded, its
    // bad-block number, and whether the decryption stops after it.
    bool ok;
    int32_t bad_number;
    bool last;
};

struct Pipeline; // worker threads of an instance (pipeline.h)

// The key tables of the cipher work on one record. Records are worked
// independently of each other, each from its own block key, so each thread
// that works records has tables of its own.
struct KeyTables {
    int32_t subblock_counter = 0;
    uint8_t block_key[kMaxKeyTable] = {};
    uint32_t key_length = 0; // K, 200..400
    uint8_t feedback[kMaxKeyTable] = {};
    uint8_t mix_buffer[2 * kMaxKeyTable] = {};
    uint8_t digest_pool[80] = {};
};

// The calling thread's key tables are the state's own.
struct EngineState : KeyTables {
    // Storage obtained by allocate_buffers.
    Record *records = nullptr; // kRecordsInFlight of them
    LzwTables *lzw = nullptr;
    uint8_t *block_buffer = nullptr; // records[0].data
    uint8_t *work_buffer = nullptr;  // records[0].scratch
    int allocated = 0;

    // Chosen at allocate_buffers (VORLIX_ENGINE_SIMD, VORLIX_ENGINE_THREADS).
    bool simd = true;                         // AVX2 batches of draws
    md5::Lanes md5_lanes = md5::Lanes::avx512; // the key changes' digests
    int threads = 1;
    Pipeline *pipeline = nullptr; // started with the first file that needs it

    uint8_t key[64] = {};
    Generators gen;

    char input_path[kInputPathBuffer] = {};
    char output_path[kOutputPathBuffer] = {};
    int input_fd = -1;
    int64_t input_length = 0; // when it was opened
    int output_fd = -1;
    bool output_in_memory = false; // no flushes: see platform::in_memory

    int32_t block_index = -1;
    int32_t bad_blocks = 0;
    // Records the current call has filled: 1 on the calling thread alone,
    // those the pipeline filled (wipe_block_data wipes just those).
    size_t records_used = 0;

    // The pipeline worker's key tables. (The LZW tables are one set:
    // compression is part of reading and expansion part of writing, each
    // done one record at a time in file order.)
    KeyTables worker_keys;

    EngineState() = default;
    EngineState(const EngineState &) = delete;
    EngineState &operator=(const EngineState &) = delete;
    ~EngineState();
};

// The engine state of the calling thread: its own when it allocated one,
// else the process-wide one (see vorlixcore.h).
EngineState &state() noexcept;

// The exports' allocate_buffers and deallocate_buffers for the calling thread.
bool allocate_for_thread() noexcept;
void release_for_thread() noexcept;

// Obtains the buffers of s, zero-filled, and reads the code-path settings
// from the environment; false (and nothing held) on failure.
bool allocate(EngineState &s) noexcept;

// Stops the worker threads of s, wipes and releases its buffers and wipes
// its key material.
void release(EngineState &s) noexcept;

// Wipes everything that held a block of the last file: the records it
// used (record 0 always), the LZW tables and both threads' key tables. The key and the
// generators stay (they are the caller's to renew). Run at the end of every
// encrypt_file and decrypt_file call.
void wipe_block_data(EngineState &s) noexcept;

// Overwrites n bytes at p with zeros in a way the compiler keeps.
void wipe(void *p, size_t n) noexcept;

} // namespace vorlix::engine
