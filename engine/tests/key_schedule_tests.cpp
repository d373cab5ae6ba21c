// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - generators, key setup, key tables and key_is_text.
#include "engine_test_support.h"

#include <algorithm>

namespace vorlix::engine::test {
namespace {

TEST(Generators, WorkedValues) {
    Generators g;
    g.sa = 0;
    g.pa = 4; // advances before the first byte
    EXPECT_EQ(g.a(), 77);
    EXPECT_EQ(g.a(), 15);
    EXPECT_EQ(g.a(), 0);
    EXPECT_EQ(g.sa, 1002787u);

    g.sb = 1;
    g.pb = 3;
    EXPECT_EQ(g.b(), 167); // 16807 = 0x41A7
    EXPECT_EQ(g.b(), 65);
    EXPECT_EQ(g.b(), 0);
    EXPECT_EQ(g.sb, 16807u);
}

TEST(Generators, SchrageKeepsNegativeDifferenceAndDividesIt) {
    // 16807 * 0 - 2836 * 1 is kept as its two's-complement value ...
    const uint32_t negative = Generators::next_b_state(127773u);
    EXPECT_EQ(negative, 4294967296u - 2836u);
    // ... and the next step divides that unsigned value as it stands.
    const uint32_t q = negative / 127773u, r = negative % 127773u;
    EXPECT_EQ(Generators::next_b_state(negative), 16807u * r - 2836u * q);
    Generators g;
    g.sb = 127773u;
    g.pb = 3;
    EXPECT_EQ(g.b(), uint8_t(negative));
    EXPECT_EQ(g.b(), uint8_t(negative >> 8));
    EXPECT_EQ(g.b(), uint8_t(negative >> 16));
    g.b();
    EXPECT_EQ(g.sb, Generators::next_b_state(negative));
    // Against Schrage's two products as written, on states across the range.
    for (uint64_t v = 0; v <= 0xffffffffu; v += 65521) {
        const uint32_t st = uint32_t(v), quotient = st / 127773u, rest = st % 127773u;
        const uint32_t t = 16807u * rest - 2836u * quotient;
        ASSERT_EQ(Generators::next_b_state(st), t == 0 ? 2147483647u : t) << st;
    }
    // Only an exact zero is corrected; the corrected state is a fixed point.
    EXPECT_EQ(Generators::next_b_state(0), 2147483647u);
    EXPECT_EQ(Generators::next_b_state(2147483647u), 2147483647u);
}

TEST(Generators, BatchesEqualSingleDraws) {
    // From every phase of a state and for lengths around multiples of three.
    for (int phase = 0; phase < 3; ++phase) {
        for (size_t n = 0; n < 14; ++n) {
            Generators one, batch;
            one.sa = batch.sa = 0x12345678u;
            one.sb = batch.sb = 0x0badcafeu;
            for (int i = 0; i < phase; ++i) {
                one.a(), one.b(), batch.a(), batch.b();
            }
            uint8_t a[16], b[16];
            batch.fill_a(a, n);
            batch.fill_b(b, n);
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(a[i], one.a()) << "phase " << phase << " n " << n << " i " << i;
                ASSERT_EQ(b[i], one.b()) << "phase " << phase << " n " << n << " i " << i;
            }
            // And the generators go on in step.
            ASSERT_EQ(batch.a(), one.a());
            ASSERT_EQ(batch.b(), one.b());
        }
    }
}

TEST(Generators, SkippingAIsDrawingAndDiscarding) {
    // From every phase of a state, across state boundaries and far ahead.
    const size_t lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 200, 401, 10232, 30697, 1000003};
    for (int phase = 0; phase < 3; ++phase) {
        for (size_t n : lengths) {
            Generators drawn, skipped;
            drawn.sa = skipped.sa = 0x9e3779b9u;
            for (int i = 0; i < phase; ++i) {
                drawn.a(), skipped.a();
            }
            for (size_t i = 0; i < n; ++i) {
                drawn.a();
            }
            skipped.skip_a(n);
            ASSERT_EQ(skipped.sa, drawn.sa) << "phase " << phase << " n " << n;
            ASSERT_EQ(skipped.pa, drawn.pa) << "phase " << phase << " n " << n;
            ASSERT_EQ(skipped.a(), drawn.a()) << "phase " << phase << " n " << n;
        }
    }
}

TEST(Generators, FillerYieldsFifteenBits) {
    Generators g;
    g.sf = 0;
    EXPECT_EQ(g.filler(), (2531011u >> 16) & 0x7fffu);
    EXPECT_EQ(g.sf, 2531011u);
}

