// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the texts of a run: result lines, summaries, durations, the
// description of an operation and the space message. Pure functions.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vorlix::operation {

// Result codes of one file beyond the engine's own (which are negative).
enum ResultCode : int {
    kDone = 0,
    kProgramFile = 1,       // the program's own file (in place)
    kCurrentKeyfile = 2,    // the keyfile of the held key (in place)
    kEmptyFile = 3,         // 0 bytes
    kTooSmall = 4,          // decrypting fewer than 3 bytes
    kNoTemporaryName = 5,   // in place: no temporary output name free
    kRenameFailed = 6,      // in place: the result stays in the temporary file
    kExcludedExtension = 7, // in place: an extension that is never overwritten
    kFloppyRenameFailed = 8,
    kVerificationFailed = 9, // in place: the encrypted file did not decrypt to the input
    kDecryptionUnproven = 10, // in place: the decrypted file did not encrypt back to the input
    kUnusableName = 11,       // a name that the program's paths cannot hold
    kNotChecked = 12,         // in place: the proof could not run; the input was kept
    kChangedWhileRead = 13,   // in place: the input changed while it was read; kept
    kPathTooLong = 14,        // the engine's path limit, or no room for a temporary name
    kPurgeFailed = 15,        // in place: the original could not be purged (the result has its name)
    kLinkNotFollowed = 16,    // a symbolic link: never followed, never processed
    kSpecialFile = 17,        // a FIFO, socket or device
    kOutputExists = 18,       // no-clobber: an existing output is left alone
    kSetAsideFailed = 19,     // in place: the original could not be set aside; kept
    kVanished = 20,           // listed, then gone or unreadable before it was looked at
};

// Columns of a report line: the name padded to 12, two spaces; every
// continuation line starts under the result column.
inline constexpr int kNameColumn = 12;
inline const QString kContinuation = QString(14, QLatin1Char(' '));
// Line end of the report.
inline const QString kLineEnd = QStringLiteral("\n");

// A whole number with the locale's digit grouping.
QString Grouped(int64_t n);
// "1,234 bytes" as in the size column.
QString BytesText(int64_t n);

// "1 minute and 15 seconds", at most two units (seconds >= 0, whole).
QString FormatDuration(int64_t seconds);

// What a result line needs besides the code.
struct ResultDetails {
    bool encrypting = true;
    bool newOutputFile = true;  // false in place
    QString outputName;         // the output file's name (new output files)
    int64_t outputLength = 0;   // bytes of the output (result 0)
    QString temporaryPath;      // shown form (results 6, 8)
    QString extension;          // lower case, without the dot (result 7)
    QChar drive;                // of the input (result 8)
    QString reason;             // why the check could not run (result 12), why the
                                // original could not be set aside (19), what went (20)
};
// The text appended after a file's size (or after its name when there is no
// size column), possibly with continuation lines.
QString ResultText(int result, const ResultDetails &d);

// The sentences of the confirmation dialog.
struct OperationArgs {
    QString inputFolder, inputSpec, outputFolder, outputSpec; // as shown
    bool encrypting = true;
    bool subfolders = false;
    bool inPlace = false;
};
QString DescribeOperation(const OperationArgs &a, int64_t matchingFiles);
QString PerformQuestion(bool encrypting);
// The confirmation's sentence when new outputs would replace existing files
// (replaced > 0): "N existing files will be replaced."
QString ReplacedFilesText(int64_t replaced);

// The refusal when the output needs more room than the target drive has;
// nothing when it fits. totalBytes is the estimate, freeBytes the free space.
std::optional<QString> InsufficientSpaceText(const QString &drive, int64_t totalBytes,
                                             double freeBytes);

// The summary lines of an operation or a randomness report.
struct RunTotals {
    bool operation = true;
    bool encrypting = true;
    int64_t filesListed = 0;
    int64_t filesDone = 0;
    int64_t bytesDone = 0;
    double elapsedSeconds = 0;
};
QString SummaryText(const RunTotals &t, int *lines);

} // namespace vorlix::operation
