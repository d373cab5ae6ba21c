// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - purging the input of an in-place operation, and the antivirus
// advice shown before plaintext of watched file types is purged.
#pragma once

#include <QString>

#include <cstdint>

namespace vorlix::operation {

// True for extensions that antivirus software watches: three characters,
// beginning with XL or OV, or one of SHS RTF PPT MSO MDB DOT CPL CLA CBT ADT
// BAT INI SYS SCR EXE DRV DOC DLL COM BIN 386 (any letter case).
bool IsAntivirusWatchedType(const QString &path);

// The texts of the two forms.
QString AntivirusQuestion();
QString PurgeAdviceText(const QString &shownPath, bool encrypting);
inline const QString kDontShowAgain =
    QStringLiteral("Don't display this advice again during this operation.");

// Gives the owner write permission back when it was taken away, then purges
// the file (drive form) through fileutil: purgeValue 1000 after an
// encryption (the input is plaintext), 0 after a decryption. False when the
// purge failed.
bool PurgeFile(const QString &path, int32_t purgeValue);

} // namespace vorlix::operation
