// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - randomness value of byte data.
//
// The value is the plug-in (maximum-likelihood) Shannon entropy of the byte
// values, divided by the entropy that the same estimator gives on average for
// the same number of uniformly random bytes. Dividing by that expectation
// removes the estimator's downward bias at small lengths, so random or
// encrypted data scores about 1.0 at every length (256 bytes as well as
// 256 MiB), compressed data a little lower, and text or code about 0.5 to 0.7.
// Values are clamped to 0..1.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix::randomness {

// Negative results of the file measure.
inline constexpr double kNotFound = -11.0;
inline constexpr double kUnreadable = -12.0;
inline constexpr double kEmpty = -14.0;
inline constexpr double kTooShort = -15.0;

struct Histogram {
    uint64_t counts[256] = {};
    uint64_t total = 0;

    void add(const uint8_t *data, size_t length) noexcept;
};

// Expected plug-in entropy, in bits, of n uniformly random bytes.
double expected_uniform_entropy(uint64_t n) noexcept;

// Randomness value of the bytes counted in h; 0 for fewer than two bytes.
double value(const Histogram &h) noexcept;

// Randomness value of a buffer.
double value(const uint8_t *data, size_t length) noexcept;

// Randomness value of a file's bytes: kNotFound when the file does not exist,
// kUnreadable when it cannot be opened or read (a folder, say), kEmpty for an
// empty file, kTooShort when it holds fewer than min_length bytes.
double file_value(const char *path, int64_t min_length) noexcept;

} // namespace vorlix::randomness
