// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - MD5 known answers and streaming consistency.
#include "md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::string hex(const uint8_t d[16]) {
    std::string s;
    char buf[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", d[i]);
        s += buf;
    }
    return s;
}

// Test suite of RFC 1321, appendix A.5.
TEST(Md5, Rfc1321TestSuite) {
    const struct {
        const char *message;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) {
        uint8_t d[16];
        std::string m = c.message;
        vorlix::md5::digest(reinterpret_cast<const uint8_t *>(m.data()), m.size(), d);
        EXPECT_EQ(hex(d), c.digest) << "message \"" << m << "\"";
    }
}

// Feeding a message in pieces of any size gives the one-shot digest, across
// every padding boundary (55, 56, 63, 64 bytes ...).
TEST(Md5, StreamingMatchesOneShotAtEveryLength) {
    std::mt19937 rng(7);
    std::vector<uint8_t> data(300);
    for (auto &b : data) {
        b = uint8_t(rng());
    }
    for (size_t len = 0; len <= data.size(); ++len) {
        uint8_t whole[16], pieces[16];
        vorlix::md5::digest(data.data(), len, whole);
        vorlix::md5::Context ctx;
        vorlix::md5::init(ctx);
        size_t pos = 0, step = 1;
        while (pos < len) {
            size_t take = std::min(step, len - pos);
            vorlix::md5::update(ctx, data.data() + pos, take);
            pos += take;
            step = step * 3 % 70 + 1;
        }
        vorlix::md5::final(ctx, pieces);
        ASSERT_EQ(hex(whole), hex(pieces)) << "length " << len;
    }
}

// Side-by-side digests equal one-at-a-time digests for any mix of lengths,
// including messages that end in one or two padding blocks, on every path
// of the lanes that this processor has.
TEST(Md5, ManyAtOnceMatchesOneByOne) {
    using vorlix::md5::Lanes;
    std::mt19937 rng(11);
    std::vector<uint8_t> pool(2048);
    for (auto &b : pool) {
        b = uint8_t(rng());
    }
    for (int trial = 0; trial < 900; ++trial) {
        const Lanes lanes = Lanes(trial % 3);
        const size_t count = 1 + size_t(trial / 3) % 9; // 9 takes the fallback
        std::vector<const uint8_t *> data(count);
        std::vector<size_t> length(count);
        for (size_t i = 0; i < count; ++i) {
            length[i] = rng() % 300;
            data[i] = pool.data() + rng() % (pool.size() - 300);
        }
        std::vector<uint8_t[16]> many(count);
        vorlix::md5::digest_many(data.data(), length.data(), count, many.data(), lanes);
        for (size_t i = 0; i < count; ++i) {
            uint8_t one[16];
            vorlix::md5::digest(data[i], length[i], one);
            ASSERT_EQ(hex(many[i]), hex(one))
                << "trial " << trial << " lane " << i << " path " << int(lanes);
        }
    }
}

} // namespace
