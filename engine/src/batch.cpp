// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - generator bytes and shuffle indexes in batches.
#include "batch.h"

#include "md5.h"

#include <cstring>

namespace vorlix::engine {
namespace {

using U32x8 = uint32_t __attribute__((vector_size(32)));
using I32x8 = int32_t __attribute__((vector_size(32)));
using F32x8 = float __attribute__((vector_size(32)));

constexpr uint32_t kMul = 6128053u, kAdd = 1002787u;

// The multiplier and increment that advance a state by n steps.
constexpr void jump(uint32_t n, uint32_t &mul, uint32_t &add) {
    mul = 1;
    add = 0;
    for (uint32_t i = 0; i < n; ++i) {
        mul *= kMul;
        add = add * kMul + kAdd;
    }
}

struct Jumps {
    uint32_t mul[9] = {}, add[9] = {};
    constexpr Jumps() {
        for (uint32_t n = 0; n <= 8; ++n) {
            jump(n, mul[n], add[n]);
        }
    }
};
constexpr Jumps kJumps;

#define VX_INLINE inline __attribute__((always_inline))

template <int> VX_INLINE void fill_a_body(Generators &g, uint8_t *out, size_t n) {
    size_t i = 0;
    while (i < n && g.pa != 4) {
        out[i++] = g.a();
    }
    // Each state gives its bytes 1..3; the four bytes of state >> 8 are
    // stored and the next state's bytes overwrite the fourth, so a batch of
    // 24 bytes writes one byte past itself.
    if (i + 25 <= n) {
        U32x8 s, mul8 = U32x8{} + kJumps.mul[8], add8 = U32x8{} + kJumps.add[8];
        for (int k = 0; k < 8; ++k) {
            s[k] = kJumps.mul[k + 1] * g.sa + kJumps.add[k + 1];
        }
        for (;;) {
            const U32x8 bytes = s >> 8;
            for (int k = 0; k < 8; ++k) {
                const uint32_t v = bytes[k];
                std::memcpy(out + i + 3 * size_t(k), &v, 4);
            }
            i += 24;
            g.sa = s[7];
            if (i + 25 > n) {
                break;
            }
            s = s * mul8 + add8;
        }
    }
    while (i < n) {
        out[i++] = g.a();
    }
}

template <int> VX_INLINE void shuffle_indexes_body(const uint8_t *b, const uint8_t *a, uint32_t m,
                                                   uint16_t *index) {
    // x mod d = x - d * trunc(x / d), the quotient in single precision (x
    // below 2^16 and d at most 400 leave it at most one off) and corrected.
    const uint32_t count = m - 1;
    uint32_t t = 0;
    const I32x8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
    for (; t + 8 <= count; t += 8) {
        I32x8 x, d;
        for (int k = 0; k < 8; ++k) {
            x[k] = 256 * int32_t(b[t + uint32_t(k)]) + int32_t(a[t + uint32_t(k)]);
        }
        d = int32_t(m - t) - lane; // p + 1 for p = m-1-t
        const F32x8 q = __builtin_convertvector(x, F32x8) / __builtin_convertvector(d, F32x8);
        I32x8 r = x - __builtin_convertvector(q, I32x8) * d;
        r += (r < 0) & d;
        r -= (r >= d) & d;
        for (int k = 0; k < 8; ++k) {
            const uint32_t p = m - 1 - t - uint32_t(k);
            index[p - 1] = uint16_t(r[k]);
        }
    }
    for (; t < count; ++t) {
        const uint32_t p = m - 1 - t;
        index[p - 1] = uint16_t((256u * b[t] + a[t]) % (p + 1));
    }
}

__attribute__((target("avx2"))) void fill_a_avx2(Generators &g, uint8_t *out, size_t n) {
    fill_a_body<1>(g, out, n);
}
void fill_a_portable(Generators &g, uint8_t *out, size_t n) {
    fill_a_body<0>(g, out, n);
}
__attribute__((target("avx2"))) void shuffle_indexes_avx2(const uint8_t *b, const uint8_t *a,
                                                          uint32_t m, uint16_t *index) {
    shuffle_indexes_body<1>(b, a, m, index);
}
void shuffle_indexes_portable(const uint8_t *b, const uint8_t *a, uint32_t m, uint16_t *index) {
    shuffle_indexes_body<0>(b, a, m, index);
}

} // namespace

void fill_a(Generators &g, uint8_t *out, size_t n, bool wide) noexcept {
    wide && md5::widest_lanes() >= md5::Lanes::avx2 ? fill_a_avx2(g, out, n)
                                                    : fill_a_portable(g, out, n);
}

void shuffle_indexes(const uint8_t *b, const uint8_t *a, uint32_t m, uint16_t *index,
                     bool wide) noexcept {
    wide && md5::widest_lanes() >= md5::Lanes::avx2 ? shuffle_indexes_avx2(b, a, m, index)
                                                    : shuffle_indexes_portable(b, a, m, index);
}

} // namespace vorlix::engine
