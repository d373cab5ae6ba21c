// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the three byte generators.
//
// Every secret choice of the cipher is a byte drawn from generator A or B, so
// encryption and decryption stay in step only if both draw the same bytes of
// each generator in the same order. The filler generator feeds header filler
// only, which nothing reads back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorlix::engine {

// Generator B's bytes drawn ahead of their use by another thread: while a
// Generators has one, b() and fill_b() take its bytes in turn (sb and pb
// then lag behind; the pipeline sets them right when the file is done).
// next_b_chunk, in pipeline.cpp, makes the next chunk of bytes current.
struct BAhead {
    const uint8_t *chunk = nullptr;
    size_t pos = 0, size = 0;
    void *pipeline = nullptr;
};
void next_b_chunk(BAhead &ahead) noexcept;

struct Generators {
    uint32_t sa = 0; // generator A state
    int pa = 4;      // next byte of SA to yield, 1..3; 4 = advance first
    uint32_t sb = 0; // generator B state
    int pb = 3;      // next byte of SB to yield, 0..2; 3 = advance first
    uint32_t sf = 0; // filler state
    // Generator B's bytes drawn ahead, if any. A copy made while it is set
    // shares it: clear it in any copy that draws only A.
    BAhead *ahead = nullptr;

    // Generator A: a 32-bit LCG yielding bits 8..15, 16..23, 24..31 of each state.
    uint8_t a() noexcept {
        if (pa == 4) {
            sa = sa * 6128053u + 1002787u;
            pa = 1;
        }
        return uint8_t(sa >> (8 * pa++));
    }

    // Passes over the next n bytes of generator A, as n calls of a() would,
    // in a number of steps that grows with log n: the state jumps ahead by
    // the composed multiplier and increment.
    void skip_a(size_t n) noexcept {
        const size_t left = pa == 4 ? 0 : size_t(4 - pa);
        if (n <= left) {
            pa += int(n);
            return;
        }
        n -= left;
        size_t steps = (n + 2) / 3; // states to advance; the last gives 1..3 bytes
        const int last = int(n - 3 * (steps - 1));
        uint32_t mul = 6128053u, add = 1002787u, m = 1, c = 0;
        for (; steps != 0; steps >>= 1) {
            if (steps & 1) {
                m *= mul;
                c = c * mul + add;
            }
            add *= mul + 1;
            mul *= mul;
        }
        sa = m * sa + c;
        pa = 1 + last;
    }

    // Generator B: Park-Miller constants by Schrage's method on the unsigned
    // state, yielding bits 0..7, 8..15, 16..23. A negative difference is kept
    // as its two's-complement value; only an exact 0 is corrected.
    uint8_t b() noexcept {
        if (ahead != nullptr) {
            if (ahead->pos == ahead->size) {
                next_b_chunk(*ahead);
            }
            return ahead->chunk[ahead->pos++];
        }
        if (pb == 3) {
            sb = next_b_state(sb);
            pb = 0;
        }
        return uint8_t(sb >> (8 * pb++));
    }

    static constexpr uint32_t next_b_state(uint32_t s) noexcept {
        // 16807 r - 2836 q with r = s - 127773 q is, modulo 2^32,
        // 16807 s - (2^31 - 1) q: one product fewer on the critical path.
        const uint32_t q = s / 127773u;
        const uint32_t t = 16807u * s - (q << 31) + q;
        return t == 0 ? 2147483647u : t;
    }

    // The next n bytes of generator A, exactly as n calls of a() give them.
    void fill_a(uint8_t *out, size_t n) noexcept {
        size_t i = 0;
        while (i < n && pa != 4) {
            out[i++] = uint8_t(sa >> (8 * pa++));
        }
        uint32_t s = sa;
        for (; i + 3 <= n; i += 3) {
            s = s * 6128053u + 1002787u;
            out[i] = uint8_t(s >> 8);
            out[i + 1] = uint8_t(s >> 16);
            out[i + 2] = uint8_t(s >> 24);
        }
        sa = s;
        while (i < n) {
            out[i++] = a();
        }
    }

    // The next n bytes of generator B, exactly as n calls of b() give them.
    void fill_b(uint8_t *out, size_t n) noexcept {
        if (ahead != nullptr) {
            while (n != 0) {
                if (ahead->pos == ahead->size) {
                    next_b_chunk(*ahead);
                }
                const size_t take = n < ahead->size - ahead->pos ? n : ahead->size - ahead->pos;
                std::memcpy(out, ahead->chunk + ahead->pos, take);
                ahead->pos += take;
                out += take;
                n -= take;
            }
            return;
        }
        size_t i = 0;
        while (i < n && pb != 3) {
            out[i++] = uint8_t(sb >> (8 * pb++));
        }
        uint32_t s = sb;
        for (; i + 3 <= n; i += 3) {
            s = next_b_state(s);
            out[i] = uint8_t(s);
            out[i + 1] = uint8_t(s >> 8);
            out[i + 2] = uint8_t(s >> 16);
        }
        sb = s;
        while (i < n) {
            out[i++] = b();
        }
    }

    // Filler generator: returns 0..32767.
    uint32_t filler() noexcept {
        sf = sf * 214013u + 2531011u;
        return (sf >> 16) & 0x7fffu;
    }
};

} // namespace vorlix::engine
