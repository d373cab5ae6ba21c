// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - MD5 message digest (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix::md5 {

// Streaming context: init, any number of updates, final.
struct Context {
    uint32_t state[4];
    uint64_t bit_count;
    uint8_t buffer[64];
};

void init(Context &ctx) noexcept;
void update(Context &ctx, const uint8_t *data, size_t length) noexcept;
// Writes the 16-byte digest and wipes the context.
void final(Context &ctx, uint8_t digest[16]) noexcept;

// One-shot digest of a buffer.
void digest(const uint8_t *data, size_t length, uint8_t out[16]) noexcept;

// The code paths of the side-by-side digests, each giving the same digests:
// portable code, AVX2 lanes, and AVX2 lanes with AVX-512's rotates and
// three-input logic.
enum class Lanes : uint8_t { portable, avx2, avx512 };

// The widest path this processor has.
Lanes widest_lanes() noexcept;

// Digests of up to 8 independent messages at once, computed side by side in
// vector lanes: out[i] is the digest of the length[i] bytes at data[i].
// lanes: the path to take, or the widest below it that the processor has.
inline constexpr size_t kMaxLanes = 8;
void digest_many(const uint8_t *const data[], const size_t length[], size_t count,
                 uint8_t out[][16], Lanes lanes) noexcept;

} // namespace vorlix::md5
