// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - Windows-1252, our own table.
#include "Windows1252.h"

namespace vorlix::keys {
namespace {

// 0x80..0x9F; 0 marks the five codes that hold no character.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

// Converts between characters and Windows-1252 bytes and upper-cases such bytes. Codes outside
// 0x80 to 0x9F equal their code points, so both conversions need kHigh just for that block, one
// searching it and the other indexing it.
std::optional<uint8_t> ToWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return uint8_t(c);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] != 0 && kHigh[i] == c) {
            return uint8_t(0x80 + i);
        }
    }
    return std::nullopt;
}

char32_t FromWindows1252(uint8_t b) {
    if (b < 0x80 || b >= 0xA0) {
        return b;
    }
    // Byte 0x81 finds a 0 in the table and gives U+FFFD, which ToWindows1252 does not turn back.
    return kHigh[b - 0x80] != 0 ? kHigh[b - 0x80] : char32_t(0xFFFD);
}

uint8_t UpperWindows1252(uint8_t b) {
    if (b >= 'a' && b <= 'z') {
        return uint8_t(b - 32);
    }
    // 0xF7 is the division sign; subtracting 32 would make it the multiplication sign.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) {
        return uint8_t(b - 32);
    }
    // These capitals are not 32 below: 0xFF would become 0xDF, a different letter, instead of
    // 0x9F.
    switch (b) {
    case 0x9A:
        return 0x8A;
    case 0x9C:
        return 0x8C;
    case 0x9E:
        return 0x8E;
    case 0xFF:
        return 0x9F;
    default:
        return b;
    }
}

} // namespace vorlix::keys
