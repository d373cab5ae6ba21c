// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - file specifications, matching and output names.
#include "FileSpec.h"

#include <gtest/gtest.h>

namespace vorlix::files {
namespace {

// Checks on plain text, without a disk, how a specification selects file names and how it turns an
// input name into an output name. MatchesSpec judges a whole name, MatchPart one text against one
// pattern. DeriveOutputName gives a name and a status, and the fill rule it shows for each part is
// the one ApplyPattern is tested for alone. The last test covers the helpers that take paths
// apart.
TEST(FileSpec, MatchesSpecCases) {
    // "*.*" also takes names without an extension, while "*" and "*." take only those. Names
    // holding a colon, a backslash or a wildcard fail even against "*.*", because such characters
    // have a meaning of their own in paths and specifications.
    const struct {
        const char *name, *spec;
        bool expected;
    } cases[] = {
        {"Report.TXT", "*.txt", true},  {"readme", "*.txt", false},
        {"readme", "*.*", true},        {"readme.txt", "*", false},
        {"readme", "*", true},          {"a.b.z", "*.z", true},
        {"report.txt", "*.*", true},    {"report.doc", "a*.d*", false},
        {"a1.doc", "a*.d*", true},      {"abc", "abc", true},
        {"abc", "ab?", true},           {"ab", "ab?", false},
        {"readme", "*.", true},         {"readme", "readme.*", true},
        {"readme", "readme.t*", false}, {"x:y.txt", "*.*", false},
        {"a\\b.txt", "*.*", false},     {"a?.txt", "*.*", false},
        {"a*.txt", "*.*", false},       {"data.tar.gz", "*.tar.gz", true},
        {"data.tar.gz", "*.gz", true},  {"ÄRGER.TXT", "ärger.txt", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MatchesSpec(QString::fromUtf8(c.name), QString::fromUtf8(c.spec), false),
                  c.expected)
            << c.name << " against " << c.spec;
    }
    // The table above runs with case ignored, for Ä and ä too; true makes case count.
    EXPECT_FALSE(MatchesSpec("Report.TXT", "*.txt", true));
    EXPECT_TRUE(MatchesSpec("Report.txt", "R*.txt", true));
}

TEST(FileSpec, MatchPartHasNoBacktracking) {
    // A star is not tried again with a longer stretch. In "abcbc" against "*bc" it settles on the
    // first "bc", and the second is left over, so the match fails. An empty pattern takes any
    // text, yet "abc" does not take "abcd".
    const struct {
        const char *text, *pattern;
        bool expected;
    } cases[] = {
        {"xb", "*?b", false},   {"xbb", "*?b", true}, {"", "***", true},    {"", "*?", false},
        {"abc", "", true},      {"abc", "a*", true},  {"abc", "*c", true},  {"abcbc", "*bc", false},
        {"abc", "a?c", true},   {"ab", "a?c", false}, {"ABC", "abc", true}, {"abc", "abcd", false},
        {"abcd", "abc", false}, {"aXb", "a*b", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MatchPart(c.text, c.pattern, false), c.expected)
            << "\"" << c.text << "\" against \"" << c.pattern << "\"";
    }
}

TEST(FileSpec, OutputNamesOfTheExamplesTable) {
    const char *inputs[] = {"report.txt", "a1.doc", "x"};
    // Columns follow the order of inputs. With "a*.e*", report.txt becomes aeport.ext: each letter
    // replaces the first character of its part and the star brings the rest. x has no extension,
    // so only the e is left after the dot.
    const struct {
        const char *spec;
        const char *out[3];
        int16_t status[3];
    } rows[] = {
        {"*.enc", {"report.enc", "a1.enc", "x.enc"}, {0, 0, 0}},
        {"a*.e*", {"aeport.ext", "a1.eoc", "a.e"}, {0, 0, 0}},
        {"*.", {"report", "a1", "x"}, {0, 0, 1}},
        {".enc", {".enc", ".enc", ".enc"}, {0, 0, 0}},
    };
    for (const auto &row : rows) {
        for (int i = 0; i < 3; ++i) {
            const DerivedName d = DeriveOutputName(inputs[i], row.spec);
            EXPECT_EQ(d.name, QString(row.out[i])) << inputs[i] << " with " << row.spec;
            EXPECT_EQ(d.status, row.status[i]) << inputs[i] << " with " << row.spec;
        }
    }
}

TEST(FileSpec, OutputNameStatuses) {
    // Status 0 is a new name and 1 a name equal to the input, which would put the output onto its
    // source. Below zero the name is empty: -1 for a blank input, -2 for a blank specification, -3
    // for wildcards in the input, -4 when nothing is left of the result. Spaces around both
    // arguments are dropped.
    const struct {
        const char *input, *spec, *name;
        int16_t status;
    } cases[] = {
        {"notes", "*.*", "notes", 1},
        {"report.txt", "*.txt", "report.txt", 1},
        {"", "*.enc", "", -1},
        {"   ", "*.enc", "", -1},
        {"report.txt", " ", "", -2},
        {"re?ort.txt", "*.enc", "", -3},
        {"rep*.txt", "*.enc", "", -3},
        {"report.txt", ".", "", -4},
        {"report.txt", "all", "all", 0},
        {" report.txt ", " *.enc ", "report.enc", 0},
        {"notes", "*.enc", "notes.enc", 0},
        {"a.b.c", "*.d", "a.b.d", 0},
    };
    for (const auto &c : cases) {
        const DerivedName d = DeriveOutputName(c.input, c.spec);
        EXPECT_EQ(d.status, c.status) << "\"" << c.input << "\" with \"" << c.spec << "\"";
        EXPECT_EQ(d.name, QString(c.name)) << "\"" << c.input << "\" with \"" << c.spec << "\"";
    }
}

TEST(FileSpec, ApplyPatternPositionByPosition) {
    const struct {
        const char *name, *pattern, *expected;
    } cases[] = {
        {"ab", "x???", "xb"},  {"report", "a*", "aeport"}, {"txt", "e*", "ext"},
        {"abc", "???", "abc"}, {"abc", "?x*", "axc"},      {"abc", "plain", "plain"},
        {"", "e*", "e"},       {"ab", "*", "ab"},          {"abcdef", "??*", "abcdef"},
        {"abc", "*?", "abc"},  {"a", "?b?", "ab"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ApplyPattern(c.name, c.pattern), QString(c.expected))
            << c.name << " with " << c.pattern;
    }
}

TEST(FileSpec, PathParts) {
    EXPECT_EQ(FolderOf("C:\\Data\\Report.TXT", false), "C:\\Data\\");
    // With true the folder comes back in lower case with a capital drive letter; a network path
    // keeps its capitals.
    EXPECT_EQ(FolderOf("c:\\Data\\Report.TXT", true), "C:\\data\\");
    EXPECT_EQ(FolderOf("Report.TXT", true), "");
    EXPECT_EQ(FolderOf("\\\\Server\\Share\\x", true), "\\\\Server\\Share\\");
    EXPECT_EQ(FileNameOf("C:\\Data\\Report.TXT", false), "Report.TXT");
    EXPECT_EQ(FileNameOf("C:\\Data\\Report.TXT", true), "report.txt");
    // Without a separator the answer is empty, not the text itself, so a bare name has to be
    // handled by the caller.
    EXPECT_EQ(FileNameOf("Report.TXT", false), "");
    EXPECT_EQ(FileNameOf("C:\\Data\\", false), "");
    // The dot in Da.ta belongs to a folder and does not count; in archive.tar.GZ the last dot
    // decides.
    EXPECT_EQ(ExtensionOf("C:\\Da.ta\\Report.TXT", true), "txt");
    EXPECT_EQ(ExtensionOf("C:\\Da.ta\\Report", true), "");
    EXPECT_EQ(ExtensionOf("archive.tar.GZ", false), "GZ");
    QString s = "a*b?c*";
    StripChars(s, "*?");
    EXPECT_EQ(s, "abc");
    EXPECT_TRUE(HasWildcards("a?"));
    EXPECT_TRUE(HasWildcards("*"));
    EXPECT_FALSE(HasWildcards("plain.txt"));
}

} // namespace
} // namespace vorlix::files
