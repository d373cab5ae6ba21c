// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - text helpers shared by the setup, the keys and the runner.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>

namespace vorlix::files {

// The encryption word, or its decryption form when decrypting ("Encrypt" /
// "Decrypt", "encrypted" / "decrypted", ...); any other word gives "".
QString TxtEncDec(const QString &word, bool encrypting);

// A path (drive form, "C:\...", split at "\"; any other, split at "/") of
// more than maxLength characters with inner components replaced in place by
// "..." at random until it fits (first and last kept; an empty component,
// from two separators in a row, is left as it is); a path that still does
// not fit is cut to maxLength - 3 characters and "...". uniform01 gives the
// random numbers in [0, 1). Linear in the path's length.
QString ShortenPath(const QString &path, int maxLength, const std::function<double()> &uniform01);
QString ShortenPath(const QString &path, int maxLength);

// A number with the locale's digit grouping, also under the C locale (which
// otherwise groups nothing): 1,234,567 and, with decimals, 1,000.00.
// A date in the locale's short form, but always with four digits of the year
// (02.01.2027, 1/2/2027).
QString ShortDate(const QDate &date);

QString GroupedNumber(int64_t n);
QString GroupedNumber(double value, int decimals);

// The display form of a path: when its second character is ":", the drive
// letter in capitals and the rest in small letters; otherwise unchanged.
QString DisplayForm(const QString &path);

// A name or path as it is shown in messages and report lines: on one line,
// and the same everywhere. Each character that prints badly is written as an
// escape:
//   line feed, carriage return, tab       \n  \r  \t
//   other controls below U+0020, and DEL  \x and two hex digits: \x1b, \x7f
//   C1 controls (U+0080..U+009F), the line and paragraph separators, the
//   marks and controls that reorder text (U+061C, U+200E, U+200F,
//   U+202A..U+202E, U+2066..U+2069) and a lone surrogate
//                                         \u and four hex digits: \u0085, \u202e
// A backslash stays single (so C:\data\ reads as it is) except where what
// follows it would read as an escape: before n, r, t, x, u, another
// backslash or an escaped character it is doubled ("a\\nb" is the name a,
// backslash, n, b). So every shown text stands for exactly one name.
// Everything else is shown as it is.
QString PrintableName(const QString &name);
// The same for a host name or path as its bytes: a byte that is not part of
// valid UTF-8 is shown as \x and two hex digits (\xff).
QString PrintableName(const QByteArray &hostName);

} // namespace vorlix::files
