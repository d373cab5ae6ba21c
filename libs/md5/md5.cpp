// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - MD5 message digest (RFC 1321).
#include "md5.h"

#include "secure_wipe.h"

#include <algorithm>
#include <cstring>

namespace vorlix::md5 {
namespace {

// Words are uint32_t for one message, or vector lanes for several at once.
using LaneWords = uint32_t __attribute__((vector_size(32)));

// Forced inlining lets the shared code be compiled with the instruction set of the function it
// lands in. A separate copy of a helper would be built for the baseline processor.
#define VX_INLINE inline __attribute__((always_inline))

// The count c must lie in 1..31, because 0 would make the right shift 32 bits wide, which is
// undefined. The steps below use 4 to 23.
template <int c> VX_INLINE uint32_t rotl(uint32_t x) {
    return (x << c) | (x >> (32 - c));
}
template <int c> VX_INLINE LaneWords rotl(LaneWords x) {
    return (x << c) | (x >> (32 - c));
}

// Assembling the word from single bytes works at any alignment. Each byte is widened to uint32_t
// first, so shifting a high byte by 24 cannot run into the sign bit of int.
inline uint32_t load_le32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The low byte goes first: 0x67452301 is stored as 01 23 45 67.
inline void store_le32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The message word and constant go in first: only f waits for b.
#define VX_STEP(f, a, b, c, d, x, t, s)                                                            \
    a += (x) + uint32_t(t);                                                                        \
    a += f(b, c, d);                                                                               \
    a = rotl<s>(a) + b;

// Picks y where a bit of x is 1 and z where it is 0: for a 1 bit, z ^ (y ^ z) leaves y. This
// equals (x & y) | (~x & z) without needing the inverted x.
template <typename W> VX_INLINE W F(W x, W y, W z) {
    return z ^ (x & (y ^ z));
}
// The same selection with z as the selector: x where z is 1, y where it is 0.
template <typename W> VX_INLINE W G(W x, W y, W z) {
    return y ^ (z & (x ^ y));
}
template <typename W> VX_INLINE W H(W x, W y, W z) {
    return x ^ y ^ z;
}
template <typename W> VX_INLINE W I(W x, W y, W z) {
    return y ^ (x | ~z);
}

// The compression function over one 64-byte block (of each lane).
template <typename W> VX_INLINE void compress(W state[4], const W x[16]) {
    // Works on copies and overwrites state with the result alone. Adding the state from before the
    // block is left to the caller, which must keep it: transform and digest_lanes both pass in a
    // copy.
    W a = state[0], b = state[1], c = state[2], d = state[3];

    // Each step changes only the word named first. Instead of moving the values around, the next
    // step names the words in rotated order, so its second word is the one just changed; the steps
    // therefore form one chain and cannot be reordered.
    VX_STEP(F, a, b, c, d, x[0], 0xd76aa478, 7)
    VX_STEP(F, d, a, b, c, x[1], 0xe8c7b756, 12)
    VX_STEP(F, c, d, a, b, x[2], 0x242070db, 17)
    VX_STEP(F, b, c, d, a, x[3], 0xc1bdceee, 22)
    VX_STEP(F, a, b, c, d, x[4], 0xf57c0faf, 7)
    VX_STEP(F, d, a, b, c, x[5], 0x4787c62a, 12)
    VX_STEP(F, c, d, a, b, x[6], 0xa8304613, 17)
    VX_STEP(F, b, c, d, a, x[7], 0xfd469501, 22)
    VX_STEP(F, a, b, c, d, x[8], 0x698098d8, 7)
    VX_STEP(F, d, a, b, c, x[9], 0x8b44f7af, 12)
    VX_STEP(F, c, d, a, b, x[10], 0xffff5bb1, 17)
    VX_STEP(F, b, c, d, a, x[11], 0x895cd7be, 22)
    VX_STEP(F, a, b, c, d, x[12], 0x6b901122, 7)
    VX_STEP(F, d, a, b, c, x[13], 0xfd987193, 12)
    VX_STEP(F, c, d, a, b, x[14], 0xa679438e, 17)
    VX_STEP(F, b, c, d, a, x[15], 0x49b40821, 22)

    VX_STEP(G, a, b, c, d, x[1], 0xf61e2562, 5)
    VX_STEP(G, d, a, b, c, x[6], 0xc040b340, 9)
    VX_STEP(G, c, d, a, b, x[11], 0x265e5a51, 14)
    VX_STEP(G, b, c, d, a, x[0], 0xe9b6c7aa, 20)
    VX_STEP(G, a, b, c, d, x[5], 0xd62f105d, 5)
    VX_STEP(G, d, a, b, c, x[10], 0x02441453, 9)
    VX_STEP(G, c, d, a, b, x[15], 0xd8a1e681, 14)
    VX_STEP(G, b, c, d, a, x[4], 0xe7d3fbc8, 20)
    VX_STEP(G, a, b, c, d, x[9], 0x21e1cde6, 5)
    VX_STEP(G, d, a, b, c, x[14], 0xc33707d6, 9)
    VX_STEP(G, c, d, a, b, x[3], 0xf4d50d87, 14)
    VX_STEP(G, b, c, d, a, x[8], 0x455a14ed, 20)
    VX_STEP(G, a, b, c, d, x[13], 0xa9e3e905, 5)
    VX_STEP(G, d, a, b, c, x[2], 0xfcefa3f8, 9)
    VX_STEP(G, c, d, a, b, x[7], 0x676f02d9, 14)
    VX_STEP(G, b, c, d, a, x[12], 0x8d2a4c8a, 20)

    VX_STEP(H, a, b, c, d, x[5], 0xfffa3942, 4)
    VX_STEP(H, d, a, b, c, x[8], 0x8771f681, 11)
    VX_STEP(H, c, d, a, b, x[11], 0x6d9d6122, 16)
    VX_STEP(H, b, c, d, a, x[14], 0xfde5380c, 23)
    VX_STEP(H, a, b, c, d, x[1], 0xa4beea44, 4)
    VX_STEP(H, d, a, b, c, x[4], 0x4bdecfa9, 11)
    VX_STEP(H, c, d, a, b, x[7], 0xf6bb4b60, 16)
    VX_STEP(H, b, c, d, a, x[10], 0xbebfbc70, 23)
    VX_STEP(H, a, b, c, d, x[13], 0x289b7ec6, 4)
    VX_STEP(H, d, a, b, c, x[0], 0xeaa127fa, 11)
    VX_STEP(H, c, d, a, b, x[3], 0xd4ef3085, 16)
    VX_STEP(H, b, c, d, a, x[6], 0x04881d05, 23)
    VX_STEP(H, a, b, c, d, x[9], 0xd9d4d039, 4)
    VX_STEP(H, d, a, b, c, x[12], 0xe6db99e5, 11)
    VX_STEP(H, c, d, a, b, x[15], 0x1fa27cf8, 16)
    VX_STEP(H, b, c, d, a, x[2], 0xc4ac5665, 23)

    VX_STEP(I, a, b, c, d, x[0], 0xf4292244, 6)
    VX_STEP(I, d, a, b, c, x[7], 0x432aff97, 10)
    VX_STEP(I, c, d, a, b, x[14], 0xab9423a7, 15)
    VX_STEP(I, b, c, d, a, x[5], 0xfc93a039, 21)
    VX_STEP(I, a, b, c, d, x[12], 0x655b59c3, 6)
    VX_STEP(I, d, a, b, c, x[3], 0x8f0ccc92, 10)
    VX_STEP(I, c, d, a, b, x[10], 0xffeff47d, 15)
    VX_STEP(I, b, c, d, a, x[1], 0x85845dd1, 21)
    VX_STEP(I, a, b, c, d, x[8], 0x6fa87e4f, 6)
    VX_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0, 10)
    VX_STEP(I, c, d, a, b, x[6], 0xa3014314, 15)
    VX_STEP(I, b, c, d, a, x[13], 0x4e0811a1, 21)
    VX_STEP(I, a, b, c, d, x[4], 0xf7537e82, 6)
    VX_STEP(I, d, a, b, c, x[11], 0xbd3af235, 10)
    VX_STEP(I, c, d, a, b, x[2], 0x2ad7d2bb, 15)
    VX_STEP(I, b, c, d, a, x[9], 0xeb86d391, 21)

    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef VX_STEP

void transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = load_le32(block + 4 * i);
    }
    // The old state must survive compress, because the new state is the sum of both, modulo 2^32
    // for each word.
    uint32_t next[4] = {state[0], state[1], state[2], state[3]};
    compress(next, x);
    for (int i = 0; i < 4; ++i) {
        state[i] += next[i];
    }
}

} // namespace

