// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the setup of the next operation.
#pragma once

#include <QString>
#include <QStringList>

namespace vorlix::operation {

inline constexpr int kInput = 0;
inline constexpr int kOutput = 1;

// Fixed values: files shorter than this have no randomness value, and a
// file above this value seems encrypted or compressed.
inline constexpr int kMinFilesizeForRandomness = 256;
inline constexpr double kMinVorlixRandomness = 0.89;

struct SetupRecord {
    bool blnEncrypt = true;
    QString astrDirpath[2];  // folders end with "\"; empty: not specified
    QString astrFilespec[2]; // one name, "*.*", "*.ext" or a pattern
    bool blnOutputFilesSame = false;
    bool blnSubdirectories = false;
    bool blnConfirmFiles = false; // kept and saved; nothing else reads it
    // Exactly these files (drive-form paths, possibly in several folders),
    // when the input is a selection; empty: the input folder and its
    // specification. Never saved in an operation file.
    QStringList selection;

    bool operator==(const SetupRecord &) const = default;
};

} // namespace vorlix::operation
