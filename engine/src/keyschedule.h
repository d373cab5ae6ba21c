// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - key setup and the per-sub-block key tables.
#pragma once

#include "state.h"

namespace vorlix::engine {

// Copies the key, seeds generators A and B from its MD5 digest, warms them
// up, and seeds the filler generator (which alone depends on input_length).
void key_setup(EngineState &s, const uint8_t key[64], int32_t input_length) noexcept;

// Builds the key table of block k into table; returns its length K. wide:
// generator A in AVX2 batches.
uint32_t init_block_key(Generators &g, const uint8_t key[64], uint32_t k, uint8_t *table,
                        bool wide) noexcept;

// Builds block_key (and its length K) at the start of block k.
void init_block_key(EngineState &s, uint32_t k) noexcept;

// The block key in two parts, for drawing generator A on another thread:
// the B draws (the length K, then 2 K bytes into b; returns K), and the
// table from them and the K A bytes that follow A's position at the start.
uint32_t draw_block_key_b(Generators &g, uint8_t *b) noexcept;
void block_key_table(const uint8_t key[64], uint32_t k, uint32_t key_length, const uint8_t *b,
                     const uint8_t *a, uint8_t *table) noexcept;

// The draws of a key change: five distinct digest positions (every rejected
// draw consumes a B), then the new length K, then K A bytes, each reduced to
// a digest_pool position. Returns K.
uint32_t draw_rekey(Generators &g, uint8_t positions[5], uint8_t *pool_index, bool wide) noexcept;

// draw_rekey in two parts: the B draws (positions, and the new length K,
// returned), and the K A bytes reduced to digest_pool positions.
uint32_t draw_rekey_b(Generators &g, uint8_t positions[5]) noexcept;
void draw_pool_index(Generators &g, uint8_t *pool_index, uint32_t new_length, bool wide) noexcept;

// The work of a key change, given its draws: replaces block_key (and K) from
// the feedback of the previous sub-block and the old table; sc counts the
// changes within the block from 1.
void apply_rekey(KeyTables &k, md5::Lanes lanes, uint32_t sc, const uint8_t positions[5],
                 uint32_t new_length, const uint8_t *pool_index) noexcept;

// Both of them, one after the other.
void rekey(EngineState &s, uint32_t sc) noexcept;

// Length of the i-th of rekey's five digests for start positions p: the sum
// of the five positions less the next one (p[0] after p[4]).
constexpr uint32_t rekey_digest_length(const uint32_t p[5], int i) noexcept {
    return p[0] + p[1] + p[2] + p[3] + p[4] - p[(i + 1) % 5];
}

} // namespace vorlix::engine
