// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - generator bytes and shuffle indexes in batches.
//
// Generator A is a linear congruential generator, so eight consecutive
// states advance together by one jump-ahead multiplier (a^8, c(a^7+...+1))
// in vector lanes. The shuffle indexes are reduced eight at a time. Each
// comes built for AVX2 and for the baseline processor; wide chooses.
#pragma once

#include "generators.h"

namespace vorlix::engine {

// The next n bytes of generator A, exactly as n calls of g.a() give them.
void fill_a(Generators &g, uint8_t *out, size_t n, bool wide) noexcept;

// The shuffle indexes of m bytes (2 <= m <= 400) from their draws in draw
// order (b[t], a[t] for p = m-1-t): index[p - 1] = (256 b[t] + a[t]) mod (p + 1).
void shuffle_indexes(const uint8_t *b, const uint8_t *a, uint32_t m, uint16_t *index,
                     bool wide) noexcept;

} // namespace vorlix::engine
