// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the two file-specification dialogs, without their widgets.
#include "SpecDialogs.h"

#include "FileSpec.h"
#include "SetupFields.h"
#include "TextHelpers.h"

#include <QCoreApplication>

namespace vorlix::setup {

namespace {
// Supplies the captions of the input and output specification dialogs and turns what the user left
// in them into a file specification. A choice passes through AcceptChoice first, which normalises
// the text and tells whether it can be used; InputSpecFor or OutputSpecFor then builds the
// specification from that text. Those two add "*." or a dot without looking for one already there,
// so for an extension they need the normalised text. No state is kept between calls.
struct SpecDialogsTr {
    Q_DECLARE_TR_FUNCTIONS(SpecDialogs)
};
} // namespace

SpecCaptions InputDialogCaptions(bool encrypting) {
    SpecCaptions c;
    if (encrypting) {
        c.optSingleFile = SpecDialogsTr::tr("Encrypt a single file:");
        c.optAllFiles = SpecDialogsTr::tr("Encrypt all files (*.*)");
        c.optExtension = SpecDialogsTr::tr("Encrypt all files with a particular extension");
        c.lblExtension = SpecDialogsTr::tr("e.g., txt or doc:");
        c.optMultipleFiles = SpecDialogsTr::tr("Encrypt all files satisfying a file specification");
        c.lblFilespec = SpecDialogsTr::tr("e.g., a*.d*:");
    } else {
        c.optSingleFile = SpecDialogsTr::tr("Decrypt a single file:");
        c.optAllFiles = SpecDialogsTr::tr("Decrypt all files (*.*)");
        c.optExtension = SpecDialogsTr::tr("Decrypt all files with a particular extension");
        c.lblExtension = SpecDialogsTr::tr("e.g., enc:");
        c.optMultipleFiles = SpecDialogsTr::tr("Decrypt all files satisfying a file specification");
        c.lblFilespec = SpecDialogsTr::tr("e.g., a*.e*:");
    }
    return c;
}

SpecCaptions OutputDialogCaptions(bool encrypting) {
    SpecCaptions c;
    if (encrypting) {
        c.optSingleFile = SpecDialogsTr::tr("Encrypt to an existing file");
        c.optNewFile = SpecDialogsTr::tr("Encrypt to a new file:");
        c.optExtension = SpecDialogsTr::tr("Encrypt to files with a particular extension");
        c.lblExtension = SpecDialogsTr::tr("e.g., enc:");
        c.optMultipleFiles = SpecDialogsTr::tr("Encrypt to files satisfying a file specification");
        c.lblFilespec = SpecDialogsTr::tr("e.g., a*.e*:");
    } else {
        c.optSingleFile = SpecDialogsTr::tr("Decrypt to an existing file");
        c.optNewFile = SpecDialogsTr::tr("Decrypt to a new file:");
        c.optExtension = SpecDialogsTr::tr("Decrypt to files with a particular extension");
        c.lblExtension = SpecDialogsTr::tr("e.g., txt or doc:");
        c.optMultipleFiles = SpecDialogsTr::tr("Decrypt to files satisfying a file specification");
        c.lblFilespec = SpecDialogsTr::tr("e.g., a*.d*:");
    }
    return c;
}

namespace {

// A SpecAccept starts with accept and stayOpen false, so an option without a usable text or
// selection falls through as refused.
SpecAccept AcceptText(const SpecChoice &choice) {
    SpecAccept a;
    switch (choice.option) {
    case SpecOption::SingleFile:
        a.accept = !choice.selectedFile.isEmpty();
        a.text = choice.selectedFile;
        break;
    case SpecOption::NewFile:
    case SpecOption::Pattern:
        a.text = choice.text.trimmed();
        a.accept = !a.text.isEmpty();
        break;
    case SpecOption::AllFiles:
        a.accept = true;
        break;
    case SpecOption::Extension: {
        QString e = choice.text.trimmed();
        // One leading "*." or "." is dropped, so "*.enc", ".enc" and "enc" all give "enc". A dot
        // that remains, as in "tar.gz", keeps the dialog open instead.
        if (e.startsWith(QLatin1String("*."))) {
            e.remove(0, 2);
        } else if (e.startsWith(QLatin1Char('.'))) {
            e.remove(0, 1);
        }
        if (e.contains(QLatin1Char('.'))) {
            a.stayOpen = true;
            return a;
        }
        a.text = e;
        a.accept = !e.isEmpty();
        break;
    }
    }
    return a;
}

} // namespace

SpecAccept AcceptChoice(const SpecChoice &choice, bool outputSide) {
    SpecAccept a = AcceptText(choice);
    // Tested on the trimmed text and for the output side alone: "sub/x.enc" is refused here but
    // accepted as an input text. stayOpen remains false.
    if (outputSide && a.accept && files::LeavesItsFolder(a.text)) {
        a.accept = false; // as for an empty text: the setup stays as it was
    }
    return a;
}

QString InputSpecFor(SpecOption option, const QString &text) {
    switch (option) {
    case SpecOption::AllFiles:
        return QStringLiteral("*.*");
    case SpecOption::Extension:
        return QStringLiteral("*.") + text;
    default:
        return text;
    }
}

QString OutputSpecFor(SpecOption option, const QString &text, const QString &inputSpec) {
    // Other options carry a complete text. AcceptText leaves it empty for AllFiles, so that option
    // yields an empty result here.
    if (option != SpecOption::Extension) {
        return text;
    }
    // Without a single input name there is no base name to keep, so the extension applies to a
    // wildcard.
    if (inputSpec.isEmpty() || files::HasWildcards(inputSpec)) {
        return QStringLiteral("*.") + text;
    }
    // The last dot decides: "report.txt" with "enc" keeps "report." and gives "report.enc", and
    // "a.tar.gz" gives "a.tar.enc". A name without a dot, such as "notes", gets one added:
    // "notes.enc".
    const qsizetype dot = inputSpec.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? inputSpec + QLatin1Char('.') + text : inputSpec.left(dot + 1) + text;
}

} // namespace vorlix::setup
