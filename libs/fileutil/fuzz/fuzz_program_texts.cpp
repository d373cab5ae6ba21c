// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - fuzz the program-text reader with whole files.
//
// Checked beyond the sanitizers: the result is a count or one of the
// documented codes, a line named by a code is a line of the file, and gt
// hands out every text zero-terminated within the buffer it is given.
#include "fileutil.h"
#include "fileutil_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    const int32_t r = vorlix::fileutil::load_program_texts(text, size);
    const int32_t lines = int32_t(std::count(text, text + size, '\n')) + 1;
    // The line a code names: damaged, missing, too long, duplicate.
    int32_t line = 0;
    if (r <= -11 && r >= -500) {
        line = -10 - r;
    } else if (r <= -501 && r >= -1000) {
        line = -500 - r;
    } else if (r <= -1001 && r >= -1500) {
        line = -1000 - r;
    } else if (r <= -1501 && r >= -2000) {
        line = -1500 - r;
    } else if (r < 0 && r != -3 && r != -6 && r != -8) {
        __builtin_trap(); // no other code comes from text in memory
    }
    if (line > lines) {
        __builtin_trap();
    }
    char buffer[1024];
    char small[8];
    for (int32_t number = 0; number < 400; ++number) {
        const int32_t n = gt(number, 0, buffer, sizeof buffer, 1);
        if (r <= 0 && n > 0) {
            __builtin_trap(); // a failed load keeps no texts
        }
        if (n > 0 && (n >= int32_t(sizeof buffer) || buffer[n] != '\0')) {
            __builtin_trap();
        }
        const int32_t m = gt(number, 0, small, sizeof small, 1);
        if (m != std::min<int32_t>(n, int32_t(sizeof small) - 1) ||
            (m > 0 && (small[m] != '\0' || std::memcmp(small, buffer, size_t(m)) != 0))) {
            __builtin_trap();
        }
    }
    return 0;
}
