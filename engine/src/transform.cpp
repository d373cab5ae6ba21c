// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the block transform and its inverse.
#include "transform.h"

#include "keyschedule.h"
#include "lzw.h"

#include <algorithm>
#include <cstring>

namespace vorlix::engine {
namespace {

// x mod d for x < 2^16 and 2 <= d <= 400 by a multiply: with
// m = floor(2^32 / d) + 1 the quotient (x * m) >> 32 is exact, since
// x * d < 2^32.
struct ModTable {
    uint32_t m[kMaxKeyTable + 1] = {};
    constexpr ModTable() {
        for (uint32_t d = 2; d <= kMaxKeyTable; ++d) {
            m[d] = uint32_t((uint64_t(1) << 32) / d + 1);
        }
    }
};
constexpr ModTable kMod;

inline uint32_t mod_small(uint32_t x, uint32_t d) noexcept {
    uint32_t q = uint32_t((uint64_t(x) * kMod.m[d]) >> 32);
    return x - q * d;
}

// Indexes of the shuffle of m bytes, in draw order: for p = m-1 down to 1,
// b = B then a = A, index(p) = (256b + a) mod (p + 1), stored at index[p - 1].
void draw_shuffle_indexes(Generators &g, uint32_t m, uint32_t *index) noexcept {
    uint8_t b[kMaxKeyTable], a[kMaxKeyTable];
    g.fill_b(b, m - 1);
    g.fill_a(a, m - 1);
    for (uint32_t t = 0; t + 1 < m; ++t) {
        const uint32_t p = m - 1 - t;
        index[p - 1] = mod_small(256u * b[t] + a[t], p + 1);
    }
}

void shuffle(EngineState &s, uint8_t *bytes, uint32_t m) noexcept {
    if (m < 2) {
        return;
    }
    uint32_t *index = s.unshuffle_index;
    draw_shuffle_indexes(s.gen, m, index);
    for (uint32_t p = m - 1; p >= 1; --p) {
        std::swap(bytes[p], bytes[index[p - 1]]);
    }
}

void unshuffle(EngineState &s, uint8_t *bytes, uint32_t m) noexcept {
    if (m < 2) {
        return;
    }
    uint32_t *index = s.unshuffle_index;
    draw_shuffle_indexes(s.gen, m, index);
    for (uint32_t p = 1; p < m; ++p) {
        std::swap(bytes[p], bytes[index[p - 1]]);
    }
}

void xor_key(const uint8_t *key, uint8_t *bytes, uint32_t m) noexcept {
    for (uint32_t j = 0; j < m; ++j) {
        bytes[j] ^= key[j];
    }
}

// s mod 3 == 0 for a byte s, without a division: s / 3 = (s * 171) >> 9.
inline bool multiple_of_three(uint8_t s) noexcept {
    const uint32_t q = (uint32_t(s) * 171u) >> 9;
    return uint32_t(s) == 3 * q;
}

} // namespace

EncryptedBlock encrypt_block(EngineState &s, uint32_t n, uint32_t R, int w) noexcept {
    uint8_t *body = s.block_buffer;
    Generators &g = s.gen;

    if (R != 0) {
        std::memcpy(s.work_buffer, body, R);
        std::memmove(body, body + R, n - R);
        std::memcpy(body + n - R, s.work_buffer, R);
    }

    uint32_t L = lzw_compress(s, n, w);
    const int F = L != 0 ? 1 : 0;
    if (L == 0) {
        L = n;
    }

    // Masking: s = A, v = B per byte; add v unless s is a multiple of 3.
    uint8_t *sel = s.mask_buffer;
    uint8_t *v = s.work_buffer;
    g.fill_a(sel, L);
    g.fill_b(v, L);
    for (uint32_t i = 0; i < L; ++i) {
        const uint8_t add = multiple_of_three(sel[i]) ? uint8_t(-v[i]) : v[i];
        body[i] = uint8_t(body[i] + add);
    }

    uint32_t off = 0;
    for (;;) {
        const uint32_t K = s.key_length;
        std::memcpy(s.feedback, body + off, K);
        const uint32_t m = std::min(K, L - off);
        xor_key(s.block_key, body + off, m);
        shuffle(s, body + off, m);
        off += K;
        if (off >= L) {
            break;
        }
        rekey(s, uint32_t(++s.subblock_counter));
    }
    return {L, F};
}

DecryptedBlock decrypt_block(EngineState &s, uint32_t L, uint32_t R0, int w,
                             int compressed) noexcept {
    uint8_t *body = s.block_buffer;
    uint8_t *mask = s.mask_buffer;
    Generators &g = s.gen;

    // All mask draws come before the first unshuffle, as masking precedes
    // the sub-blocks in encryption.
    uint8_t *sel = s.work_buffer;
    g.fill_a(sel, L);
    g.fill_b(mask, L);
    for (uint32_t i = 0; i < L; ++i) {
        mask[i] = multiple_of_three(sel[i]) ? mask[i] : uint8_t(-mask[i]);
    }

    uint32_t off = 0;
    for (;;) {
        const uint32_t K = s.key_length;
        const uint32_t m = std::min(K, L - off);
        unshuffle(s, body + off, m);
        xor_key(s.block_key, body + off, m);
        std::memcpy(s.feedback, body + off, K);
        off += K;
        if (off >= L) {
            break;
        }
        rekey(s, uint32_t(++s.subblock_counter));
    }

    for (uint32_t i = 0; i < L; ++i) {
        body[i] = uint8_t(body[i] + mask[i]);
    }

    uint32_t n = L;
    if (compressed) {
        DecompressResult d = lzw_decompress(s, L, w);
        if (!d.ok) {
            return {false, d.length};
        }
        n = d.length;
    }

    const uint32_t R = R0 % n;
    if (R != 0) {
        std::memcpy(s.work_buffer, body + n - R, R);
        std::memmove(body + R, body, n - R);
        std::memcpy(body, s.work_buffer, R);
    }
    return {true, n};
}

} // namespace vorlix::engine
