// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - text helpers shared by the setup, the keys and the runner.
#include "TextHelpers.h"

#include <QLocale>

#include <QStringList>

#include <algorithm>
#include <random>
#include <vector>

namespace vorlix::files {

QString ShortDate(const QDate &date) {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy"))) {
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    }
    return QLocale().toString(date, format);
}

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
    const QChar separator = path.size() >= 2 && path[1] == QLatin1Char(':') ? QLatin1Char('\\')
                                                                             : QLatin1Char('/');
    // The components as spans of the path: a leading separator is dropped, a
    // trailing one ignored.
    const qsizetype first = path.startsWith(separator) ? 1 : 0;
    qsizetype last = path.size();
    if (last > first && path[last - 1] == separator) {
        --last;
    }
    struct Span {
        qsizetype at, size;
    };
    std::vector<Span> parts;
    for (qsizetype at = first;;) {
        qsizetype end = path.indexOf(separator, at);
        if (end < 0 || end > last) {
            end = last;
        }
        parts.push_back({at, end - at});
        if (end >= last) {
            break;
        }
        at = end + 1;
    }
    const int n = int(parts.size());
    if (n == 1) {
        return path;
    }
    // Each component is elided where it stands, so that the work stays
    // linear however many components there are; the length is counted, and
    // the text built once at the end.
    std::vector<char> elided(size_t(n), 0), used(size_t(n), 0);
    qsizetype length = path.size();
    int tries = 0;
    const int lo = 1, hi = n - 2;
    while (hi >= lo) {
        ++tries;
        const int k = std::clamp(int(double(hi - lo + 1) * uniform01()) + lo, lo, hi);
        if (used[size_t(k)] != 0) {
            if (tries > 3 * n) {
                break;
            }
            continue;
        }
        // An empty component stays: "..." in its place would only add.
        if (parts[size_t(k)].size > 0) {
            elided[size_t(k)] = 1;
            length += 3 - parts[size_t(k)].size;
        }
        if (length <= m) {
            break;
        }
        used[size_t(k)] = 1;
    }
    QString work;
    work.reserve(length);
    work += QStringView(path).left(first);
    for (int k = 0; k < n; ++k) {
        if (k > 0) {
            work += separator;
        }
        work += elided[size_t(k)] != 0 ? QStringView(u"...")
                                       : QStringView(path).mid(parts[size_t(k)].at,
                                                               parts[size_t(k)].size);
    }
    work += QStringView(path).mid(last);
    // A path that fits is shown whole, its last folder included; only one
    // that elision could not bring down to m is cut, with "..." at its end.
    if (work.size() <= m) {
        return work;
    }
    // Cut between characters, never inside a surrogate pair.
    qsizetype keep = m - 3;
    if (work[keep - 1].isHighSurrogate()) {
        --keep;
    }
    return work.left(keep) + QStringLiteral("...");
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

namespace {

// One unit of a shown name: a character, or a byte that is no part of
// valid UTF-8.
struct Unit {
    char32_t c;
    bool rawByte;
};

// The escape of a unit that prints badly; empty for one shown as it is.
QString EscapeOf(const Unit &u) {
    const auto hex = [](uint32_t v, int digits) {
        return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0'));
    };
    if (u.rawByte) {
        return QStringLiteral("\\x") + hex(u.c, 2);
    }
    switch (u.c) {
    case U'\n':
        return QStringLiteral("\\n");
    case U'\r':
        return QStringLiteral("\\r");
    case U'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    if (u.c < 0x20 || u.c == 0x7f) {
        return QStringLiteral("\\x") + hex(u.c, 2);
    }
    const bool c1 = u.c >= 0x80 && u.c <= 0x9f;
    const bool separator = u.c == 0x2028 || u.c == 0x2029;
    const bool reordering = u.c == 0x061c || u.c == 0x200e || u.c == 0x200f ||
                            (u.c >= 0x202a && u.c <= 0x202e) || (u.c >= 0x2066 && u.c <= 0x2069);
    const bool surrogate = u.c >= 0xd800 && u.c <= 0xdfff;
    if (c1 || separator || reordering || surrogate) {
        return QStringLiteral("\\u") + hex(u.c, 4);
    }
    return QString();
}

QString Shown(const std::vector<Unit> &units) {
    QString out;
    out.reserve(qsizetype(units.size()));
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit &u = units[i];
        if (const QString e = EscapeOf(u); !e.isEmpty()) {
            out += e;
            continue;
        }
        if (u.c == U'\\' && i + 1 < units.size()) {
            const Unit &next = units[i + 1];
            const bool readsAsEscape =
                !next.rawByte && (next.c == U'n' || next.c == U'r' || next.c == U't' ||
                                  next.c == U'x' || next.c == U'u' || next.c == U'\\');
            if (readsAsEscape || !EscapeOf(next).isEmpty()) {
                out += QLatin1Char('\\');
            }
        }
        if (QChar::requiresSurrogates(u.c)) {
            out += QChar(QChar::highSurrogate(u.c));
            out += QChar(QChar::lowSurrogate(u.c));
        } else {
            out += QChar(char16_t(u.c));
        }
    }
    return out;
}

} // namespace

QString PrintableName(const QString &name) {
    std::vector<Unit> units;
    units.reserve(size_t(name.size()));
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name[i + 1].unicode())) {
            units.push_back({QChar::surrogateToUcs4(c, name[i + 1].unicode()), false});
            ++i;
        } else {
            units.push_back({c, false}); // a lone surrogate is escaped
        }
    }
    return Shown(units);
}

QString PrintableName(const QByteArray &hostName) {
    std::vector<Unit> units;
    units.reserve(size_t(hostName.size()));
    const auto *b = reinterpret_cast<const uint8_t *>(hostName.constData());
    const size_t n = size_t(hostName.size());
    for (size_t i = 0; i < n;) {
        // The shortest form of one character, as UTF-8 allows it (no
        // surrogates, nothing above U+10FFFF); else one raw byte.
        const uint8_t lead = b[i];
        size_t length = 0;
        char32_t c = 0, least = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            c = lead & 0x1f;
            least = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            c = lead & 0x0f;
            least = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            c = lead & 0x07;
            least = 0x10000;
        }
        bool valid = length > 0 && i + length <= n;
        for (size_t j = 1; valid && j < length; ++j) {
            valid = (b[i + j] & 0xc0) == 0x80;
            c = (c << 6) | (b[i + j] & 0x3f);
        }
        valid = valid && c >= least && c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff);
        if (valid) {
            units.push_back({c, false});
            i += length;
        } else {
            units.push_back({lead, true});
            ++i;
        }
    }
    return Shown(units);
}

} // namespace vorlix::files
