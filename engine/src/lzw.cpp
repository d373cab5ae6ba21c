// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - per-block LZW compression with a fixed code width.
//
// The stream of the classic Unix compress (codes packed most significant bit
// first), but one code width per block and no clear code. The stream is fixed
// by the strings the parse finds, not by how the dictionary is stored, so the
// dictionary here is a table sized for the cache. The stream ends with the
// last pending string, the end code (all ones) and a 0 code that only pushes
// out the end code's bits.
#include "lzw.h"

#include <cstring>

namespace vorlix::engine {
namespace {

// Codes go into a 64-bit accumulator from its top and leave it four bytes
// at a time, most significant first.
struct BitWriter {
    uint8_t *out;
    uint32_t count = 0;
    uint64_t acc = 0;
    int bits = 0;
    int width;

    void put(uint32_t code) noexcept {
        acc |= uint64_t(code) << (64 - bits - width);
        bits += width;
        if (bits >= 32) {
            const auto word = uint32_t(acc >> 32);
            out[count] = uint8_t(word >> 24);
            out[count + 1] = uint8_t(word >> 16);
            out[count + 2] = uint8_t(word >> 8);
            out[count + 3] = uint8_t(word);
            count += 4;
            acc <<= 32;
            bits -= 32;
        }
    }
    // Whole bytes only: the bits after the last code are not written.
    void flush() noexcept {
        while (bits >= 8) {
            out[count++] = uint8_t(acc >> 56);
            acc <<= 8;
            bits -= 8;
        }
    }
};

constexpr uint32_t kDictMask = uint32_t(kLzwDictSlots - 1);

// A fixed scattering of the 256 byte values over the dictionary's slots.
// The slot of (prefix, byte) is prefix XOR scatter[byte]: one XOR after the
// load that found the prefix, where a multiplicative hash would add a
// multiply to the chain that every input byte waits on.
struct Scatter {
    uint16_t value[256] = {};
    constexpr Scatter() {
        uint32_t x = 0x2545f491u;
        for (uint32_t i = 0; i < 256; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            value[i] = uint16_t(x & kDictMask);
        }
    }
};
constexpr Scatter kScatter;

} // namespace

void clear_compressor(LzwTables &t) noexcept {
    for (uint32_t k = 0; k < t.pairs_used_count; ++k) {
        t.pairs[t.pairs_used[k]] = 0;
    }
    for (uint32_t k = 0; k < t.slots_used_count; ++k) {
        t.dict[t.slots_used[k]] = 0;
    }
    std::memset(t.pairs_used, 0, t.pairs_used_count * sizeof t.pairs_used[0]);
    std::memset(t.slots_used, 0, t.slots_used_count * sizeof t.slots_used[0]);
    t.pairs_used_count = 0;
    t.slots_used_count = 0;
}

uint32_t lzw_compress(LzwTables &t, uint8_t *block, uint8_t *scratch, uint32_t n, int w) noexcept {
    if (n < 2) {
        return 0; // three codes never fit in one byte
    }
    const uint8_t *in = block;
    // Strings of two bytes, the first step after every code written, are
    // found directly by their bytes: no probes, and an address known from
    // the input alone. Longer strings go through the dictionary, which maps
    // (prefix code, byte) to the string's code: each slot packs
    // (prefix << 20) | (byte << 12) | code, so that a probe is one load and
    // one compare; 0 is an empty slot (no code below 256 is ever stored). At
    // most 3839 strings in 32768 slots: a probe that meets another string
    // costs a mispredicted branch, which outweighs the second-level cache
    // that a table of this size lives in.
    clear_compressor(t);
    uint16_t *pairs = t.pairs;
    uint32_t *dict = t.dict;

    const uint32_t end_code = (1u << w) - 1;
    const uint32_t max_code = end_code - 1;
    BitWriter writer{scratch, 0, 0, 0, w};
    uint32_t next_code = 256;
    uint32_t i = 0;      // where the next string starts
    uint32_t prefix = 0; // the string that the input ended in

    for (;;) {
        if (i + 1 >= n) {
            prefix = in[i]; // one byte left
            break;
        }
        const uint32_t pair = (uint32_t(in[i]) << 8) | in[i + 1];
        const uint32_t two = pairs[pair];
        if (two == 0) {
            if (next_code <= max_code) {
                pairs[pair] = uint16_t(next_code++);
                t.pairs_used[t.pairs_used_count++] = uint16_t(pair);
            }
            writer.put(in[i]);
            // The three closing codes add at least two more bytes: give up now.
            if (writer.count >= n) {
                return 0;
            }
            i += 1;
            continue;
        }
        prefix = two;
        i += 2;
        bool written = false;
        for (; i < n; ++i) {
            const uint32_t ch = in[i];
            const uint32_t string = (prefix << 8) | ch;
            uint32_t h = prefix ^ kScatter.value[ch];
            uint32_t slot;
            while ((slot = dict[h]) != 0 && (slot >> 12) != string) {
                h = (h + 1) & kDictMask;
            }
            if (slot != 0) {
                prefix = slot & 0xfffu;
                continue;
            }
            if (next_code <= max_code) {
                dict[h] = (string << 12) | next_code++;
                t.slots_used[t.slots_used_count++] = uint16_t(h);
            }
            writer.put(prefix);
            if (writer.count >= n) {
                return 0;
            }
            written = true;
            break; // the next string starts with ch
        }
        if (!written) {
            break; // the input ended inside prefix
        }
    }
    writer.put(prefix);
    writer.put(end_code);
    writer.put(0);
    writer.flush();
    const uint32_t length = writer.count;
    if (length > n) {
        return 0;
    }
    const uint32_t q = length / 3;
    std::memcpy(block, scratch + q, length - q);
    std::memcpy(block + length - q, scratch, q);
    return length;
}

DecompressResult lzw_decompress(LzwTables &t, uint8_t *block, uint8_t *scratch, uint32_t L,
                                int w) noexcept {
    uint8_t *body = block;
    uint8_t *out = scratch;
    uint32_t *prefixes = t.prefixes;
    uint8_t *suffixes = t.suffixes;
    uint8_t *stack = t.stack;

    // Undo the rotation: the last q bytes come to the front.
    const uint32_t q = L / 3;
    if (q != 0) {
        std::memcpy(out, body + L - q, q);
        std::memmove(body + q, body, L - q);
        std::memcpy(body, out, q);
    }

    const uint32_t end_code = (1u << w) - 1;
    const uint32_t max_code = end_code - 1;
    const uint64_t bits_in_body = uint64_t(L) * 8;
    uint64_t bit = 0; // position of the next code
    uint32_t count = 0;
    bool ok = false;
    // Bytes past the body read as zero; the buffer has room for them.
    std::memset(body + L, 0, 4);

    // Reads one code, most significant bit first. A code that does not lie
    // wholly inside the body means the codes ran out: false.
    auto read_code = [&](uint32_t &code) {
        if (bit + uint64_t(w) > bits_in_body) {
            return false;
        }
        uint32_t word;
        std::memcpy(&word, body + (bit >> 3), 4);
        code = (__builtin_bswap32(word) << (bit & 7)) >> (32 - w);
        bit += uint64_t(w);
        return true;
    };

    uint32_t code;
    if (read_code(code)) {
        out[count++] = uint8_t(code);
        uint32_t old = code;
        uint32_t next_code = 256;
        uint8_t first = uint8_t(code); // the first byte of old's string
        bool pending = false;          // code is read but not yet output

        // While every code read so far was a byte, an assigned code or the
        // next code, each string is a copy of earlier output: its place and
        // length are kept, and the string is copied from there. The byte
        // values are strings of one byte kept after the output's room, so
        // that every code is copied alike. Any other code (only in damaged
        // data), or output near its limit, switches to following the prefix
        // chains.
        if (code < 256) {
            uint16_t *string_at = t.string_at;
            uint16_t *string_length = t.string_length;
            uint8_t *alphabet = scratch + kLzwAlphabetAt;
            for (uint32_t c = 0; c < 256; ++c) {
                alphabet[c] = uint8_t(c);
                string_at[c] = uint16_t(kLzwAlphabetAt + c);
                string_length[c] = 1;
            }
            std::memset(alphabet + 256, 0, 8);
            uint32_t old_at = 0, old_length = 1; // where old's string stands in the output
            for (;;) {
                if (!read_code(code)) {
                    break;
                }
                if (code == end_code) {
                    ok = true;
                    break;
                }
                uint32_t from, length;
                if (code < next_code) {
                    from = string_at[code];
                    length = string_length[code];
                } else if (code == next_code) {
                    from = old_at; // old's string, then its own first byte
                    length = old_length + 1;
                } else {
                    pending = true;
                    break;
                }
                if (count + length + 8 > kBufferSize) {
                    pending = true;
                    break;
                }
                // Eight bytes at a time; the source ends before the
                // destination starts, and bytes past the string are
                // overwritten later.
                for (uint32_t k = 0; k < length; k += 8) {
                    uint64_t chunk;
                    std::memcpy(&chunk, out + from + k, 8);
                    std::memcpy(out + count + k, &chunk, 8);
                }
                if (code == next_code) {
                    out[count + length - 1] = out[old_at];
                }
                if (next_code <= max_code) {
                    prefixes[next_code] = old;
                    string_at[next_code] = uint16_t(old_at);
                    string_length[next_code] = uint16_t(old_length + 1);
                    ++next_code;
                }
                old_at = count;
                old_length = length;
                count += length;
                old = code;
            }
            // Each string's last byte, for the chains.
            for (uint32_t c = 256; c < next_code; ++c) {
                suffixes[c] = out[string_at[c] + string_length[c] - 1];
            }
            if (!pending) {
                std::memcpy(body, out, count);
                return {ok, count};
            }
            first = out[old_at];
        }
        for (;;) {
            if (!pending) {
                if (!read_code(code)) {
                    break;
                }
                if (code == end_code) {
                    ok = true;
                    break;
                }
            }
            pending = false;

            // Build the string backwards on the stack.
            uint32_t top = 0;
            uint32_t c = code;
            if (code >= next_code) {
                stack[top++] = first; // old's string, then first
                c = old;
            }
            uint32_t steps = 0;
            bool chain_ok = true;
            while (c > 255) {
                if (++steps > kDecodeStack - 2 || c >= kLzwCodes) {
                    chain_ok = false;
                    break;
                }
                stack[top++] = suffixes[c];
                c = prefixes[c];
            }
            if (!chain_ok) {
                break;
            }
            stack[top++] = uint8_t(c);
            first = uint8_t(c);
            if (count + top > kBufferSize) {
                // Output what fits, then fail as the limit is reached.
                while (count < kBufferSize) {
                    out[count++] = stack[--top];
                }
                break;
            }
            while (top > 0) {
                out[count++] = stack[--top];
            }
            if (next_code <= max_code) {
                prefixes[next_code] = old;
                suffixes[next_code] = first;
                ++next_code;
            }
            old = code;
        }
    }
    std::memcpy(body, out, count);
    return {ok, count};
}

} // namespace vorlix::engine
