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

using files::TxtEncDec;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

namespace {

const QString kSameYes = QStringLiteral("(The output files are the same as the input files.)");
const QString kSameNo =
    QStringLiteral("(The output files normally are different from the input files.)");
const QString kNoSubfolders = QStringLiteral("(The input folder has no subfolders.)");
const QString kSubsNo = QStringLiteral("(Do not operate on files in lower subfolders.)");
const QString kSubsYes = QStringLiteral("(Operate on all specified files in lower subfolders.)");
// Loading and saving operation files share their dialogs' folder.
const QString kOperationFiles = QStringLiteral("operation file");

QString SideWord(int side) {
    return side == kInput ? QStringLiteral("input") : QStringLiteral("output");
}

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

MainScreen::MainScreen(Environment environment) : env_(std::move(environment)) {
    clock2_.setInterval(1000);
    clock2_.setSingleShot(true);
    QObject::connect(&clock2_, &QTimer::timeout, [this] { Clock2Fired(); });
}

void MainScreen::InitialiseSetup() {
    // The flags start negated: FinishStartup re-applies them by toggling.
    setup = SetupRecord{};
    setup.blnEncrypt = false;
    setup.blnOutputFilesSame = true;
    setup.blnSubdirectories = true;
    ResetKey();
    labels.lblSetupFilename.clear();
    labels.setupFilenameVisible = false;
    labels.setupMenuOpen = labels.saveMenuOpen = false;
    labels.menuEnabled = true;
}

void MainScreen::FinishStartup() {
    (void)LoadSetupFile(env_.nextRunSetupPath);
    ReapplyFlags();
    ShowBothStatus();
    TakeRestorePoint();
    labels.setupFilenameVisible = true;
    blnStartupCompleted = true;
}

void MainScreen::ResetKey() {
    if (env_.eraseKey) {
        env_.eraseKey();
    }
    labels.lblKeyFrom = env_.notSpecified;
}

void MainScreen::AfterFileDialog() {
    blnIgnoreClicks = true;
    clock2_.start();
}

void MainScreen::Clock2Fired() {
    blnIgnoreClicks = false;
    clock2_.stop();
}

void MainScreen::Function() {
    setup.blnEncrypt = !setup.blnEncrypt;
    const bool e = setup.blnEncrypt;
    labels.lblFunction = TxtEncDec(QStringLiteral("Encryption"), e);
    labels.lblFunction2 = QStringLiteral("(") + TxtEncDec(QStringLiteral("Encrypt"), e) +
                          QStringLiteral(" the input files.)");
    labels.cmdKeyFrom = TxtEncDec(QStringLiteral("Encryption"), e) + QStringLiteral(" key");
    labels.lblSetupFilename.clear();
    ShowSingleFileHint();
}

void MainScreen::SingleFile() {
    const QString title = QStringLiteral("Specify file to be ") +
                          TxtEncDec(QStringLiteral("encrypted"), setup.blnEncrypt);
    const QString chosen =
        DrivePathOf(ui::FileDialog(ui::FileDialogKind::Open, QStringLiteral("single file"), title,
                                   QStringLiteral("All files (*.*) | *.*")));
    AfterFileDialog();
    if (chosen.isEmpty()) {
        return;
    }
    UseSingleFile(chosen);
}

void MainScreen::UseSingleFile(const QString &chosen) {
    setup.astrDirpath[kInput] = files::FolderOf(chosen, false);
    setup.astrFilespec[kInput] = chosen.mid(setup.astrDirpath[kInput].size());
    setup.astrFilespec[kOutput] = setup.blnOutputFilesSame ? setup.astrFilespec[kInput] : QString();
    setup.astrDirpath[kOutput] = setup.astrDirpath[kInput];
    setup.blnSubdirectories = false;
    labels.lblSubdirectories = QStringLiteral("No");
    labels.lblSubdirectories2 = kSubsNo;
    labels.lblSetupFilename.clear();
    ShowBothStatus();
}

void MainScreen::SpecifyDirectory(int side) {
    if (side == kOutput && setup.blnOutputFilesSame) {
        ui::MsgBox(
            QStringLiteral("Currently output files are specified as the same as the input files."),
            QStringLiteral("Specify output folder"));
        return;
    }
    const QString folder =
        files::BrowseForFolder(QStringLiteral("Specify %1 folder").arg(SideWord(side)));
    if (folder.isEmpty()) {
        return;
    }
    (void)UseFolder(side, folder);
}

bool MainScreen::UseFolder(int side, const QString &folder) {
    setup.astrDirpath[side] = files::AddTrailingBackslash(folder);
    ShowSideStatus(side);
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
        setup.blnSubdirectories = false;
        labels.lblSubdirectories = QStringLiteral("No");
        labels.lblSubdirectories2 = subs == 0 ? kNoSubfolders : kSubsNo;
    }
    labels.lblSetupFilename.clear();
    return true;
}

