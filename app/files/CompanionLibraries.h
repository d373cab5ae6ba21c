// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the companion libraries fileutil and md5util.
//
// Both are loaded by file name from the program's own folder, and each
// function is bound on its first call. CheckCompanionLibraries, at start-up,
// makes sure that every one of them is there, so that no later call can
// fail for want of a library. Paths go in drive form and reach the library
// as host paths.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorlix::files {

// The randomness value of the file at a drive-form path (fileutil's fr).
using RandomnessOf = std::function<double(const QString &path, int32_t minLength)>;

// The host folder that holds the running program.
QString ProgramFolder();

// Empty when both libraries load and export every function; otherwise the
// text of the "Fatal error" box naming the missing library or function.
QString CheckCompanionLibraries();

// Tests: load the libraries from another host folder (empty: the program's).
void UseCompanionFolderForTesting(const QString &hostFolder);

// fileutil
double Fr(const QString &path, int32_t minLength);
double RandomnessMeasure(const uint8_t *bytes, int32_t count);
int64_t CompareFiles(const QString &first, const QString &second);
// The same for two host paths.
int64_t CompareHostFiles(const QString &firstHost, const QString &secondHost);
int16_t PurgeFile(const QString &path, int32_t purgeValue);
// The same by host path (a descriptor path such as /proc/self/fd/N/name).
double FrHost(const QByteArray &hostPath, int32_t minLength);
int16_t PurgeHostFile(const QByteArray &hostPath, int32_t purgeValue);
// Several files at once (fileutil's purge_files: each pass written to all of
// them, then flushed): purge_file's result for each.
std::vector<int16_t> PurgeHostFiles(const QList<QByteArray> &hostPaths, int32_t purgeValue);
bool NewFileCreatable(const QString &path);
int32_t NewFilepathExtension(const QString &path);

// Program texts: load from a host path; a text by number (empty when none).
int32_t LoadProgramTexts(const QString &hostPath);
QString ProgramText(int32_t number, bool started);
// The message for a failed load (critical box, then the program ends); a
// damaged line is named with the file's path.
QString ProgramTextLoadError(int32_t code, const QString &path);

// md5util: the MD5 digest of length bytes.
void Md5Digest(const uint8_t *bytes, size_t length, uint8_t digest[16]);

} // namespace vorlix::files
