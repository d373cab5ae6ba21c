// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine tests - temporary folders, files, keys and an engine state.
#pragma once

#include "file_loops.h"
#include "keyschedule.h"
#include "platform_file.h"
#include "state.h"
#include "vorlix_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace vorlix::engine::test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Key = std::array<uint8_t, 64>;

inline uint32_t test_seed() {
    return vorlix::test::TestSeed();
}

inline Bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto &b : v) {
        b = uint8_t(rng());
    }
    return v;
}

// Text-like data: words from a small vocabulary, with line breaks.
inline Bytes text_bytes(size_t n, uint32_t seed) {
    static const char *words[] = {"the",    "encryption", "of",     "files", "is",
                                  "a",      "matter",     "key",    "block", "record",
                                  "and",    "with",       "random", "data",  "folder",
                                  "output", "input",      "vorlix", "test",  "report"};
    std::mt19937 rng(seed);
    Bytes v;
    v.reserve(n);
    while (v.size() < n) {
        std::string w = words[rng() % std::size(words)];
        w += (rng() % 12 == 0) ? "\r\n" : " ";
        for (char c : w) {
            if (v.size() < n) {
                v.push_back(uint8_t(c));
            }
        }
    }
    return v;
}

inline Key text_key(const std::string &text) {
    Key k{};
    for (size_t i = 0; i < 64; ++i) {
        k[i] = uint8_t(text[i % text.size()]);
    }
    return k;
}

inline Key random_key(uint32_t seed) {
    Key k{};
    Bytes r = random_bytes(64, seed);
    std::copy(r.begin(), r.end(), k.begin());
    return k;
}

inline void write_file(const fs::path &p, const Bytes &data) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

inline Bytes read_file(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

using TempDir = vorlix::test::TempFolder;

// Watches the engine's reads: a decryption reads each record as a header
// read followed by a body read, so the requested sizes give the layout; a
// last header read finds the end of the file.
struct ReadLog {
    std::vector<size_t> sizes;
    static int hook(void *context, platform::Op op, size_t size) {
        if (op == platform::Op::Read) {
            static_cast<ReadLog *>(context)->sizes.push_back(size);
        }
        return 0;
    }
};

// An engine state of the test's own, allocated and released around the test.
class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() { EXPECT_TRUE(allocate(s)); }
    ~EngineFixture() override {
        platform::set_fault_hook(nullptr, nullptr);
        release(s);
    }

    int32_t encrypt(const Key &key, const fs::path &in, const fs::path &out) {
        key_setup(s, key.data(), length_of(in));
        return encrypt_file(s, in.c_str(), out.c_str());
    }
    int32_t decrypt(const Key &key, const fs::path &in, const fs::path &out) {
        key_setup(s, key.data(), length_of(in));
        return decrypt_file(s, in.c_str(), out.c_str());
    }
    static int32_t length_of(const fs::path &p) {
        std::error_code ec;
        auto n = fs::file_size(p, ec);
        return ec ? 0 : int32_t(n);
    }

    EngineState s;
    TempDir dir;
};

} // namespace vorlix::engine::test
