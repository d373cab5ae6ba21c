// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - per-block LZW compression with a fixed code width.
#pragma once

#include "state.h"

namespace vorlix::engine {

// Compresses the n bytes in block_buffer with code width w (10..12). On
// success the stored form (the code stream rotated left by a third of its
// length) replaces the block and its length is returned; when the stream
// would be longer than the block, returns 0 and leaves the block untouched.
uint32_t lzw_compress(EngineState &s, uint32_t n, int w) noexcept;

struct DecompressResult {
    bool ok;         // false: output limit, chain limit, or codes ran out
    uint32_t length; // bytes now in block_buffer (partial on failure)
};

// Decompresses the stored form of length L in block_buffer (code width w)
// into block_buffer. Reads nothing past the L bytes and writes at most
// kBufferSize bytes of output.
DecompressResult lzw_decompress(EngineState &s, uint32_t L, int w) noexcept;

} // namespace vorlix::engine
