// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - purging the input of an in-place operation.
#include "Purge.h"

#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "TextHelpers.h"

#include <sys/stat.h>

namespace vorlix::operation {

// Sorts files by extension into those antivirus software watches and the rest, supplies the
// wording of the question and the advice, and purges a file after making it writable. The
// functions share no state and do not call one another, so the order of asking, advising and
// purging rests with the caller.
bool IsAntivirusWatchedType(const QString &path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return false;
    }
    // The list below is upper case and compared exactly, so "notes.Doc" must become "DOC" to
    // match.
    const QString ext = path.mid(dot + 1).toUpper();
    // The prefix test below relies on this length check: "book.xls" gives "XLS" and passes, while
    // "book.xlsx" gives four characters and is not watched.
    if (ext.size() != 3) {
        return false;
    }
    if (ext.startsWith(QLatin1String("XL")) || ext.startsWith(QLatin1String("OV"))) {
        return true;
    }
    static const char *const kWatched[] = {"SHS", "RTF", "PPT", "MSO", "MDB", "DOT", "CPL",
                                           "CLA", "CBT", "ADT", "BAT", "INI", "SYS", "SCR",
                                           "EXE", "DRV", "DOC", "DLL", "COM", "BIN", "386"};
    for (const char *w : kWatched) {
        if (ext == QLatin1String(w)) {
            return true;
        }
    }
    return false;
}

QString AntivirusQuestion() {
    return QStringLiteral("Is Norton AntiVirus Auto-Protect, or some other antivirus software, "
                          "currently active on this PC?");
}

QString PurgeAdviceText(const QString &shownPath, bool encrypting) {
    const QString end = QStringLiteral("\n\n");
    return QStringLiteral("The file ") + shownPath + QStringLiteral(" has been ") +
           files::TxtEncDec(QStringLiteral("encrypted"), encrypting) + QLatin1Char('.') + end +
           QStringLiteral("The file in its original form will now be purged (overwritten and "
                          "deleted).  If Norton AntiVirus Auto-Protect (or a similar utility) is "
                          "active then it may produce a warning message (once for each plaintext "
                          "file which is purged).  If so, do not stop the operation but rather "
                          "allow it to continue.") +
           end +
           QStringLiteral("It is better to disable your antivirus software either before running "
                          "Cryptosystem Vorlix or during a run (like now).") +
           end;
}

bool PurgeFile(const QString &path, int32_t purgeValue) {
    // The owner's write permission stands for the read-only attribute.
    if (const std::optional<QString> host = files::ToHost(path)) {
        const QByteArray bytes = files::HostBytes(*host);
        struct stat st;
        // lstat does not follow a symbolic link, so a link fails the regular-file test and chmod,
        // which would follow it, never changes the target's mode. The mask drops the file type and
        // keeps the other mode bits: 0444 becomes 0644. A failed chmod is ignored, and the purge
        // is still tried.
        if (::lstat(bytes.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            (st.st_mode & S_IWUSR) == 0) {
            (void)::chmod(bytes.constData(), (st.st_mode & 07777) | S_IWUSR);
        }
    }
    // Results from -3 upwards count as success; -4 and below return false.
    return files::PurgeFile(path, purgeValue) >= -3;
}

} // namespace vorlix::operation
