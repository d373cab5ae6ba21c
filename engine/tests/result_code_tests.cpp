// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - every result code from a real condition, and what becomes
// of the output file.
#include "engine_test_support.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix::engine::test {
namespace {

// Fails the nth operation of one kind (counting from 1) with an errno.
struct Fault {
    platform::Op op;
    int nth;
    int error;
    int seen = 0;
    static int hook(void *context, platform::Op op, size_t) {
        auto *f = static_cast<Fault *>(context);
        return op == f->op && ++f->seen == f->nth ? f->error : 0;
    }
};

class ResultCodes : public EngineFixture {
protected:
    ResultCodes() {
        plain = text_bytes(120000, 4242); // about 15 records, all compressed
        write_file(dir / "plain", plain);
        write_file(dir / "random", random_bytes(120000, 4243));
    }

    int32_t with_fault(Fault fault, bool encrypting, const fs::path &in,
                       const fs::path &out = {}) {
        const fs::path to = out.empty() ? dir / "out" : out;
        platform::set_fault_hook(&Fault::hook, &fault);
        int32_t rc = encrypting ? encrypt(key, in, to) : decrypt(key, in, to);
        platform::set_fault_hook(nullptr, nullptr);
        return rc;
    }

    // Start offset and body length of each record of an encrypted file.
    std::vector<std::pair<size_t, size_t>> bodies(const fs::path &enc) {
        ReadLog log;
        platform::set_fault_hook(&ReadLog::hook, &log);
        EXPECT_EQ(decrypt(key, enc, dir / "scratch"), 0);
        platform::set_fault_hook(nullptr, nullptr);
        std::vector<std::pair<size_t, size_t>> out;
        size_t offset = 0;
        for (size_t i = 0; i + 1 < log.sizes.size(); i += 2) {
            out.emplace_back(offset + log.sizes[i], log.sizes[i + 1]);
            offset += log.sizes[i] + log.sizes[i + 1];
        }
        return out;
    }

    bool out_exists() const { return fs::exists(dir / "out"); }

    Key key = text_key("a key of some length, typed by hand");
    Bytes plain;
};

TEST_F(ResultCodes, InputNotFoundCreatesNoOutput) {
    EXPECT_EQ(encrypt(key, dir / "missing", dir / "out"), -3);
    EXPECT_EQ(decrypt(key, dir / "missing", dir / "out"), -3);
    EXPECT_FALSE(out_exists());
}

TEST_F(ResultCodes, InputThatCannotBeOpened) {
    const vorlix::test::NoHang no_hang; // a blocked call ends the binary
    // A path through a regular file, a path longer than 255 bytes, and
    // inputs that are no regular files: a folder, a FIFO without a writer
    // (opening it would block), a device that never ends, a socket.
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const fs::path through_file = dir / "plain" / "x";
    const fs::path too_long = dir / std::string(300 - dir.path.string().size(), 'n');
    for (const fs::path &in :
         {through_file, too_long, dir / "folder", dir / "fifo", fs::path("/dev/zero")}) {
        EXPECT_EQ(encrypt(key, in, dir / "out"), -4) << in;
        EXPECT_EQ(decrypt(key, in, dir / "out"), -4) << in;
    }
    EXPECT_FALSE(out_exists());
}

TEST_F(ResultCodes, ALinkToAFileIsReadAsTheFile) {
    fs::create_symlink(dir / "plain", dir / "link");
    ASSERT_EQ(encrypt(key, dir / "link", dir / "enc"), 0);
    ASSERT_EQ(decrypt(key, dir / "enc", dir / "out"), 0);
    EXPECT_EQ(read_file(dir / "out"), plain);
    // A file that says it is empty but yields bytes is read to its end.
    const Bytes version = read_file("/proc/version");
    ASSERT_FALSE(version.empty());
    ASSERT_EQ(encrypt(key, "/proc/version", dir / "enc"), 0);
    ASSERT_EQ(decrypt(key, dir / "enc", dir / "out"), 0);
    EXPECT_EQ(read_file(dir / "out"), version);
}

TEST_F(ResultCodes, OutputThatCannotBeCreated) {
    const fs::path no_folder = dir / "no-such-folder" / "out";
    const fs::path too_long = dir / std::string(300 - dir.path.string().size(), 'o');
    for (const fs::path &out : {no_folder, too_long}) {
        key_setup(s, key.data(), 0);
        EXPECT_EQ(encrypt_file(s, (dir / "plain").c_str(), out.c_str()), -5);
        key_setup(s, key.data(), 0);
        EXPECT_EQ(decrypt_file(s, (dir / "plain").c_str(), out.c_str()), -5);
        std::error_code ec;
        EXPECT_FALSE(fs::exists(out, ec));
    }
    // A link where the output should go is refused, and it and its target
    // stay as they were; so are a FIFO and a device.
    write_file(dir / "victim", {'v'});
    fs::create_symlink(dir / "victim", dir / "link");
    fs::create_symlink(dir / "plain", dir / "link-to-input");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const fs::path &out :
         {dir / "link", dir / "link-to-input", dir / "fifo", fs::path("/dev/null")}) {
        key_setup(s, key.data(), 0);
        EXPECT_EQ(encrypt_file(s, (dir / "plain").c_str(), out.c_str()), -5) << out;
        key_setup(s, key.data(), 0);
        EXPECT_EQ(decrypt_file(s, (dir / "plain").c_str(), out.c_str()), -5) << out;
    }
    EXPECT_EQ(read_file(dir / "victim"), Bytes{'v'});
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(read_file(dir / "plain"), plain);
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    // 259 bytes of output path still fit.
    const fs::path fits = dir / std::string(259 - dir.path.string().size() - 1, 'f');
    ASSERT_EQ(fits.string().size(), 259u);
    key_setup(s, key.data(), 0);
    EXPECT_EQ(encrypt_file(s, (dir / "plain").c_str(), fits.c_str()), 0);
}

