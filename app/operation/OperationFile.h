// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - operation files: a setup saved as nine CR LF lines.
//
//   9.21            the version of the program that wrote it (not examined)
//    1              blnEncrypt, " 1 " or " 0 "
//    0              blnConfirmFiles (read and ignored)
//    0              blnOutputFilesSame
//    1              blnSubdirectories
//   "C:\data\"      input folder, input specification,
//   "*.doc"         output folder, output specification,
//   "C:\data\"      each in double quotes
//   "*.doc"
//
// The key is never part of it.
#pragma once

#include "SetupRecord.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vorlix::operation {

// The fields as read from an operation file.
struct OperationFile {
    QString version;
    int flags[4] = {0, 0, 0, 0}; // encrypt, confirm, output same, subfolders
    QString folder[2];
    QString spec[2];
};

// The setup that a file holds, as it was saved (blnConfirmFiles is not
// taken from it).
SetupRecord SetupOf(const OperationFile &file);

// The bytes of an operation file holding the setup.
QByteArray SetupFileBytes(const QString &version, const SetupRecord &setup);

// Writes the setup to hostPath, replacing an old file whole (mode 0600); false
// when it could not be written, and then the old file is kept as it was. A
// link at hostPath is refused, never written through.
bool SaveSetupFile(const QString &hostPath, const QString &version, const SetupRecord &setup);

// Reads an operation file (a link to one is read as the file); nothing when
// it is missing, no regular file, larger than 1 MiB, short, holds a field
// (the version line included) longer than a path can be (4,096 bytes) or a
// flag other than 0 or 1, or an output specification with "\" or "/".
std::optional<OperationFile> ReadSetupFile(const QString &hostPath);
// The same for the bytes of a file already read.
std::optional<OperationFile> ParseSetupFile(const QByteArray &data);

} // namespace vorlix::operation
