// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the held key: normalisation, checksum, description, erasing.
#include "FilesTestSupport.h"

#include "KeyState.h"
#include "ScriptedUi.h"
#include "Windows1252.h"

#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorlix::keys {
namespace {

// Exercises the held key from raw text to caption, and the Windows-1252 conversion in both
// directions. Small helpers turn strings into normalised keys and back, so that expectations read
// as plain text. The tests share the one object behind TheKey(), so those that depend on its
// earlier contents first set the fields they need or assign a fresh KeyState. Process-wide
// protection is tried in a forked child, which reports through its exit status.
KeyText Normalise(const std::string &s) {
    return NormaliseKey(reinterpret_cast<const uint8_t *>(s.data()), s.size());
}

// Copies by size() and not up to a terminator, so zero bytes inside a field take part in
// comparisons.
template <size_t N> std::string Str(const SecretBytes<N> &k) {
    return std::string(reinterpret_cast<const char *>(k.data()), k.size());
}

int16_t Checksum(const std::string &s) {
    const KeyText k = Normalise(s);
    return KeyChecksum(k.data(), k.size());
}

TEST(KeyState, Normalisation) {
    // A marker in the held key: it must still be there after all the cases have run.
    TheKey().LastRawText.assign(reinterpret_cast<const uint8_t *>("earlier"), 7);
    // The case with a zero byte gives its length, 5, because a string built from the bare literal
    // would end after "ab".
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
    // Pure: the held key is not touched (text typed and then dropped must
    // not stay behind in LastRawText).
    EXPECT_TRUE(TheKey().LastRawText.equals(reinterpret_cast<const uint8_t *>("earlier"), 7));
}

TEST(KeyState, LongEnoughCountsVisibleCharactersOnly) {
    // Exactly kMinKeyLength, 16 letters: the smallest key that passes.
    EXPECT_TRUE(IsLongEnough(Normalise("abcdefghijklmnop")));
    EXPECT_TRUE(IsLongEnough(Normalise("  abcd efgh ijkl mnop  ")));
    // 55 bytes go in but only 15 are left once the spaces are dropped, one too few.
    EXPECT_FALSE(IsLongEnough(Normalise("abcdefghijklmno" + std::string(40, ' '))));
}

TEST(KeyState, Checksum) {
    // Known answers, computed apart from this code with Python's hashlib:
    // ABC is the worked value (S = 71107596); KEY2861 has S mod 8999 = 0 and
    // KEY12828 has S mod 8999 = 8998, the two ends of the range; the last
    // holds bytes above 127, hashed as single bytes.
    const struct {
        std::string key;
        int16_t checksum;
    } cases[] = {
        {"ABC", 7498},     {"ABCDEFGHIJKLMNOP", 6304}, {"CORRECTHORSEBATTERYSTAPLE", 1937},
        {"KEY2861", 1001}, {"KEY12828", 9999},         {"\xc0\xde\x8a", 8636},
    };
    for (const auto &c : cases) {
        // Hashes the bytes as they stand, without Normalise, so the expected values depend on the
        // checksum alone.
        EXPECT_EQ(KeyChecksum(reinterpret_cast<const uint8_t *>(c.key.data()), c.key.size()),
                  c.checksum)
            << c.key;
    }
    // Both normalise to CORRECTHORSEBATTERYSTAPLE: case, spaces and tabs make no difference to the
    // checksum.
    EXPECT_EQ(Checksum("correct horse battery staple"), Checksum("CORRECT HORSE\tBATTERY STAPLE"));
    // Pure: the digest goes only where asked.
    TheKey() = KeyState{};
    SecretBytes<16> digest;
    EXPECT_EQ(KeyChecksum(reinterpret_cast<const uint8_t *>("ABC"), 3, &digest), 7498);
    EXPECT_TRUE(TheKey().Digest.empty());
    // The bytes at even positions add up to 1085 and those at odd positions to 1036; 1085 * 65536
    // + 1036 = 71107596, which leaves 6497 modulo 8999, and adding 1001 gives 7498.
    const uint8_t md5OfAbc[16] = {0x90, 0x2f, 0xbd, 0xd2, 0xb1, 0xdf, 0x0c, 0x4f,
                                  0x70, 0xb4, 0xa5, 0xd2, 0x35, 0x25, 0xe9, 0x32};
    EXPECT_TRUE(digest.equals(md5OfAbc, 16));
}

TEST(KeyState, CommitKeySetsEveryFieldAndForgetKeyWipesThem) {
    KeyState &k = TheKey();
    k = KeyState{};
    KeyCandidate c;
    c.Source = KeySource::Keyfile;
    // 33 bytes with six spaces, so KeyBytes and LastRawText hold 33 and Key holds 27.
    const std::string raw = "a key file's text, of some length";
    c.KeyBytes.assign(reinterpret_cast<const uint8_t *>(raw.data()), raw.size());
    const std::string path = "C:\\home\\ann\\key.bin";
    c.KeyfilePath.assign(reinterpret_cast<const uint8_t *>(path.data()), path.size());
    c.IsText = true;
    CommitKey(c);
    EXPECT_EQ(k.Source, KeySource::Keyfile);
    EXPECT_EQ(Str(k.Key), "AKEYFILE'STEXT,OFSOMELENGTH");
    EXPECT_EQ(Str(k.KeyBytes), raw);
    EXPECT_EQ(Str(k.LastRawText), raw);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char *>(k.KeyfilePath.data()), k.KeyfilePath.size()),
        path);
    EXPECT_EQ(k.Digest.size(), 16u);
    EXPECT_TRUE(k.IsText);
    EXPECT_FALSE(k.IsApparentlyRandom || k.IsNewRandom);
    EXPECT_EQ(k.Checksum, Checksum(raw)); // of the normalised key

    // A typed key replaces it whole: no keyfile path, no byte of the old key
    // beyond the new one's end.
    KeyCandidate typed;
    typed.Source = KeySource::Keyboard;
    // Only 14 bytes remain after normalising, fewer than kMinKeyLength. CommitKey takes them all
    // the same: checking the length is left to its callers.
    typed.KeyBytes.assign(reinterpret_cast<const uint8_t *>("short typed key!"), 16);
    typed.IsText = true;
    CommitKey(typed);
    EXPECT_EQ(Str(k.Key), "SHORTTYPEDKEY!");
    EXPECT_TRUE(k.KeyfilePath.empty());
    // Looks past size() into the rest of the fixed buffer: 50 bytes for Key and 48 for KeyBytes,
    // where the longer former key had bytes.
    for (const auto *field : {&k.Key, &k.KeyBytes}) {
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(field->data()) + field->size(),
                              kMaxKeyLength - field->size()),
                  std::string(kMaxKeyLength - field->size(), '\0'));
    }

    // ForgetKey: zero bytes of the former lengths, and no source.
    CommitKey(c);
    // Reads pointers and sizes afresh at each call. The pointers stay valid across ForgetKey
    // because the buffers lie inside the static object.
    const auto fields = [&k] {
        return std::vector<std::pair<const uint8_t *, size_t>>{
            {k.Key.data(), k.Key.size()},
            {k.Digest.data(), k.Digest.size()},
            {k.KeyBytes.data(), k.KeyBytes.size()},
            {k.KeyfilePath.data(), k.KeyfilePath.size()},
            {k.LastRawText.data(), k.LastRawText.size()}};
    };
    // The sizes are copied before the wipe, so that the later comparison also shows that the
    // lengths have not changed.
    std::vector<size_t> lengths;
    for (const auto &[data, size] : fields()) {
        lengths.push_back(size);
    }
    ForgetKey();
    EXPECT_EQ(k.Source, KeySource::None);
    const auto after = fields();
    for (size_t i = 0; i < after.size(); ++i) {
        // Without this an empty field would pass the zero comparison and prove nothing.
        EXPECT_GT(lengths[i], 0u) << i;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(after[i].first), after[i].second),
                  std::string(lengths[i], '\0'))
            << "field " << i;
    }
    // Key still has its former length here, so this answer comes from Source being None, and no
    // message box appears.
    EXPECT_EQ(DescribeKey("before", "Key:", "(none)"), "(none)");
}

