// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the main screen's setup and handlers, without widgets.
//
// The window (frmMain) shows the label texts held here and calls a handler
// for each button release; message boxes and dialogs go through the ui
// adapter, so that tests drive this class without a screen.
#pragma once

#include "SetupFields.h"
#include "SpecDialogs.h"
#include "StartArguments.h"
#include "StatusTexts.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace vorlix::setup {

struct MainLabels {
    QString lblFunction, lblFunction2, cmdKeyFrom;
    QString lblDirectory[2], lblFiles[2], lblFiles2[2];
    QString filesTip[2]; // tooltip of lblFiles: the chosen files, one a line
    int remarkOffset[2] = {0, 0}; // twips right of lblFiles
    QString lblOutputFilesSame, lblOutputFilesSame2, lblSubdirectories, lblSubdirectories2;
    QString lblKeyFrom, lblSingleFile, lblSetupFilename;
    bool setupFilenameVisible = false;
    bool menuEnabled = true;    // fraMenu
    bool setupMenuOpen = false; // fraSetup
    bool saveMenuOpen = false;  // picSaveSetup
    bool keyMenuOpen = false;   // picKeyFrom

    bool operator==(const MainLabels &) const = default;
};

// What the specification dialog of a side is shown with.
struct SpecDialogRequest {
    int side;
    QString folder;
    int numFiles; // intNumFiles
    bool encrypting;
};
// Shows the dialog modally; the accepted choice (text already normalised),
// or nothing when it was cancelled or not accepted.
using SpecDialogRunner = std::function<std::optional<SpecChoice>(const SpecDialogRequest &)>;

class MainScreen {
    Q_DECLARE_TR_FUNCTIONS(MainScreen)

public:
    struct Environment {
        QString version;          // e.g. "1.01"
        QString notSpecified;     // program text 7
        QString nextRunSetupPath; // drive form
        RandomnessOf randomness;  // fileutil's fr
        SpecDialogRunner specDialog;
        std::function<void()> eraseKey; // the held key goes (key state)
    };

    explicit MainScreen(Environment environment);

    // Start-up, before and after the engine is allocated.
    void InitialiseSetup();
    void FinishStartup(); // next-run setup, flags, labels, restore point

    // True when a release by the user on a main button takes effect now.
    bool AcceptsUserRelease(bool quitButton) const { return quitButton || !blnIgnoreClicks; }

    // Button handlers.
    void Function();
    void SingleFile();
    void SpecifyDirectory(int side);
    void SpecifyFiles(int side);
    void OutputFilesSame();
    void Subdirectories();
    void OpenSetupMenu();
    void LoadSetup();
    // Loads the operation file named when the program was started (a host
    // path, relative to the current folder) as "Load setup" loads a chosen
    // file, with the same messages.
    void LoadSetupFromHostPath(const QString &hostPath);
    // Files or folders given from outside (dropped on the window, or named
    // when the program was started; host paths, relative to the current
    // folder) become the input as the buttons would make it: one file as
    // "Single file" takes it, one folder as "Input folder" followed by
    // "Input file(s)" with all files. Several become a selection of exactly
    // those files (a folder among them: its own files), also across
    // folders. False, after a message, when the input could not be taken as
    // given.
    bool TakeInput(const QStringList &hostPaths);
    // What the program was started with: the function, then the operation
    // file or the input (once the window is up).
    void ApplyStartArguments(const StartArguments &start);
    void OpenSaveMenu();
    void SaveSetupAsOperationFile();
    void SaveSetupForNextRun();
    void DontSaveSetup();
    void ClearSetup();
    void RestoreSetup();
    void CloseSetupMenu();

    // The three settings set to a value, as their buttons would set them
    // (labels, in-place output and the rest of the setup follow); a setting
    // that already has the value is left alone. Subfolders stay off when the
    // input folder has none, as with the button. For the runner and the
    // reliability test, which must not depend on toggling.
    void SetFunction(bool encrypt);
    void SetOutputSame(bool same);
    void SetSubfolders(bool on);
    // Called after a setter changed what the screen shows (the window redraws).
    std::function<void()> onLabelsChanged;

    // Procedures other parts call.
    bool IsInputSpecified() const;
    bool IsOutputSpecified() const;
    bool CheckInputFolder(const QString &spec);
    bool CheckOutputSameAsInput();
    // In-place output switched on because the output is specified as the
    // input (the checks of "Do it!"); the remark says so.
    void SwitchToInPlace();
    void CopyBetweenSides();
    void ShowSideStatus(int side);
    void ShowBothStatus();
    void ShowSingleFileHint();
    void ReapplyFlags();
    void TakeRestorePoint();
    bool LoadSetupFile(const QString &path);
    bool SaveSetupFile(const QString &path);

    // Clock2: 1000 ms after a file dialog, releases count again.
    void Clock2Fired();
    QTimer &clock2() { return clock2_; }

    SetupRecord setup;
    SetupRecord restorePoint;
    MainLabels labels;
    bool blnIgnoreClicks = false;
    bool blnStartupCompleted = false;
    int intNumFiles = 0;
    QString strCurrentFilePath;

private:
    // What a button does once its dialog has given a choice (drive form).
    void UseSingleFile(const QString &chosen);
    bool UseFolder(int side, const QString &folder); // false when it cannot be read
    void UseSpecChoice(int side, const SpecChoice &choice);
    void UseSelection(const QStringList &drivePaths);
    // The output side came to equal the input side: in place, and why.
    void BecameSame();
    void AfterFileDialog();
    void LoadChosenSetupFile(const QString &path);
    void ResetKey();
    void LabelsChanged();

    Environment env_;
    QTimer clock2_;
};

} // namespace vorlix::setup