TEST_F(ResultCodes, OutputThatIsTheInputIsRefusedUntouched) {
    fs::create_hard_link(dir / "plain", dir / "link");
    for (const char *out : {"plain", "link"}) {
        EXPECT_EQ(encrypt(key, dir / "plain", dir / out), -5);
        EXPECT_EQ(decrypt(key, dir / "plain", dir / out), -5);
    }
    EXPECT_EQ(read_file(dir / "plain"), plain);
}

TEST_F(ResultCodes, ReadFailureRemovesOutput) {
    // A regular file whose first read fails: offset 0 of a process's memory
    // is never mapped.
    EXPECT_EQ(encrypt(key, "/proc/self/mem", dir / "out"), -6);
    EXPECT_FALSE(out_exists());
    EXPECT_EQ(decrypt(key, "/proc/self/mem", dir / "out"), -6);
    EXPECT_FALSE(out_exists());
    // A read failing in the third record of an encryption.
    EXPECT_EQ(with_fault({platform::Op::Read, 3, EIO}, true, dir / "plain"), -6);
    EXPECT_FALSE(out_exists());
}

TEST_F(ResultCodes, EncryptionWriteFailures) {
    struct Case {
        Fault fault;
        int32_t expected;
    };
    const Case cases[] = {
        {{platform::Op::Write, 1, EIO}, -7},    // first header
        {{platform::Op::Write, 4, EIO}, -7},    // second body
        {{platform::Op::Write, 1, ENOSPC}, -9}, // disk full at once
        {{platform::Op::Write, 6, ENOSPC}, -9}, // disk full in the third record
        {{platform::Op::Sync, 1, EIO}, -7},     // flush failures are never "disk full"
        {{platform::Op::Sync, 2, ENOSPC}, -7},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(with_fault(c.fault, true, dir / "plain"), c.expected)
            << "write " << c.fault.nth << " errno " << c.fault.error;
        EXPECT_FALSE(out_exists());
    }
    // One record: the second flush is the folder's, which makes the new
    // name durable; when it fails, so does the encryption.
    write_file(dir / "small", {'x'});
    EXPECT_EQ(with_fault({platform::Op::Sync, 2, EIO}, true, dir / "small"), -7);
    EXPECT_FALSE(out_exists());

    // An output in memory is not flushed, yet a flush that fails there (as
    // the fault stands for) still fails the encryption, at the same call.
    const int memory = ::memfd_create("out", MFD_CLOEXEC);
    ASSERT_GE(memory, 0);
    const fs::path in_memory = "/proc/self/fd/" + std::to_string(memory);
    const struct {
        fs::path input;
        Fault fault;
    } flushes[] = {
        {dir / "plain", {platform::Op::Sync, 1, EIO}},
        {dir / "plain", {platform::Op::Sync, 2, ENOSPC}},
        {dir / "small", {platform::Op::Sync, 2, EIO}}, // the folder's
    };
    for (const auto &f : flushes) {
        EXPECT_EQ(with_fault(f.fault, true, f.input, in_memory), -7)
            << f.input << ", flush " << f.fault.nth;
    }
    // Without a fault the file in memory is complete.
    ASSERT_EQ(encrypt(key, dir / "plain", in_memory), 0);
    ASSERT_EQ(decrypt(key, in_memory, dir / "back"), 0);
    EXPECT_EQ(read_file(dir / "back"), plain);
    ::close(memory);
}

