// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - text helpers shared by the setup, the keys and the runner.
#include "TextHelpers.h"

#include <QLocale>

#include <QStringList>

#include <random>
#include <set>

namespace vorlix::files {

QString TxtEncDec(const QString &word, bool encrypting) {
    static const char *const kWords[][2] = {
        {"Encrypt", "Decrypt"},       {"encrypt", "decrypt"},       {"Encryption", "Decryption"},
        {"encryption", "decryption"}, {"Encrypted", "Decrypted"},   {"encrypted", "decrypted"},
        {"Encrypting", "Decrypting"}, {"encrypting", "decrypting"},
    };
    for (const auto &w : kWords) {
        if (word == QLatin1String(w[0])) {
            return QLatin1String(encrypting ? w[0] : w[1]);
        }
    }
    return QString();
}

QString ShortenPath(const QString &path, int m, const std::function<double()> &uniform01) {
    if (m < 5 || path.size() <= m) {
        return path;
    }
    // Drive-form paths are split at "\", host paths at "/".
    const QChar separator =
        path.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    QString trimmed = path;
    if (trimmed.startsWith(separator)) {
        trimmed.remove(0, 1);
    }
    if (trimmed.endsWith(separator)) {
        trimmed.chop(1);
    }
    const QStringList parts = trimmed.split(separator);
    const int n = int(parts.size());
    if (n == 1) {
        return path;
    }
    QString work = path;
    std::set<int> used;
    int tries = 0;
    const int lo = 1, hi = n - 2;
    while (hi >= lo) {
        ++tries;
        const int k = int(double(hi - lo + 1) * uniform01()) + lo;
        if (used.count(k) != 0) {
            if (tries > 3 * n) {
                break;
            }
            continue;
        }
        const qsizetype at = work.indexOf(parts[k]);
        if (at >= 0) {
            work.replace(at, parts[k].size(), QStringLiteral("..."));
        }
        if (work.size() <= m) {
            break;
        }
        used.insert(k);
    }
    // A path that fits is shown whole, its last folder included; only one
    // that elision could not bring down to m is cut, with "..." at its end.
    if (work.size() <= m) {
        return work;
    }
    return work.left(m - 3) + QStringLiteral("...");
}

QString ShortenPath(const QString &path, int maxLength) {
    static std::mt19937 rng(std::random_device{}());
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    return ShortenPath(path, maxLength, [&] { return uniform(rng); });
}

namespace {

QLocale NumberLocale() {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

QString GroupedNumber(int64_t n) {
    return NumberLocale().toString(qlonglong(n));
}

QString GroupedNumber(double value, int decimals) {
    return NumberLocale().toString(value, 'f', decimals);
}

QString DisplayForm(const QString &path) {
    if (path.size() >= 2 && path[1] == QLatin1Char(':')) {
        return path.left(1).toUpper() + path.mid(1).toLower();
    }
    return path;
}

} // namespace vorlix::files
