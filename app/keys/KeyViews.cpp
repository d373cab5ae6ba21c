// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the inspection dialog's views of a key.
#include "KeyViews.h"

#include <QCoreApplication>

#include "Windows1252.h"
#include "secure_wipe.h"

#include <cstdio>

namespace vorlix::keys {

namespace {
struct KeyViewsTr {
    Q_DECLARE_TR_FUNCTIONS(KeyDialogs)
};
} // namespace

std::array<QString, 4> KeyViewLines(const KeyText &bytes, KeyView view, bool isText) {
    // Each line is built in one buffer of its final size, and no cell is a
    // string of its own: the key leaves no stray copies behind (the dialog
    // wipes the lines it shows).
    std::array<QString, 4> lines;
    for (QString &line : lines) {
        line.reserve(64);
    }
    if (view == KeyView::Ascii) {
        size_t line = 0;
        for (size_t i = 0; i < bytes.size() && line < 4; ++i) {
            const uint8_t b = bytes[i];
            if (b == 0) {
                continue;
            }
            if (b == 13) {
                ++line;
                ++i; // the line feed after it
                continue;
            }
            lines[line] += QChar(char16_t(FromWindows1252(b))); // all of them in the BMP
        }
        return lines;
    }
    for (size_t i = 0; i < bytes.size() && i < 64; ++i) {
        const uint8_t b = bytes[i];
        char cell[8] = "    ";
        if (!(isText && b == 0)) {
            std::snprintf(cell, sizeof cell, view == KeyView::Decimal ? "%3u " : " %02X ",
                          unsigned(b));
        }
        lines[i / 16] += QLatin1String(cell);
        secure_wipe(cell, sizeof cell);
    }
    return lines;
}

InspectionSetup PrepareInspection(const KeyCandidate &key, double randomnessOfBytes) {
    InspectionSetup s{};
    if (key.IsApparentlyRandom) {
        s.randomnessVisible = true;
        s.randomness = KeyViewsTr::tr("Randomness is %1.").arg(randomnessOfBytes, 0, 'f', 3);
        s.asciiVisible = false;
        s.view = KeyView::Decimal;
    } else {
        s.randomnessVisible = false;
        s.asciiVisible = key.IsText;
        s.view = key.IsText ? KeyView::Ascii : KeyView::Decimal;
    }
    const KeyText normalised = NormaliseKey(key.KeyBytes.data(), key.KeyBytes.size());
    s.checksum =
        KeyViewsTr::tr("Checksum is %1.").arg(KeyChecksum(normalised.data(), normalised.size()));
    return s;
}

} // namespace vorlix::keys
