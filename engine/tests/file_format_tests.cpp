// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - whole files: round trips, record layout, wrong keys.
#include "engine_test_support.h"

#include <cstring>

namespace vorlix::engine::test {
namespace {

class FileFormat : public EngineFixture {
protected:
    // Encrypts data, decrypts it back and checks it; returns the ciphertext.
    Bytes round_trip(const Bytes &data, const Key &key) {
        write_file(dir / "plain", data);
        EXPECT_EQ(encrypt(key, dir / "plain", dir / "enc"), 0);
        EXPECT_EQ(decrypt(key, dir / "enc", dir / "dec"), 0);
        EXPECT_EQ(read_file(dir / "dec"), data) << data.size() << " bytes";
        return read_file(dir / "enc");
    }

    // Record (header, body) sizes of an encrypted file.
    std::vector<std::pair<size_t, size_t>> layout(const Key &key) {
        ReadLog log;
        platform::set_fault_hook(&ReadLog::hook, &log);
        EXPECT_EQ(decrypt(key, dir / "enc", dir / "dec"), 0);
        platform::set_fault_hook(nullptr, nullptr);
        std::vector<std::pair<size_t, size_t>> records;
        for (size_t i = 0; i + 1 < log.sizes.size(); i += 2) {
            records.emplace_back(log.sizes[i], log.sizes[i + 1]);
        }
        EXPECT_EQ(log.sizes.size() % 2, 1u); // the read that found the end
        return records;
    }
};

TEST_F(FileFormat, RoundTripsAtBlockBoundariesWithEveryKindOfKey) {
    const Key keys[] = {text_key("The quick brown fox jumps over the lazy dog"),
                        random_key(test_seed()), Key{}};
    const size_t sizes[] = {0, 1, 2, 6152, 6153, 10232, 10233, 25000};
    for (const Key &key : keys) {
        for (size_t n : sizes) {
            round_trip(text_bytes(n, test_seed() + uint32_t(n)), key);
            round_trip(random_bytes(n, test_seed() + uint32_t(n)), key);
            round_trip(Bytes(n, 0), key);
        }
    }
}

TEST_F(FileFormat, RoundTripsSeveralMebibytes) {
    const Key key = random_key(test_seed() + 3);
    Bytes data = text_bytes(3 << 20, test_seed());
    const Bytes noise = random_bytes(1 << 20, test_seed());
    data.insert(data.begin() + (1 << 20), noise.begin(), noise.end());
    round_trip(data, key);
}

TEST_F(FileFormat, EmptyInputGivesEmptyOutputBothWays) {
    const Key key = random_key(test_seed());
    EXPECT_TRUE(round_trip({}, key).empty());
    EXPECT_TRUE(fs::exists(dir / "enc"));
    EXPECT_TRUE(fs::exists(dir / "dec"));
}

TEST_F(FileFormat, RecordSizes) {
    const Key key = random_key(test_seed() + 5);
    // One byte: one record of a 256..383-byte header and one stored byte.
    Bytes enc = round_trip({'x'}, key);
    EXPECT_GE(enc.size(), 257u);
    EXPECT_LE(enc.size(), 384u);
    auto records = layout(key);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first + 1, enc.size());
    EXPECT_EQ(records[0].second, 1u);

    // Up to 6152 bytes: always exactly one record, whatever the key.
    for (uint32_t seed = 0; seed < 20; ++seed) {
        const Key k = random_key(test_seed() + 100 + seed);
        enc = round_trip(random_bytes(6152, seed), k);
        records = layout(k);
        ASSERT_EQ(records.size(), 1u) << "seed " << seed;
        EXPECT_GE(records[0].first, 256u);
        EXPECT_LE(records[0].first, 383u);
        EXPECT_EQ(records[0].second, 6152u); // random data is stored as it is
        EXPECT_EQ(enc.size(), records[0].first + records[0].second);
    }
}

TEST_F(FileFormat, EveryRecordButTheLastHoldsABlockOf6152To10232Bytes) {
    const Key key = random_key(test_seed() + 9);
    const Bytes data = random_bytes(200000, test_seed());
    Bytes enc = round_trip(data, key);
    auto records = layout(key);
    ASSERT_GT(records.size(), 19u);
    size_t total_body = 0, total = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const auto [header, body] = records[i];
        EXPECT_GE(header, 256u);
        EXPECT_LE(header, 383u);
        if (i + 1 < records.size()) {
            EXPECT_GE(body, 6152u);
            EXPECT_LE(body, 10232u);
        }
        total_body += body;
        total += header + body;
    }
    EXPECT_EQ(total_body, data.size()); // random blocks are stored uncompressed
    EXPECT_EQ(total, enc.size());
}

