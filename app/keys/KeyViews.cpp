// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the inspection dialog's views of a key.
#include "KeyViews.h"

#include <QCoreApplication>

#include "Windows1252.h"

namespace vorlix::keys {

namespace {
struct KeyViewsTr {
    Q_DECLARE_TR_FUNCTIONS(KeyDialogs)
};
} // namespace

std::array<QString, 4> KeyViewLines(const KeyText &bytes, KeyView view, bool isText) {
    std::array<QString, 4> lines;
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
            const char32_t c = FromWindows1252(b);
            lines[line] += QString::fromUcs4(&c, 1);
        }
        return lines;
    }
    for (size_t i = 0; i < bytes.size() && i < 64; ++i) {
        const uint8_t b = bytes[i];
        QString cell;
        if (isText && b == 0) {
            cell = QStringLiteral("    ");
        } else if (view == KeyView::Decimal) {
            cell = QStringLiteral("%1 ").arg(b, 3);
        } else {
            cell = QStringLiteral(" %1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        }
        lines[i / 16] += cell;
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
