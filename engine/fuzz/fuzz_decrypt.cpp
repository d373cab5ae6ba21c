// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - fuzz the decryptor with random ciphertexts and keys.
// Input: up to 64 bytes of key (zero-padded), then the ciphertext.
#include "file_loops.h"
#include "keyschedule.h"
#include "state.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace vorlix::engine;

namespace {

// The process id in the names keeps fuzzing processes that run side by side from overwriting each
// other's files.
struct Files {
    std::string input, output;
    Files() {
        const std::string base = "/dev/shm/vorlix-fuzz-" + std::to_string(::getpid());
        input = base + ".in";
        output = base + ".out";
    }
    ~Files() {
        ::unlink(input.c_str());
        ::unlink(output.c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Files files;
    EngineState &s = state();
    if (!s.allocated && !allocate(s)) {
        return 0;
    }
    uint8_t key[64] = {};
    // With 70 bytes of data, 64 become the key and 6 the ciphertext; with 10, the key ends in 54
    // zeros and the ciphertext is empty.
    const size_t key_bytes = size < 64 ? size : 64;
    std::memcpy(key, data, key_bytes);
    FILE *f = std::fopen(files.input.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::fwrite(data + key_bytes, 1, size - key_bytes, f);
    // Closing flushes the buffered bytes; decrypt_file opens the file by its path and must find
    // them there.
    std::fclose(f);
    key_setup(s, key, int32_t(size - key_bytes));
    const int32_t rc = decrypt_file(s, files.input.c_str(), files.output.c_str());
    // -3, -4 and -5 trap too, as both files should open here; -21 to -29 stand for one to nine bad
    // blocks.
    if (rc != 0 && rc != -6 && rc != -7 && rc != -8 && rc != -16 && rc != -17 && rc != -18 &&
        !(rc <= -21 && rc >= -29)) {
        __builtin_trap();
    }
    return 0;
}