// Has to run before the first update. The buffer needs no clearing, since a bit count of 0 says
// that none of its bytes are in use.
void init(Context &ctx) noexcept {
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.bit_count = 0;
}

void update(Context &ctx, const uint8_t *data, size_t length) noexcept {
    // The number of bytes waiting in the buffer is derived from the total: after 100 bytes
    // bit_count is 800, and 100 & 63 gives 36. It must be read before the count is raised on the
    // next line.
    size_t used = size_t(ctx.bit_count >> 3) & 63;
    ctx.bit_count += uint64_t(length) << 3;
    if (used != 0) {
        size_t take = 64 - used;
        // Too little to complete a block: with 36 bytes waiting, 10 more only bring the buffer to
        // 46.
        if (length < take) {
            std::memcpy(ctx.buffer + used, data, length);
            return;
        }
        std::memcpy(ctx.buffer + used, data, take);
        transform(ctx.state, ctx.buffer);
        data += take;
        length -= take;
    }
    // Whole blocks are hashed straight from the caller's memory without passing through the
    // buffer.
    for (; length >= 64; data += 64, length -= 64) {
        transform(ctx.state, data);
    }
    // Fewer than 64 bytes are left, and the buffer holds nothing still needed, so they go to its
    // start, where the next update or final expects them.
    std::memcpy(ctx.buffer, data, length);
}

