// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - keyfiles: the key from any file's first 64 bytes, or a new random
// keyfile made from mouse movement.
#pragma once

#include "KeyState.h"

#include <QString>

#include <functional>
#include <optional>

namespace vorlix::keys {

inline constexpr int kGetKeyFromKeyfile = 0;
inline constexpr int kCreateRandomKey = 1;

// What GetKeyFromKeyfile needs from the rest of the program.
struct KeyfileServices {
    bool encrypting = true;
    std::function<bool(const uint8_t *bytes, int32_t count)> keyIsText;    // the engine's
    std::function<double(const uint8_t *bytes, int32_t count)> randomness; // fileutil's
    // The random-key window, shown modally: 64 bytes, or nothing when closed.
    std::function<std::optional<KeyText>()> randomKeyWindow;
    // The inspection dialog for the candidate key, with the kind line and the
    // shortened path; true when the user accepts it ("Use this key?" Yes).
    std::function<bool(const KeyCandidate &key, const QString &kindLine, const QString &path)>
        inspect;
};

// True when the randomness value of the 64 bytes is 0.88 or more.
bool IsApparentlyRandomKey(const KeyText &bytes, const KeyfileServices &services);

// Choice 0: "Get key from keyfile"; 1: "Create random key". Leaves the result
// in TheKey(); the caller then describes the key.
void GetKeyFromKeyfile(int choice, const KeyfileServices &services);

} // namespace vorlix::keys