void MainScreen::SpecifyFiles(int side) {
    if (setup.astrDirpath[side].isEmpty()) {
        ui::MsgBox(QStringLiteral("The %1 folder has not been specified.").arg(SideWord(side)),
                   QStringLiteral("Folder unspecified"), Buttons::Ok, Answer::Ok,
                   Icon::Exclamation);
        return;
    }
    if (side == kInput) {
        if (!CheckInputFolder(QStringLiteral("*.*"))) {
            return;
        }
    } else if (setup.blnOutputFilesSame) {
        ui::MsgBox(
            QStringLiteral("Currently output files are specified as the same as the input files."),
            QStringLiteral("Specify output files"));
        return;
    }
    QString error;
    int64_t total = 0;
    intNumFiles = std::max(0, files::CountFiles(setup.astrDirpath[side], QStringLiteral("*.*"),
                                                false, error, total));
    std::optional<SpecChoice> choice;
    if (env_.specDialog) {
        choice = env_.specDialog({side, setup.astrDirpath[side], intNumFiles, setup.blnEncrypt});
    }
    if (!choice) {
        return; // cancelled or nothing usable chosen: the setup stays as it was
    }
    UseSpecChoice(side, *choice);
}

void MainScreen::UseSpecChoice(int side, const SpecChoice &choice) {
    labels.lblSetupFilename.clear();
    if (side == kOutput) {
        setup.astrFilespec[kOutput] =
            OutputSpecFor(choice.option, choice.text, setup.astrFilespec[kInput]);
        ShowSideStatus(kOutput);
        return;
    }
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
        setup.blnOutputFilesSame = true;
    } else {
        CopyBetweenSides();
    }
    ShowBothStatus();
    (void)CheckInputFolder(setup.astrFilespec[kInput]);
}

bool MainScreen::CheckInputFolder(const QString &spec) {
    return operation::CheckInputFolder(setup, spec);
}

bool MainScreen::CheckOutputSameAsInput() {
    const bool same = setup.astrFilespec[kInput] == setup.astrFilespec[kOutput] &&
                      setup.astrDirpath[kInput] == setup.astrDirpath[kOutput];
    labels.lblOutputFilesSame = same ? QStringLiteral("Yes") : QStringLiteral("No");
    labels.lblOutputFilesSame2 = same ? kSameYes : kSameNo;
    return same;
}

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

void MainScreen::OutputFilesSame() {
    setup.blnOutputFilesSame = !setup.blnOutputFilesSame;
    if (setup.blnOutputFilesSame) {
        labels.lblOutputFilesSame = QStringLiteral("Yes");
        labels.lblOutputFilesSame2 = kSameYes;
        CopyBetweenSides();
        ShowSideStatus(kInput);
        ShowSideStatus(kOutput);
    } else {
        labels.lblOutputFilesSame = QStringLiteral("No");
        labels.lblOutputFilesSame2 = kSameNo;
        ShowSideStatus(kOutput); // its remark depends on in place
    }
    labels.lblSetupFilename.clear();
}

