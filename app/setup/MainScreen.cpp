// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the main screen's setup and handlers, without widgets.
#include "MainScreen.h"

#include "DrivePaths.h"
#include "FileSpec.h"
#include "Folders.h"
#include "OperationFile.h"
#include "Preflight.h"
#include "TextHelpers.h"
#include "UiCommon.h"

#include <QDir>
#include <QFileInfo>

namespace vorlix::setup {

using ui::Answer;
using ui::Buttons;
using ui::Icon;

namespace {

// The remarks, in the user's language (read when shown, after the
// translations are installed).
QString SameYes() {
    return MainScreen::tr("(The output files are the same as the input files.)");
}
QString SameNo() {
    return MainScreen::tr("(The output files normally are different from the input files.)");
}
QString NoSubfolders() { return MainScreen::tr("(The input folder has no subfolders.)"); }
QString SubsNo() { return MainScreen::tr("(Do not operate on files in lower subfolders.)"); }
QString SubsYes() { return MainScreen::tr("(Operate on all specified files in lower subfolders.)"); }
// In place by itself: the output came to be specified as the input.
QString SameSwitched() {
    return MainScreen::tr("(Switched to Yes: the output is specified as the input.)");
}
QString SubsSelection() {
    return MainScreen::tr("(Only the chosen files, none of lower subfolders.)");
}
QString Yes() { return MainScreen::tr("Yes"); }
QString No() { return MainScreen::tr("No"); }
// Loading and saving operation files share their dialogs' folder (a key,
// never shown).
const QString kOperationFiles = QStringLiteral("operation file");
QString OperationFilesFilter() { return MainScreen::tr("Operation files (*.opn) | *.opn"); }

// A path as messages and labels show it: its host form, escaped where it
// would print badly.
QString Shown(const QString &path) {
    return files::PrintableName(files::ShownPath(path));
}

// A file chosen in a dialog, in drive form; empty when cancelled.
QString DrivePathOf(const QString &host) {
    return host.isEmpty() ? QString() : files::FromHost(host);
}

} // namespace

// The timer is a member and its handler holds this object's address, so the connection cannot
// outlive the screen. Being single shot, it fires once for each start.
MainScreen::MainScreen(Environment environment) : env_(std::move(environment)) {
    clock2_.setInterval(1000);
    clock2_.setSingleShot(true);
    QObject::connect(&clock2_, &QTimer::timeout, [this] { Clock2Fired(); });
}

void MainScreen::InitialiseSetup() {
    // The flags start negated: FinishStartup re-applies them by toggling.
    setup = SetupRecord{};
    // These are the opposites of the starting values. When no next-run setup is loaded, the
    // toggles in FinishStartup turn them into encryption on, in place off and subfolders off.
    setup.blnEncrypt = false;
    setup.blnOutputFilesSame = true;
    setup.blnSubdirectories = true;
    ResetKey();
    labels.lblSetupFilename.clear();
    labels.setupFilenameVisible = false;
    labels.setupMenuOpen = labels.saveMenuOpen = false;
    labels.menuEnabled = true;
}

// Needs InitialiseSetup to have run. The load result can be ignored because a failed LoadSetupFile
// leaves the record alone: the flags are negated either way, and the one ReapplyFlags call puts
// them right. The restore point comes after that call, so it holds the real values.
void MainScreen::FinishStartup() {
    (void)LoadSetupFile(env_.nextRunSetupPath);
    ReapplyFlags();
    ShowBothStatus();
    TakeRestorePoint();
    labels.setupFilenameVisible = true;
    blnStartupCompleted = true;
}

void MainScreen::ResetKey() {
    // Calling an empty std::function throws, so an environment without an eraser skips the call.
    // The label goes back to "not specified" in both cases.
    if (env_.eraseKey) {
        env_.eraseKey();
    }
    labels.lblKeyFrom = env_.notSpecified;
}

// Called as soon as a file dialog returns, also after a cancel. AcceptsUserRelease then refuses
// every main button but quit until the timer fires. Starting a running timer restarts it, so a
// second dialog within the second gets its full 1000 ms.
void MainScreen::AfterFileDialog() {
    blnIgnoreClicks = true;
    clock2_.start();
}

void MainScreen::Clock2Fired() {
    blnIgnoreClicks = false;
    // Does nothing after a normal timeout, as the timer is single shot. It matters when this is
    // called directly while the timer still runs.
    clock2_.stop();
}

// Flips the function rather than setting it; use SetFunction to reach a given value. Like the
// other handlers that change the setup, it clears the shown operation file name, because the setup
// may no longer match that file.
void MainScreen::Function() {
    setup.blnEncrypt = !setup.blnEncrypt;
    const bool e = setup.blnEncrypt;
    labels.lblFunction = e ? tr("Encryption") : tr("Decryption");
    labels.lblFunction2 = e ? tr("(Encrypt the input files.)") : tr("(Decrypt the input files.)");
    labels.cmdKeyFrom = e ? tr("Encryption key") : tr("Decryption key");
    labels.lblSetupFilename.clear();
    ShowSingleFileHint();
}

void MainScreen::SingleFile() {
    const QString title =
        setup.blnEncrypt ? tr("Specify file to be encrypted") : tr("Specify file to be decrypted");
    const QString chosen =
        DrivePathOf(ui::FileDialog(ui::FileDialogKind::Open, QStringLiteral("single file"), title,
                                   tr("All files (*.*) | *.*")));
    AfterFileDialog();
    if (chosen.isEmpty()) {
        return;
    }
    UseSingleFile(chosen);
}

// Splits the path by length: for C:\a\b.txt the folder is "C:\a\", 5 characters, and the rest from
// position 5 is "b.txt". The output folder follows the input. An earlier selection is dropped, or
// it would still count as the input.
void MainScreen::UseSingleFile(const QString &chosen) {
    setup.selection.clear();
    setup.astrDirpath[kInput] = files::FolderOf(chosen, false);
    setup.astrFilespec[kInput] = chosen.mid(setup.astrDirpath[kInput].size());
    // Without in place the output name is emptied, so IsOutputSpecified stays false until the user
    // gives one.
    setup.astrFilespec[kOutput] = setup.blnOutputFilesSame ? setup.astrFilespec[kInput] : QString();
    setup.astrDirpath[kOutput] = setup.astrDirpath[kInput];
    setup.blnSubdirectories = false;
    labels.lblSubdirectories = No();
    labels.lblSubdirectories2 = SubsNo();
    labels.lblSetupFilename.clear();
    ShowBothStatus();
}

void MainScreen::SpecifyDirectory(int side) {
    if (side == kOutput && setup.blnOutputFilesSame) {
        ui::MsgBox(tr("Currently output files are specified as the same as the input files."),
                   tr("Specify output folder"));
        return;
    }
    const QString folder = files::BrowseForFolder(side == kInput ? tr("Specify input folder")
                                                                 : tr("Specify output folder"));
    if (folder.isEmpty()) {
        return;
    }
    (void)UseFolder(side, folder);
}

// Records and shows the folder first and reads it afterwards. When reading fails the side ends up
// empty; the folder that was set before is not brought back.
bool MainScreen::UseFolder(int side, const QString &folder) {
    if (side == kInput) {
        setup.selection.clear();
    }
    setup.astrDirpath[side] = files::AddTrailingBackslash(folder);
    ShowSideStatus(side);
    // An output folder that was never set starts as the input folder. One that is already set is
    // kept, unless output is in place.
    if (side == kInput && setup.astrDirpath[kOutput].isEmpty()) {
        setup.astrDirpath[kOutput] = setup.astrDirpath[kInput];
        ShowSideStatus(kOutput);
    }
    if (setup.blnOutputFilesSame) {
        CopyBetweenSides();
        ShowSideStatus(kOutput);
    }
    if (side == kInput) {
        QString error;
        const int32_t subs = files::CountSubfolders(setup.astrDirpath[kInput], false, false, error);
        if (subs == -1) {
            // The folder could not be read after all.
            ui::ErrorBox(error);
            setup.astrDirpath[side].clear();
            ShowSideStatus(side);
            if (setup.blnOutputFilesSame) {
                setup.astrDirpath[1 - side].clear();
                ShowSideStatus(1 - side);
            }
            labels.lblSetupFilename.clear();
            return false;
        }
        // A new input folder turns subfolders off whatever the setting was, so they must be
        // switched on again for each folder. The count only chooses the remark.
        setup.blnSubdirectories = false;
        labels.lblSubdirectories = No();
        labels.lblSubdirectories2 = subs == 0 ? NoSubfolders() : SubsNo();
    }
    labels.lblSetupFilename.clear();
    return true;
}

void MainScreen::SpecifyFiles(int side) {
    if (setup.astrDirpath[side].isEmpty()) {
        ui::MsgBox(side == kInput ? tr("The input folder has not been specified.")
                                  : tr("The output folder has not been specified."),
                   tr("Folder unspecified"), Buttons::Ok, Answer::Ok,
                   Icon::Exclamation);
        return;
    }
    if (side == kInput) {
        if (!CheckInputFolder(QStringLiteral("*.*"))) {
            return;
        }
    } else if (setup.blnOutputFilesSame) {
        ui::MsgBox(tr("Currently output files are specified as the same as the input files."),
                   tr("Specify output files"));
        return;
    }
    QString error;
    int64_t total = 0;
    // A negative count becomes 0, so the dialog is never given one.
    intNumFiles = std::max(0, files::CountFiles(setup.astrDirpath[side], QStringLiteral("*.*"),
                                                false, error, total));
    std::optional<SpecChoice> choice;
    // With no dialog runner set, the choice stays empty and counts as a cancel.
    if (env_.specDialog) {
        choice = env_.specDialog({side, setup.astrDirpath[side], intNumFiles, setup.blnEncrypt});
    }
    if (!choice) {
        return; // cancelled or nothing usable chosen: the setup stays as it was
    }
    UseSpecChoice(side, *choice);
}

// An output choice changes only the output specification, which is worked out from the input
// specification as it stands now. An input choice also ends any selection and can change the
// output side and the in-place setting.
void MainScreen::UseSpecChoice(int side, const SpecChoice &choice) {
    labels.lblSetupFilename.clear();
    if (side == kOutput) {
        setup.astrFilespec[kOutput] =
            OutputSpecFor(choice.option, choice.text, setup.astrFilespec[kInput]);
        ShowSideStatus(kOutput);
        return;
    }
    setup.selection.clear();
    setup.astrFilespec[kInput] = InputSpecFor(choice.option, choice.text);
    if (choice.option == SpecOption::AllFiles) {
        setup.astrFilespec[kOutput] = QStringLiteral("*.*");
    }
    if (setup.blnOutputFilesSame) {
        CopyBetweenSides(); // in place: the output follows the input
        ShowBothStatus();
        return;
    }
    if (CheckOutputSameAsInput()) {
        // Must follow CheckOutputSameAsInput, which has just written the plain "same" remark;
        // BecameSame replaces it with the one that gives the reason.
        BecameSame(); // by itself: the remark says why
    } else {
        CopyBetweenSides();
    }
    ShowBothStatus();
    (void)CheckInputFolder(setup.astrFilespec[kInput]);
}

void MainScreen::BecameSame() {
    // Sets the flag directly instead of calling OutputFilesSame: the two sides are already equal,
    // so there is nothing to copy.
    setup.blnOutputFilesSame = true;
    labels.lblOutputFilesSame = Yes();
    labels.lblOutputFilesSame2 = SameSwitched();
}

// Goes through OutputFilesSame, so the input is copied over the output and both sides are redrawn.
// The remark is set after it because that handler writes its own. When output is already in place,
// only the remark changes.
void MainScreen::SwitchToInPlace() {
    if (!setup.blnOutputFilesSame) {
        OutputFilesSame();
    }
    labels.lblOutputFilesSame2 = SameSwitched();
    LabelsChanged();
}

bool MainScreen::CheckInputFolder(const QString &spec) {
    return operation::CheckInputFolder(setup, spec);
}

// More than a test: it rewrites both in-place labels but leaves blnOutputFilesSame alone, so a
// caller that gets true while the flag is off must set it, as BecameSame does. The comparison is
// exact, upper and lower case included, and two unset sides count as the same.
bool MainScreen::CheckOutputSameAsInput() {
    const bool same = setup.astrFilespec[kInput] == setup.astrFilespec[kOutput] &&
                      setup.astrDirpath[kInput] == setup.astrDirpath[kOutput];
    labels.lblOutputFilesSame = same ? Yes() : No();
    labels.lblOutputFilesSame2 = same ? SameYes() : SameNo();
    return same;
}

// The input wins whenever it is set. Only an empty input is filled from the output, and two empty
// values stay empty. Folder and specification are decided separately, so one can go each way: with
// only an input folder and only an output specification set, both sides end up with both.
void MainScreen::CopyBetweenSides() {
    auto copy = [](QString *pair) {
        if (pair[kOutput].isEmpty() || !pair[kInput].isEmpty()) {
            pair[kOutput] = pair[kInput];
        } else {
            pair[kInput] = pair[kOutput];
        }
    };
    copy(setup.astrDirpath);
    copy(setup.astrFilespec);
}

// Flips the setting. Switching on runs CopyBetweenSides, which can also fill an empty input side,
// so both sides are redrawn. Switching off leaves the output folder and specification as they
// were.
void MainScreen::OutputFilesSame() {
    setup.blnOutputFilesSame = !setup.blnOutputFilesSame;
    if (setup.blnOutputFilesSame) {
        labels.lblOutputFilesSame = Yes();
        labels.lblOutputFilesSame2 = SameYes();
        CopyBetweenSides();
        ShowSideStatus(kInput);
        ShowSideStatus(kOutput);
    } else {
        labels.lblOutputFilesSame = No();
        labels.lblOutputFilesSame2 = SameNo();
        ShowSideStatus(kOutput); // its remark depends on in place
    }
    labels.lblSetupFilename.clear();
}

// Toggles only when there is no selection and the input folder is unset or has subfolders. A
// selection, an unreadable folder or a folder without subfolders turns the setting off whatever it
// was. The folder is counted anew on each call, since it may have changed on disk.
void MainScreen::Subdirectories() {
    if (!setup.selection.isEmpty()) {
        // A selection is exactly its files.
        setup.blnSubdirectories = false;
        labels.lblSubdirectories = No();
        labels.lblSubdirectories2 = SubsSelection();
        return;
    }
    if (!setup.astrDirpath[kInput].isEmpty()) {
        QString error;
        const QString folder = setup.astrDirpath[kInput];
        const int32_t subs = files::CountSubfolders(folder, false, false, error);
        if (subs == -1) {
            // The drive is the first letter of the path, so "c:\x\" asks about "C:". When the
            // drive is not ready no message is shown from here, but the input is still cleared.
            if (files::DriveIsReady(folder.left(1).toUpper() + QLatin1Char(':'))) {
                ui::ErrorBox(tr("Error when attempting to access %1.").arg(Shown(folder)));
            }
            // The output is cleared along with the input when it names the same unreadable folder
            // or follows the input in place. A different output folder is kept.
            const bool outputToo = setup.astrDirpath[kOutput] == folder || setup.blnOutputFilesSame;
            setup.astrDirpath[kInput].clear();
            setup.astrFilespec[kInput].clear();
            ShowSideStatus(kInput);
            if (outputToo) {
                setup.astrDirpath[kOutput].clear();
                setup.astrFilespec[kOutput].clear();
                ShowSideStatus(kOutput);
            }
            // Without an input folder there are no subfolders to include; this
            // also settles the flag when ReapplyFlags met the unreadable folder
            // while the flag was still stored negated.
            setup.blnSubdirectories = false;
            labels.lblSubdirectories = No();
            labels.lblSubdirectories2 = SubsNo();
            labels.lblSetupFilename.clear();
            return;
        }
        if (subs == 0) {
            setup.blnSubdirectories = false;
            labels.lblSubdirectories = No();
            labels.lblSubdirectories2 = NoSubfolders();
            return;
        }
    }
    setup.blnSubdirectories = !setup.blnSubdirectories;
    if (setup.blnSubdirectories) {
        labels.lblSubdirectories = Yes();
        labels.lblSubdirectories2 = SubsYes();
        // Subfolders force in-place output. The flag is set to false first so that the toggle in
        // OutputFilesSame always lands on true, with its labels and the copy from input to output.
        // A separate output folder is lost here.
        setup.blnOutputFilesSame = false;
        OutputFilesSame();
    } else {
        labels.lblSubdirectories = No();
        labels.lblSubdirectories2 = SubsNo();
    }
    labels.lblSetupFilename.clear();
}

void MainScreen::SetFunction(bool encrypt) {
    if (setup.blnEncrypt != encrypt) {
        Function();
        LabelsChanged();
    }
}

void MainScreen::SetOutputSame(bool same) {
    if (setup.blnOutputFilesSame != same) {
        OutputFilesSame();
        LabelsChanged();
    }
}

void MainScreen::SetSubfolders(bool on) {
    if (setup.blnSubdirectories != on) {
        // May leave the setting off although on was asked for, as with a selection or a folder
        // without subfolders. The window is told anyway, because the remark may have changed.
        Subdirectories();
        LabelsChanged();
    }
}

// Only the setters and SwitchToInPlace call this. The button handlers do not, so whoever calls one
// must read the labels again afterwards.
void MainScreen::LabelsChanged() {
    if (onLabelsChanged) {
        onLabelsChanged();
    }
}

// Disables the main menu and hides the file name. Each way out has to undo both: CloseSetupMenu,
// LoadSetup and the two save handlers do so, also after a cancel or an error.
void MainScreen::OpenSetupMenu() {
    labels.setupFilenameVisible = false;
    labels.menuEnabled = false;
    labels.setupMenuOpen = true;
}

void MainScreen::CloseSetupMenu() {
    labels.setupMenuOpen = false;
    labels.setupFilenameVisible = true;
    labels.menuEnabled = true;
}

void MainScreen::LoadSetup() {
    labels.setupMenuOpen = false;
    const QString path =
        DrivePathOf(ui::FileDialog(ui::FileDialogKind::Open, kOperationFiles,
                                   tr("Specify operation file to be loaded"),
                                   OperationFilesFilter()));
    AfterFileDialog();
    if (!path.isEmpty()) {
        LoadChosenSetupFile(path);
    }
    labels.setupFilenameVisible = true;
    labels.menuEnabled = true;
}

void MainScreen::LoadSetupFromHostPath(const QString &hostPath) {
    const QString absolute = QDir::cleanPath(QFileInfo(hostPath).absoluteFilePath());
    const QString path = files::FromHost(absolute);
    if (path.isEmpty()) {
        // A name the program cannot write in its own form: it cannot be read.
        ui::ErrorBox(tr("Error when attempting to load setup from file %1!").arg(files::PrintableName(absolute)));
        return;
    }
    LoadChosenSetupFile(path);
}

void MainScreen::LoadChosenSetupFile(const QString &path) {
    if (!files::FileExists(path)) {
        ui::MsgBox(tr("File %1 not found!").arg(Shown(path)),
                   tr("Error when attempting to load setup."), Buttons::Ok, Answer::Ok,
                   Icon::Exclamation);
    } else if (LoadSetupFile(path)) {
        // The order matters. LoadSetupFile left the flags negated, so they are toggled back before
        // the restore point copies them. The file name is set last because the handlers run by
        // ReapplyFlags clear it.
        ReapplyFlags();
        ShowBothStatus();
        TakeRestorePoint();
        labels.lblSetupFilename = Shown(path);
    } else {
        ui::ErrorBox(tr("Error when attempting to load setup from file %1!").arg(Shown(path)));
    }
}

void MainScreen::OpenSaveMenu() {
    labels.setupMenuOpen = false;
    labels.saveMenuOpen = true;
}

void MainScreen::SaveSetupAsOperationFile() {
    labels.saveMenuOpen = false;
    QString path = DrivePathOf(ui::FileDialog(ui::FileDialogKind::Save, kOperationFiles,
                                              tr("Specify operation file to be saved"),
                                              OperationFilesFilter()));
    AfterFileDialog();
    // A name without an extension gets ".opn", so that "Load setup" lists it.
    if (!path.isEmpty() &&
        !path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1).contains(QLatin1Char('.'))) {
        // Only the part after the last backslash is searched for a dot, so "C:\a.b\job" becomes
        // "C:\a.b\job.opn" despite the dot in its folder. This comes before the overwrite
        // question, which therefore asks about the final name.
        path += QStringLiteral(".opn");
    }
    if (!path.isEmpty()) {
        const bool go =
            !files::FileExists(path) ||
            ui::MsgBox(tr("Overwrite existing file %1?").arg(Shown(path)), tr("File exists"),
                       Buttons::YesNoCancel,
                       Answer::No) == Answer::Yes;
        // No and Cancel both leave the existing file and the shown name as they are.
        if (go) {
            if (SaveSetupFile(path)) {
                labels.lblSetupFilename = Shown(path);
            } else {
                ui::ErrorBox(tr("Cannot save setup in operation file %1!").arg(Shown(path)));
                labels.lblSetupFilename.clear();
            }
        }
    }
    labels.setupFilenameVisible = true;
    labels.menuEnabled = true;
}

