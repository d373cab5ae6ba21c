// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - per-block LZW compression with a fixed code width.
#pragma once

#include "state.h"

namespace vorlix::engine {

// Compresses the n bytes at block with code width w (10..12), using scratch
// (kBufferSize bytes) for the code stream. On success the stored form (the
// code stream rotated left by a third of its length) replaces the block and
// its length is returned; when the stream would be longer than the block,
// returns 0 and leaves the block untouched.
uint32_t lzw_compress(LzwTables &t, uint8_t *block, uint8_t *scratch, uint32_t n, int w) noexcept;

// Empties the compressor's tables: only the entries it wrote are cleared.
void clear_compressor(LzwTables &t) noexcept;

struct DecompressResult {
    bool ok;         // false: output limit, chain limit, or codes ran out
    uint32_t length; // bytes now in block (partial on failure)
};

// Decompresses the stored form of length L at block (code width w) back
// into block, through scratch (kScratchSize bytes). Reads nothing past the L bytes and writes at
// most kBufferSize bytes of output.
DecompressResult lzw_decompress(LzwTables &t, uint8_t *block, uint8_t *scratch, uint32_t L,
                                int w) noexcept;

// The same on the engine's first record buffers.
inline uint32_t lzw_compress(EngineState &s, uint32_t n, int w) noexcept {
    return lzw_compress(*s.lzw, s.block_buffer, s.work_buffer, n, w);
}
inline DecompressResult lzw_decompress(EngineState &s, uint32_t L, int w) noexcept {
    return lzw_decompress(*s.lzw, s.block_buffer, s.work_buffer, L, w);
}

} // namespace vorlix::engine