void MainScreen::Subdirectories() {
    if (!setup.astrDirpath[kInput].isEmpty()) {
        QString error;
        const QString folder = setup.astrDirpath[kInput];
        const int32_t subs = files::CountSubfolders(folder, false, false, error);
        if (subs == -1) {
            if (files::DriveIsReady(folder.left(1).toUpper() + QLatin1Char(':'))) {
                ui::ErrorBox(QStringLiteral("Error when attempting to access ") + Shown(folder) +
                             QLatin1Char('.'));
            }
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
            labels.lblSubdirectories = QStringLiteral("No");
            labels.lblSubdirectories2 = kSubsNo;
            labels.lblSetupFilename.clear();
            return;
        }
        if (subs == 0) {
            setup.blnSubdirectories = false;
            labels.lblSubdirectories = QStringLiteral("No");
            labels.lblSubdirectories2 = kNoSubfolders;
            return;
        }
    }
    setup.blnSubdirectories = !setup.blnSubdirectories;
    if (setup.blnSubdirectories) {
        labels.lblSubdirectories = QStringLiteral("Yes");
        labels.lblSubdirectories2 = kSubsYes;
        setup.blnOutputFilesSame = false;
        OutputFilesSame();
    } else {
        labels.lblSubdirectories = QStringLiteral("No");
        labels.lblSubdirectories2 = kSubsNo;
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
        Subdirectories();
        LabelsChanged();
    }
}

void MainScreen::LabelsChanged() {
    if (onLabelsChanged) {
        onLabelsChanged();
    }
}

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
                                   QStringLiteral("Specify operation file to be loaded"),
                                   QStringLiteral("Operation files (*.opn) | *.opn")));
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
        ui::ErrorBox(QStringLiteral("Error when attempting to load setup from file ") +
                     files::PrintableName(absolute) +
                     QLatin1Char('!'));
        return;
    }
    LoadChosenSetupFile(path);
}

void MainScreen::LoadChosenSetupFile(const QString &path) {
    if (!files::FileExists(path)) {
        ui::MsgBox(QStringLiteral("File ") + Shown(path) + QStringLiteral(" not found!"),
                   QStringLiteral("Error when attempting to load setup."), Buttons::Ok, Answer::Ok,
                   Icon::Exclamation);
    } else if (LoadSetupFile(path)) {
        ReapplyFlags();
        ShowBothStatus();
        TakeRestorePoint();
        labels.lblSetupFilename = Shown(path);
    } else {
        ui::ErrorBox(QStringLiteral("Error when attempting to load setup from file ") +
                     Shown(path) +
                     QLatin1Char('!'));
    }
}

void MainScreen::OpenSaveMenu() {
    labels.setupMenuOpen = false;
    labels.saveMenuOpen = true;
}

void MainScreen::SaveSetupAsOperationFile() {
    labels.saveMenuOpen = false;
    QString path = DrivePathOf(ui::FileDialog(ui::FileDialogKind::Save, kOperationFiles,
                                              QStringLiteral("Specify operation file to be saved"),
                                              QStringLiteral("Operation files (*.opn) | *.opn")));
    AfterFileDialog();
    // A name without an extension gets ".opn", so that "Load setup" lists it.
    if (!path.isEmpty() &&
        !path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1).contains(QLatin1Char('.'))) {
        path += QStringLiteral(".opn");
    }
    if (!path.isEmpty()) {
        const bool go =
            !files::FileExists(path) ||
            ui::MsgBox(QStringLiteral("Overwrite existing file ") + Shown(path) +
                           QLatin1Char('?'),
                       QStringLiteral("File exists"), Buttons::YesNoCancel,
                       Answer::No) == Answer::Yes;
        if (go) {
            if (SaveSetupFile(path)) {
                labels.lblSetupFilename = Shown(path);
            } else {
                ui::ErrorBox(QStringLiteral("Cannot save setup in operation file ") +
                             Shown(path) +
                             QLatin1Char('!'));
                labels.lblSetupFilename.clear();
            }
        }
    }
    labels.setupFilenameVisible = true;
    labels.menuEnabled = true;
}

