// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - random numbers from the kernel's generator (getrandom), for new
// keys: the random keyfile and the reliability test's test keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vorlix::keys {

// Fills out with n bytes. Every key the program makes draws through one; the
// program's is KernelRandomBytes, tests give scripted ones.
using RandomSource = std::function<void(uint8_t *out, size_t n)>;

// n bytes from getrandom (blocking until the kernel's pool is ready, which it
// is long before a desktop session starts). A failing generator ends the
// program: a key must never fall back to something weaker.
void KernelRandomBytes(uint8_t *out, size_t n);

// A whole number drawn uniformly from 0..bound-1 (bound 1 to 256), one byte
// per draw: a byte at or above the largest multiple of bound is drawn
// again, so that no value is favoured.
uint32_t UniformBelow(uint32_t bound, const RandomSource &source);

} // namespace vorlix::keys