void final(Context &ctx, uint8_t out[16]) noexcept {
    uint8_t length_bytes[8];
    // The length is saved before padding, because update counts the padding bytes as well and
    // would falsify it.
    for (int i = 0; i < 8; ++i) {
        length_bytes[i] = uint8_t(ctx.bit_count >> (8 * i));
    }
    // Pad with 0x80 and zeros up to 56 bytes modulo 64, then the bit length.
    static const uint8_t padding[64] = {0x80};
    size_t used = size_t(ctx.bit_count >> 3) & 63;
    // With 3 bytes waiting, 53 bytes of padding reach 56, and the length fills the block. With 60
    // waiting the length no longer fits, so 60 bytes of padding reach 120, which is 56 in the next
    // block. The longest padding is 64 bytes, at 56 waiting, just the size of the array.
    update(ctx, padding, used < 56 ? 56 - used : 120 - used);
    update(ctx, length_bytes, 8);
    for (int i = 0; i < 4; ++i) {
        store_le32(out + 4 * i, ctx.state[i]);
    }
    // This clears the state and the count too, so the context needs init before it is used again.
    secure_wipe(&ctx, sizeof ctx);
}

void digest(const uint8_t *data, size_t length, uint8_t out[16]) noexcept {
    Context ctx;
    init(ctx);
    update(ctx, data, length);
    final(ctx, out);
}

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the lanes load message words as they lie in memory");

