// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the block transform and its inverse.
#pragma once

#include "state.h"

namespace vorlix::engine {

struct EncryptedBlock {
    uint32_t length; // L, body length
    int compressed;  // F
};

// Turns the n plaintext bytes in block_buffer into a record body in place:
// rotate left by R (< n), compress with width w if that helps, mask, then
// XOR and shuffle each sub-block, rekeying between them.
EncryptedBlock encrypt_block(EngineState &s, uint32_t n, uint32_t R, int w) noexcept;

struct DecryptedBlock {
    bool ok;         // false: the body did not decompress
    uint32_t length; // plaintext length, or the decompressor's partial count
};

// Inverse of encrypt_block for a body of L bytes in block_buffer; R0 is the
// unreduced rotation draw.
DecryptedBlock decrypt_block(EngineState &s, uint32_t L, uint32_t R0, int w,
                             int compressed) noexcept;

} // namespace vorlix::engine
