// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the text helpers: function words, shortened paths, display form.
#include "FilesTestSupport.h"

#include "TextHelpers.h"

#include <iterator>
#include <random>
#include <set>

namespace vorlix::files {
namespace {

// Checks the helpers that prepare words, paths and file names for showing to the user. ShortenPath
// fits a path into a limit by putting "..." for inner folders, and cuts the text where that cannot
// help. PrintableName turns any name into one line that can be read back, which a table of cases
// and then a random round trip through ReadBack confirm. ShortenPath takes its random source as an
// optional argument, so tests can fix which folders go.
TEST(TextHelpers, TxtEncDecTurnsTheEncryptionFamily) {
    EXPECT_EQ(TxtEncDec("Encryption", false), "Decryption");
    EXPECT_EQ(TxtEncDec("encrypting", false), "decrypting");
    EXPECT_EQ(TxtEncDec("Encrypted", true), "Encrypted");
    // A word outside the family gives an empty text, even when the encryption form is asked for.
    EXPECT_EQ(TxtEncDec("Key", true), "");
}

TEST(TextHelpers, ShortenPathKeepsFirstAndLastAndVaries) {
    const QString path =
        "C:\\Documents\\Projects\\Archive2025\\Quarterly\\Reports\\Finance\\Final\\";
    // The two lengths are asserted because the limit of 70 has to fall between them: this path
    // must stay whole and the longer one must be shortened.
    ASSERT_EQ(path.size(), 66);
    const QString longer = path + "Summary1\\";
    ASSERT_EQ(longer.size(), 75);
    std::set<QString> seen;
    // The folder to go is drawn at random here, so one run proves little: all 50 must keep the
    // rules, and together they must show more than one result.
    for (int i = 0; i < 50; ++i) {
        const QString s = ShortenPath(longer, 70);
        EXPECT_LE(s.size(), 70) << s;
        EXPECT_TRUE(s.startsWith("C:\\")) << s;
        EXPECT_TRUE(s.endsWith("\\Summary1\\")) << s;
        EXPECT_TRUE(s.contains("...")) << s;
        seen.insert(s);
    }
    EXPECT_GT(seen.size(), 1u) << "the elided folder should vary";
    EXPECT_EQ(ShortenPath(path, 70), path);
    // At a limit of 4 nothing is shortened, so a caller can get back more than it asked for.
    EXPECT_EQ(ShortenPath(longer, 4), longer);
    // One component too long to fit: cut, with "..." at the end.
    const QString single = QString(80, 'x');
    // Without a separator the text is returned whole, over the limit. With "C:\" before it the 83
    // characters are cut to 67 and "...", 70 in all.
    EXPECT_EQ(ShortenPath(single, 70), single);
    const QString two = "C:\\" + QString(80, 'y');
    EXPECT_EQ(ShortenPath(two, 70), two.left(67) + "...");
}

TEST(TextHelpers, ShortenPathSplitsHostPathsAtSlashes) {
    const QString path = "/home/ann/correspondence-with-the-bank/2026/notes.txt";
    double next = 0.0; // the folders in turn, from the first inner one
    // The path has 53 characters. Putting "..." for ann saves nothing, so the 28-letter folder
    // goes too, which leaves 28 characters. That is within 40, and 2026 stays.
    const QString s = ShortenPath(path, 40, [&] {
        const double r = next;
        next += 0.25;
        return r;
    });
    EXPECT_EQ(s, "/home/.../.../2026/notes.txt");
}

TEST(TextHelpers, ShortenPathElidesComponentsWhereTheyStand) {
    // "ta" is also part of "data": the folder itself is elided, not the
    // first text that matches it.
    const QString path = "/data/ta/" + QString(60, 'y') + "/notes.txt";
    double next = 0.0;
    // From 79 characters, eliding ta first makes the path one longer. Eliding the 60-letter folder
    // then brings it to 23.
    const QString s = ShortenPath(path, 70, [&] {
        const double r = next;
        next += 0.5;
        return r;
    });
    EXPECT_EQ(s, "/data/.../.../notes.txt");
}

TEST(TextHelpers, ShortenPathOfSeparatorRunsAndTinyFolders) {
    // Runs of separators have nothing to elide: the path is cut.
    EXPECT_EQ(ShortenPath(QString(5000, '/'), 70), QString(67, '/') + "...");
    // The drive counts towards the limit: 2 + 65 + 3 = 70.
    EXPECT_EQ(ShortenPath("C:" + QString(5000, '\\'), 70), "C:" + QString(65, '\\') + "...");
    // One-letter folders only grow when elided: cut as well, never longer.
    QString tiny;
    for (int i = 0; i < 2000; ++i) {
        tiny += "/a";
    }
    // The cut takes the file name as well, which eliding folders would have kept.
    const QString s = ShortenPath(tiny + "/last.txt", 70);
    EXPECT_EQ(s.size(), 70);
    EXPECT_TRUE(s.startsWith("/a/")) << s;
    EXPECT_TRUE(s.endsWith("...")) << s;
}

TEST(TextHelpers, PrintableNameEscapesWhatPrintsBadly) {
    const struct {
        QString name, shown;
    } cases[] = {
        {"report 2026.txt", "report 2026.txt"},
        {QString::fromUtf8("caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x94\x91"),
         QString::fromUtf8("caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x94\x91")},
        {"line\nbreak", "line\\nbreak"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {QString("nul") + QChar(0) + "bel\a", "nul\\x00bel\\x07"},
        {"del\x7f", "del\\x7f"},
        {QString("c1") + QChar(0x85) + QChar(0x9b), "c1\\u0085\\u009b"},
        {QString("evil") + QChar(0x202e) + "txt.exe", "evil\\u202etxt.exe"},
        {QString("para") + QChar(0x2029) + QChar(0x2066), "para\\u2029\\u2066"},
        {QString("lone") + QChar(0xd800), "lone\\ud800"},
        // Backslashes stay single where nothing reads as an escape...
        {"C:\\data\\Reports\\", "C:\\data\\Reports\\"},
        {"a\\", "a\\"},
        // ... and are doubled where something would.
        {"C:\\new\\tmp\\x\\u", "C:\\\\new\\\\tmp\\\\x\\\\u"},
        {"a\\\\b", "a\\\\\\b"},
        {"a\\\n", "a\\\\\\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PrintableName(c.name), c.shown) << c.name;
    }
}

TEST(TextHelpers, PrintableNameOfHostBytes) {
    const struct {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},
        {"latin1 caf\xe9", "latin1 caf\\xe9"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"cut \xe6\x97", "cut \\xe6\\x97"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"too high \xf4\x90\x80\x80", "too high \\xf4\\x90\\x80\\x80"},
        {"c1 \xc2\x85", "c1 \\u0085"},
        {"new\nline\\\xff", "new\\nline\\\\\\xff"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PrintableName(c.bytes), c.shown) << c.bytes.toStdString();
    }
}

// Reads a shown text back as the escapes are documented.
QString ReadBack(const QString &shown) {
    QString out;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A backslash at the very end stands for itself, as does one before a letter that starts
        // no escape.
        if (shown[i] != '\\' || i + 1 == shown.size()) {
            out += shown[i];
            continue;
        }
        const QChar e = shown[i + 1];
        if (e == 'n' || e == 'r' || e == 't' || e == '\\') {
            out += e == 'n' ? QChar('\n') : e == 'r' ? QChar('\r') : e == 't' ? QChar('\t') : e;
            ++i;
        } else if (e == 'x' || e == 'u') {
            const int digits = e == 'x' ? 2 : 4;
            out += QChar(char16_t(shown.mid(i + 2, digits).toUInt(nullptr, 16)));
            i += 1 + digits;
        } else {
            out += shown[i];
        }
    }
    return out;
}

TEST(TextHelpers, PrintableName_isOneLine_andReadsBackToTheName) {
    std::mt19937 rng(vorlix::test::TestSeed());
    // Letters that escapes are made of, and everything that is escaped.
    const char16_t alphabet[] = {'a', 'n', 'r', 't', 'x', 'u', '0', 'f', '\\', '/', '\n', '\r',
                                 '\t', 0x1b, 0x7f, 0x85, 0x202e, 0x2028, 0xe9};
    // Both ends of these ranges are included, hence the size less one, and empty names are drawn
    // too.
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1), length(0, 12);
    for (int i = 0; i < 20000; ++i) {
        QString name;
        for (size_t n = length(rng); n > 0; --n) {
            name += QChar(alphabet[pick(rng)]);
        }
        const QString shown = PrintableName(name);
        // Two different names shown alike could not both read back, so this also guards against
        // names that look the same.
        ASSERT_EQ(ReadBack(shown), name) << shown;
        for (const QChar c : shown) {
            // No raw control character, line separator or right-to-left override may remain, as
            // these can break the line or reorder what is read.
            ASSERT_TRUE(c.unicode() >= 0x20 && c.unicode() != 0x7f &&
                        !(c.unicode() >= 0x80 && c.unicode() <= 0x9f) && c.unicode() != 0x202e &&
                        c.unicode() != 0x2028)
                << shown;
        }
    }
}

TEST(TextHelpers, DisplayFormCapitalisesOnlyTheDriveLetter) {
    EXPECT_EQ(DisplayForm("d:\\Keys\\My.KEY"), "D:\\keys\\my.key");
    // A network path has no drive letter and is left as it is, capitals included.
    EXPECT_EQ(DisplayForm("\\\\Server\\Share"), "\\\\Server\\Share");
    EXPECT_EQ(DisplayForm("x"), "x");
}

} // namespace
} // namespace vorlix::files