void MainScreen::SaveSetupForNextRun() {
    if (!SaveSetupFile(env_.nextRunSetupPath)) {
        ui::ErrorBox(QStringLiteral("Cannot save setup!"));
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
    TakeRestorePoint();
    setup.blnEncrypt = false;
    setup.blnOutputFilesSame = true;
    setup.blnSubdirectories = true;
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

void MainScreen::RestoreSetup() {
    setup.blnEncrypt = !restorePoint.blnEncrypt;
    setup.blnOutputFilesSame = !restorePoint.blnOutputFilesSame;
    setup.blnSubdirectories = !restorePoint.blnSubdirectories;
    setup.blnConfirmFiles = restorePoint.blnConfirmFiles;
    ReapplyFlags();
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

void MainScreen::ShowSideStatus(int side) {
    const SideStatus s = ComputeSideStatus(setup, side, env_.notSpecified, env_.randomness);
    labels.lblDirectory[side] = s.directory;
    labels.lblFiles[side] = s.files;
    labels.lblFiles2[side] = s.remark;
    labels.remarkOffset[side] = s.remarkOffset;
    if (!s.currentFilePath.isEmpty()) {
        strCurrentFilePath = s.currentFilePath;
    }
    ShowSingleFileHint();
}

void MainScreen::ShowBothStatus() {
    ShowSideStatus(kInput);
    ShowSideStatus(kOutput);
}

void MainScreen::ShowSingleFileHint() {
    labels.lblSingleFile =
        SingleFileHint(labels.lblFiles[kInput] == env_.notSpecified, setup.blnEncrypt);
}

void MainScreen::ReapplyFlags() {
    Function();
    OutputFilesSame();
    Subdirectories();
}

void MainScreen::TakeRestorePoint() {
    restorePoint = setup;
}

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
    saved.blnConfirmFiles = setup.blnConfirmFiles;
    setup = saved;
    setup.blnEncrypt = !saved.blnEncrypt;
    setup.blnOutputFilesSame = !saved.blnOutputFilesSame;
    setup.blnSubdirectories = !saved.blnSubdirectories;
    return true;
}

bool MainScreen::SaveSetupFile(const QString &path) {
    const std::optional<QString> host = files::ToHost(path);
    return host && vorlix::operation::SaveSetupFile(*host, env_.version, setup);
}

bool MainScreen::TakeInput(const QStringList &hostPaths) {
    if (hostPaths.isEmpty()) {
        return false;
    }
    QStringList absolute;
    for (const QString &p : hostPaths) {
        const QString a = QDir::cleanPath(QFileInfo(p).absoluteFilePath());
        if (!QFileInfo::exists(a)) {
            ui::ErrorBox(QStringLiteral("File or folder ") + a + QStringLiteral(" not found!"));
            return false;
        }
        absolute.append(a);
    }
    // A name the drive form cannot hold, or a file name that would act as a
    // pattern, is never taken: the input would not be what was given.
    auto unusable = [](const QString &path) {
        ui::ErrorBox(QStringLiteral("Vorlix cannot handle the name of ") + path +
                     QStringLiteral(": it holds \":\", \"\\\", \"?\" or \"*\", or is not "
                                    "valid UTF-8."));
        return false;
    };
    QString folder;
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
        folder = absolute[0];
    } else {
        folder = QFileInfo(absolute[0]).path();
        for (const QString &a : absolute) {
            if (QFileInfo(a).path() != folder) {
                ui::MsgBox(QStringLiteral("These files are not all in one folder. The input is one "
                                          "file, one folder, or files of one folder."),
                           QStringLiteral("Input files"), Buttons::Ok, Answer::Ok,
                           Icon::Exclamation);
                return false;
            }
        }
    }
    const QString drive = files::FromHost(folder);
    if (drive.isEmpty()) {
        return unusable(folder);
    }
    if (!UseFolder(kInput, drive) || !CheckInputFolder(QStringLiteral("*.*"))) {
        return false;
    }
    SpecChoice all;
    all.option = SpecOption::AllFiles;
    UseSpecChoice(kInput, all);
    return true;
}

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