// Zeros n bytes (a multiple of 32) with vector stores; the empty asm keeps
// them, as secure_wipe does.
VX_INLINE void zero_lanes(void *p, size_t n) {
    const LaneWords zero = {};
    for (size_t i = 0; i < n; i += sizeof zero) {
        std::memcpy(static_cast<uint8_t *>(p) + i, &zero, sizeof zero);
    }
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

// The words of one 64-byte block of each of eight messages, turned so that
// x[k] holds word k of every message: two 8x8 transposes of 32-bit words.
#if defined(__clang__)
#define VX_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
using ShuffleIndex = int32_t __attribute__((vector_size(32)));
// Indices 0 to 7 choose words of a and 8 to 15 words of b, as in the Clang form above, so one set
// of index lists serves both compilers.
#define VX_SHUFFLE(a, b, ...) __builtin_shuffle(a, b, ShuffleIndex{__VA_ARGS__})
#endif
VX_INLINE void load_words(const uint8_t *const block[kMaxLanes], LaneWords x[16]) {
    // The first round turns words 0 to 7 of every block, the second words 8 to 15.
    for (int half = 0; half < 2; ++half) {
        LaneWords r[8], t[8], u[8];
        for (int i = 0; i < 8; ++i) {
            // All eight pointers are read, whatever the number of messages, so unused lanes need a
            // readable block as well.
            std::memcpy(&r[i], block[i] + 32 * half, sizeof r[i]);
        }
        // Interleaves neighbouring messages: t[0] becomes word 0 of messages 0 and 1, then word 1
        // of both, and in its upper half words 4 and 5 in the same way. t[1] gets words 2, 3, 6
        // and 7.
        for (int i = 0; i < 8; i += 2) {
            t[i] = VX_SHUFFLE(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[i + 1] = VX_SHUFFLE(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
        // Joins pairs into groups of four: u[0] holds word 0 of messages 0 to 3 in its lower half
        // and word 4 of them in its upper half. u[4] holds the same for messages 4 to 7.
        for (int i = 0; i < 8; i += 4) {
            u[i] = VX_SHUFFLE(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[i + 1] = VX_SHUFFLE(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            u[i + 2] = VX_SHUFFLE(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
            u[i + 3] = VX_SHUFFLE(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
        }
        // The lower halves of u[k] and u[k + 4] make word k of all eight messages, the upper
        // halves word k + 4.
        for (int k = 0; k < 4; ++k) {
            x[8 * half + k] = VX_SHUFFLE(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            x[8 * half + k + 4] =
                VX_SHUFFLE(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
}

// Up to eight messages side by side, one lane each. Each message ends in
// one or two padded tail blocks of its own; a lane whose message has ended
// keeps its state while the others go on.
template <int> VX_INLINE void digest_lanes(const uint8_t *const data[], const size_t length[],
                                           size_t count, uint8_t out[][16]) {
    // Room for two blocks is enough: at most 63 left-over bytes, the 0x80 byte and 8 length bytes
    // make 72.
    alignas(32) uint8_t tails[kMaxLanes][128];
    size_t full_blocks[kMaxLanes] = {}, total_blocks[kMaxLanes] = {};
    size_t most = 0;
    for (size_t i = 0; i < count; ++i) {
        full_blocks[i] = length[i] / 64;
        const size_t rest = length[i] % 64;
        // The marker and the length take 9 bytes: 55 left-over bytes still fit one block (64), 56
        // need a second (65).
        const size_t tail_blocks = rest + 9 > 64 ? 2 : 1;
        zero_lanes(tails[i], sizeof tails[i]);
        std::memcpy(tails[i], data[i] + 64 * full_blocks[i], rest);
        tails[i][rest] = 0x80;
        const uint64_t bits = uint64_t(length[i]) << 3;
        // The bit length fills the last 8 bytes of the last tail block, at offset 56 or 120; the
        // zeros before it are the padding.
        std::memcpy(tails[i] + 64 * tail_blocks - 8, &bits, 8);
        total_blocks[i] = full_blocks[i] + tail_blocks;
        most = std::max(most, total_blocks[i]);
    }
    // Adding a scalar to a zero vector puts the value in each lane, so all messages start from the
    // state that init sets.
    LaneWords state[4] = {LaneWords{} + 0x67452301u, LaneWords{} + 0xefcdab89u, LaneWords{} + 0x98badcfeu,
                      LaneWords{} + 0x10325476u};
    alignas(32) static const uint8_t idle[64] = {};
    LaneWords x[16];
    for (size_t j = 0; j < most; ++j) {
        const uint8_t *block[kMaxLanes];
        uint32_t active_words[kMaxLanes];
        for (size_t i = 0; i < kMaxLanes; ++i) {
            // A message of 130 bytes has 2 full blocks and 1 tail block: rounds 0 and 1 read the
            // data, round 2 the tail, and later rounds the idle block. Lanes beyond count have a
            // total of 0 and stay idle throughout.
            block[i] = j < full_blocks[i]    ? data[i] + 64 * j
                       : j < total_blocks[i] ? tails[i] + 64 * (j - full_blocks[i])
                                             : idle;
            active_words[i] = j < total_blocks[i] ? 0xffffffffu : 0;
        }
        load_words(block, x);
        LaneWords next[4] = {state[0], state[1], state[2], state[3]};
        compress(next, x);
        LaneWords active;
        // Copies 32 bytes, one mask word per lane, so the mask array must hold eight entries.
        std::memcpy(&active, active_words, sizeof active);
        for (int k = 0; k < 4; ++k) {
            // compress runs on idle lanes too, but a mask of 0 turns their sum into an addition of
            // 0. An ended message thus keeps its digest.
            state[k] += next[k] & active;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        for (int k = 0; k < 4; ++k) {
            store_le32(out[i] + 4 * k, state[k][i]);
        }
    }
    // Message words and states of secret data.
    zero_lanes(x, sizeof x);
    zero_lanes(state, sizeof state);
    // Tails beyond count were never filled, so only those in use are zeroed.
    for (size_t i = 0; i < count; ++i) {
        zero_lanes(tails[i], sizeof tails[i]);
    }
}

// The same code built three times: for AVX-512 (rotates and three-input
// logic on AVX2's lanes), for AVX2, and for the baseline processor.
__attribute__((target("avx2,avx512f,avx512vl"))) void digest_many_avx512(
    const uint8_t *const data[], const size_t length[], size_t count, uint8_t out[][16]) {
    // The template number is not used in the body; it gives each processor variant an instance of
    // its own.
    digest_lanes<2>(data, length, count, out);
}

__attribute__((target("avx2"))) void digest_many_avx2(const uint8_t *const data[],
                                                      const size_t length[], size_t count,
                                                      uint8_t out[][16]) {
    digest_lanes<1>(data, length, count, out);
}

void digest_many_portable(const uint8_t *const data[], const size_t length[], size_t count,
                          uint8_t out[][16]) {
    digest_lanes<0>(data, length, count, out);
}

} // namespace

// The processor is asked once, on the first call, and the answer is kept. Both AVX-512 features
// are needed, since the VL part brings its instructions to vectors of 32 bytes.
Lanes widest_lanes() noexcept {
    static const Lanes widest = __builtin_cpu_supports("avx512f") &&
                                        __builtin_cpu_supports("avx512vl")
                                    ? Lanes::avx512
                                : __builtin_cpu_supports("avx2") ? Lanes::avx2
                                                                 : Lanes::portable;
    return widest;
}

void digest_many(const uint8_t *const data[], const size_t length[], size_t count,
                 uint8_t out[][16], Lanes lanes) noexcept {
    // More messages than lanes are hashed one after another, with the same digests as result.
    if (count > kMaxLanes) {
        for (size_t i = 0; i < count; ++i) {
            digest(data[i], length[i], out[i]);
        }
        return;
    }
    // A request beyond what the processor can run is lowered to its widest variant, since
    // unsupported instructions would end the program. This relies on the enumerators rising from
    // portable through avx2 to avx512.
    switch (std::min(lanes, widest_lanes())) {
    case Lanes::avx512:
        digest_many_avx512(data, length, count, out);
        break;
    case Lanes::avx2:
        digest_many_avx2(data, length, count, out);
        break;
    case Lanes::portable:
        digest_many_portable(data, length, count, out);
        break;
    }
}

} // namespace vorlix::md5
