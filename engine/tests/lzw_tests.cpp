// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - block compression at each code width.
#include "engine_test_support.h"

#include "lzw.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace vorlix::engine::test {
namespace {

class Lzw : public ::testing::Test {
protected:
    Lzw() { EXPECT_TRUE(allocate(s)); }
    ~Lzw() override { release(s); }

    // Compresses data; returns the stored length (0: not compressible).
    uint32_t compress(const Bytes &data, int w) {
        std::memcpy(s.block_buffer, data.data(), data.size());
        return lzw_compress(s, uint32_t(data.size()), w);
    }

    Bytes stored(uint32_t length) const { return Bytes(s.block_buffer, s.block_buffer + length); }

    DecompressResult decompress(const Bytes &body, int w) {
        std::memcpy(s.block_buffer, body.data(), body.size());
        return lzw_decompress(s, uint32_t(body.size()), w);
    }

    void expect_round_trip(const Bytes &data, int w, const char *what) {
        uint32_t L = compress(data, w);
        ASSERT_GT(L, 0u) << what << " width " << w;
        ASSERT_LE(L, data.size());
        DecompressResult d = decompress(stored(L), w);
        ASSERT_TRUE(d.ok) << what << " width " << w;
        ASSERT_EQ(d.length, data.size());
        EXPECT_EQ(stored(d.length), data) << what << " width " << w;
    }

    EngineState s;
};

Bytes letters(size_t n, int alphabet, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto &b : v) {
        b = uint8_t('a' + rng() % uint32_t(alphabet));
    }
    return v;
}

TEST_F(Lzw, RoundTripsAtEveryWidth) {
    for (int w = 10; w <= 12; ++w) {
        expect_round_trip(Bytes(kMaxBlockLength, 'x'), w, "10232 identical bytes");
        expect_round_trip(text_bytes(8000, test_seed()), w, "text");
        expect_round_trip(Bytes{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}, w,
                          "abab");
        // "aaaa" reads a code equal to the next code at once (the string
        // followed by its own first byte).
        expect_round_trip(Bytes(40, 'a'), w, "run of 40");
    }
}

TEST_F(Lzw, TableFullKeepsBothSidesInStep) {
    // Enough distinct strings to pass the highest code M = 2^w - 2 while the
    // output still shrinks; the stored length shows how many codes were sent.
    for (int w = 10; w <= 12; ++w) {
        Bytes data = letters(kMaxBlockLength, w == 12 ? 12 : 6, test_seed() + uint32_t(w));
        uint32_t L = compress(data, w);
        ASSERT_GT(L, 0u) << "width " << w;
        const uint32_t codes_sent = L * 8 / uint32_t(w);
        EXPECT_GT(codes_sent, (1u << w) - 256 + 3) << "table not filled at width " << w;
        expect_round_trip(data, w, "table full");
    }
}

// The compressor clears only what it wrote: no block, whole, given up
// midway or filling the table, leaves anything that changes the next one.
TEST_F(Lzw, ABlockCompressesAsIfNothingCameBefore) {
    const uint32_t seed = test_seed();
    const Bytes target = text_bytes(9000, seed);
    const struct {
        const char *what;
        Bytes before;
    } cases[] = {
        {"text", text_bytes(7000, seed + 1)},
        {"random bytes, given up midway", random_bytes(kMaxBlockLength, seed + 2)},
        {"the table filled", letters(kMaxBlockLength, 6, seed + 3)},
        {"the target itself", target},
    };
    for (int w = 10; w <= 12; ++w) {
        EngineState fresh;
        ASSERT_TRUE(allocate(fresh));
        std::memcpy(fresh.block_buffer, target.data(), target.size());
        const uint32_t L = lzw_compress(fresh, uint32_t(target.size()), w);
        ASSERT_GT(L, 0u);
        const Bytes expected(fresh.block_buffer, fresh.block_buffer + L);
        release(fresh);
        for (const auto &c : cases) {
            (void)compress(c.before, w);
            ASSERT_EQ(compress(target, w), L) << c.what << ", width " << w;
            EXPECT_EQ(stored(L), expected) << c.what << ", width " << w;
        }
    }
}

// The stored form of the plainest parse: one map from (prefix, byte) to
// code, codes written most significant bit first, given up once the whole
// 4-byte words written reach the block's length; empty when given up.
Bytes plain_lzw(const Bytes &in, int w) {
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
    const uint32_t end = (1u << w) - 1;
    Bytes stream;
    uint64_t acc = 0;
    int bits = 0;
    const auto put = [&](uint32_t code) {
        acc = (acc << w) | code;
        bits += w;
        while (bits >= 8) {
            stream.push_back(uint8_t(acc >> (bits - 8)));
            bits -= 8;
        }
    };
    const auto words = [&] { return stream.size() / 4 * 4; }; // whole 4-byte words written
    if (in.size() < 2) {
        return {};
    }
    uint32_t next = 256, prefix = in[0];
    for (size_t i = 1; i < in.size(); ++i) {
        const auto found = table.find({prefix, in[i]});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        if (next <= end - 1) {
            table[{prefix, in[i]}] = next++;
        }
        put(prefix);
        prefix = in[i];
        if (words() >= in.size()) {
            return {};
        }
    }
    put(prefix);
    put(end);
    put(0);
    if (stream.size() > in.size()) {
        return {};
    }
    const size_t q = stream.size() / 3;
    Bytes stored(stream.begin() + long(q), stream.end());
    stored.insert(stored.end(), stream.begin(), stream.begin() + long(q));
    return stored;
}

