// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - randutil: the randomness value of a file, for the engine's
// plaintext test.
#include "randomness.h"

#include <cstdint>

// Randomness value 0..1 of the file's bytes; -11 not found, -12 unreadable,
// -14 empty, -15 shorter than min_length bytes.
extern "C" __attribute__((visibility("default"))) double
file_randomness(const char *path, int32_t min_length) noexcept {
    if (path == nullptr) {
        return vorlix::randomness::kNotFound;
    }
    return vorlix::randomness::file_value(path, min_length);
}
