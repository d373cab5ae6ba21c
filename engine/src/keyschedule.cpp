// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - key setup and the per-sub-block key tables.
#include "keyschedule.h"

#include "batch.h"

#include <cstring>

namespace vorlix::engine {
namespace {

uint32_t load_le32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

// Every draw here takes B before A. The input length enters only the filler seed, so the A and B
// streams depend on the key alone.
void key_setup(EngineState &s, const uint8_t key[64], int32_t input_length) noexcept {
    std::memcpy(s.key, key, 64);
    uint8_t d[16];
    md5::digest(s.key, 64, d);
    const uint32_t w0 = load_le32(d), w1 = load_le32(d + 4), w2 = load_le32(d + 8),
                   w3 = load_le32(d + 12);
    wipe(d, sizeof d);

    Generators &g = s.gen;
    g.sa = w0 + w2;
    g.pa = 4;
    const uint32_t t = w1 + w3;
    if (t == 0) {
        g.sb = uint32_t(s.key[0]) * s.key[1] * s.key[2];
    } else if (t > 2147483646u) {
        // The divisor is 3 to 6, which brings even the largest t, 4294967295, down to at most
        // 1431655765.
        g.sb = t / (uint32_t(s.key[0] % 4) + 3);
    } else {
        g.sb = t;
    }
    g.pb = 3;

    uint32_t b = g.b();
    uint32_t a = g.a();
    // Discards 16 to 78 bytes of each generator: b = 40 and a = 70 give 8 + 6 + 16 = 30 rounds.
    for (uint32_t n = (b % 32) + (a % 32) + 16; n > 0; --n) {
        g.a();
        g.b();
    }

    b = g.b();
    a = g.a();
    // Setting the low bits makes both factors odd, so their product is odd too and cannot wrap to
    // 0.
    g.sf = (b | 1) * (a | 1) + 3u * uint32_t(input_length) + kFillerSeedOffset;

    b = g.b();
    a = g.a();
    for (uint32_t m = (b % 64) + (a % 64); m > 0; --m) {
        g.filler();
    }
}

uint32_t draw_block_key_b(Generators &g, uint8_t *b) noexcept {
    // K runs from 200 to 400, so b needs room for up to 800 bytes.
    const uint32_t key_length = (g.b() % 201u) + 200u;
    g.fill_b(b, 2 * key_length);
    return key_length;
}

void block_key_table(const uint8_t key[64], uint32_t k, uint32_t key_length, const uint8_t *b,
                     const uint8_t *a, uint8_t *table) noexcept {
    // Every entry draws z = B, then x and y as (B, A) when z is odd and as
    // (A, B) when even: two B and one A each, so both can be drawn ahead.
    for (uint32_t i = 0; i < key_length; ++i) {
        // For k = 1, i = 0 and a key byte of 5, v is 7. With B bytes 3, 10 and A byte 7, the odd 3
        // gives 7 ^ (11 * 7) = 74; with 2 in place of 3 it gives 7 ^ (8 * 10) = 87.
        const uint32_t v = (k + 1) * (i + 1) + key[i % 64];
        const bool odd = b[2 * i] & 1;
        const uint32_t x = odd ? b[2 * i + 1] : a[i];
        const uint32_t y = odd ? a[i] : b[2 * i + 1];
        table[i] = uint8_t(v ^ ((x + k) * y));
    }
}

uint32_t init_block_key(Generators &g, const uint8_t key[64], uint32_t k, uint8_t *table,
                        bool wide) noexcept {
    uint8_t b[2 * kMaxKeyTable];
    uint8_t a[kMaxKeyTable];
    // B goes first because it yields K, the number of A bytes to draw.
    const uint32_t key_length = draw_block_key_b(g, b);
    fill_a(g, a, key_length, wide);
    block_key_table(key, k, key_length, b, a, table);
    wipe(b, sizeof b);
    wipe(a, sizeof a);
    return key_length;
}

void init_block_key(EngineState &s, uint32_t k) noexcept {
    s.key_length = init_block_key(s.gen, s.key, k, s.block_key, s.simd);
}

uint32_t draw_rekey_b(Generators &g, uint8_t positions[5]) noexcept {
    for (int i = 0; i < 5; ++i) {
        bool taken;
        do {
            // Bytes 70 and 6 both reduce to position 6, so the second is drawn again. The count of
            // B bytes used therefore varies, and both directions must reject alike.
            positions[i] = uint8_t(g.b() % 64u);
            taken = false;
            for (int j = 0; j < i; ++j) {
                taken = taken || positions[j] == positions[i];
            }
        } while (taken);
    }
    return (g.b() % 201u) + 200u;
}

void draw_pool_index(Generators &g, uint8_t *pool_index, uint32_t new_length, bool wide) noexcept {
    fill_a(g, pool_index, new_length, wide);
    for (uint32_t i = 0; i < new_length; ++i) {
        // The pool is five 16-byte digests, hence 80 positions.
        pool_index[i] = uint8_t(pool_index[i] % 80u);
    }
}

uint32_t draw_rekey(Generators &g, uint8_t positions[5], uint8_t *pool_index, bool wide) noexcept {
    const uint32_t new_length = draw_rekey_b(g, positions);
    draw_pool_index(g, pool_index, new_length, wide);
    return new_length;
}

void apply_rekey(KeyTables &s, md5::Lanes lanes, uint32_t sc, const uint8_t positions[5],
                 uint32_t new_length, const uint8_t *pool_index) noexcept {
    const uint32_t old_length = s.key_length;
    const uint8_t minus = uint8_t(sc), plus = uint8_t(sc * sc);
    // Interleaves feedback and old table over the old length; this must finish before block_key is
    // overwritten below.
    for (uint32_t j = 0; j < old_length; ++j) {
        s.mix_buffer[2 * j] = uint8_t(s.feedback[j] - minus);
        s.mix_buffer[2 * j + 1] = uint8_t(s.block_key[j] + plus);
    }
    // The five digests are independent: they run side by side.
    uint32_t p[5];
    const uint8_t *start[5];
    size_t length[5];
    for (int i = 0; i < 5; ++i) {
        p[i] = positions[i];
        start[i] = s.mix_buffer + p[i];
    }
    for (int i = 0; i < 5; ++i) {
        // Positions 1, 2, 3, 4, 5 sum to 15, so the first length is 13 and the last 14. Distinct
        // positions below 64 end a digest's input at byte 309 at the latest (63 + 246), within the
        // 400 bytes that the shortest table fills.
        length[i] = rekey_digest_length(p, i);
    }
    md5::digest_many(start, length, 5, reinterpret_cast<uint8_t(*)[16]>(s.digest_pool), lanes);

    s.key_length = new_length;
    for (uint32_t i = 0; i < new_length; ++i) {
        s.block_key[i] = s.digest_pool[pool_index[i]];
    }
}

void rekey(EngineState &s, uint32_t sc) noexcept {
    uint8_t positions[5];
    uint8_t pool_index[kMaxKeyTable];
    const uint32_t new_length = draw_rekey(s.gen, positions, pool_index, s.simd);
    apply_rekey(s, s.md5_lanes, sc, positions, new_length, pool_index);
    wipe(pool_index, sizeof pool_index);
}

} // namespace vorlix::engine