TEST_F(Lzw, CompressesAsThePlainestParse) {
    const uint32_t seed = test_seed();
    std::vector<Bytes> inputs = {
        {'a', 'b'}, {'a', 'a', 'a'}, Bytes(40, 'a'), letters(3, 2, seed),
        text_bytes(kMaxBlockLength, seed), random_bytes(kMaxBlockLength, seed),
        letters(kMaxBlockLength, 6, seed), // fills the table at every width
    };
    // Short blocks of few letters end inside strings, after a two-byte
    // miss, and everywhere else.
    std::mt19937 rng(seed);
    for (int i = 0; i < 400; ++i) {
        inputs.push_back(letters(2 + rng() % 60, 2 + int(rng() % 3), rng()));
    }
    const Bytes text = text_bytes(kMaxBlockLength, seed + 1);
    for (size_t n = 2; n < 600; n += 7) {
        inputs.emplace_back(text.begin(), text.begin() + long(n));
    }
    // Full tables whose last code goes now to a string of two bytes, now to
    // a longer one.
    for (int i = 0; i < 24; ++i) {
        inputs.push_back(letters(kMaxBlockLength, 8 + i, seed + 100 + uint32_t(i)));
    }
    for (int w = 10; w <= 12; ++w) {
        for (const Bytes &in : inputs) {
            const Bytes want = plain_lzw(in, w);
            const uint32_t L = compress(in, w);
            ASSERT_EQ(L, want.size()) << "length " << in.size() << ", width " << w;
            if (L != 0) {
                ASSERT_EQ(stored(L), want) << "length " << in.size() << ", width " << w;
            }
        }
    }
}

TEST_F(Lzw, IncompressibleBlocksAreLeftAlone) {
    for (int w = 10; w <= 12; ++w) {
        Bytes one{42};
        EXPECT_EQ(compress(one, w), 0u);
        Bytes random = random_bytes(kMaxBlockLength, test_seed() + 7);
        EXPECT_EQ(compress(random, w), 0u);
        EXPECT_EQ(stored(uint32_t(random.size())), random) << "block changed";
    }
}

TEST_F(Lzw, StoredFormIsRotatedByAThird) {
    // Rotating the stored form right by a third of its length gives the code
    // stream, whose first 12 bits are the first byte's code.
    Bytes ab{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'};
    uint32_t L = compress(ab, 12);
    ASSERT_GT(L, 0u);
    Bytes st = stored(L);
    const uint32_t q = L / 3;
    Bytes plain(st.end() - q, st.end());
    plain.insert(plain.end(), st.begin(), st.end() - q);
    EXPECT_EQ((uint32_t(plain[0]) << 4) | (plain[1] >> 4), uint32_t('a'));
}

TEST_F(Lzw, DamagedBodiesNeverOverrun) {
    // Random bodies at every width: each ends in success or one of the
    // failures, with at most 20480 bytes of output (ASan guards the rest).
    std::mt19937 rng(test_seed());
    int failures = 0;
    for (int i = 0; i < 300; ++i) {
        const int w = 10 + i % 3;
        Bytes body = random_bytes(1 + rng() % kMaxBlockLength, rng());
        DecompressResult d = decompress(body, w);
        EXPECT_LE(d.length, kBufferSize);
        failures += !d.ok;
    }
    EXPECT_GT(failures, 0);
}

TEST_F(Lzw, CodesRunningOutFailWithPartialOutput) {
    Bytes data = text_bytes(3000, test_seed());
    uint32_t L = compress(data, 11);
    ASSERT_GT(L, 0u);
    // Cut the code stream (before the rotation) in the middle.
    Bytes st = stored(L);
    const uint32_t q = L / 3;
    Bytes stream(st.end() - q, st.end());
    stream.insert(stream.end(), st.begin(), st.end() - q);
    Bytes half(stream.begin(), stream.begin() + L / 2);
    const uint32_t hq = uint32_t(half.size()) / 3;
    Bytes body(half.begin() + hq, half.end());
    body.insert(body.end(), half.begin(), half.begin() + hq);
    DecompressResult d = decompress(body, 11);
    EXPECT_FALSE(d.ok);
    ASSERT_GT(d.length, 0u);
    ASSERT_LT(d.length, data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + d.length, s.block_buffer));
}

TEST_F(Lzw, OutputLimitFailsAtExactly20480Bytes) {
    // A long run decompresses past the limit once the chain of its own first
    // byte keeps growing: build the body by hand at width 12 from the codes
    // 'a', 256, 257, ... which each append one more 'a'.
    const int w = 12;
    std::vector<uint32_t> codes{'a'};
    for (uint32_t c = 256; c < 256 + 300; ++c) {
        codes.push_back(c);
    }
    codes.push_back(4095);
    codes.push_back(0);
    Bytes stream;
    uint32_t acc = 0;
    int bits = 0;
    for (uint32_t c : codes) {
        acc |= c << (32 - bits - w);
        bits += w;
        while (bits >= 8) {
            stream.push_back(uint8_t(acc >> 24));
            acc <<= 8;
            bits -= 8;
        }
    }
    const uint32_t q = uint32_t(stream.size()) / 3;
    Bytes body(stream.begin() + q, stream.end());
    body.insert(body.end(), stream.begin(), stream.begin() + q);
    // Strings of length 1, 2, 3 ... 301: far more than 20480 bytes in all.
    DecompressResult d = decompress(body, w);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.length, kBufferSize);
    EXPECT_EQ(stored(d.length), Bytes(kBufferSize, 'a'));
}

} // namespace
} // namespace vorlix::engine::test
