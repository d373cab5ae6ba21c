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

} // namespace
