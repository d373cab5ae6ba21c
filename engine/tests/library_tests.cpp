// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the shipped libvorlixcore.so, loaded by path as the program
// loads it: the six exports, and randutil looked up beside the library.
#include "vorlix_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string g_library; // path of libvorlixcore.so, from the command line

struct Engine {
    void *handle = nullptr;
    int32_t (*allocate_buffers)() = nullptr;
    void (*deallocate_buffers)() = nullptr;
    void (*operation_initialization)(const uint8_t *, int32_t) = nullptr;
    int32_t (*encrypt_file)(const char *, const char *) = nullptr;
    int32_t (*decrypt_file)(const char *, const char *) = nullptr;
    int32_t (*key_is_text)(const uint8_t *, int32_t) = nullptr;

    explicit Engine(const std::string &path) {
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            ADD_FAILURE() << ::dlerror();
            return;
        }
        bind(allocate_buffers, "allocate_buffers");
        bind(deallocate_buffers, "deallocate_buffers");
        bind(operation_initialization, "operation_initialization");
        bind(encrypt_file, "encrypt_file");
        bind(decrypt_file, "decrypt_file");
        bind(key_is_text, "key_is_text");
    }
    ~Engine() {
        if (handle != nullptr) {
            ::dlclose(handle);
        }
    }
    template <typename F> void bind(F &f, const char *name) {
        f = reinterpret_cast<F>(::dlsym(handle, name));
        if (f == nullptr) {
            ADD_FAILURE() << "missing export " << name;
        }
    }
    bool ok() const {
        return handle && allocate_buffers && deallocate_buffers && operation_initialization &&
               encrypt_file && decrypt_file && key_is_text;
    }

    int32_t run(bool enc, const uint8_t key[64], const fs::path &in, const fs::path &out) {
        std::error_code ec;
        auto size = fs::file_size(in, ec);
        operation_initialization(key, ec ? 0 : int32_t(size));
        return enc ? encrypt_file(in.c_str(), out.c_str()) : decrypt_file(in.c_str(), out.c_str());
    }
};

using TempDir = vorlix::test::TempFolder;

void write_file(const fs::path &p, const std::string &data) {
    std::ofstream(p, std::ios::binary) << data;
}