void MainScreen::SaveSetupForNextRun() {
    // Writes the file that FinishStartup loads at the next start. The menus close even when saving
    // fails.
    if (!SaveSetupFile(env_.nextRunSetupPath)) {
        ui::ErrorBox(tr("Cannot save setup!"));
    }
    labels.saveMenuOpen = false;
    labels.setupFilenameVisible = true;
    labels.menuEnabled = true;
}

void MainScreen::DontSaveSetup() {
    labels.saveMenuOpen = false;
    CloseSetupMenu();
}

void MainScreen::ClearSetup() {
    // Taken before anything is changed, so RestoreSetup can undo the clearing. The key is not in
    // the record and cannot be brought back that way.
    TakeRestorePoint();
    setup.blnEncrypt = false;
    setup.blnOutputFilesSame = true;
    setup.blnSubdirectories = true;
    // Has to be empty before ReapplyFlags runs, or Subdirectories would stop at the selection and
    // show its remark.
    setup.selection.clear();
    ReapplyFlags();
    for (int side = 0; side < 2; ++side) {
        setup.astrDirpath[side].clear();
        setup.astrFilespec[side].clear();
    }
    ShowBothStatus();
    ResetKey();
    labels.lblSetupFilename.clear();
    CloseSetupMenu();
}

// The flags are loaded negated, as LoadSetupFile does, because ReapplyFlags toggles each one. The
// restore point itself is not changed, so restoring can be repeated. The key is erased here too
// and must be given again.
void MainScreen::RestoreSetup() {
    setup.blnEncrypt = !restorePoint.blnEncrypt;
    setup.blnOutputFilesSame = !restorePoint.blnOutputFilesSame;
    setup.blnSubdirectories = !restorePoint.blnSubdirectories;
    setup.blnConfirmFiles = restorePoint.blnConfirmFiles;
    setup.selection = restorePoint.selection;
    ReapplyFlags();
    // Folders and specifications are assigned after the flags because the handlers may copy
    // between the sides or clear them; the saved values then replace whatever they left.
    for (int side = 0; side < 2; ++side) {
        setup.astrDirpath[side] = restorePoint.astrDirpath[side];
        setup.astrFilespec[side] = restorePoint.astrFilespec[side];
    }
    ShowBothStatus();
    ResetKey();
    CloseSetupMenu();
}

