// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - key text is Windows-1252 bytes, as on the system the file format
// comes from, so that a key typed here gives the same bytes there.
#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>

namespace vorlix::keys {

// The Windows-1252 byte of a character; nothing when it has none.
std::optional<uint8_t> ToWindows1252(char32_t c);
// The character of a Windows-1252 byte (U+FFFD for the five unused codes).
char32_t FromWindows1252(uint8_t b);
// Upper case within Windows-1252: a-z, 0xE0-0xFE except 0xF7, and 0x9A,
// 0x9C, 0x9E, 0xFF; every other byte (0xB5 and 0xDF too) stays.
uint8_t UpperWindows1252(uint8_t b);

} // namespace vorlix::keys
