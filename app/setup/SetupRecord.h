// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the setup of the next operation.
#pragma once

#include <QString>

namespace vorlix::setup {

inline constexpr int kInput = 0;
inline constexpr int kOutput = 1;

struct SetupRecord {
    bool blnEncrypt = true;
    QString astrDirpath[2];  // folders end with "\"; empty: not specified
    QString astrFilespec[2]; // one name, "*.*", "*.ext" or a pattern
    bool blnOutputFilesSame = false;
    bool blnSubdirectories = false;
    bool blnConfirmFiles = false; // kept and saved; nothing else reads it

    bool operator==(const SetupRecord &) const = default;
};

} // namespace vorlix::setup
