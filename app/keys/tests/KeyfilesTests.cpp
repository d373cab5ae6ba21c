// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - keyfiles on real files, through the scripted user.
#include "FilesTestSupport.h"

#include "CompanionLibraries.h"
#include "EngineBinding.h"
#include "KernelRandom.h"
#include "Keyfiles.h"
#include "RandomKey.h"
#include "ScriptedUi.h"
#include "TextHelpers.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sys/stat.h>

namespace vorlix::keys {
namespace {

using files::test::TempDrive;
namespace fs = std::filesystem;
using ui::Answer;

// Runs GetKeyFromKeyfile on real files and checks three things afterwards: the shared key state,
// the questions the user saw and what is on disk. A test first puts its file in place, then queues
// the file choice and the box answers on a ScriptedUi in the order they will be asked, and only
// then makes the call. The text and randomness checks go to the real functions, while the
// random-key window and the inspection are replaced by lambdas that record their use. TheKey() is
// one object for the whole process, so the fixture clears it before each test.
class Keyfiles : public ::testing::Test {
protected:
    Keyfiles() {
        // EXPECT and not ASSERT: a fatal assertion returns from the function with a value, which a
        // constructor cannot do.
        EXPECT_EQ(operation::LoadEngine(), QString());
        TheKey() = KeyState{};
        services.keyIsText = [](const uint8_t *b, int32_t n) { return operation::KeyIsText(b, n); };
        services.randomness = [](const uint8_t *b, int32_t n) {
            return files::RandomnessMeasure(b, n);
        };
        // Stands in for the mouse window. The bytes run from 33 to 255, so there is no zero for
        // the reader to replace and no space (32) for normalising to drop. The count lets a test
        // show that the window was not opened at all.
        services.randomKeyWindow = [this]() -> std::optional<KeyText> {
            ++windowsShown;
            std::uniform_int_distribution<int> byte(33, 255);
            KeyText k;
            for (size_t i = 0; i < kMaxKeyLength; ++i) {
                k.push_back(uint8_t(byte(rng)));
            }
            return k;
        };
        // Line and path are joined with " | ", so a test can look at either part with startsWith
        // or section. The result is the user's answer to "Use this key?".
        services.inspect = [this](const KeyCandidate &, const QString &line, const QString &path) {
            inspected.push_back(line + " | " + path);
            return acceptInspection;
        };
    }

    QString host(const std::string &rel) { return QString::fromStdString(d.host(rel).string()); }
    // The length is passed on, so zero bytes inside a key survive the copy and take part in
    // comparisons.
    std::string Bytes(const KeyText &k) {
        return std::string(reinterpret_cast<const char *>(k.data()), k.size());
    }

