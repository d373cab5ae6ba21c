// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - file specifications, name matching and output names.
//
// A specification is a file name without a folder: one name, "*.*", "*.ext"
// or a pattern with "*" and "?". Names split into base and extension at
// their last dot only. Paths use the program's drive form, C:\folder\name.
// All functions are pure: no file access.
#pragma once

#include <QString>

#include <cstdint>

namespace vorlix::files {

// True when s holds "?" or "*".
bool HasWildcards(const QString &s);

// Whether a file name matches a specification. A name holding "?", "*", ":"
// or "\" never matches.
bool MatchesSpec(const QString &name, const QString &spec, bool caseSensitive);
// Whether a name that MatchesSpec refuses for holding "?", "*", ":" or ""
// would match with those as plain characters: a file the program cannot
// handle but must not pass over in silence.
bool UnhandledNameMatches(const QString &name, const QString &spec);

// The matcher of one part (base or extension). "*" takes the first
// occurrence of the next literal character; there is no backtracking.
bool MatchPart(const QString &text, const QString &pattern, bool caseSensitive);

// Removes from s every character that occurs in set.
void StripChars(QString &s, const QString &set);

struct DerivedName {
    QString name;   // empty when status is negative
    int16_t status; // 0 derived; 1 same as input; -1 empty input; -2 empty
                    // spec; -3 input with wildcards; -4 empty result
};

// The output name for inputName under outputSpec.
DerivedName DeriveOutputName(const QString &inputName, const QString &outputSpec);

// Applies one part of an output specification to one part of a name, position
// by position: "?" takes the name's character at its position (or vanishes
// past the name's end); "*" takes the rest of the name from its position.
QString ApplyPattern(const QString &name, const QString &pattern);

// The path up to and including its last "\"; empty when it has none. With
// normaliseCase, a result whose second character is ":" gets its drive
// letter upper-cased and the rest lower-cased.
QString FolderOf(const QString &path, bool normaliseCase);

// The part after the last "\"; empty when there is none.
QString FileNameOf(const QString &path, bool lowerCase);

// The text after the last "." of the file-name part (the whole path when it
// has no "\"); empty when that part has no dot.
QString ExtensionOf(const QString &path, bool lowerCase);

// True when an output specification could name a file outside its folder.
bool LeavesItsFolder(const QString &outputSpec);

} // namespace vorlix::files