TEST_F(ResultCodes, DecryptionFailuresKeepOnlyPlaintextLikeOutput) {
    ASSERT_EQ(encrypt(key, dir / "plain", dir / "enc"), 0);
    ASSERT_EQ(encrypt(key, dir / "random", dir / "enc-random"), 0);
    struct Case {
        const char *what;
        const char *input;
        Fault fault;
        int32_t expected;
    };
    const Case cases[] = {
        // Nothing written yet: the empty output always goes.
        {"first write", "enc", {platform::Op::Write, 1, EIO}, -7},
        {"first read", "enc", {platform::Op::Read, 1, EIO}, -6},
        // Text written: kept (the first block is written before its flush).
        {"first flush", "enc", {platform::Op::Sync, 1, EIO}, -17},
        {"third write", "enc", {platform::Op::Write, 3, ENOSPC}, -17},
        {"third flush", "enc", {platform::Op::Sync, 3, EIO}, -17},
        {"fifth read", "enc", {platform::Op::Read, 5, EIO}, -16},
        // Random data written: it does not look like plaintext and goes.
        {"random, third write", "enc-random", {platform::Op::Write, 3, EIO}, -7},
        {"random, sixth read", "enc-random", {platform::Op::Read, 6, EIO}, -6},
    };
    for (const Case &c : cases) {
        const int32_t rc = with_fault(c.fault, false, dir / c.input);
        EXPECT_EQ(rc, c.expected) << c.what;
        EXPECT_EQ(out_exists(), rc <= -16) << c.what;
        if (rc == -16 || rc == -17) {
            const Bytes kept = read_file(dir / "out");
            ASSERT_GE(kept.size(), 6152u) << c.what;
            EXPECT_TRUE(std::equal(kept.begin(), kept.end(), plain.begin())) << c.what;
        }
    }
}

TEST_F(ResultCodes, WrongKeyWithTooLongARecordRemovesEmptyOutput) {
    ASSERT_EQ(encrypt(key, dir / "plain", dir / "enc"), 0);
    int found = 0;
    for (uint32_t i = 0; i < 30 && found == 0; ++i) {
        const int32_t rc = decrypt(random_key(i), dir / "enc", dir / "out");
        if (rc == -8) {
            found = 1;
            EXPECT_FALSE(out_exists());
        }
    }
    EXPECT_EQ(found, 1) << "no wrong key gave a record longer than 10232 bytes";
}

TEST_F(ResultCodes, TrailingGarbageAfterPlaintextKeepsIt) {
    ASSERT_EQ(encrypt(key, dir / "plain", dir / "enc"), 0);
    const Bytes enc = read_file(dir / "enc");
    int found = 0;
    for (uint32_t seed = 0; seed < 30 && found == 0; ++seed) {
        Bytes damaged = enc;
        const Bytes garbage = random_bytes(1000, seed);
        damaged.insert(damaged.end(), garbage.begin(), garbage.end());
        write_file(dir / "damaged", damaged);
        if (decrypt(key, dir / "damaged", dir / "out") == -18) {
            found = 1;
            EXPECT_EQ(read_file(dir / "out"), plain);
        }
    }
    EXPECT_EQ(found, 1) << "no garbage gave a record longer than 10232 bytes";
}