bool MainScreen::IsInputSpecified() const {
    return !setup.astrDirpath[kInput].isEmpty() && !setup.astrFilespec[kInput].isEmpty();
}

bool MainScreen::IsOutputSpecified() const {
    return !setup.astrDirpath[kOutput].isEmpty() && !setup.astrFilespec[kOutput].isEmpty();
}

// Takes the texts from ComputeSideStatus and, for an input selection, replaces the file texts and
// the tooltip. The tooltip is emptied first, so it does not outlive the selection.
void MainScreen::ShowSideStatus(int side) {
    const SideStatus s = ComputeSideStatus(setup, side, env_.notSpecified, env_.randomness);
    labels.lblDirectory[side] = s.directory;
    labels.lblFiles[side] = s.files;
    labels.lblFiles2[side] = s.remark;
    labels.remarkOffset[side] = s.remarkOffset;
    labels.filesTip[side].clear();
    if (side == kInput && !setup.selection.isEmpty()) {
        // "3 files in letters" (or "in 2 folders"); the files themselves in
        // the tooltip.
        QStringList folders, shown;
        for (const QString &path : setup.selection) {
            const QString folder = files::FolderOf(path, false);
            if (!folders.contains(folder)) {
                folders.append(folder);
            }
            shown.append(Shown(path));
        }
        // The folder by its name: the line above shows its whole path. The
        // count stands in the value column, where it fits; the remark says
        // where the files are.
        QString folderName = folders[0].chopped(1);
        // "C:\docs\letters\" loses its last backslash and gives "letters". For a root such as
        // "C:\" no backslash is left, lastIndexOf returns -1, and the whole "C:" is kept.
        folderName = folderName.mid(folderName.lastIndexOf(QLatin1Char('\\')) + 1);
        labels.lblFiles[side] = tr("%1 chosen files").arg(setup.selection.size());
        labels.lblFiles2[side] =
            folders.size() == 1
                ? tr("(%1 files in %2.)").arg(setup.selection.size()).arg(files::PrintableName(folderName))
                : tr("(%1 files in %2 folders.)").arg(setup.selection.size()).arg(folders.size());
        labels.filesTip[side] = shown.join(QLatin1Char('\n'));
    }
    // An empty path leaves strCurrentFilePath at its earlier value.
    if (!s.currentFilePath.isEmpty()) {
        strCurrentFilePath = s.currentFilePath;
    }
    ShowSingleFileHint();
}

