// Vorlix - the held key: normalisation, checksum, description, erasing.
#include "FilesTestSupport.h"

#include "KeyState.h"
#include "RandomKey.h"
#include "ScriptedUi.h"
#include "Windows1252.h"

#include <string>

namespace vorlix::keys {
namespace {

KeyText Normalise(const std::string &s) {
    return NormaliseKey(reinterpret_cast<const uint8_t *>(s.data()), s.size());
}

std::string Str(const KeyText &k) {
    return std::string(reinterpret_cast<const char *>(k.data()), k.size());
}

int16_t Checksum(const std::string &s) {
    const KeyText k = Normalise(s);
    return KeyChecksum(k.data(), k.size());
}

TEST(KeyState, Normalisation) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"correct horse battery", "CORRECTHORSEBATTERY"},
        {"a\tb\r\nc d", "ABCD"},
        {std::string("ab\0cd", 5), "ABCD"},
        {"\x7f\x80\xff", "\x7f\x80\x9f"}, // 127 and above stay; 0xFF has a capital
        {"\xe0\xf7\xfe\x9a\x9c\x9e", "\xc0\xf7\xde\x8a\x8c\x8e"},
        {"\xb5\xdf", "\xb5\xdf"}, // no capital in the code page
        {"\x01\x1f \x20!", "!"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Str(Normalise(c.in)), c.out) << c.in;
    }
    EXPECT_TRUE(
        TheKey().LastRawText.equals(reinterpret_cast<const uint8_t *>("\x01\x1f \x20!"), 5));
}

TEST(KeyState, LongEnoughCountsVisibleCharactersOnly) {
    EXPECT_TRUE(IsLongEnough(Normalise("abcdefghijklmnop")));
    EXPECT_TRUE(IsLongEnough(Normalise("  abcd efgh ijkl mnop  ")));
    EXPECT_FALSE(IsLongEnough(Normalise("abcdefghijklmno" + std::string(40, ' '))));
}

TEST(KeyState, Checksum) {
    // Worked value: ABC has S = 71107596, checksum 7498.
    EXPECT_EQ(Checksum("ABC"), 7498);
    EXPECT_EQ(71107596 % 8999 + 1001, 7498);
    EXPECT_EQ(TheKey().Digest.size(), 16u);
    EXPECT_EQ(Checksum("correct horse battery staple"), Checksum("CORRECT HORSE\tBATTERY STAPLE"));
    EXPECT_NE(Checksum("correct horse battery staple"), Checksum("correct horse battery stable"));
    for (int i = 0; i < 300; ++i) {
        const int16_t c = Checksum("key number " + std::to_string(i) + " of many");
        EXPECT_GE(c, 1001);
        EXPECT_LE(c, 9999);
    }
}

TEST(KeyState, DescriptionsForEveryKind) {
    KeyState &k = TheKey();
    k = KeyState{};
    EXPECT_EQ(DescribeKey("before", "Key:", "(none)"), "(none)");
    k.Source = KeySource::Keyboard;
    k.Key = Normalise("abcdefghijklmnopq");
    k.Checksum = 1234;
    EXPECT_EQ(DescribeKey("before", "Key:", "(none)"), "Key: (keyboard entry, checksum = 1234)");
    k.Source = KeySource::Keyfile;
    const struct {
        bool newRandom, random, text;
        const char *kind;
    } kinds[] = {
        {true, true, false, "new random key in keyfile"},
        {false, true, false, "apparently random key in keyfile"},
        {false, false, true, "text key in keyfile"},
        {false, false, false, "non-random non-text key in keyfile"},
    };
    for (const auto &c : kinds) {
        k.IsNewRandom = c.newRandom;
        k.IsApparentlyRandom = c.random;
        k.IsText = c.text;
        EXPECT_EQ(DescribeKey("before", "Key:", "(none)"),
                  QString("Key: (%1, checksum = 1234)").arg(c.kind));
    }
    k.ChoiceCancelled = true;
    EXPECT_EQ(DescribeKey("before", "Key:", "(none)"), "before");
    k.ChoiceCancelled = false;
    k.Key.clear();
    ui::ScriptedUi user;
    user.answerBox(ui::Answer::Ok);
    EXPECT_EQ(DescribeKey("before", "Key:", "(none)"), "(none)");
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, "Error processing key!");
    EXPECT_EQ(user.boxes()[0].icon, ui::Icon::Critical);
    EXPECT_EQ(k.Source, KeySource::None);
}