TEST_F(FileFormat, TextIsCompressedAndHeadersLookRandom) {
    const Key key = random_key(test_seed() + 11);
    const Bytes data = text_bytes(100000, test_seed());
    const Bytes enc = round_trip(data, key);
    EXPECT_LT(enc.size(), data.size() * 3 / 4);
    // The same plaintext under another key gives unrelated bytes.
    const Bytes enc2 = round_trip(data, random_key(test_seed() + 12));
    size_t same = 0;
    for (size_t i = 0; i < std::min(enc.size(), enc2.size()); ++i) {
        same += enc[i] == enc2[i];
    }
    EXPECT_LT(same, enc.size() / 100);
}

TEST_F(FileFormat, WrongKeysNeverCrash) {
    const Key key = random_key(test_seed());
    write_file(dir / "plain", text_bytes(60000, test_seed()));
    ASSERT_EQ(encrypt(key, dir / "plain", dir / "enc"), 0);
    for (uint32_t i = 0; i < 40; ++i) {
        const int32_t rc = decrypt(random_key(test_seed() + 1000 + i), dir / "enc", dir / "dec");
        EXPECT_TRUE(rc == 0 || rc == -8 || rc == -18 || (rc <= -21 && rc >= -29)) << rc;
    }
}

// The first record's draws, in the order the format fixes: the block key,
// 8 A and 8 B (block length N), A and B (rotation), A (code width), B
// (header length H), then h l m o t u. Computed on a state of the test's own.
struct FirstRecord {
    uint32_t block_length, header_length;
    uint8_t h, l, m, o, t, u;
};

FirstRecord first_record(const Key &key) {
    EngineState g;
    EXPECT_TRUE(allocate(g));
    key_setup(g, key.data(), 0);
    init_block_key(g, 0);
    FirstRecord r{};
    r.block_length = 8192;
    for (int i = 0; i < 8; ++i) {
        r.block_length -= g.gen.a();
    }
    for (int i = 0; i < 8; ++i) {
        r.block_length += g.gen.b();
    }
    (void)g.gen.a(); // rotation
    (void)g.gen.b();
    (void)g.gen.a(); // code width
    r.header_length = g.gen.b() % 128u + 256u;
    r.h = g.gen.a();
    r.l = g.gen.b();
    r.m = g.gen.a();
    r.o = g.gen.b();
    r.t = g.gen.a();
    r.u = g.gen.b();
    release(g);
    return r;
}

// A first record by hand: a header that hides length and flag, then body
// bytes (as many as given, which may be fewer than the length says).
Bytes hand_built_record(const FirstRecord &r, uint32_t length, int flag, size_t body_bytes) {
    Bytes rec(r.header_length, 0);
    rec[r.m % 128u] = uint8_t((length % 256) ^ r.h ^ r.o);
    rec[128u + r.t % 128u] = uint8_t((length / 256) ^ uint32_t(flag * 128) ^ r.l ^ r.u);
    rec.insert(rec.end(), body_bytes, 0x41);
    return rec;
}

// Each way a file can end early has one result and one fate of the output.
TEST_F(FileFormat, AFileCutShortEndsEachWayWithItsOneCode) {
    const Key key = random_key(test_seed() + 13);
    const FirstRecord r = first_record(key);
    const Bytes data = text_bytes(50000, test_seed());
    const Bytes enc = round_trip(data, key);
    const auto records = layout(key);
    ASSERT_GT(records.size(), 1u);
    ASSERT_EQ(records[0].first, r.header_length) << "the draws above follow the format";

    // Cut between records: the input simply ends, the first block is whole.
    write_file(dir / "cut", Bytes(enc.begin(), enc.begin() + long(records[0].first +
                                                                   records[0].second)));
    EXPECT_EQ(decrypt(key, dir / "cut", dir / "dec"), 0);
    EXPECT_EQ(read_file(dir / "dec"), Bytes(data.begin(), data.begin() + r.block_length));

    const struct {
        const char *what;
        uint32_t length;
        size_t body_bytes;
        int32_t code;
        bool kept;
        size_t output_size;
    } cases[] = {
        // A header whose length decodes to 0: like one above 10232.
        {"length 0", 0, 0, -8, false, 0},
        {"length 10233", 10233, 0, -8, false, 0},
        {"length 10232, nothing after the header", 10232, 0, 0, true, 10232},
        // A body cut short reads its missing bytes as zeros and goes on.
        {"length 100, 40 bytes of body", 100, 40, 0, true, 100},
    };
    for (const auto &c : cases) {
        write_file(dir / "hand", hand_built_record(r, c.length, 0, c.body_bytes));
        fs::remove(dir / "dec");
        EXPECT_EQ(decrypt(key, dir / "hand", dir / "dec"), c.code) << c.what;
        EXPECT_EQ(fs::exists(dir / "dec"), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(fs::file_size(dir / "dec"), c.output_size) << c.what;
        }
    }
}

} // namespace
} // namespace vorlix::engine::test
