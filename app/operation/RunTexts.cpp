// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the texts of a run.
#include "RunTexts.h"

#include "TextHelpers.h"

#include <QLocale>

#include <cmath>

namespace vorlix::operation {
namespace {

// Callers pass the encrypting form, already capitalised for its place in the sentence, and the
// flag selects the wording for the direction. The literal is wrapped as Latin-1, so it must hold
// no other characters.
QString Verb(const char *word, bool encrypting) {
    return files::TxtEncDec(QLatin1String(word), encrypting);
}

// Only exactly 1 takes the singular, so 0 gives "0 seconds". The number has no digit grouping,
// unlike the one from Grouped.
QString Plural(int64_t n, const char *one, const char *many) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// Keeps at most two units: everything from the last " and " goes when
// there are two of them.
QString AtMostTwoUnits(QString s) {
    const QString kAnd = QStringLiteral(" and ");
    // Cuts the smallest unit and does not round: "1 day and 1 hour and 1 minute" becomes "1 day
    // and 1 hour". One cut is enough, because the callers never pass more than two separators.
    if (s.count(kAnd) > 1) {
        s = s.left(s.lastIndexOf(kAnd)).trimmed();
    }
    return s;
}

// Takes whole minutes and skips units that are zero: 1441 gives "1 day and 1 minute". Zero minutes
// would give an empty text, which is why FormatDuration answers before calling when there are
// none.
QString MinutesText(int64_t m) {
    QString out;
    bool days = false, hours = false;
    if (m >= 1440) {
        out = Plural(m / 1440, "day", "days");
        m %= 1440;
        days = true;
    }
    // A day's worth has been taken off by now, so at most 23 hours can come out here. The flags,
    // not the numbers, decide whether a separator is due.
    if (m >= 60) {
        if (days) {
            out += QStringLiteral(" and ");
        }
        out += Plural(m / 60, "hour", "hours");
        m %= 60;
        hours = true;
    }
    if (m > 0) {
        if (days || hours) {
            out += QStringLiteral(" and ");
        }
        out += Plural(m, "minute", "minutes");
    }
    return AtMostTwoUnits(out);
}

} // namespace

QString Grouped(int64_t n) {
    return files::GroupedNumber(n);
}

QString BytesText(int64_t n) {
    return Grouped(n) + QStringLiteral(" bytes");
}

// Seconds are split off first and joined on last, so the final trim sees all units. 3725 is 62
// minutes and 5 seconds: MinutesText gives "1 hour and 2 minutes", the seconds make a third unit,
// and the trim drops them again. 86405 keeps its seconds: "1 day and 5 seconds".
QString FormatDuration(int64_t seconds) {
    const int64_t secs = seconds % 60;
    const int64_t mins = seconds / 60;
    const QString secondsText = Plural(secs, "second", "seconds");
    // Under a minute the seconds stand alone, even when they are 0; otherwise a zero duration
    // would have no text at all.
    if (mins == 0) {
        return secondsText;
    }
    QString out = MinutesText(mins);
    if (secs > 0) {
        out += QStringLiteral(" and ") + secondsText;
    }
    return AtMostTwoUnits(out);
}

// Only the fields of d that the code's own sentence uses are read, so a caller fills just those.
// An unfilled one leaves a gap in the sentence, not an error.
QString ResultText(int result, const ResultDetails &d) {
    const bool e = d.encrypting;
    // Shared by the block expansion results below. It starts with a line end and the continuation
    // indent, so it must be appended directly to a finished sentence.
    const QString corrupt = kLineEnd + kContinuation +
                            QStringLiteral("Ciphertext is corrupt or decryption key is incorrect.");
    switch (result) {
    case kDone: {
        QString s = QStringLiteral("-> ");
        // In place the output has the input's name, which the report line already shows, so only
        // the length follows the arrow.
        if (d.newOutputFile) {
            s += d.outputName + QStringLiteral("  ");
        }
        return s + BytesText(d.outputLength);
    }
    case kProgramFile:
        return QStringLiteral("This is the Vorlix executable.  ") + Verb("Encryption", e) +
               QStringLiteral(" not performed.");
    case kCurrentKeyfile:
        return QStringLiteral("This is the current keyfile.  ") + Verb("Encryption", e) +
               QStringLiteral(" not performed.");
    case kEmptyFile:
        return QStringLiteral("This file is empty (0 bytes).");
    case kTooSmall:
        return QStringLiteral("This file is too small to have been Vorlix-encrypted.");
    case kNoTemporaryName:
        return QStringLiteral("Unable to get temporary output filename.");
    case kRenameFailed:
        return QStringLiteral("Error when renaming temporary output file. The result of the ") +
               Verb("encryption", e) + QStringLiteral(" operation is in the file ") +
               d.temporaryPath + QLatin1Char('.');
    case kExcludedExtension:
        return QStringLiteral("Vorlix does not ") + Verb("encrypt", e) +
               QStringLiteral("-in-place files with extension \"") + d.extension +
               QStringLiteral("\".");
    case kFloppyRenameFailed:
        return QStringLiteral("Error: probably insufficient space on the floppy disk in drive ") +
               d.drive + QStringLiteral(".  The result of the ") + Verb("encryption", e) +
               QStringLiteral(" operation is in the file ") + d.temporaryPath + QLatin1Char('.');
    case kVerificationFailed:
        return QStringLiteral("Verification failed: the encrypted file did not decrypt to the "
                              "original.  The input file was kept.");
    case kDecryptionUnproven:
        return QStringLiteral("Verification failed: the decrypted file did not encrypt back to the "
                              "input (is the key right?).  The input file was kept.");
    case kUnusableName:
        return Verb("Encryption", e) +
               QStringLiteral(" not performed: Vorlix cannot handle a name that holds \":\", "
                              "\"\\\", \"?\" or \"*\", or is not valid UTF-8.");
    // The reason stands in brackets inside the sentence, so the caller must supply it, worded
    // without a final full stop.
    case kNotChecked:
        return QStringLiteral("Not ") + Verb("encrypted", e) +
               QStringLiteral(": the result could not be checked (") + d.reason +
               QStringLiteral(").  The input file was kept.");
    case kChangedWhileRead:
        return QStringLiteral("The file changed while it was read.  It was kept as it is and "
                              "not ") +
               Verb("encrypted", e) + QLatin1Char('.');
    case kPathTooLong:
        return QStringLiteral("The file's name is too long for Vorlix to work on it safely "
                              "(at most about 235 bytes).  ") +
               Verb("Encryption", e) + QStringLiteral(" not performed.");
    // Here the temporary path names the remains of the original, whereas for the two rename
    // failures it names the finished result.
    case kPurgeFailed:
        return QStringLiteral("The original file could not be purged.  What is left of it is "
                              "in the file ") +
               d.temporaryPath + QLatin1Char('.');
    case kLinkNotFollowed:
        return QStringLiteral("A symbolic link, which Vorlix never follows.  ") +
               Verb("Encryption", e) + QStringLiteral(" not performed.");
    case kSpecialFile:
        return QStringLiteral("Not a regular file (a FIFO, socket or device).  ") +
               Verb("Encryption", e) + QStringLiteral(" not performed.");
    case kOutputExists:
        return QStringLiteral("The output file ") + d.outputName +
               QStringLiteral(" exists already and was left alone.  ") + Verb("Encryption", e) +
               QStringLiteral(" not performed.");
    case kSetAsideFailed:
        return QStringLiteral("The original could not be set aside (") + d.reason +
               QStringLiteral(").  ") + Verb("Encryption", e) +
               QStringLiteral(" not performed; the input file was kept.");
    case kVanished:
        return QStringLiteral("This entry could not be looked at (") + d.reason +
               QStringLiteral(").  ") + Verb("Encryption", e) + QStringLiteral(" not performed.");
    // Negative codes are the engine's own. They cannot collide with ResultCode, whose values start
    // at 0.
    case -3:
        return QStringLiteral("Input file not found.");
    case -4:
        return QStringLiteral("Unable to open input file.");
    case -5:
        return QStringLiteral("Unable to open output file.");
    // Two engine codes share each of the next three messages, so the text alone does not tell
    // which one came back.
    case -6:
    case -16:
        return QStringLiteral("Read error.");
    case -7:
    case -17:
        return QStringLiteral("Write error.");
    case -8:
    case -18:
        return QStringLiteral("Invalid block size.") + kLineEnd + kContinuation +
               QStringLiteral("Decryption key is incorrect or ciphertext is corrupt.");
    case -9:
        return QStringLiteral("Write error: disk full.");
    // Kept apart from the range below only for the singular wording.
    case -21:
        return QStringLiteral("One block expansion error occurred.") + corrupt;
    default:
        break;
    }
    // The code carries the number of errors: -22 gives -20 + 22 = 2, and -29 gives 9. Outside -29
    // to -21 this reading does not hold, so -20 and -30 fall through to the unknown error.
    if (result >= -29 && result <= -22) {
        return QString::number(-20 - result) + QStringLiteral(" block expansion errors occurred.") +
               corrupt;
    }
    return QStringLiteral("Unknown error #") + QString::number(result) + QLatin1Char('.');
}

QString DescribeOperation(const OperationArgs &a, int64_t n) {
    // With subfolders the wording about output names is plural even for a single match. The count
    // in brackets further down goes by n alone and still says "1 file".
    const bool one = n == 1 && !a.subfolders;
    QString s = Verb("Encrypting", a.encrypting) + QLatin1Char(' ');
    if (a.inputSpec == QLatin1String("*.*")) {
        s += QStringLiteral("all files in the folder ") + a.inputFolder;
    } else {
        s += a.inputSpec + QStringLiteral(" in the folder ") + a.inputFolder;
    }
    s += QStringLiteral(" (") + QString::number(n) + QLatin1Char(' ') +
         (n == 1 ? QStringLiteral("file") : QStringLiteral("files")) + QStringLiteral(") ");
    // True when a tree is written below a different folder. The folders are compared as text, so
    // both must be given in the same shown form.
    const bool mirror = a.subfolders && !a.inPlace && a.outputFolder != a.inputFolder;
    if (a.subfolders) {
        s += QStringLiteral("and in all lower subfolders");
    }
    if (mirror) {
        // A folder tree into another folder.
        s += QStringLiteral(", into the same folders under ") + a.outputFolder;
    }
    s += QStringLiteral(".  ");
    // In place the output folder and specification are never mentioned, so their values do not
    // matter here.
    if (a.inPlace) {
        return s + (one ? QStringLiteral("The output file will have the same name as the input "
                                         "file (so the input file will be overwritten)")
                        : QStringLiteral("The output files will have the same names as the input "
                                         "files (so the input files will be overwritten)"));
    }
    if (a.outputSpec == QLatin1String("*.*")) {
        s += one ? QStringLiteral("The output file will have the same name")
                 : QStringLiteral("The output files will have the same names");
    } else {
        s += (one ? QStringLiteral("The output file is specified as ")
                  : QStringLiteral("The output files are specified as ")) +
             a.outputSpec;
    }
    // The target was already named in the first sentence as "the same folders under", so naming it
    // again is left out.
    if (mirror) {
        return s;
    }
    // A run with subfolders into a different folder has returned above, so the other branch is
    // reached only without subfolders.
    if (a.outputFolder == a.inputFolder) {
        s += a.subfolders ? QStringLiteral(" in the same folders")
                          : QStringLiteral(" in the same folder");
    } else {
        s += QStringLiteral(" in the folder ") + a.outputFolder;
    }
    return s;
}

QString PerformQuestion(bool encrypting) {
    return QStringLiteral("Perform this ") + Verb("encryption", encrypting) +
           QStringLiteral(" operation?");
}

QString ReplacedFilesText(int64_t replaced) {
    return QString::number(replaced) +
           (replaced == 1 ? QStringLiteral(" existing file will be replaced.")
                          : QStringLiteral(" existing files will be replaced."));
}

std::optional<QString> InsufficientSpaceText(const QString &drive, int64_t totalBytes,
                                             double freeBytes) {
    // Whole KB, rounded down, and used only for the message. The comparison below works with the
    // unrounded estimate.
    const int64_t requiredKB = totalBytes / 1024;
    // Nearest whole KB; an exact half goes to the even neighbour.
    const double availableKB = std::nearbyint(freeBytes / 1024.0);
    // An estimate that equals the rounded free space still fits.
    if (double(totalBytes) / 1024.0 <= availableKB) {
        return std::nullopt;
    }
    // From 1024 KB on the unit is MB, in whole units: 2560 KB reads "2 MB".
    const QString required = requiredKB > 1023 ? QString::number(requiredKB / 1024) + " MB"
                                               : QString::number(requiredKB) + " KB";
    // Unlike the required size, the MB figure keeps its fraction, up to 15 significant digits:
    // 1536 KB reads "1.5 MB", while 2048 KB reads "2 MB" because the format drops trailing zeros.
    const QString available = availableKB > 1023
                                  ? QString::number(availableKB / 1024.0, 'g', 15) + " MB"
                                  : QString::number(int64_t(availableKB)) + " KB";
    // Each number carries the place of its sign.
    return QStringLiteral("Estimated space required on drive ") + drive + QStringLiteral(" is ") +
           required + QStringLiteral(", but there is only  ") + available +
           QStringLiteral(" available.");
}

// The text grows with what there is to tell. A randomness report on one file gives an empty text
// and 0 lines; an operation on one file that succeeded starts straight with the total.
QString SummaryText(const RunTotals &t, int *lines) {
    QString s;
    int n = 0;
    if (t.filesListed != 1) {
        s += kLineEnd + QStringLiteral("Number of files processed: ") +
             QString::number(t.filesListed) + kLineEnd;
        // Two, because the leading line end makes an empty line before the text. The count must
        // follow every change to the line ends in s.
        n += 2;
    }
    // For a single file the count appears only when it was not done, as 0; a lone success needs no
    // count.
    if (t.operation && (t.filesListed != 1 || t.filesDone != 1)) {
        s += QStringLiteral("Number of files ") + Verb("encrypted", t.encrypting) +
             QStringLiteral(": ") + QString::number(t.filesDone) + kLineEnd;
        ++n;
    }
    if (t.operation && t.filesDone > 0) {
        const double kb = double(t.bytesDone) / 1024.0;
        // The second argument is 2 below 1024000 bytes, which is 1000 KB, and 0 from there on.
        s += QStringLiteral("Total KB ") + Verb("encrypted", t.encrypting) + QStringLiteral(": ") +
             files::GroupedNumber(kb, t.bytesDone < 1024000 ? 2 : 0) + kLineEnd;
        ++n;
        // Exactly 3 seconds prints nothing, while 3.4 passes and is rounded to "3 seconds". Being
        // nested, the time also stays out when no file was done.
        if (t.elapsedSeconds > 3.0) {
            s += QStringLiteral("Elapsed time: ") +
                 FormatDuration(int64_t(std::nearbyint(t.elapsedSeconds))) + kLineEnd;
            ++n;
        }
    }
    // The count is optional: a caller that needs only the text passes null.
    if (lines != nullptr) {
        *lines = n;
    }
    return s;
}

} // namespace vorlix::operation