void MainScreen::ShowBothStatus() {
    ShowSideStatus(kInput);
    ShowSideStatus(kOutput);
}

// Whether the input is specified is read from the label text, not from the setup, so lblFiles of
// the input side must be up to date first. ShowSideStatus therefore calls this at its end.
void MainScreen::ShowSingleFileHint() {
    labels.lblSingleFile =
        SingleFileHint(labels.lblFiles[kInput] == env_.notSpecified, setup.blnEncrypt);
}

// Call it once, and only with all three flags negated; on real values it would reverse them.
// Subdirectories must come last because it can force in place. With in place and subfolders both
// wanted, both start false, and each handler makes its own flag true. In the other order,
// OutputFilesSame would turn in place off again.
void MainScreen::ReapplyFlags() {
    Function();
    OutputFilesSame();
    Subdirectories();
}

void MainScreen::TakeRestorePoint() {
    restorePoint = setup;
}

// Changes nothing on failure. After success the caller must run ReapplyFlags before the record is
// used or saved.
bool MainScreen::LoadSetupFile(const QString &path) {
    const std::optional<QString> host = files::ToHost(path);
    const std::optional<operation::OperationFile> file =
        host ? operation::ReadSetupFile(*host) : std::nullopt;
    if (!file) {
        return false;
    }
    // ReapplyFlags runs each flag's handler, which toggles it: until then
    // the record holds the opposite of what the file says.
    SetupRecord saved = operation::SetupOf(*file);
    // The confirm setting is kept from the running program and not taken from the file.
    saved.blnConfirmFiles = setup.blnConfirmFiles;
    setup = saved;
    setup.blnEncrypt = !saved.blnEncrypt;
    setup.blnOutputFilesSame = !saved.blnOutputFilesSame;
    setup.blnSubdirectories = !saved.blnSubdirectories;
    return true;
}