    TempDrive d;
    KeyfileServices services;
    // The seed is fixed and GoogleTest builds a new fixture for each test, so a test gets the same
    // bytes whatever ran before it.
    std::mt19937 rng{42};
    int windowsShown = 0;
    bool acceptInspection = true;
    QStringList inspected;
};

TEST_F(Keyfiles, ShortTextFileDecliningInspection) {
    // Twenty letters: above the minimum of 16 but short of the 64 bytes a key holds, so both
    // acceptance and padding are seen.
    d.file("short.txt", "abcdefghijklmnopqrst");
    ui::ScriptedUi user;
    user.chooseFile(host("short.txt"));
    // No skips only the look at the key; the key itself is still taken.
    user.answerBox(Answer::No); // Inspect the key?
    GetKeyFromKeyfile(kGetKeyFromKeyfile, services);
    // The open dialog that also takes a new name, so that a keyfile can be made.
    EXPECT_EQ(user.fileDialogs(),
              QStringList{"open or new: Get encryption key from keyfile | All files (*.*) | *.*"});
    // The path is in the question too, not only in its title.
    EXPECT_EQ(user.boxes()[0].text,
              d.shown("short.txt") + "\n\nInspect the key?");
    EXPECT_EQ(user.boxes()[0].title, d.shown("short.txt"));
    const KeyState &k = TheKey();
    EXPECT_EQ(k.Source, KeySource::Keyfile);
    EXPECT_TRUE(k.IsText);
    EXPECT_FALSE(k.IsApparentlyRandom);
    // Key is the normalised form, here in capitals, while KeyBytes keeps the file's bytes padded
    // to 64. The letters fill indices 0 to 19, so index 20 is the first padding byte.
    EXPECT_EQ(Bytes(k.Key), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(k.KeyBytes.size(), 64u); // the missing bytes are zeros
    EXPECT_EQ(k.KeyBytes[20], 0);
    // Declining inspection still computes the checksum (of the normalised
    // key, computed apart with Python's hashlib).
    EXPECT_EQ(k.Checksum, 3605);
    EXPECT_EQ(DescribeKey("", "Key:", "(none)"), "Key: (text key in keyfile, checksum = 3605)");
}

TEST_F(Keyfiles, FifteenCharactersAndZerosAreUnsuitable) {
    // 15 letters and 49 zeros make 64 bytes, so the "z" stands at index 64, just past the end of a
    // key. If it counted, the zeros would lie before the last non-zero byte and be replaced, and
    // the file would pass. It does not count, which leaves 15 characters, one below the minimum.
    d.file("fifteen.bin", std::string("abcdefghijklmno") + std::string(49, '\0') + "z");
    ui::ScriptedUi user;
    user.chooseFile(host("fifteen.bin"));
    user.answerBox(Answer::Ok);
    GetKeyFromKeyfile(kGetKeyFromKeyfile, services);
    EXPECT_EQ(user.boxes()[0].title, "Unsuitable keyfile");
    EXPECT_EQ(user.boxes()[0].text,
              d.shown("fifteen.bin") + " is not a suitable keyfile.");
    EXPECT_EQ(TheKey().Source, KeySource::None);
}

TEST_F(Keyfiles, NameThatPrintsBadly_isShownEscaped) {
    // Nine bytes are too few for a key, so the refusal box appears and has to print this name.
    d.file("tab\tnew\nline\x7f.key", "too short");
    ui::ScriptedUi user;
    user.chooseFile(host("tab\tnew\nline\x7f.key"));
    user.answerBox(Answer::Ok);
    GetKeyFromKeyfile(kGetKeyFromKeyfile, services);
    ASSERT_EQ(user.boxes().size(), 1u);
    // The escaped name is spelled out by hand, so the expected text does not depend on the helper
    // that builds shown paths. A raw line break here would split the message in two.
    EXPECT_EQ(user.boxes()[0].text,
              d.shown() + "tab\\tnew\\nline\\x7f.key is not a suitable keyfile.");
}

TEST_F(Keyfiles, ZeroBytesBeforeTheLastAreReplaced) {
    // 9 letters, a zero and 14 letters make 24 bytes. The zero is at index 9, before the last
    // non-zero byte at index 23, and the padding begins at index 24.
    std::string content = "ABCDEFGHI";
    content += '\0'; // position 10
    content += "JKLMNOPQRSTUVW";
    d.file("zeros.bin", content);
    ui::ScriptedUi user;
    user.chooseFile(host("zeros.bin"));
    user.answerBox(Answer::No);
    GetKeyFromKeyfile(kGetKeyFromKeyfile, services);
    const KeyState &k = TheKey();
    ASSERT_EQ(k.Source, KeySource::Keyfile);
    EXPECT_EQ(k.KeyBytes[9], 118);
    EXPECT_EQ(k.KeyBytes[24], 0); // after the last non-zero byte
    EXPECT_EQ(Bytes(k.Key), "ABCDEFGHIVJKLMNOPQRSTUVW");
}

TEST_F(Keyfiles, MoreThanThreeLineBreaksIsNotText) {
    // Five line breaks in 57 bytes, so all of them fall within the 64 bytes of a key and exceed
    // the limit of three.
    d.file("lines.txt", "first line\r\nsecond line\r\nthird line\r\nfourth line\r\nfifth\r\n");
    ui::ScriptedUi user;
    user.chooseFile(host("lines.txt"));
    user.answerBox(Answer::Yes); // inspect
    GetKeyFromKeyfile(kGetKeyFromKeyfile, services);
    const KeyState &k = TheKey();
    EXPECT_FALSE(k.IsText);
    EXPECT_FALSE(k.IsApparentlyRandom);
    ASSERT_EQ(inspected.size(), 1);
    EXPECT_TRUE(inspected[0].startsWith("Non-random non-text key from file | "));
}

TEST_F(Keyfiles, OverwritingAnExistingFileIsAskedWithNoAsDefault) {
    d.file("old.key", "the old key material of this file");
    ui::ScriptedUi user;
    user.chooseFile(host("old.key"));
    // The only answer queued: after No there must be no further question.
    user.answerBox(Answer::No);
    GetKeyFromKeyfile(kCreateRandomKey, services);
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].title, "File exists already.");
    EXPECT_EQ(user.boxes()[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(user.boxes()[0].defaultButton, Answer::No);
    EXPECT_TRUE(TheKey().ChoiceCancelled);
    // The overwrite question comes before the random-key window, so nobody moves the mouse for a
    // key that then has nowhere to go.
    EXPECT_EQ(windowsShown, 0);
    std::ifstream f(d.host("old.key"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}),
              "the old key material of this file");
}

TEST_F(Keyfiles, NewRandomKeyfileIsWrittenAfterAcceptanceAndReadsBack) {
    ui::ScriptedUi user;
    user.chooseFile(host("new.key"));
    user.answerBox(Answer::Yes); // inspect
    GetKeyFromKeyfile(kCreateRandomKey, services);
    EXPECT_EQ(user.fileDialogs(),
              QStringList{"save: Specify new keyfile | All files (*.*) | *.*"});
    KeyState &k = TheKey();
    ASSERT_EQ(k.Source, KeySource::Keyfile);
    EXPECT_TRUE(k.IsNewRandom);
    EXPECT_TRUE(k.IsApparentlyRandom);
    EXPECT_FALSE(k.IsText);
    EXPECT_EQ(inspected[0].section(" | ", 0, 0), "New random key in file");
    ASSERT_EQ(fs::file_size(d.host("new.key")), 64u);
    struct stat st;
    ASSERT_EQ(::stat(d.host("new.key").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode. What remains is read and write for the owner
    // and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Copies are taken because k refers to TheKey() itself: clearing the state below empties k
    // too, and the comparison would then be of the new key with itself.
    const std::string written = Bytes(k.KeyBytes);
    const std::string key = Bytes(k.Key);
    const int16_t checksum = k.Checksum;
    // unsigned char matters here: where plain char is signed, a byte such as 200 would compare as
    // negative and fail the test.
    for (unsigned char c : written) {
        EXPECT_GE(c, 33);
    }
    // Reading it back gives the same key and checksum.
    TheKey() = KeyState{};
    user.chooseFile(host("new.key"));
    user.answerBox(Answer::No);
    GetKeyFromKeyfile(kGetKeyFromKeyfile, services);
    EXPECT_EQ(Bytes(TheKey().KeyBytes), written);
    EXPECT_EQ(Bytes(TheKey().Key), key);
    EXPECT_EQ(TheKey().Checksum, checksum);
    EXPECT_TRUE(TheKey().IsApparentlyRandom);
    // IsNewRandom marks a key made in this very call; the same bytes read from the file are random
    // but no longer new.
    EXPECT_FALSE(TheKey().IsNewRandom);
}

TEST_F(Keyfiles, OnePointerPathTwiceMakesTwoDifferentAcceptedKeyfiles) {
    // A poor path: the pointer swings between two places, each reached at
    // the same hundredth of a second, so the mouse bytes take two values
    // only. Alone they fail the randomness test; with the kernel's draw
    // each attempt is a new key that passes all three of the caller's
    // tests at once (no "Key not sufficiently random" box).
    const auto replay = [](RandomSource source) {
        RandomKeyCollector c(std::move(source));
        c.Start();
        // The pointer changes place on each step because a tick without movement adds no byte.
        // With a still pointer Complete() would not become true and the loop would not end.
        for (int i = 0; !c.Complete(); ++i) {
            c.PointerMoved(i % 2 ? 2000 : 3000, 1500);
            c.Tick(100.0 + i * 0.25);
        }
        return c.Key();
    };
    // A draw of zeros leaves the mouse bytes unshifted, which shows what the path yields without
    // the kernel.
    const KeyText mouseOnly = replay([](uint8_t *out, size_t n) { std::memset(out, 0, n); });
    EXPECT_FALSE(IsApparentlyRandomKey(mouseOnly, services));
    services.randomKeyWindow = [&]() -> std::optional<KeyText> {
        ++windowsShown;
        return replay(KernelRandomBytes);
    };
    ui::ScriptedUi user;
    for (const char *name : {"first.key", "second.key"}) {
        user.chooseFile(host(name));
        user.answerBox(Answer::No); // inspect
        GetKeyFromKeyfile(kCreateRandomKey, services);
        ASSERT_EQ(TheKey().Source, KeySource::Keyfile) << name;
        EXPECT_TRUE(TheKey().IsNewRandom);
    }
    EXPECT_EQ(windowsShown, 2);
    EXPECT_EQ(user.boxes().size(), 2u); // the two "Inspect the key?" only
    const std::string first = vorlix::test::ReadAll(d.host("first.key"));
    const std::string second = vorlix::test::ReadAll(d.host("second.key"));
    ASSERT_EQ(first.size(), 64u);
    ASSERT_EQ(second.size(), 64u);
    EXPECT_NE(first, second);
}

TEST_F(Keyfiles, RefusedNewKeyWritesNoFile) {
    // Makes the inspection lambda answer No to "Use this key?".
    acceptInspection = false;
    ui::ScriptedUi user;
    user.chooseFile(host("never.key"));
    user.answerBox(Answer::Yes); // inspect, then "Use this key?" No
    GetKeyFromKeyfile(kCreateRandomKey, services);
    EXPECT_EQ(TheKey().Source, KeySource::None);
    // The file is written only after the key is accepted, so a refusal has nothing to delete.
    EXPECT_FALSE(fs::exists(d.host("never.key")));
}

TEST_F(Keyfiles, MissingFileOffersCreationAndNoKeepsThePreviousKey) {
    // A key from before the call. Source and Checksum are enough to see whether it is kept, as
    // they are what the caption shows.
    TheKey().Source = KeySource::Keyboard;
    TheKey().Checksum = 4321;
    ui::ScriptedUi user;
    user.chooseFile(host("missing.key"));
    user.answerBox(Answer::No);
    GetKeyFromKeyfile(kGetKeyFromKeyfile, services);
    EXPECT_EQ(user.boxes()[0].title, "Keyfile does not exist.");
    EXPECT_EQ(user.boxes()[0].text, "Do you wish to create " +
                                        d.shown("missing.key") +
                                        " as a new random keyfile?");
    EXPECT_TRUE(TheKey().ChoiceCancelled);
    EXPECT_EQ(TheKey().Source, KeySource::Keyboard);
    EXPECT_EQ(DescribeKey("Key: (keyboard entry, checksum = 4321)", "Key:", "(none)"),
              "Key: (keyboard entry, checksum = 4321)");
    // Yes creates it from the random-key window.
    user.chooseFile(host("missing.key"));
    // Same ScriptedUi as before, so the boxes of the first round stay in the list and new answers
    // follow on. Creation is confirmed first, then the inspection question comes.
    user.answerBox(Answer::Yes);
    user.answerBox(Answer::No); // inspect
    GetKeyFromKeyfile(kGetKeyFromKeyfile, services);
    // One window over both rounds: the No of the first round opened none.
    EXPECT_EQ(windowsShown, 1);
    EXPECT_EQ(fs::file_size(d.host("missing.key")), 64u);
}

TEST_F(Keyfiles, NotRandomEnoughOffersRetry) {
    int tries = 0;
    services.randomKeyWindow = [&]() -> std::optional<KeyText> {
        KeyText k;
        for (size_t i = 0; i < kMaxKeyLength; ++i) {
            // The first attempt repeats A, B, C, D and fails the randomness test. The second steps
            // by 97 modulo 223: i = 0 gives 33 + 13 = 46, i = 1 gives 33 + 110 = 143, i = 2 gives
            // 33 + 207 = 240. As 97 and 223 share no factor, the 64 bytes all differ, and they
            // stay within 33 to 255.
            k.push_back(uint8_t(tries == 0 ? 'A' + i % 4 : 33 + (i * 97 + 13) % 223));
        }
        ++tries;
        return k;
    };
    ui::ScriptedUi user;
    user.chooseFile(host("retry.key"));
    // Retry opens the random-key window again but does not ask for the file again, so one file
    // choice is enough.
    user.answerBox(Answer::Retry);
    user.answerBox(Answer::No); // inspect
    GetKeyFromKeyfile(kCreateRandomKey, services);
    EXPECT_EQ(user.boxes()[0].title, "Key not sufficiently random");
    EXPECT_EQ(user.boxes()[0].text, "Attempt at creating random key unsuccessful.  Please repeat.");
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(TheKey().Source, KeySource::Keyfile);
}

TEST_F(Keyfiles, CreatingOverAnExistingFile) {
    // Longer than the 64 bytes of a key, so a write that left the old tail in place would show up
    // in the comparison at the end.
    d.file("old.key", std::string(200, 'o'));
    TheKey().Source = KeySource::Keyboard;
    TheKey().Checksum = 4321;
    ui::ScriptedUi user;
    // No: nothing written, the previous key kept.
    user.chooseFile(host("old.key"));
    user.answerBox(Answer::No);
    GetKeyFromKeyfile(kCreateRandomKey, services);
    EXPECT_EQ(user.boxes()[0].title, "File exists already.");
    EXPECT_EQ(user.boxes()[0].text, "Overwrite existing file " + d.shown("old.key") + "?");
    EXPECT_TRUE(TheKey().ChoiceCancelled);
    EXPECT_EQ(TheKey().Source, KeySource::Keyboard);
    EXPECT_EQ(TheKey().Checksum, 4321);
    EXPECT_EQ(windowsShown, 0);
    EXPECT_EQ(fs::file_size(d.host("old.key")), 200u);
    // Yes: the file becomes exactly the 64 new key bytes, owner-only.
    user.chooseFile(host("old.key"));
    // Overwriting is confirmed before the key is made, the inspection is offered after it.
    user.answerBox(Answer::Yes);
    user.answerBox(Answer::No); // inspect
    GetKeyFromKeyfile(kCreateRandomKey, services);
    ASSERT_EQ(TheKey().Source, KeySource::Keyfile);
    std::ifstream f(d.host("old.key"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), Bytes(TheKey().KeyBytes));
    EXPECT_EQ(fs::status(d.host("old.key")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Keyfiles, NoUsableRandomKeyAndCancelLeavesNoKeyAndNoFile) {
    // The window closed before 64 bytes, or bytes that are not random.
    const std::optional<KeyText> notRandom = [] {
        KeyText k;
        for (size_t i = 0; i < kMaxKeyLength; ++i) {
            k.push_back(uint8_t('A' + i % 4));
        }
        return k;
    }();
    for (const std::optional<KeyText> &made : {std::optional<KeyText>(), notRandom}) {
        // A previous key is set in each round to show that it is dropped. Cancel at this box
        // differs from No at the overwrite question: the old key is gone and ChoiceCancelled stays
        // false.
        TheKey().Source = KeySource::Keyboard;
        services.randomKeyWindow = [&] { return made; };
        ui::ScriptedUi user;
        user.chooseFile(host("none.key"));
        user.answerBox(Answer::Cancel);
        GetKeyFromKeyfile(kCreateRandomKey, services);
        ASSERT_EQ(user.boxes().size(), 1u);
        EXPECT_EQ(user.boxes()[0].title, "Key not sufficiently random");
        EXPECT_EQ(TheKey().Source, KeySource::None);
        EXPECT_FALSE(TheKey().ChoiceCancelled);
        EXPECT_FALSE(fs::exists(d.host("none.key")));
    }
}

// A keyfile that cannot be written refuses the key: no file encrypted with
// it could ever be decrypted.
TEST_F(Keyfiles, AKeyfileThatCannotBeWrittenRefusesTheKey) {
    d.file("victim.txt", "victim");
    // The link leads to a file that exists and must keep its content, so writing through the link
    // would be seen in victim.txt.
    fs::create_symlink(d.host("victim.txt"), d.host("link.key"));
    const struct {
        const char *name;
        const char *error;
        bool diskFull;
    } cases[] = {
        {"link.key", "Too many levels of symbolic links", false}, // never written through
        {"full.key", "File too large", true},
    };
    for (const auto &c : cases) {
        TheKey().Source = KeySource::Keyboard;
        ui::ScriptedUi user;
        user.chooseFile(host(c.name));
        // fs::exists follows links, so it is true for link.key and false for full.key. The
        // overwrite answer is queued only where that question is asked; otherwise the later
        // answers would meet the wrong boxes.
        if (fs::exists(d.host(c.name))) {
            user.answerBox(Answer::Yes); // overwrite the link's file?
        }
        user.answerBox(Answer::No); // inspect
        user.answerBox(Answer::Ok); // the error
        {
            // The limit lasts only as long as this object, hence the inner block: it covers the
            // call and ends before the checks. Ten bytes are too few for the 64 of a keyfile, so
            // the write fails partway.
            const std::optional<vorlix::test::FileSizeLimit> full =
                c.diskFull ? std::make_optional<vorlix::test::FileSizeLimit>(10) : std::nullopt;
            GetKeyFromKeyfile(kCreateRandomKey, services);
        }
        // The last box is taken because the number differs: three for the link, which asks about
        // overwriting, and two for the full disk.
        const ui::MessageBoxRequest &error = user.boxes().back();
        EXPECT_EQ(error.title, "Keyfile error") << c.name;
        EXPECT_EQ(error.text, c.error) << c.name;
        EXPECT_EQ(error.icon, ui::Icon::Critical);
        EXPECT_EQ(TheKey().Source, KeySource::None) << c.name;
    }
    std::ifstream v(d.host("victim.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v), {}), "victim");
    EXPECT_TRUE(fs::is_symlink(d.host("link.key")));
    EXPECT_FALSE(fs::exists(d.host("full.key")));
    // No temporary file stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.host()), fs::directory_iterator{}), 2);
}

// A link to a keyfile is read as the file (never "does not exist"); a FIFO
// or a folder is refused at once with its reason.
TEST_F(Keyfiles, LinksAreReadAsTheirFileSpecialFilesRefused) {
    d.file("real.txt", "abcdefghijklmnopqrst");
    fs::create_symlink(d.host("real.txt"), d.host("link.txt"));
    // Opening a FIFO for reading normally waits until something opens it for writing, so a plain
    // open here would block the test.
    ASSERT_EQ(::mkfifo(d.host("fifo").c_str(), 0600), 0);
    d.folder("folder");
    const vorlix::test::NoHang noHang;
    ui::ScriptedUi user;
    user.chooseFile(host("link.txt"));
    user.answerBox(Answer::No); // inspect
    GetKeyFromKeyfile(kGetKeyFromKeyfile, services);
    EXPECT_EQ(user.boxes()[0].text,
              d.shown("link.txt") + "\n\nInspect the key?");
    EXPECT_EQ(TheKey().Source, KeySource::Keyfile);
    EXPECT_EQ(Bytes(TheKey().Key), "ABCDEFGHIJKLMNOPQRST");
    for (const char *name : {"fifo", "folder"}) {
        // A fresh ScriptedUi for each name, so that the count of one box speaks for this file
        // alone.
        ui::ScriptedUi other;
        other.chooseFile(host(name));
        other.answerBox(Answer::Ok);
        GetKeyFromKeyfile(kGetKeyFromKeyfile, services);
        ASSERT_EQ(other.boxes().size(), 1u) << name;
        EXPECT_EQ(other.boxes()[0].title, "Keyfile error") << name;
        // In the first round the key read through the link is still set, so this also shows that a
        // failed read drops the previous key.
        EXPECT_EQ(TheKey().Source, KeySource::None) << name;
    }
    EXPECT_EQ(windowsShown, 0);
}

} // namespace
} // namespace vorlix::keys
