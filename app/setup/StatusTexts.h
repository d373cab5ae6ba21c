// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the remarks beside the setup on the main screen.
#pragma once

#include "CompanionLibraries.h"
#include "SetupFields.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vorlix::setup {

inline constexpr int kCharWidth = 106; // twips per character
using operation::kMinFilesizeForRandomness;
using operation::kMinVorlixRandomness;

// The three labels of one side, and where the remark stands.
struct SideStatus {
    QString directory;       // lblDirectory
    QString files;           // lblFiles
    QString remark;          // lblFiles2
    int remarkOffset = 0;    // twips right of lblFiles' left edge
    QString currentFilePath; // set when a single file was examined
};

// Randomness value of a file: the program's fileutil fr().
using files::RandomnessOf;

SideStatus ComputeSideStatus(const SetupRecord &setup, int side, const QString &notSpecified,
                             const RandomnessOf &randomness);

// "To encrypt multiple files ..." while no input specification is shown.
QString SingleFileHint(bool inputUnspecified, bool encrypting);

// "0 bytes", "512 bytes", "1.50 KB", "2,250.25 MB" with the locale's digits, grouped
// also under the C locale.
QString SizeText(double size, int decimals);
// SizeText of a file's length; empty when there is no such file.
QString FileSizeText(const QString &path, int decimals);

} // namespace vorlix::setup