std::string read_file(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string some_text(size_t n) {
    std::string s;
    std::mt19937 rng(5);
    const char *words[] = {"alpha ", "beta ", "gamma ", "delta\r\n", "epsilon "};
    while (s.size() < n) {
        s += words[rng() % 5];
    }
    s.resize(n);
    return s;
}

TEST(Library, RoundTripThroughTheExports) {
    Engine e(g_library);
    ASSERT_TRUE(e.ok());
    ASSERT_EQ(e.allocate_buffers(), 1);
    TempDir dir;
    uint8_t key[64];
    for (int i = 0; i < 64; ++i) {
        key[i] = uint8_t('A' + i % 26);
    }
    EXPECT_EQ(e.key_is_text(key, 64), 1);
    const std::string text = some_text(50000);
    write_file(dir.path / "plain", text);
    EXPECT_EQ(e.run(true, key, dir.path / "plain", dir.path / "enc"), 0);
    EXPECT_EQ(e.run(false, key, dir.path / "enc", dir.path / "dec"), 0);
    EXPECT_EQ(read_file(dir.path / "dec"), text);
    EXPECT_EQ(fs::status(dir.path / "enc").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    e.deallocate_buffers();
    e.deallocate_buffers(); // the second call does nothing
    ASSERT_EQ(e.allocate_buffers(), 1);
    EXPECT_EQ(e.run(false, key, dir.path / "enc", dir.path / "dec2"), 0);
    EXPECT_EQ(read_file(dir.path / "dec2"), text);
    e.deallocate_buffers();
}

// Instances: a thread without one of its own uses the process-wide one
// (allocated elsewhere); two threads that allocated their own run two files
// at once, each with its own key, and both get what one thread alone gets.
TEST(Library, ThreadsWithInstancesOfTheirOwnRunFilesAtOnce) {
    Engine e(g_library);
    ASSERT_TRUE(e.ok());
    TempDir dir;
    uint8_t keys[2][64];
    for (int i = 0; i < 64; ++i) {
        keys[0][i] = uint8_t('a' + i % 26);
        keys[1][i] = uint8_t(200 - i);
    }
    // The first is long enough for the pipeline while the other instance
    // works; the second stays on its thread then.
    const std::string texts[2] = {some_text(200000), some_text(70000) + "tail"};
    write_file(dir.path / "plain0", texts[0]);
    write_file(dir.path / "plain1", texts[1]);
    // The reference: both files, one after the other, on this thread's
    // (the process-wide) instance, used from another thread.
    ASSERT_EQ(e.allocate_buffers(), 1);
    std::thread([&] {
        for (int f = 0; f < 2; ++f) {
            const std::string n = std::to_string(f);
            EXPECT_EQ(e.run(true, keys[f], dir.path / ("plain" + n), dir.path / ("ref" + n)), 0);
        }
    }).join();
    auto both_at_once = [&](const char *prefix) {
        std::vector<std::thread> threads;
        for (int f = 0; f < 2; ++f) {
            threads.emplace_back([&, f] {
                const std::string n = std::to_string(f), enc = prefix + n;
                EXPECT_EQ(e.allocate_buffers(), 1);
                for (int round = 0; round < 3; ++round) {
                    EXPECT_EQ(e.run(true, keys[f], dir.path / ("plain" + n), dir.path / enc), 0);
                    EXPECT_EQ(e.run(false, keys[f], dir.path / enc, dir.path / (enc + ".dec")), 0);
                }
                e.deallocate_buffers();
            });
        }
        for (auto &t : threads) {
            t.join();
        }
        for (int f = 0; f < 2; ++f) {
            const std::string n = std::to_string(f), enc = prefix + n;
            EXPECT_EQ(read_file(dir.path / enc), read_file(dir.path / ("ref" + n))) << enc;
            EXPECT_EQ(read_file(dir.path / (enc + ".dec")), texts[f]) << enc;
        }
    };
    both_at_once("own");
    // The process-wide instance is still held.
    EXPECT_EQ(e.run(true, keys[0], dir.path / "plain0", dir.path / "again"), 0);
    EXPECT_EQ(read_file(dir.path / "again"), read_file(dir.path / "ref0"));
    e.deallocate_buffers();
}

// What a stranger might hand the exports: links and special files keep
// their result codes, never block, and nothing is written through a link.
TEST(Library, LinksAndSpecialFilesThroughTheExports) {
    Engine e(g_library);
    ASSERT_TRUE(e.ok());
    ASSERT_EQ(e.allocate_buffers(), 1);
    TempDir dir;
    uint8_t key[64] = {};
    write_file(dir.path / "plain", some_text(20000));
    write_file(dir.path / "victim", "victim");
    ::chmod((dir.path / "victim").c_str(), 0644);
    fs::create_symlink(dir.path / "victim", dir.path / "link");
    ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);
    const vorlix::test::NoHang no_hang; // a blocked call ends the binary
    for (bool enc : {true, false}) {
        EXPECT_EQ(e.run(enc, key, dir.path / "plain", dir.path / "link"), -5);
        EXPECT_EQ(e.run(enc, key, dir.path / "plain", dir.path / "fifo"), -5);
        EXPECT_EQ(e.run(enc, key, dir.path / "fifo", dir.path / "out"), -4);
        EXPECT_EQ(e.run(enc, key, "/dev/zero", dir.path / "out"), -4);
        EXPECT_EQ(e.run(enc, key, dir.path, dir.path / "out"), -4);
    }
    EXPECT_EQ(read_file(dir.path / "victim"), "victim");
    EXPECT_TRUE(fs::is_symlink(dir.path / "link"));
    EXPECT_FALSE(fs::exists(dir.path / "out"));
    // An existing output that others could read becomes owner-only.
    write_file(dir.path / "enc", "old");
    ::chmod((dir.path / "enc").c_str(), 0644);
    EXPECT_EQ(e.run(true, key, dir.path / "plain", dir.path / "enc"), 0);
    EXPECT_EQ(fs::status(dir.path / "enc").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    e.deallocate_buffers();
}

// A text file with random bytes appended: with randutil the plaintext is kept
// (-18); with randutil missing beside the engine the same decryption removes
// its output (-8).
TEST(Library, WithoutRandutilEveryDecryptionFailureRemovesOutput) {
    TempDir dir;
    const fs::path alone = dir.path / "alone";
    fs::create_directories(alone);
    fs::copy_file(g_library, alone / "libvorlixcore.so");

    uint8_t key[64];
    for (int i = 0; i < 64; ++i) {
        key[i] = uint8_t(i * 37 + 11);
    }
    const std::string text = some_text(30000);
    write_file(dir.path / "plain", text);

    Engine with(g_library);
    ASSERT_TRUE(with.ok());
    ASSERT_EQ(with.allocate_buffers(), 1);
    ASSERT_EQ(with.run(true, key, dir.path / "plain", dir.path / "enc"), 0);
    const std::string enc = read_file(dir.path / "enc");
    std::string damaged;
    for (uint32_t seed = 0; seed < 30 && damaged.empty(); ++seed) {
        std::mt19937 rng(seed);
        std::string candidate = enc;
        for (int i = 0; i < 1000; ++i) {
            candidate += char(rng());
        }
        write_file(dir.path / "damaged", candidate);
        if (with.run(false, key, dir.path / "damaged", dir.path / "out") == -18) {
            damaged = candidate;
            EXPECT_EQ(read_file(dir.path / "out"), text);
        }
    }
    with.deallocate_buffers();
    ASSERT_FALSE(damaged.empty());

    Engine without((alone / "libvorlixcore.so").string());
    ASSERT_TRUE(without.ok());
    ASSERT_EQ(without.allocate_buffers(), 1);
    fs::remove(dir.path / "out");
    EXPECT_EQ(without.run(false, key, dir.path / "damaged", dir.path / "out"), -8);
    EXPECT_FALSE(fs::exists(dir.path / "out"));
    without.deallocate_buffers();
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH-OF-libvorlixcore.so\n", argv[0]);
        return 2;
    }
    g_library = argv[1];
    return RUN_ALL_TESTS();
}