bool MainScreen::SaveSetupFile(const QString &path) {
    const std::optional<QString> host = files::ToHost(path);
    // Writes the flags as they stand, so it must not run between LoadSetupFile and ReapplyFlags. A
    // path without a host form gives false and nothing is written.
    return host && vorlix::operation::SaveSetupFile(*host, env_.version, setup);
}

bool MainScreen::TakeInput(const QStringList &hostPaths) {
    if (hostPaths.isEmpty()) {
        return false;
    }
    QStringList absolute;
    // All paths are checked before the setup is touched; one that is missing refuses the whole
    // input.
    for (const QString &p : hostPaths) {
        const QString a = QDir::cleanPath(QFileInfo(p).absoluteFilePath());
        if (!QFileInfo::exists(a)) {
            ui::ErrorBox(tr("File or folder %1 not found!").arg(a));
            return false;
        }
        absolute.append(a);
    }
    // A name the drive form cannot hold, or a file name that would act as a
    // pattern, is never taken: the input would not be what was given.
    auto unusable = [](const QString &path) {
        ui::ErrorBox(tr("Vorlix cannot handle the name of %1: it holds \":\", \"\\\", \"?\" or "
                        "\"*\", or is not valid UTF-8.")
                         .arg(path));
        // Always false, so that a caller can show the message and refuse the input in one return
        // statement.
        return false;
    };
    if (absolute.size() == 1 && !QFileInfo(absolute[0]).isDir()) {
        const QString name = QFileInfo(absolute[0]).fileName();
        const QString file = files::FromHost(absolute[0]);
        if (file.isEmpty() || name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
            return unusable(absolute[0]);
        }
        UseSingleFile(file);
        return true;
    }
    if (absolute.size() == 1) {
        const QString drive = files::FromHost(absolute[0]);
        if (drive.isEmpty()) {
            return unusable(absolute[0]);
        }
        // Unlike the check for missing paths, a failure here comes after the setup has changed:
        // UseFolder has already replaced the input folder and dropped the selection.
        if (!UseFolder(kInput, drive) || !CheckInputFolder(QStringLiteral("*.*"))) {
            return false;
        }
        SpecChoice all;
        all.option = SpecOption::AllFiles;
        UseSpecChoice(kInput, all);
        // The output side now is the input side: the screen says in place,
        // and why, rather than "No" over an output that overwrites the input.
        if (!setup.blnOutputFilesSame && CheckOutputSameAsInput()) {
            // The condition tests the flag first for a reason: if UseSpecChoice has already
            // switched to in place, calling CheckOutputSameAsInput again would overwrite the
            // remark that says why.
            BecameSame();
        }
        return true;
    }
    // Several: exactly these files, a folder among them with its own files.
    QStringList chosen;
    for (const QString &a : absolute) {
        QStringList hostFiles;
        if (QFileInfo(a).isDir()) {
            const QString drive = files::FromHost(a);
            if (drive.isEmpty()) {
                return unusable(a);
            }
            const QString folder = files::AddTrailingBackslash(drive);
            for (const QString &name : files::ListFileNames(folder)) {
                // Built in host form so that files from a folder pass the same name check below as
                // files given directly. One unusable name refuses the whole input, with the setup
                // still unchanged.
                hostFiles.append(QDir(a).filePath(name));
            }
        } else {
            hostFiles.append(a);
        }
        for (const QString &f : hostFiles) {
            const QString name = QFileInfo(f).fileName();
            const QString file = files::FromHost(f);
            if (file.isEmpty() || name.contains(QLatin1Char('*')) ||
                name.contains(QLatin1Char('?'))) {
                return unusable(f);
            }
            // A file given twice, or given both by itself and through its folder, is taken once,
            // in the place where it first appeared.
            if (!chosen.contains(file)) {
                chosen.append(file);
            }
        }
    }
    if (chosen.isEmpty()) {
        ui::MsgBox(tr("The input folder contains no files and no subfolders."), tr("Empty folder"),
                   Buttons::Ok, Answer::Ok, Icon::Exclamation);
        return false;
    }
    // Several paths can come down to one file, such as the same file given twice. It is then
    // handled as a single file and not as a selection of one.
    if (chosen.size() == 1) {
        UseSingleFile(chosen[0]);
        return true;
    }
    UseSelection(chosen);
    return true;
}

