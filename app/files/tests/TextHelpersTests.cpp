// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the text helpers: function words, shortened paths, display form.
#include "FilesTestSupport.h"

#include "TextHelpers.h"

#include <set>

namespace vorlix::files {
namespace {

TEST(TextHelpers, TxtEncDecTurnsTheEncryptionFamily) {
    EXPECT_EQ(TxtEncDec("Encryption", false), "Decryption");
    EXPECT_EQ(TxtEncDec("encrypting", false), "decrypting");
    EXPECT_EQ(TxtEncDec("Encrypted", true), "Encrypted");
    EXPECT_EQ(TxtEncDec("Key", true), "");
}

TEST(TextHelpers, ShortenPathKeepsFirstAndLastAndVaries) {
    const QString path =
        "C:\\Documents\\Projects\\Archive2025\\Quarterly\\Reports\\Finance\\Final\\";
    ASSERT_EQ(path.size(), 66);
    const QString longer = path + "Summary1\\";
    ASSERT_EQ(longer.size(), 75);
    std::set<QString> seen;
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
    EXPECT_EQ(ShortenPath(longer, 4), longer);
    // One component too long to fit: cut, with "..." at the end.
    const QString single = QString(80, 'x');
    EXPECT_EQ(ShortenPath(single, 70), single);
    const QString two = "C:\\" + QString(80, 'y');
    EXPECT_EQ(ShortenPath(two, 70), two.left(67) + "...");
}

TEST(TextHelpers, ShortenPathSplitsHostPathsAtSlashes) {
    const QString path = "/home/ann/correspondence-with-the-bank/2026/notes.txt";
    double next = 0.0; // the folders in turn, from the first inner one
    const QString s = ShortenPath(path, 40, [&] {
        const double r = next;
        next += 0.25;
        return r;
    });
    EXPECT_EQ(s, "/home/.../.../2026/notes.txt");
}

TEST(TextHelpers, DisplayFormCapitalisesOnlyTheDriveLetter) {
    EXPECT_EQ(DisplayForm("d:\\Keys\\My.KEY"), "D:\\keys\\my.key");
    EXPECT_EQ(DisplayForm("\\\\Server\\Share"), "\\\\Server\\Share");
    EXPECT_EQ(DisplayForm("x"), "x");
}

} // namespace
} // namespace vorlix::files
