// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the program's drive-form paths on the host's file system.
//
// The program speaks of paths as C:\folder\file.txt (folders end with "\",
// names are case-insensitive). A drive table maps each drive letter to a
// host folder: by default C: is the host root, so /home/ann/x.txt is
// C:\home\ann\x.txt, and no other drive exists.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vorlix::files {

namespace DriveTable {
// Maps letter (A..Z) to a host folder; an empty folder removes the drive.
void Set(QChar letter, const QString &hostFolder);
// Back to the default table: C: alone, at the host root.
void Reset();
// The host folder of a drive letter; empty when there is no such drive.
QString HostRoot(QChar letter);
} // namespace DriveTable

// True when a host file name can be written in drive form: not empty, valid
// UTF-8, and free of "\" and ":". Other names are never matched or touched.
bool IsDriveFormName(const QByteArray &hostName);

// The host path of a drive-form path. "." and ".." components are resolved
// by the text alone, never above the drive's root. Each component is then
// taken exactly when it exists, else by its unique case-insensitive match in
// its folder, else as written (a name still to be created). Nothing when the
// drive does not exist, the path is not in drive form, or a name is
// ambiguous (two host names differ only in case and neither is exact).
std::optional<QString> ToHost(const QString &drivePath);

// While one lives, each folder is read at most once for the case-insensitive
// lookups of ToHost. A run holds one: its folders do not change under it but
// for the files it makes and removes itself, whose names it knows exactly
// (and exact names are found without the listing).
class FolderListingScope {
public:
    FolderListingScope();
    ~FolderListingScope();
    FolderListingScope(const FolderListingScope &) = delete;
    FolderListingScope &operator=(const FolderListingScope &) = delete;
};

// The drive form of an absolute host path ("." and ".." resolved first);
// empty when no drive holds it or a name in it cannot be written in drive
// form. A trailing "/" becomes "\".
QString FromHost(const QString &hostPath);

// A path as the user sees it: the host form of a drive-form path
// (C:\home\ann\letters\ is /home/ann/letters/, a drive's own folder
// standing for its letter), computed from the drive table alone, with no file system
// lookup. Any other text comes back as it is.
QString ShownPath(const QString &path);

// Host bytes of a host path, for the system calls.
QByteArray HostBytes(const QString &hostPath);

} // namespace vorlix::files
