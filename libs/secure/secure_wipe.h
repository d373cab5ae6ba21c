// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - overwriting secrets in memory.
#pragma once

#include <cstddef>
#include <cstring>

namespace vorlix {

// Overwrites n bytes at p with zeros in a way the compiler keeps: the empty
// asm tells it that the memory is read afterwards.
inline void secure_wipe(void *p, size_t n) noexcept {
    if (p != nullptr && n != 0) {
        std::memset(p, 0, n);
        __asm__ __volatile__("" : : "r"(p) : "memory");
    }
}

} // namespace vorlix