TEST(KeySchedule, SetupIsDeterministicAndKeyDependent) {
    EngineState a, b;
    const Key key = text_key("correct horse battery staple");
    key_setup(a, key.data(), 1000);
    key_setup(b, key.data(), 2000);
    // The input length seeds only the filler generator.
    EXPECT_EQ(a.gen.sa, b.gen.sa);
    EXPECT_EQ(a.gen.sb, b.gen.sb);
    EXPECT_NE(a.gen.sf, b.gen.sf);
    Key other = key;
    other[63] ^= 1;
    key_setup(b, other.data(), 1000);
    EXPECT_NE(a.gen.sa, b.gen.sa);
}

TEST(Generators, ZeroStateYields255ForEver) {
    // B started at 0 (a key whose W1 + W3 is 0 and whose first three bytes
    // include a 0) is corrected to 2^31 - 1, a fixed point of bytes 255.
    Generators g;
    g.sb = 0;
    g.pb = 3;
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(g.b(), 255);
    }
}

TEST(KeySchedule, InitBlockKeyStartsFromKeyBytePlusOne) {
    EngineState s;
    const Key key = random_key(test_seed());
    key_setup(s, key.data(), 0);
    Generators copy = s.gen;
    init_block_key(s, 0);
    // Replay the draws of entry 0 on a copy of the generators.
    const uint32_t K = copy.b() % 201 + 200;
    uint32_t x, y;
    if (copy.b() & 1) {
        x = copy.b();
        y = copy.a();
    } else {
        x = copy.a();
        y = copy.b();
    }
    EXPECT_EQ(s.key_length, K);
    EXPECT_GE(s.key_length, 200u);
    EXPECT_LE(s.key_length, 400u);
    EXPECT_EQ(s.block_key[0], uint8_t((1 + key[0]) ^ (x * y)));
}

TEST(KeySchedule, RekeyDigestLengths) {
    const uint32_t p[5] = {0, 1, 2, 3, 4};
    const uint32_t expected[5] = {9, 8, 7, 6, 10};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rekey_digest_length(p, i), expected[i]) << "digest " << i;
    }
    // The longest range stays inside the smallest mix buffer (400 bytes).
    const uint32_t far[5] = {63, 62, 61, 60, 0};
    EXPECT_EQ(rekey_digest_length(far, 3), 246u);
}

TEST(KeySchedule, RekeyTakesEveryByteFromTheDigestPool) {
    EngineState s;
    const Key key = random_key(test_seed() + 1);
    key_setup(s, key.data(), 0);
    init_block_key(s, 3);
    for (uint32_t i = 0; i < s.key_length; ++i) {
        s.feedback[i] = uint8_t(i * 7);
    }
    rekey(s, 1);
    ASSERT_GE(s.key_length, 200u);
    ASSERT_LE(s.key_length, 400u);
    for (uint32_t i = 0; i < s.key_length; ++i) {
        const uint8_t *pool = s.digest_pool, *pool_end = pool + sizeof s.digest_pool;
        EXPECT_NE(std::find(pool, pool_end, s.block_key[i]), pool_end);
    }
}

struct TextCase {
    const char *name;
    Bytes key;
    int32_t expected;
};

TEST(KeyIsText, Cases) {
    Bytes sixty_four_zeros(64, 0);
    Bytes text_then_zeros = {'a', 'b', 'c', 0, 0, 0};
    const TextCase cases[] = {
        {"empty", {}, 1},
        {"64 zero bytes", sixty_four_zeros, 1},
        {"text followed by zeros", text_then_zeros, 1},
        {"zero then non-zero", {'a', 'b', 0, 'c'}, 0},
        {"byte 168 accepted", {'a', 168, 'b'}, 1},
        {"byte 169 rejected", {'a', 169, 'b'}, 0},
        {"byte 31 rejected", {'a', 31, 'b'}, 0},
        {"13 as the last byte", {'a', 'b', 13}, 1},
        {"10 without 13", {'a', 10, 'b'}, 0},
        {"10 first", {10, 'a'}, 0},
        {"13 followed by a letter", {'a', 13, 'b'}, 0},
        {"three line breaks", {'a', 13, 10, 'b', 13, 10, 'c', 13, 10, 'd'}, 1},
        {"four line breaks", {'a', 13, 10, 'b', 13, 10, 'c', 13, 10, 'd', 13, 10}, 0},
        // A lone 13 counts as a line break only as the last byte.
        {"fourth 13 as the last byte", {'a', 13, 10, 'b', 13, 10, 'c', 13, 10, 'd', 13}, 0},
        {"13 before the zero padding", {'a', 'b', 13, 0, 0}, 0},
        {"plain text", {'H', 'e', 'l', 'l', 'o', ' ', '~', 127, 160}, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(key_is_text(c.key.data(), int32_t(c.key.size())), c.expected) << c.name;
    }
}

} // namespace
} // namespace vorlix::engine::test