TEST(KeyState, EraseKeyLeavesZeroBytesOfTheFormerLengths) {
    KeyState &k = TheKey();
    k = KeyState{};
    k.Source = KeySource::Keyfile;
    k.Key = Normalise("a secret key of some length");
    k.KeyBytes.assign(reinterpret_cast<const uint8_t *>("a secret key of some length"), 27);
    k.Checksum = KeyChecksum(k.Key.data(), k.Key.size());
    const std::string path = "C:\\home\\ann\\key.bin";
    k.KeyfilePath.assign(reinterpret_cast<const uint8_t *>(path.data()), path.size());
    const size_t lengths[] = {k.Key.size(), k.Digest.size(), k.KeyBytes.size(),
                              k.KeyfilePath.size()};
    EraseKey();
    const size_t after[] = {k.Key.size(), k.Digest.size(), k.KeyBytes.size(), k.KeyfilePath.size()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(after[i], lengths[i]);
    }
    for (const uint8_t *p :
         {k.Key.data(), k.Digest.data(), k.KeyBytes.data(), k.KeyfilePath.data()}) {
        EXPECT_EQ(p[0], 0);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(k.Key.data()), k.Key.size()),
              std::string(k.Key.size(), '\0'));
    EXPECT_EQ(
        std::string(reinterpret_cast<const char *>(k.KeyfilePath.data()), k.KeyfilePath.size()),
        std::string(path.size(), '\0'));
    k.Source = KeySource::None;
    EXPECT_EQ(DescribeKey("before", "Key:", "(none)"), "(none)");
}

TEST(RandomKey, ByteFromClockAndPointerWithHalvesToEven) {
    RandomKeyCollector c;
    c.Start();
    c.PointerMoved(100.5, 200.5); // 100 and 200: halves go to the even neighbour
    // f = 12.5 hundredths -> 12; (2*12 + 200) * (12 + 100) * 13 = 326144; mod 223 = 118.
    EXPECT_FALSE(c.Tick(36000.125));
    ASSERT_EQ(c.Key().size(), 1u);
    EXPECT_EQ(c.Key()[0], 118 + 33);
    EXPECT_FALSE(c.Tick(36000.5)); // no movement since: no byte
    EXPECT_EQ(c.Key().size(), 1u);
    // Far outside the window the product may be negative: still 33..255.
    c.PointerMoved(-30000, -30000);
    c.Tick(1.99);
    EXPECT_GE(c.Key()[1], 33);
}

TEST(Windows1252, TableIsNotLatin1) {
    EXPECT_EQ(ToWindows1252(U'€'), std::optional<uint8_t>(0x80));
    EXPECT_EQ(ToWindows1252(U'Ÿ'), std::optional<uint8_t>(0x9F));
    EXPECT_EQ(ToWindows1252(U'é'), std::optional<uint8_t>(0xE9));
    EXPECT_EQ(ToWindows1252(U'A'), std::optional<uint8_t>('A'));
    EXPECT_FALSE(ToWindows1252(char32_t(0x85)).has_value()); // a C1 control, not "…"
    EXPECT_FALSE(ToWindows1252(U'Ω').has_value());
    EXPECT_EQ(ToWindows1252(U'…'), std::optional<uint8_t>(0x85));
    for (int b = 0; b < 256; ++b) {
        const char32_t c = FromWindows1252(uint8_t(b));
        if (c != 0xFFFD) {
            EXPECT_EQ(ToWindows1252(c), std::optional<uint8_t>(uint8_t(b))) << b;
        }
    }
}

} // namespace
} // namespace vorlix::keys