TEST(KeyState, DescriptionsForEveryKind) {
    KeyState &k = TheKey();
    k = KeyState{};
    EXPECT_EQ(DescribeKey("before", "Key:", "(none)"), "(none)");
    k.Source = KeySource::Keyboard;
    k.Key = Normalise("abcdefghijklmnopq");
    // Set by hand and unrelated to the key: the caption must print the stored value, not compute a
    // new one.
    k.Checksum = 1234;
    EXPECT_EQ(DescribeKey("before", "Key:", "(none)"), "Key: (keyboard entry, checksum = 1234)");
    k.Source = KeySource::Keyfile;
    // The first row sets both random flags, as GetKeyFromKeyfile does for a new keyfile, and so
    // pins which of the two wins.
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
    // A cancelled choice outranks the key that is still held, so the old caption comes back
    // unchanged.
    k.ChoiceCancelled = true;
    EXPECT_EQ(DescribeKey("before", "Key:", "(none)"), "before");
    // Reset first, or the cancelled branch would return before the empty key is noticed.
    k.ChoiceCancelled = false;
    // clear sets the length to zero, unlike zeroFill; with a Source still set, this is the state
    // DescribeKey reports as an error.
    k.Key.clear();
    ui::ScriptedUi user;
    user.answerBox(ui::Answer::Ok);
    EXPECT_EQ(DescribeKey("before", "Key:", "(none)"), "(none)");
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, "Error processing key!");
    EXPECT_EQ(user.boxes()[0].icon, ui::Icon::Critical);
    EXPECT_EQ(k.Source, KeySource::None);
}

