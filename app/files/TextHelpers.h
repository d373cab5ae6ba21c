// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - text helpers shared by the setup, the keys and the runner.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace vorlix::files {

// The encryption word, or its decryption form when decrypting ("Encrypt" /
// "Decrypt", "encrypted" / "decrypted", ...); any other word gives "".
QString TxtEncDec(const QString &word, bool encrypting);

// A path (drive form, split at "\", or host form, split at "/") of more than
// maxLength characters with inner components replaced by
// "..." at random until it fits (first and last kept); a path that still does
// not fit is cut to maxLength - 3 characters and "...". uniform01 gives the
// random numbers in [0, 1).
QString ShortenPath(const QString &path, int maxLength, const std::function<double()> &uniform01);
QString ShortenPath(const QString &path, int maxLength);

// A number with the locale's digit grouping, also under the C locale (which
// otherwise groups nothing): 1,234,567 and, with decimals, 1,000.00.
QString GroupedNumber(int64_t n);
QString GroupedNumber(double value, int decimals);

// The display form of a path: when its second character is ":", the drive
// letter in capitals and the rest in small letters; otherwise unchanged.
QString DisplayForm(const QString &path);

} // namespace vorlix::files
