// SPDX-License-Identifier: GPL-3.0-or-later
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
    // The keyfile's own first bytes (all of a file shorter than 64), as read:
    // before missing bytes are made zeros and zero bytes are replaced.
    KeyText KeyfileHead;
    bool IsNewRandom = false;
    bool IsApparentlyRandom = false;
    bool IsText = false;
    bool ChoiceCancelled = false;
    SecretBytes<256> LastRawText;
};

// A key on its way in: what was typed or read from a keyfile and what is
// known of it. The inspection dialog shows it; only CommitKey makes it the
// held key, so a key given up on never touches KeyState.
struct KeyCandidate {
    KeySource Source = KeySource::None; // Keyboard or Keyfile
    KeyText KeyBytes;                   // as typed, or the keyfile's 64 bytes
    SecretBytes<4096> KeyfilePath;      // UTF-8 drive-form path (keyfiles)
    KeyText KeyfileHead;                // the keyfile's first bytes as read
    bool IsNewRandom = false;
    bool IsApparentlyRandom = false;
    bool IsText = false;
};

// The one key of the process.
KeyState &TheKey();

// For the process that holds a key, at start-up: no core dump and no
// attaching of debuggers (not dumpable, core limit 0), and the held key's
// fixed buffers locked in memory so that they are never swapped out. None of
// it is fatal: the result says what could not be done (empty when all was),
// for the diagnostic output.
QString ProtectKeyMemory();

// Drops every byte of code 32 or less, keeps the rest in order, upper-cased
// in Windows-1252. Pure: the held key is not touched.
KeyText NormaliseKey(const uint8_t *text, size_t length);
bool IsLongEnough(const KeyText &normalised);

// (S mod 8999) + 1001, S the sum of d[2i] * 65536 + d[2i+1] over the
// first eight pairs of the key's MD5 digest d. Pure; d goes to digest when
// one is given, and is wiped otherwise.
int16_t KeyChecksum(const uint8_t *key, size_t length, SecretBytes<16> *digest = nullptr);

// Makes c the held key: Key its normalised bytes, Checksum and Digest of
// them, KeyBytes, KeyfilePath and the flags from c, LastRawText the bytes
// as given. Every former secret byte is wiped first.
void CommitKey(const KeyCandidate &c);

// No key: EraseKey, then Source None.
void ForgetKey();

// Overwrites Key, Digest, KeyBytes and KeyfilePath (and LastRawText) with
// zero bytes of their lengths; Source is left to the caller (ForgetKey).
void EraseKey();

// The caption of lblKeyFrom; previousCaption is what the label showed when
// the key menu opened, keyLabel and noKey program texts 6 and 7. An empty
// key with a source is reported ("Error processing key!") and dropped.
QString DescribeKey(const QString &previousCaption, const QString &keyLabel, const QString &noKey);

} // namespace vorlix::keys