// AddressSanitizer turns mlock into a call that does nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerIgnoresMlock = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own, since a preprocessor that lacks __has_feature could
// not parse the call in a combined condition.
constexpr bool kSanitizerIgnoresMlock = true;
#else
constexpr bool kSanitizerIgnoresMlock = false;
#endif
#else
constexpr bool kSanitizerIgnoresMlock = false;
#endif

// In a child, so that the test binary itself stays debuggable.
TEST(KeyState, ProtectKeyMemoryForbidsCoreDumpsAndLocksTheKey) {
    // An unprivileged process cannot raise its hard core limit again, so the change has to end
    // with the child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const QString failed = ProtectKeyMemory();
        struct rlimit core {};
        ::getrlimit(RLIMIT_CORE, &core);
        // Each failed check sets its own bit, so an exit status of 5 means both 1 and 4. A failed
        // expectation in the child would not reach the parent's results; the status does.
        int code = 0;
        code |= ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 1;
        // Both limits count: with only the soft one at 0, the process could raise it again up to
        // the hard one.
        code |= core.rlim_cur == 0 && core.rlim_max == 0 ? 0 : 2;
        // Locking may be refused by the limit; then it must say so.
        std::ifstream status("/proc/self/status");
        std::string line;
        bool locked = false;
        while (std::getline(status, line)) {
            // Searching backwards from position 0 can match only at the start of the line, which
            // makes this a prefix test.
            if (line.rfind("VmLck:", 0) == 0) {
                // Skips the six characters of the label; stol passes over the blanks and stops at
                // the unit after the number.
                locked = std::stol(line.substr(6)) > 0;
            }
        }
        code |= locked || failed.contains("not locked") || kSanitizerIgnoresMlock ? 0 : 4;
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit; a child ended by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 dumpable, 2 core limit, 4 neither locked nor told";
}

TEST(Windows1252, TableIsNotLatin1) {
    EXPECT_EQ(ToWindows1252(U'€'), std::optional<uint8_t>(0x80));
    EXPECT_EQ(ToWindows1252(U'Ÿ'), std::optional<uint8_t>(0x9F));
    EXPECT_EQ(ToWindows1252(U'é'), std::optional<uint8_t>(0xE9));
    EXPECT_EQ(ToWindows1252(U'A'), std::optional<uint8_t>('A'));
    // Latin-1 would map this code point to byte 0x85, which in Windows-1252 belongs to the
    // ellipsis.
    EXPECT_FALSE(ToWindows1252(char32_t(0x85)).has_value()); // a C1 control, not "…"
    EXPECT_FALSE(ToWindows1252(U'Ω').has_value());
    EXPECT_EQ(ToWindows1252(U'…'), std::optional<uint8_t>(0x85));
    // Round trip over all 256 bytes. The unused codes come back as U+FFFD and are passed over,
    // since that character does not lead back to one byte.
    for (int b = 0; b < 256; ++b) {
        const char32_t c = FromWindows1252(uint8_t(b));
        if (c != 0xFFFD) {
            EXPECT_EQ(ToWindows1252(c), std::optional<uint8_t>(uint8_t(b))) << b;
        }
    }
}

} // namespace
} // namespace vorlix::keys
