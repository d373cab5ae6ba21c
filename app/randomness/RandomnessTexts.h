// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - how the randomness report writes its numbers.
#pragma once

#include "TextHelpers.h"

#include <QLocale>
#include <QString>

#include <cstdint>

namespace vorlix::randomness {

// A whole number with the locale's digit grouping; the C locale groups as
// English does ("1,000").
inline QString GroupedNumber(int64_t n) {
    return files::GroupedNumber(n);
}

// A randomness value with three decimals ("0.934").
inline QString ValueText(double r) {
    return QLocale().toString(r, 'f', 3);
}

} // namespace vorlix::randomness
