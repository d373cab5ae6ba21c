// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the two file-specification dialogs, without their widgets.
#pragma once

#include <QString>

namespace vorlix::setup {

enum class SpecOption { SingleFile, NewFile, AllFiles, Extension, Pattern };

// Captions of one dialog for the function in force.
struct SpecCaptions {
    QString optSingleFile, optNewFile, optAllFiles, optExtension, lblExtension, optMultipleFiles,
        lblFilespec;
};
SpecCaptions InputDialogCaptions(bool encrypting);
SpecCaptions OutputDialogCaptions(bool encrypting);

// What the user left in the dialog.
struct SpecChoice {
    SpecOption option = SpecOption::SingleFile;
    QString selectedFile; // in the file list
    QString text;         // of the option's text box
};

// Accept: whether the choice is usable (blnAccept) and the normalised text;
// error is set, and the dialog stays open, for an extension holding a dot.
// On the output side a text holding "\" or "/" is not usable: an output
// name must never lead out of its folder.
struct SpecAccept {
    bool accept = false;
    bool stayOpen = false;
    QString text;
};
SpecAccept AcceptChoice(const SpecChoice &choice, bool outputSide = false);

// The side's new specification after Accept (the table of the main screen).
// For the input side's "all files", the output specification becomes "*.*"
// too (outputSpec receives it); for the output extension, inputSpec shapes it.
QString InputSpecFor(SpecOption option, const QString &text);
QString OutputSpecFor(SpecOption option, const QString &text, const QString &inputSpec);

} // namespace vorlix::setup
