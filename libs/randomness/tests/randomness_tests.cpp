// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the randomness measure separates random from ordinary data.
#include "randomness.h"
#include "vorlix_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using vorlix::randomness::value;

namespace {

using vorlix::test::TestSeed;

// Both bounds are inclusive, so the defaults cover all 256 byte values. The draws are made as int
// and then narrowed, because the standard does not allow uniform_int_distribution over an 8-bit
// type.
std::vector<uint8_t> random_bytes(std::mt19937 &rng, size_t n, int lo = 0, int hi = 255) {
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<uint8_t> v(n);
    for (auto &b : v) {
        b = uint8_t(d(rng));
    }
    return v;
}

// The tests that expect low scores cut their samples from this prose, so another text would shift
// those scores against the fixed limits.
const char kEnglish[] =
    "It was a bright cold day in April, and the clocks were striking thirteen. The hallway "
    "smelt of boiled cabbage and old rag mats. At one end of it a coloured poster, too large "
    "for indoor display, had been tacked to the wall. It depicted simply an enormous face, "
    "more than a metre wide: the face of a man of about forty-five, with a heavy black "
    "moustache and ruggedly handsome features. Outside, even through the shut window-pane, "
    "the world looked cold. Down in the street little eddies of wind were whirling dust and "
    "torn paper into spirals, and though the sun was shining and the sky a harsh blue, there "
    "seemed to be no colour in anything, except the posters that were plastered everywhere.";

// The braces pick the iterator-range constructor here, since string iterators do not convert to
// uint8_t elements.
std::vector<uint8_t> bytes_of(const std::string &s) {
    return {s.begin(), s.end()};
}

TEST(Randomness, ExpectedEntropyOfUniformBytes) {
    // Two values: both equal with probability 1/256, else one bit.
    EXPECT_NEAR(vorlix::randomness::expected_uniform_entropy(2), 255.0 / 256.0, 1e-12);
    // Long inputs approach 8 bits from below; the two formulas meet smoothly.
    double at_limit = vorlix::randomness::expected_uniform_entropy(uint64_t(1) << 22);
    // 1 << 22 is the last length summed term by term, and one byte more takes the closed formula,
    // so a jump between the two branches would show here.
    double past_limit = vorlix::randomness::expected_uniform_entropy((uint64_t(1) << 22) + 1);
    EXPECT_LT(at_limit, 8.0);
    EXPECT_NEAR(at_limit, past_limit, 1e-7);
}

TEST(Randomness, RandomBytesScoreAboveThresholdAtEveryLength) {
    std::mt19937 rng(TestSeed());
    for (int draw = 0; draw < 200; ++draw) {
        auto v = random_bytes(rng, 256);
        // Scores of short samples scatter more from draw to draw, so the limit is looser than the
        // 0.98 used for longer ones and many draws are tried.
        ASSERT_GT(value(v.data(), v.size()), 0.89) << "draw " << draw;
    }
    for (size_t n : {257u, 300u, 1000u, 4096u, 65536u, 1u << 20}) {
        auto v = random_bytes(rng, n);
        double r = value(v.data(), v.size());
        EXPECT_GT(r, 0.98) << n << " bytes";
        EXPECT_LE(r, 1.0);
    }
}

TEST(Randomness, TextAndRepetitiveDataScoreLow) {
    std::string text = kEnglish;
    auto t256 = bytes_of(text.substr(0, 256));
    EXPECT_LT(value(t256.data(), t256.size()), 0.8);
    std::string big;
    while (big.size() < 100000) {
        big += text;
    }
    // Repeating the text keeps the byte frequencies, and so the entropy, while the divisor grows
    // towards 8 bits.
    auto tb = bytes_of(big);
    double r = value(tb.data(), tb.size());
    EXPECT_GT(r, 0.4);
    EXPECT_LT(r, 0.7);
    // A single byte value has frequency 1 and log2(1) is 0, so the result is exactly 0. The
    // one-byte call gets its 0 earlier, from the check for totals below two.
    std::vector<uint8_t> zeros(4096, 0);
    EXPECT_EQ(value(zeros.data(), zeros.size()), 0.0);
    EXPECT_EQ(value(zeros.data(), 1), 0.0);
}

TEST(Randomness, RandomKeysAndTypedKeysAreTold) {
    std::mt19937 rng(TestSeed());
    int random_ok = 0;
    for (int draw = 0; draw < 1000; ++draw) {
        // A key of 64 different bytes has 6 bits of entropy, more than random keys average, and is
        // clamped to 1.0. Repeated bytes pull the score down, so 10 misses in 1000 are tolerated.
        auto key = random_bytes(rng, 64, 33, 255);
        random_ok += value(key.data(), key.size()) >= 0.88;
    }
    EXPECT_GE(random_ok, 990);
    std::string text = kEnglish;
    // Steps of 37 make neighbouring 64-byte windows share 27 bytes.
    for (size_t start = 0; start + 64 <= text.size(); start += 37) {
        auto key = bytes_of(text.substr(start, 64));
        EXPECT_LT(value(key.data(), key.size()), 0.88) << text.substr(start, 64);
    }
}

TEST(Randomness, FileResultCodes) {
    const vorlix::test::TempFolder folder;
    const fs::path &dir = folder.path;
    auto write = [&](const char *name, const std::vector<uint8_t> &data) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
        return (dir / name).string();
    };
    std::mt19937 rng(1);
    std::string empty = write("empty", {});
    // One byte below the minimum of 256 used below, while "ok" sits exactly on it and must pass.
    std::string small = write("small", random_bytes(rng, 255));
    std::string ok = write("ok", random_bytes(rng, 256));
    using namespace vorlix::randomness;
    EXPECT_EQ(file_value((dir / "missing").c_str(), 256), kNotFound);
    EXPECT_EQ(file_value((dir / "missing" / "deeper").c_str(), 256), kNotFound);
    EXPECT_EQ(file_value(dir.c_str(), 256), kUnreadable);
    EXPECT_EQ(file_value(empty.c_str(), 256), kEmpty);
    EXPECT_EQ(file_value(small.c_str(), 256), kTooShort);
    // A minimum of 0 switches the length check off, so the same file is now scored.
    EXPECT_GT(file_value(small.c_str(), 0), 0.89);
    EXPECT_GT(file_value(ok.c_str(), 256), 0.89);
    // A FIFO without a writer and an endless device are unreadable at once;
    // a link to a file is measured as the file.
    const vorlix::test::NoHang no_hang; // a blocked call ends the binary
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(file_value((dir / "fifo").c_str(), 256), kUnreadable);
    EXPECT_EQ(file_value("/dev/zero", 256), kUnreadable);
    fs::create_symlink(dir / "ok", dir / "link");
    EXPECT_EQ(file_value((dir / "link").c_str(), 256), file_value(ok.c_str(), 256));
}

} // namespace
