// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - a command-line driver for the format checks:
//   vorlix_engine_cli enc|dec KEYHEX INPUT OUTPUT   prints the result code
//   vorlix_engine_cli seed-offset                    prints the filler seed offset
//   vorlix_engine_cli path                           prints the code path taken:
//                                                    portable|avx2|avx512 and the threads
#include "file_loops.h"
#include "keyschedule.h"
#include "state.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

using namespace vorlix::engine;

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "seed-offset") == 0) {
        std::printf("%u\n", kFillerSeedOffset);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "path") == 0) {
        EngineState &s = state();
        if (!allocate(s)) {
            return 3;
        }
        const char *lanes[] = {"portable", "avx2", "avx512"};
        std::printf("%s %d\n", lanes[int(s.md5_lanes)], s.threads);
        release(s);
        return 0;
    }
    if (argc != 5 || std::strlen(argv[2]) != 128) {
        std::fprintf(stderr, "usage: %s enc|dec KEYHEX INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    uint8_t key[64];
    for (int i = 0; i < 64; ++i) {
        unsigned v;
        if (std::sscanf(argv[2] + 2 * i, "%2x", &v) != 1) {
            return 2;
        }
        key[i] = uint8_t(v);
    }
    struct stat st {};
    const int32_t length = ::stat(argv[3], &st) == 0 ? int32_t(st.st_size) : 0;
    EngineState &s = state();
    if (!allocate(s)) {
        return 3;
    }
    key_setup(s, key, length);
    const bool enc = std::strcmp(argv[1], "enc") == 0;
    const int32_t rc = enc ? encrypt_file(s, argv[3], argv[4]) : decrypt_file(s, argv[3], argv[4]);
    release(s);
    std::printf("%d\n", rc);
    return 0;
}