void MainScreen::UseSelection(const QStringList &drivePaths) {
    // The input folder is the folder the files share (their closest common
    // folder when they lie in several); the specification "*.*" stands for
    // all of the selection.
    QStringList common = files::FolderOf(drivePaths[0], false).split(QLatin1Char('\\'));
    // Shortens the common folder one whole part at a time. For C:\a\b\x.txt and C:\a\c\y.txt the
    // parts "C:" and "a" agree and "b" and "c" do not, which leaves "C:\a\". Comparing parts keeps
    // "ab" and "abc" from matching on their first letters. The list must not be empty.
    for (const QString &path : drivePaths) {
        const QStringList parts = files::FolderOf(path, false).split(QLatin1Char('\\'));
        qsizetype n = 0;
        while (n < common.size() && n < parts.size() && common[n] == parts[n]) {
            ++n;
        }
        common = common.mid(0, n);
    }
    setup.selection = drivePaths;
    setup.astrDirpath[kInput] = files::AddTrailingBackslash(common.join(QLatin1Char('\\')));
    setup.astrFilespec[kInput] = QStringLiteral("*.*");
    // As with a single file: the output folder is the input folder; a new
    // name is derived only by a pattern that is still set (as "*.enc").
    setup.astrDirpath[kOutput] = setup.astrDirpath[kInput];
    // A reference to the field, not a copy: it is only read in the conditions below, before the
    // field is changed.
    const QString &out = setup.astrFilespec[kOutput];
    if (setup.blnOutputFilesSame) {
        setup.astrFilespec[kOutput] = setup.astrFilespec[kInput];
    } else if (out == QLatin1String("*.*") ||
               (!out.contains(QLatin1Char('*')) && !out.contains(QLatin1Char('?')))) {
        // A pattern such as "*.enc" is kept because it gives each file its own name. A plain name
        // cannot serve several files and "*.*" would give no new names, so both are cleared and
        // the user has to specify the output again.
        setup.astrFilespec[kOutput].clear();
    }
    setup.blnSubdirectories = false;
    labels.lblSubdirectories = No();
    labels.lblSubdirectories2 = SubsSelection();
    labels.lblSetupFilename.clear();
    ShowBothStatus();
}

// The function is set first, so an operation file loaded afterwards replaces it with its own. When
// both an operation file and inputs are given, the inputs are ignored.
void MainScreen::ApplyStartArguments(const StartArguments &start) {
    if (start.encrypt) {
        SetFunction(*start.encrypt);
    }
    if (!start.operationFile.isEmpty()) {
        LoadSetupFromHostPath(start.operationFile);
    } else if (!start.inputs.isEmpty()) {
        (void)TakeInput(start.inputs);
    }
}

} // namespace vorlix::setup
