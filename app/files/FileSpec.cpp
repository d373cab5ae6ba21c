// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - file specifications, name matching and output names.
#include "FileSpec.h"

#include "TextHelpers.h"

#include <vector>

namespace vorlix::files {
namespace {

// Base and extension of a name split at its last dot; the dot belongs to
// neither. Without a dot the extension is empty.
struct Split {
    QString base, ext;
    // Tells "name." from "name": both have an empty ext, but MatchesSpec treats a name with a dot
    // differently from one without.
    bool dot;
};

Split SplitAtLastDot(const QString &s) {
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return {s, QString(), false};
    }
    // "a.tar.gz" gives "a.tar" and "gz"; ".profile" gives an empty base and "profile".
    return {s.left(dot), s.mid(dot + 1), true};
}

} // namespace

bool HasWildcards(const QString &s) {
    return s.contains(QLatin1Char('?')) || s.contains(QLatin1Char('*'));
}

void StripChars(QString &s, const QString &set) {
    QString kept;
    kept.reserve(s.size());
    for (QChar c : s) {
        if (!set.contains(c)) {
            kept.append(c);
        }
    }
    s = kept;
}

// Walks text and pattern together, i in the text and j in the pattern. Each round returns or moves
// j forward, so the loop ends. Case is dropped by lower-casing both sides beforehand.
bool MatchPart(const QString &textIn, const QString &patternIn, bool caseSensitive) {
    const QString text = caseSensitive ? textIn : textIn.toLower();
    const QString pattern = caseSensitive ? patternIn : patternIn.toLower();
    if (text == pattern) {
        return true;
    }
    // An empty part asks for nothing, so the specification "report." also matches "report.txt".
    if (pattern.isEmpty()) {
        return true;
    }
    // Only stars can match an empty text, since "?" needs a character to take.
    if (text.isEmpty()) {
        for (QChar c : pattern) {
            if (c != QLatin1Char('*')) {
                return false;
            }
        }
        return true;
    }
    // For each place in the pattern, the first character there or after it
    // that is no wildcard: what a "*" looks for. Found in one pass, when the
    // first "*" is met, so that a pattern of many stars costs its length.
    std::vector<qsizetype> literalFrom;
    qsizetype i = 0, j = 0;
    for (;;) {
        const bool textLeft = i < text.size();
        // The pattern is used up, so the match holds only if the text is too: "ab" does not match
        // "a".
        if (j >= pattern.size()) {
            return !textLeft;
        }
        const QChar pch = pattern[j];
        if (pch == QLatin1Char('?')) {
            if (!textLeft) {
                return false;
            }
            ++i;
            ++j;
        } else if (pch == QLatin1Char('*')) {
            // Being empty doubles as the sign that the table is not built yet. The extra last
            // entry stays -1, so the step below can read k + 1 at the pattern's last character.
            if (literalFrom.empty()) {
                literalFrom.assign(size_t(pattern.size()) + 1, -1);
                // Filled from the right, each wildcard inheriting its neighbour's answer: "a*?b"
                // gives 0, 3, 3, 3, -1.
                for (qsizetype k = pattern.size() - 1; k >= 0; --k) {
                    const bool wildcard =
                        pattern[k] == QLatin1Char('*') || pattern[k] == QLatin1Char('?');
                    literalFrom[size_t(k)] = wildcard ? literalFrom[size_t(k) + 1] : k;
                }
            }
            const qsizetype literal = literalFrom[size_t(j)];
            if (literal < 0) {
                return true;
            }
            const QChar x = pattern[literal];
            // Stops on the first x without taking it; the following rounds match from there. That
            // choice is final: "aab" fails "*ab", because the star stops at the first "a" and the
            // "b" then meets the second.
            while (i < text.size() && text[i] != x) {
                ++i;
            }
            if (i >= text.size()) {
                return false;
            }
            ++j;
        } else {
            if (!textLeft || pch != text[i]) {
                return false;
            }
            ++i;
            ++j;
        }
    }
}

bool MatchesSpec(const QString &name, const QString &spec, bool caseSensitive) {
    for (QChar c : name) {
        if (c == QLatin1Char('?') || c == QLatin1Char('*') || c == QLatin1Char(':') ||
            c == QLatin1Char('\\')) {
            return false;
        }
    }
    const Split n = SplitAtLastDot(name);
    const Split p = SplitAtLastDot(spec);
    QString nameBase = n.base, nameExt = n.ext, specBase = p.base, specExt = p.ext;
    // A name without a dot passes a dotted specification only when its extension is empty or all
    // stars: "README" matches "*.*" but neither "*.txt" nor "*.?".
    if (p.dot && !n.dot) {
        QString rest = p.ext;
        StripChars(rest, QStringLiteral("*"));
        if (!rest.isEmpty()) {
            return false;
        }
        specExt.clear();
    } else if (n.dot && !p.dot) {
        // The reverse case: "*" alone does not match "a.txt".
        return false;
    }
    return MatchPart(nameBase, specBase, caseSensitive) &&
           MatchPart(nameExt, specExt, caseSensitive);
}

