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

TEST_F(FileFormat, AFileCutShortDecryptsWhatIsThere) {
    const Key key = random_key(test_seed() + 13);
    const Bytes data = text_bytes(50000, test_seed());
    Bytes enc = round_trip(data, key);
    auto records = layout(key);
    ASSERT_GT(records.size(), 1u);
    // Keep the first record whole and two bytes of the second.
    const size_t first = records[0].first + records[0].second;
    Bytes cut(enc.begin(), enc.begin() + long(first + 2));
    write_file(dir / "cut", cut);
    const int32_t rc = decrypt(key, dir / "cut", dir / "dec");
    // The second header reads as mostly zeros: a length that is too long,
    // zero, or a garbled block; the first block is kept where it survives.
    EXPECT_TRUE(rc == -18 || rc == -8 || rc == -21 || rc == 0) << rc;
    if (fs::exists(dir / "dec")) {
        Bytes dec = read_file(dir / "dec");
        ASSERT_GE(dec.size(), 6152u);
        Bytes head(data.begin(), data.begin() + 6000);
        EXPECT_TRUE(std::equal(head.begin(), head.end(), dec.begin()));
    }
}

} // namespace
} // namespace vorlix::engine::test
