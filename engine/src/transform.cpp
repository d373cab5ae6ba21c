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

// The shuffle's index for position p: a 16-bit value, high byte from B and
// low byte from A, reduced modulo p + 1.
inline uint32_t shuffle_index(Generators &g, uint32_t p) noexcept {
    uint32_t b = g.b();
    uint32_t a = g.a();
    return mod_small(256 * b + a, p + 1);
}

void shuffle(Generators &g, uint8_t *bytes, uint32_t m) noexcept {
    for (uint32_t p = m - 1; m >= 2 && p >= 1; --p) {
        std::swap(bytes[p], bytes[shuffle_index(g, p)]);
    }
}

void unshuffle(EngineState &s, uint8_t *bytes, uint32_t m) noexcept {
    if (m < 2) {
        return;
    }
    uint32_t *index = s.unshuffle_index;
    for (uint32_t p = m - 1; p >= 1; --p) {
        index[p - 1] = shuffle_index(s.gen, p);
    }
    for (uint32_t p = 1; p < m; ++p) {
        std::swap(bytes[p], bytes[index[p - 1]]);
    }
}

void xor_key(const uint8_t *key, uint8_t *bytes, uint32_t m) noexcept {
    for (uint32_t j = 0; j < m; ++j) {
        bytes[j] ^= key[j];
    }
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

    for (uint32_t i = 0; i < L; ++i) {
        uint32_t sel = g.a();
        uint8_t v = g.b();
        body[i] = sel % 3 != 0 ? uint8_t(body[i] + v) : uint8_t(body[i] - v);
    }

    uint32_t off = 0;
    for (;;) {
        const uint32_t K = s.key_length;
        std::memcpy(s.feedback, body + off, K);
        const uint32_t m = std::min(K, L - off);
        xor_key(s.block_key, body + off, m);
        shuffle(g, body + off, m);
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
    for (uint32_t i = 0; i < L; ++i) {
        uint32_t sel = g.a();
        uint8_t v = g.b();
        mask[i] = sel % 3 != 0 ? uint8_t(-v) : v;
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
