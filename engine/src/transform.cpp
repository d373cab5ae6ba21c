// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the block transform and its inverse.
#include "transform.h"

#include "batch.h"
#include "keyschedule.h"
#include "lzw.h"

#include <algorithm>
#include <cstring>

namespace vorlix::engine {
namespace {

// s mod 3 == 0 for a byte s, without a division: s / 3 = (s * 171) >> 9.
inline bool multiple_of_three(uint8_t s) noexcept {
    // The shortcut is exact for bytes: 255 gives 43605 >> 9 = 85 and 3 * 85 = 255, true; 254 gives
    // 84 and 252, false.
    const uint32_t q = (uint32_t(s) * 171u) >> 9;
    return uint32_t(s) == 3 * q;
}

void xor_key(const uint8_t *key, uint8_t *bytes, uint32_t m) noexcept {
    for (uint32_t j = 0; j < m; ++j) {
        bytes[j] ^= key[j];
    }
}

} // namespace

void rotate_and_compress(LzwTables &t, Record &r, uint32_t n, uint32_t R, int w) noexcept {
    uint8_t *body = r.data;
    if (R != 0) {
        // With n = 5 and R = 2, abcde becomes cdeab. The first R bytes are saved because the move
        // overwrites them.
        std::memcpy(r.scratch, body, R);
        std::memmove(body, body + R, n - R);
        std::memcpy(body + n - R, r.scratch, R);
    }
    const uint32_t L = lzw_compress(t, body, r.scratch, n, w);
    // A zero return means the block stays uncompressed, so its body length is n.
    r.compressed = L != 0 ? 1 : 0;
    r.length = L != 0 ? L : n;
}

void draw_body_b(Generators &g, Record &r, uint32_t L, uint32_t K0) noexcept {
    // Masks: s = A, v = B per byte.
    g.fill_b(r.mask, L);
    r.body_a = g;
    r.body_a.ahead = nullptr; // only A is drawn from it
    // Counts the A bytes draw_body_a will take: L mask selectors, m - 1 per shuffle and one per
    // byte of a following key table. With L = 500 and key lengths 300 then 250: 500 + 299 + 250 +
    // 199 = 1248.
    size_t a_draws = L;
    uint8_t *shuffle_b = r.shuffle_b;
    uint32_t off = 0, K = K0, count = 0;
    for (;;) {
        SubBlockDraws &sub = r.sub[count++];
        sub.key_length = uint16_t(K);
        // A shuffle of m bytes draws B then A for each of its m - 1 indexes.
        const uint32_t m = std::min(K, L - off);
        if (m >= 2) {
            g.fill_b(shuffle_b, m - 1);
            shuffle_b += m - 1;
            a_draws += m - 1;
        }
        // Steps by K, not m, so a short last sub-block carries off past L and ends the loop before
        // another key change is drawn.
        off += K;
        if (off >= L) {
            break;
        }
        K = draw_rekey_b(g, sub.positions);
        a_draws += K;
    }
    r.sub_count = count;
    // Leaves A where drawing those bytes would have left it, so the next record can be drawn
    // before draw_body_a runs for this one.
    g.skip_a(a_draws);
}

// Must take A's bytes in the order draw_body_b counted them: selectors first, then shuffles and
// key changes by turns. Overwrites the first L bytes of r.scratch.
void draw_body_a(Record &r, uint32_t L, bool encrypting, bool wide) noexcept {
    Generators g = r.body_a;
    // Encryption adds v unless s is a multiple of 3 (then subtracts it);
    // decryption adds the opposite.
    uint8_t *sel = r.scratch;
    fill_a(g, sel, L, wide);
    const uint8_t flip_when_three = encrypting ? 0xff : 0x00;
    for (uint32_t i = 0; i < L; ++i) {
        const uint8_t flip = multiple_of_three(sel[i]) ? flip_when_three : uint8_t(~flip_when_three);
        // For v = 5 and flip 0xff: 5 ^ 255 = 250, less 255 wraps to 251, which is -5 mod 256. With
        // flip 0, v stays 5. The two directions get opposite flips, so their masks cancel.
        r.mask[i] = uint8_t((r.mask[i] ^ flip) - flip); // flip all ones: negate
    }
    wipe(sel, L);

    uint8_t a[kMaxKeyTable];
    const uint8_t *shuffle_b = r.shuffle_b;
    uint16_t *index = r.shuffle_index;
    uint8_t *pool = r.pool_index;
    uint32_t off = 0;
    for (uint32_t j = 0;; ++j) {
        const uint32_t K = r.sub[j].key_length;
        const uint32_t m = std::min(K, L - off);
        if (m >= 2) {
            fill_a(g, a, m - 1, wide);
            shuffle_indexes(shuffle_b, a, m, index, wide);
            shuffle_b += m - 1;
            index += m - 1;
        }
        off += K;
        if (j + 1 >= r.sub_count) {
            break;
        }
        const uint32_t next_length = r.sub[j + 1].key_length;
        draw_pool_index(g, pool, next_length, wide);
        pool += next_length;
    }
    wipe(a, sizeof a);
    wipe(&g, sizeof g);
}

// K0 is not stored here; it reaches the record as sub[0].key_length when passed to draw_body_b.
uint32_t draw_block_key_b(Generators &g, Record &r, uint32_t k) noexcept {
    r.block_number = k;
    const uint32_t K0 = draw_block_key_b(g, r.key_b);
    r.key_a = g;
    r.key_a.ahead = nullptr; // only A is drawn from it
    g.skip_a(K0);
    return K0;
}

void draw_record_a(const EngineState &s, Record &r, bool encrypting) noexcept {
    Generators g = r.key_a;
    uint8_t a[kMaxKeyTable];
    // Set by draw_body_b, so that call has to come first.
    const uint32_t K0 = r.sub[0].key_length;
    fill_a(g, a, K0, s.simd);
    block_key_table(s.key, r.block_number, K0, r.key_b, a, r.block_key);
    wipe(a, sizeof a);
    wipe(&g, sizeof g);
    draw_body_a(r, r.length, encrypting, s.simd);
}

void draw_body(Generators &g, Record &r, uint32_t L, uint32_t K0, bool encrypting,
               bool wide) noexcept {
    draw_body_b(g, r, L, K0);
    draw_body_a(r, L, encrypting, wide);
}

void encrypt_body(KeyTables &s, md5::Lanes lanes, Record &r) noexcept {
    uint8_t *body = r.data;
    const uint32_t L = r.length;
    for (uint32_t i = 0; i < L; ++i) {
        body[i] = uint8_t(body[i] + r.mask[i]);
    }

    s.subblock_counter = 0;
    s.key_length = r.sub[0].key_length;
    std::memcpy(s.block_key, r.block_key, s.key_length);
    const uint16_t *index = r.shuffle_index;
    const uint8_t *pool = r.pool_index;
    uint32_t off = 0;
    for (uint32_t j = 0;; ++j) {
        const uint32_t K = s.key_length;
        // Feedback is the masked body before XOR and shuffle. K bytes are copied even when fewer
        // remain: r.data has room beyond kMaxBlockLength, and no key change follows the last
        // sub-block to use them.
        std::memcpy(s.feedback, body + off, K);
        const uint32_t m = std::min(K, L - off);
        uint8_t *bytes = body + off;
        xor_key(s.block_key, bytes, m);
        if (m >= 2) {
            // index[p - 1] belongs to position p. For m = 3 this swaps at p = 2, then 1;
            // decrypt_body undoes it by swapping at 1, then 2.
            for (uint32_t p = m - 1; p >= 1; --p) {
                std::swap(bytes[p], bytes[index[p - 1]]);
            }
            index += m - 1;
        }
        off += K;
        if (j + 1 >= r.sub_count) {
            break;
        }
        const uint32_t next_length = r.sub[j + 1].key_length;
        // The counter rises first, so the first key change is number 1. The next turn reads
        // s.key_length, which has to equal next_length to keep the offsets in step with the draws.
        apply_rekey(s, lanes, uint32_t(++s.subblock_counter), r.sub[j].positions, next_length,
                    pool);
        pool += next_length;
    }
}

void decrypt_body(KeyTables &s, md5::Lanes lanes, Record &r) noexcept {
    uint8_t *body = r.data;
    const uint32_t L = r.length;

    s.subblock_counter = 0;
    s.key_length = r.sub[0].key_length;
    std::memcpy(s.block_key, r.block_key, s.key_length);
    const uint16_t *index = r.shuffle_index;
    const uint8_t *pool = r.pool_index;
    uint32_t off = 0;
    for (uint32_t j = 0;; ++j) {
        const uint32_t K = s.key_length;
        const uint32_t m = std::min(K, L - off);
        uint8_t *bytes = body + off;
        if (m >= 2) {
            for (uint32_t p = 1; p < m; ++p) {
                std::swap(bytes[p], bytes[index[p - 1]]);
            }
            index += m - 1;
        }
        xor_key(s.block_key, bytes, m);
        // Taken with the XOR and shuffle undone but the mask still on: the same bytes encrypt_body
        // fed back, so the next key table matches.
        std::memcpy(s.feedback, bytes, K);
        off += K;
        if (j + 1 >= r.sub_count) {
            break;
        }
        const uint32_t next_length = r.sub[j + 1].key_length;
        apply_rekey(s, lanes, uint32_t(++s.subblock_counter), r.sub[j].positions, next_length,
                    pool);
        pool += next_length;
    }

    // The masks come off last; removing them earlier would change the feedback and with it the
    // later key tables.
    for (uint32_t i = 0; i < L; ++i) {
        body[i] = uint8_t(body[i] + r.mask[i]);
    }
}

void expand_body(LzwTables &t, Record &r) noexcept {
    uint8_t *body = r.data;
    const uint32_t L = r.length;
    uint32_t n = L;
    if (r.compressed) {
        const DecompressResult d = lzw_decompress(t, body, r.scratch, L, r.width);
        if (!d.ok) {
            // Returns before the rotation back, which needs the full plaintext length.
            r.ok = false;
            r.n = d.length;
            return;
        }
        n = d.length;
    }

    // The rotation is reduced here because n is known only after expansion: 700 with n = 500 gives
    // 200.
    const uint32_t R = r.rotation % n;
    if (R != 0) {
        std::memcpy(r.scratch, body + n - R, R);
        std::memmove(body + R, body, n - R);
        std::memcpy(body, r.scratch, R);
    }
    r.ok = true;
    r.n = n;
}

} // namespace vorlix::engine
