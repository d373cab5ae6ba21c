// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the inspection dialog's views of a key, without widgets.
#pragma once

#include "KeyState.h"

#include <QString>

#include <array>

namespace vorlix::keys {

enum class KeyView { Ascii, Decimal, Hexadecimal };

// Four display lines: ASCII (line breaks end a line, zero bytes skipped), or
// 16 bytes a line in decimal ("%3d ") or hexadecimal (" %02X "); in a text
// key a zero byte shows as four spaces in the numeric views.
std::array<QString, 4> KeyViewLines(const KeyText &bytes, KeyView view, bool isText);

// How the inspection dialog opens for a candidate key.
struct InspectionSetup {
    bool asciiVisible;
    bool randomnessVisible;
    QString randomness; // "Randomness is 0.982."
    KeyView view;
    QString checksum; // "Checksum is 7498."
};
InspectionSetup PrepareInspection(const KeyCandidate &key, double randomnessOfBytes);

} // namespace vorlix::keys