// Swaps each refused character for "_" so that MatchesSpec gets past its first check; the length
// stays the same, so "?" still counts right. The replacement character also marks a name as
// unhandled, since QString::fromUtf8 puts it where bytes are not valid UTF-8.
bool UnhandledNameMatches(const QString &name, const QString &spec) {
    QString plain = name;
    bool unhandled = false;
    for (QChar &c : plain) {
        if (c == QLatin1Char('?') || c == QLatin1Char('*') || c == QLatin1Char(':') ||
            c == QLatin1Char('\\')) {
            c = QLatin1Char('_');
            unhandled = true;
        }
    }
    return (unhandled || plain.contains(QChar::ReplacementCharacter)) &&
           MatchesSpec(plain, spec, false);
}

// Resolves the leftmost wildcard on each round. With the name "report", "?x*" becomes "rx*" and
// then "rxport".
QString ApplyPattern(const QString &name, const QString &pattern) {
    QString work = pattern;
    for (;;) {
        const qsizetype star = work.indexOf(QLatin1Char('*'));
        const qsizetype query = work.indexOf(QLatin1Char('?'));
        if (star < 0 && query < 0) {
            return work;
        }
        // Whatever follows the star in the pattern is dropped: "*_old" on "report" gives "report".
        if (star >= 0 && (query < 0 || star < query)) {
            // Position k (from 1) of the "*": the name from its k-th character.
            return work.left(star) + name.mid(star);
        }
        if (name.size() <= query) {
            work.remove(query, 1);
        } else {
            // The name must hold no "?", or the character put in would be found again and the loop
            // would not end. DeriveOutputName refuses names with wildcards before it calls this.
            work[query] = name[query];
        }
    }
}

DerivedName DeriveOutputName(const QString &inputNameIn, const QString &outputSpecIn) {
    const QString inputName = inputNameIn.trimmed();
    const QString spec = outputSpecIn.trimmed();
    if (inputName.isEmpty()) {
        return {QString(), -1};
    }
    if (spec.isEmpty()) {
        return {QString(), -2};
    }
    if (HasWildcards(inputName)) {
        return {QString(), -3};
    }
    const qsizetype dot = spec.lastIndexOf(QLatin1Char('.')); // from 0; -1 none
    const bool specHasDot = dot >= 0;
    // A leading dot means no base is wanted: ".bak" turns "a.txt" into ".bak". A specification
    // without a dot is all base, so "b" turns "a.txt" into "b", without an extension.
    const bool specBaseUsed = specHasDot ? dot > 0 : true;
    const bool specExtUsed = specHasDot && dot + 1 < spec.size();
    const Split s = SplitAtLastDot(spec);
    const Split in = SplitAtLastDot(inputName);

    QString out;
    if (specBaseUsed) {
        out = ApplyPattern(in.base, s.base);
    }
    if (specHasDot) {
        out += QLatin1Char('.');
    }
    if (specExtUsed) {
        out += ApplyPattern(in.ext, s.ext);
    }
    // Drops the dot left over when the extension came out empty: "*.*" on "README" first gives
    // "README." and then "README", with status 1.
    if (out.endsWith(QLatin1Char('.'))) {
        out.chop(1);
    }
    // Reached by the specification ".", whose lone dot was just removed.
    if (out.isEmpty()) {
        return {QString(), -4};
    }
    // The comparison is case-sensitive and uses the trimmed input name.
    return {out, int16_t(out == inputName ? 1 : 0)};
}

QString FolderOf(const QString &path, bool normaliseCase) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    if (slash < 0) {
        return QString();
    }
    const QString folder = path.left(slash + 1);
    return normaliseCase ? DisplayForm(folder) : folder;
}

QString FileNameOf(const QString &path, bool lowerCase) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    if (slash < 0) {
        return QString();
    }
    const QString name = path.mid(slash + 1);
    return lowerCase ? name.toLower() : name;
}

QString ExtensionOf(const QString &path, bool lowerCase) {
    // Without a "\" the index is -1, so mid starts at 0 and takes the whole path. Cutting the
    // folder off first keeps a dot in a folder name from being taken for the extension's.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return QString();
    }
    const QString ext = name.mid(dot + 1);
    return lowerCase ? ext.toLower() : ext;
}

bool LeavesItsFolder(const QString &outputSpec) {
    // "/" counts as well as "\", because it separates folders on the host.
    return outputSpec.contains(QLatin1Char('\\')) || outputSpec.contains(QLatin1Char('/'));
}

} // namespace vorlix::files
