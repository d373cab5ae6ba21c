// Vorlix - the held key (KeyState) and module VorlixKeyFrom: normalisation,
// length, checksum, erasing and the description on the main screen.
#pragma once

#include "SecretBytes.h"

#include <QString>

#include <cstdint>

namespace vorlix::keys {

enum class KeySource { None = -1, Keyboard = 0, Keyfile = 2 };

inline constexpr size_t kMinKeyLength = 16;
inline constexpr size_t kMaxKeyLength = 64;

using KeyText = SecretBytes<kMaxKeyLength>;

struct KeyState {
    KeySource Source = KeySource::None;
    KeyText Key;      // normalised: 16 to 64 bytes of codes 33 to 255
    KeyText KeyBytes; // before normalisation (keyfile bytes, typed text)
    int16_t Checksum = 0;
    SecretBytes<16> Digest;
    SecretBytes<4096> KeyfilePath; // UTF-8 drive-form path of the keyfile
    bool IsNewRandom = false;
    bool IsApparentlyRandom = false;
    bool IsText = false;
    bool ChoiceCancelled = false;
    SecretBytes<256> LastRawText;
};

// The one key of the process.
KeyState &TheKey();

// Drops every byte of code 32 or less, keeps the rest in order, upper-cased
// in Windows-1252; records text as LastRawText.
KeyText NormaliseKey(const uint8_t *text, size_t length);
bool IsLongEnough(const KeyText &normalised);

// (S mod 8999) + 1001, S the sum of d[2i] * 65536 + d[2i+1] over the
// first eight pairs of the key's MD5 digest d; keeps d as Digest.
int16_t KeyChecksum(const uint8_t *key, size_t length);

// Overwrites Key, Digest, KeyBytes and KeyfilePath (and LastRawText) with
// zero bytes of their lengths. The caller sets Source to None.
void EraseKey();

// The caption of lblKeyFrom; previousCaption is what the label showed when
// the key menu opened, keyLabel and noKey program texts 6 and 7. An empty
// key with a source is reported ("Error processing key!") and dropped.
QString DescribeKey(const QString &previousCaption, const QString &keyLabel, const QString &noKey);

} // namespace vorlix::keys