// No block of a file stays in the engine once a call returns, on success and
// on failure: the buffers and tables that held one are all zeros.
TEST_F(ResultCodes, NoBlockStaysInTheEngineAfterACall) {
    auto all_zero = [](const void *p, size_t n) {
        const auto *b = static_cast<const uint8_t *>(p);
        return std::all_of(b, b + n, [](uint8_t c) { return c == 0; });
    };
    auto block_data_wiped = [&] {
        // Every record in flight (blocks, headers, masks, shuffle indexes,
        // key tables), the LZW tables and the cipher's key tables.
        return all_zero(s.records, kRecordsInFlight * sizeof(Record)) &&
               all_zero(s.lzw, sizeof(LzwTables)) && all_zero(s.block_key, sizeof s.block_key) &&
               all_zero(s.feedback, sizeof s.feedback) &&
               all_zero(s.mix_buffer, sizeof s.mix_buffer);
    };
    ASSERT_EQ(encrypt(key, dir / "plain", dir / "enc"), 0);
    EXPECT_TRUE(block_data_wiped()) << "after an encryption";
    ASSERT_EQ(decrypt(key, dir / "enc", dir / "out"), 0);
    EXPECT_TRUE(block_data_wiped()) << "after a decryption";
    EXPECT_EQ(with_fault({platform::Op::Write, 4, EIO}, true, dir / "plain"), -7);
    EXPECT_TRUE(block_data_wiped()) << "after a failed encryption";
    EXPECT_EQ(with_fault({platform::Op::Read, 5, EIO}, false, dir / "enc"), -16);
    EXPECT_TRUE(block_data_wiped()) << "after a failed decryption";
}

// Damages record j's body so that it no longer decompresses; returns the
// damaged ciphertext, or nothing if no damage tried made a bad block.
class BadBlocks : public ResultCodes {
protected:
    void SetUp() override {
        ASSERT_EQ(encrypt(key, dir / "plain", dir / "enc"), 0);
        enc = read_file(dir / "enc");
        records = bodies(dir / "enc");
        ASSERT_GE(records.size(), 11u);
    }

    // Offset within record j's body whose damage makes that block bad.
    std::optional<size_t> bad_damage(size_t j) {
        for (size_t at = 0; at < records[j].second; at += 97) {
            Bytes damaged = enc;
            damaged[records[j].first + at] ^= 0x5a;
            write_file(dir / "damaged", damaged);
            if (decrypt(key, dir / "damaged", dir / "out") == -21) {
                return records[j].first + at;
            }
        }
        return std::nullopt;
    }

    Bytes enc;
    std::vector<std::pair<size_t, size_t>> records;
};

std::string text_of(const Bytes &b) {
    return std::string(b.begin(), b.end());
}

TEST_F(BadBlocks, OneBadBlockIsWrittenBetweenMarkers) {
    auto at = bad_damage(2);
    ASSERT_TRUE(at.has_value());
    const std::string out = text_of(read_file(dir / "out"));
    const std::string start = "\n\n!!! START OF BAD BLOCK #1 !!!\n\n";
    const std::string end = "\n\n!!! END OF BAD BLOCK #1 !!!\n\n";
    const size_t s_at = out.find(start), e_at = out.find(end);
    ASSERT_NE(s_at, std::string::npos);
    ASSERT_NE(e_at, std::string::npos);
    EXPECT_LT(s_at, e_at);
    // Blocks before and after the bad one are intact.
    const std::string text = text_of(plain);
    EXPECT_EQ(out.substr(0, s_at), text.substr(0, s_at));
    const std::string tail = out.substr(e_at + end.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(BadBlocks, NinthBadBlockStopsDecryption) {
    Bytes damaged = enc;
    for (size_t j = 0; j < 10; ++j) {
        auto at = bad_damage(j);
        ASSERT_TRUE(at.has_value()) << "record " << j;
        damaged[*at] ^= 0x5a;
    }
    write_file(dir / "damaged", damaged);
    EXPECT_EQ(decrypt(key, dir / "damaged", dir / "out"), -29);
    const std::string out = text_of(read_file(dir / "out"));
    EXPECT_NE(out.find("!!! END OF BAD BLOCK #9 !!!"), std::string::npos);
    EXPECT_EQ(out.find("BAD BLOCK #10"), std::string::npos);
    // The records after the ninth bad block were not decrypted.
    const std::string text = text_of(plain);
    EXPECT_EQ(out.find(text.substr(text.size() - 200)), std::string::npos);
}

} // namespace
} // namespace vorlix::engine::test
