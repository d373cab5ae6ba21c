// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - fuzz the decompressor with random bodies, and check that
// whatever compresses decompresses to itself.
// Input: one byte choosing the width, then the block.
#include "lzw.h"
#include "state.h"

#include <cstring>

using namespace vorlix::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static EngineState s;
    if (!s.allocated && !allocate(s)) {
        return 0;
    }
    if (size < 2) {
        return 0;
    }
    const int w = 10 + data[0] % 3;
    const uint8_t *block = data + 1;
    const uint32_t n = uint32_t(size - 1 > kMaxBlockLength ? kMaxBlockLength : size - 1);

    // As a damaged body.
    std::memcpy(s.block_buffer, block, n);
    const DecompressResult d = lzw_decompress(s, n, w);
    if (d.length > kBufferSize) {
        __builtin_trap();
    }

    // As a plaintext block: compress, then restore.
    std::memcpy(s.block_buffer, block, n);
    const uint32_t L = lzw_compress(s, n, w);
    if (L != 0) {
        if (L > n) {
            __builtin_trap();
        }
        const DecompressResult back = lzw_decompress(s, L, w);
        if (!back.ok || back.length != n || std::memcmp(s.block_buffer, block, n) != 0) {
            __builtin_trap();
        }
    } else if (std::memcmp(s.block_buffer, block, n) != 0) {
        __builtin_trap();
    }
    return 0;
}
