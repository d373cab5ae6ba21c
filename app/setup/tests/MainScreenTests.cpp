// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the main screen's handlers, driven through the scripted user.
#include "FilesTestSupport.h"

#include "MainScreen.h"
#include "OperationFile.h"
#include "ScriptedUi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <random>
#include <sys/stat.h>

namespace vorlix::setup {
namespace {

using files::test::TempDrive;
using ui::Answer;
namespace fs = std::filesystem;

const QString kNone = "(not specified)";

// Each test gets a fresh fixture, and so its own drive, queued choice and counters. The callbacks
// made by Env capture the fixture's this pointer, so a screen must not outlive the fixture; the
// tests keep theirs in local variables.
class MainScreenTest : public ::testing::Test {
protected:
    // The tree is made for the cases below: "in" has a subfolder and "flat" has none, "flat" holds
    // exactly two files, and "notes" has no extension. "app" starts empty, so the first start
    // finds no setup saved for the next run.
    MainScreenTest() {
        d.file("in/a.txt", std::string(300, 'a'));
        d.file("in/b.txt", "bb");
        d.file("in/sub/c.txt", "c");
        d.file("flat/report.txt", "report");
        d.file("flat/notes", "notes");
        d.folder("out");
        d.folder("app");
    }

    MainScreen::Environment Env() {
        MainScreen::Environment env;
        env.version = "1.01";
        env.notSpecified = kNone;
        env.nextRunSetupPath = d.drive("app\\vorlix.opn");
        // A fixed 0.5 lies below the 0.8 limit in ComputeSideStatus, so a single input file gets
        // the remark "Seems not Vorlix-encrypted" whatever it holds.
        env.randomness = [](const QString &, int32_t) { return 0.5; };
        // Stands in for the dialog: it records the request and hands out nextChoice once. The
        // reset makes a second dialog count as cancelled unless the test sets another choice.
        env.specDialog = [this](const SpecDialogRequest &r) {
            requests.push_back(r);
            std::optional<SpecChoice> c = nextChoice;
            nextChoice.reset();
            return c;
        };
        env.eraseKey = [this] { ++keyErasures; };
        return env;
    }

    // Starts the screen as the program does, with or without a next-run file.
    std::unique_ptr<MainScreen> Start() {
        // InitialiseSetup comes before FinishStartup, as the tests of a saved setup rely on. Each
        // call builds a new screen on the same drive, so a second Start reads what an earlier
        // screen saved under app.
        auto m = std::make_unique<MainScreen>(Env());
        m->InitialiseSetup();
        m->FinishStartup();
        return m;
    }

    TempDrive d;
    // Gets one entry for each specification dialog that was opened, cancelled or not; an empty
    // list shows that a handler stopped before the dialog.
    std::vector<SpecDialogRequest> requests;
    std::optional<SpecChoice> nextChoice;
    int keyErasures = 0;
};

// Pins down the defaults and their wording when nothing was saved: encryption, separate output, no
// subfolders, and both sides unspecified. The remark beside an unspecified side is empty, while
// the folder and file labels show the environment's text.
TEST_F(MainScreenTest, FirstStartWithoutNextRunFile) {
    auto m = Start();
    const MainLabels &l = m->labels;
    EXPECT_TRUE(m->setup.blnEncrypt);
    EXPECT_FALSE(m->setup.blnOutputFilesSame);
    EXPECT_FALSE(m->setup.blnSubdirectories);
    EXPECT_EQ(l.lblFunction, "Encryption");
    EXPECT_EQ(l.lblFunction2, "(Encrypt the input files.)");
    EXPECT_EQ(l.cmdKeyFrom, "Encryption key");
    EXPECT_EQ(l.lblOutputFilesSame, "No");
    EXPECT_EQ(l.lblOutputFilesSame2,
              "(The output files normally are different from the input files.)");
    EXPECT_EQ(l.lblSubdirectories, "No");
    EXPECT_EQ(l.lblSubdirectories2, "(Do not operate on files in lower subfolders.)");
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(l.lblDirectory[side], kNone);
        EXPECT_EQ(l.lblFiles[side], kNone);
        EXPECT_EQ(l.lblFiles2[side], "");
    }
    EXPECT_EQ(l.lblKeyFrom, kNone);
    EXPECT_EQ(l.lblSingleFile, "To encrypt multiple files specify input folder and input files.");
    EXPECT_EQ(l.lblSetupFilename, "");
    EXPECT_TRUE(m->blnStartupCompleted);
    // Restore right after start-up brings back the start-up setup.
    const SetupRecord started = m->setup;
    // Switches to decryption first, so that the restore has something to undo.
    m->Function();
    m->RestoreSetup();
    EXPECT_EQ(m->setup, started);
}

// One press has to change three labels about the function and also the hint on multiple files,
// which names the function as well.
TEST_F(MainScreenTest, FunctionToggles) {
    auto m = Start();
    m->Function();
    EXPECT_EQ(m->labels.lblFunction, "Decryption");
    EXPECT_EQ(m->labels.lblFunction2, "(Decrypt the input files.)");
    EXPECT_EQ(m->labels.cmdKeyFrom, "Decryption key");
    EXPECT_EQ(m->labels.lblSingleFile,
              "To decrypt multiple files specify input folder and input files.");
}

// Subfolders bring in-place output with them. The test therefore gives the output side its own
// folder and specification first and then checks that both are replaced: "out\" by "in\" and
// "*.enc" by "*.txt".
TEST_F(MainScreenTest, SubfoldersOnWhileOutputIsSeparate) {
    auto m = Start();
    ui::ScriptedUi user;
    user.chooseFolder(QString::fromStdString(d.host("in").string()));
    m->SpecifyDirectory(kInput);
    EXPECT_EQ(m->setup.astrDirpath[kInput], d.drive("in\\"));
    EXPECT_EQ(m->setup.astrDirpath[kOutput], d.drive("in\\")); // was empty
    // Written straight into the setup, without a handler, so the labels do not follow until the
    // next handler runs.
    m->setup.astrDirpath[kOutput] = d.drive("out\\");
    m->setup.astrFilespec[kInput] = "*.txt";
    m->setup.astrFilespec[kOutput] = "*.enc";
    m->Subdirectories();
    EXPECT_TRUE(m->setup.blnSubdirectories);
    EXPECT_EQ(m->labels.lblSubdirectories, "Yes");
    EXPECT_EQ(m->labels.lblSubdirectories2,
              "(Operate on all specified files in lower subfolders.)");
    EXPECT_TRUE(m->setup.blnOutputFilesSame);
    EXPECT_EQ(m->labels.lblOutputFilesSame, "Yes");
    EXPECT_EQ(m->setup.astrDirpath[kOutput], d.drive("in\\"));
    EXPECT_EQ(m->setup.astrFilespec[kOutput], "*.txt");
    // Switching in-place output off leaves subfolders on.
    m->OutputFilesSame();
    EXPECT_TRUE(m->setup.blnSubdirectories);
    EXPECT_FALSE(m->setup.blnOutputFilesSame);
}

// A refused switch must not merely flip back and forth. With three presses, a plain toggle would
// be on after the first and the third, and either would fail here.
TEST_F(MainScreenTest, SubfoldersForAFolderWithoutSubfolders) {
    auto m = Start();
    ui::ScriptedUi user;
    user.chooseFolder(QString::fromStdString(d.host("flat").string()));
    m->SpecifyDirectory(kInput);
    EXPECT_EQ(m->labels.lblSubdirectories2, "(The input folder has no subfolders.)");
    for (int i = 0; i < 3; ++i) {
        m->Subdirectories();
        EXPECT_FALSE(m->setup.blnSubdirectories);
        EXPECT_EQ(m->labels.lblSubdirectories, "No");
        EXPECT_EQ(m->labels.lblSubdirectories2, "(The input folder has no subfolders.)");
    }
}

// Choosing one file replaces more than the input side. The output folder moves to the file's
// folder and the output specification is emptied, although both had been set, and the hint on
// multiple files disappears because an input is now specified.
TEST_F(MainScreenTest, SingleFileWithSeparateOutput) {
    auto m = Start();
    m->setup.astrDirpath[kOutput] = d.drive("out\\");
    m->setup.astrFilespec[kOutput] = "x.enc";
    ui::ScriptedUi user;
    user.chooseFile(QString::fromStdString(d.host("flat/report.txt").string()));
    m->SingleFile();
    EXPECT_EQ(user.fileDialogs(),
              QStringList{"open: Specify file to be encrypted | All files (*.*) | *.*"});
    EXPECT_EQ(m->setup.astrDirpath[kInput], d.drive("flat\\"));
    EXPECT_EQ(m->setup.astrFilespec[kInput], "report.txt");
    EXPECT_EQ(m->setup.astrDirpath[kOutput], d.drive("flat\\"));
    EXPECT_EQ(m->setup.astrFilespec[kOutput], "");
    EXPECT_FALSE(m->setup.blnSubdirectories);
    // "report" is 6 bytes long, and the environment's 0.5 adds the second part of the remark.
    EXPECT_EQ(m->labels.lblFiles2[kInput], "6 bytes  (Seems not Vorlix-encrypted.)");
    EXPECT_EQ(m->labels.lblSingleFile, "");
}

// A cancelled dialog starts the waiting time too, since what matters is that a dialog closed and
// not what it returned.
TEST_F(MainScreenTest, ReleasesWithinASecondOfAFileDialogAreIgnored) {
    auto m = Start();
    ui::ScriptedUi user;
    user.chooseFile(QString());
    m->SingleFile(); // cancelled, but the dialog closed
    EXPECT_TRUE(m->blnIgnoreClicks);
    EXPECT_FALSE(m->AcceptsUserRelease(false));
    EXPECT_TRUE(m->AcceptsUserRelease(true)); // Quit always acts
    QElapsedTimer t;
    t.start();
    // The flag is cleared from the event loop, so events must be processed while waiting. The
    // limit of 3000 ms ends the loop if the flag never clears, and the next check then fails
    // instead of the test hanging.
    while (m->blnIgnoreClicks && t.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_FALSE(m->blnIgnoreClicks);
    // The timer here starts a little after the dialog closed, so somewhat less than a full second
    // is left to measure; 900 ms allows for that.
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_TRUE(m->AcceptsUserRelease(false));
}

// While output is in place the output folder has no value of its own to choose. The handler must
// explain that in one box and not open the folder browser, which the empty list of browser titles
// confirms.
TEST_F(MainScreenTest, OutputFolderWhileOutputIsSame) {
    auto m = Start();
    m->OutputFilesSame();
    ui::ScriptedUi user;
    user.answerBox(Answer::Ok);
    m->SpecifyDirectory(kOutput);
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].title, "Specify output folder");
    EXPECT_EQ(user.boxes()[0].text,
              "Currently output files are specified as the same as the input files.");
    EXPECT_EQ(user.boxes()[0].icon, ui::Icon::None);
    EXPECT_TRUE(user.browserTitles().isEmpty());
}

// The setup is given values that differ from the defaults in folder, specification, in-place
// output and function, so both the clearing and the restoring are visible. Restore has to bring
// back the setup as it was just before Clear, not the one from the start.
TEST_F(MainScreenTest, ClearThenRestore) {
    auto m = Start();
    m->setup.astrDirpath[kInput] = d.drive("flat\\");
    m->setup.astrFilespec[kInput] = "*.txt";
    m->OutputFilesSame();
    m->Function();
    const SetupRecord before = m->setup;
    // Erasures are counted from here because earlier steps may have added some. Clear and Restore
    // each add exactly one, as the key must not stay in place when the setup is exchanged under
    // it.
    const int erasures = keyErasures;
    m->OpenSetupMenu();
    m->ClearSetup();
    EXPECT_TRUE(m->setup.blnEncrypt);
    EXPECT_FALSE(m->setup.blnOutputFilesSame);
    EXPECT_FALSE(m->setup.blnSubdirectories);
    EXPECT_EQ(m->setup.astrDirpath[kInput], "");
    EXPECT_EQ(m->labels.lblFiles[kInput], kNone);
    EXPECT_EQ(keyErasures, erasures + 1);
    EXPECT_TRUE(m->labels.menuEnabled);
    m->OpenSetupMenu();
    m->RestoreSetup();
    EXPECT_EQ(m->setup, before);
    EXPECT_EQ(m->labels.lblFunction, "Decryption");
    EXPECT_EQ(keyErasures, erasures + 2);
    EXPECT_EQ(m->labels.lblKeyFrom, kNone);
}

// Follows the specification dialog on both sides. A single input file shapes the output name, so
// extension "enc" after "report.txt" gives "report.enc" and not "*.enc".
TEST_F(MainScreenTest, InputFilesDialogAndOutputExtension) {
    auto m = Start();
    m->setup.astrDirpath[kInput] = d.drive("flat\\");
    m->setup.astrDirpath[kOutput] = d.drive("out\\");
    nextChoice = SpecChoice{SpecOption::SingleFile, "report.txt", "report.txt"};
    m->SpecifyFiles(kInput);
    ASSERT_EQ(requests.size(), 1u);
    // The request counts the files of the chosen folder: report.txt and notes.
    EXPECT_EQ(requests[0].numFiles, 2);
    EXPECT_EQ(m->setup.astrFilespec[kInput], "report.txt");
    // The output side: extension enc after a single input file.
    nextChoice = SpecChoice{SpecOption::Extension, "", "enc"};
    m->SpecifyFiles(kOutput);
    EXPECT_EQ(m->setup.astrFilespec[kOutput], "report.enc");
    // Input "all files" sets the output specification to "*.*" as well.
    m->setup.astrDirpath[kOutput] = d.drive("flat\\");
    // The output folder was just made equal to the input folder. As "all files" gives both sides
    // "*.*", the two sides then agree entirely and the screen turns in-place output on by itself.
    nextChoice = SpecChoice{SpecOption::AllFiles, "", ""};
    m->SpecifyFiles(kInput);
    EXPECT_EQ(m->setup.astrFilespec[kInput], "*.*");
    EXPECT_EQ(m->setup.astrFilespec[kOutput], "*.*");
    EXPECT_TRUE(m->setup.blnOutputFilesSame); // same folder and specification
    EXPECT_EQ(m->labels.lblFiles2[kInput], "(All files.)");
}

// Three reasons for not opening the dialog, each with its own box: a folder never chosen, a folder
// with nothing in it, and a folder that does not exist. The number of boxes grows by one each
// time, so an extra message would be noticed.
TEST_F(MainScreenTest, SpecifyFilesMessages) {
    auto m = Start();
    ui::ScriptedUi user;
    user.answerBox(Answer::Ok);
    m->SpecifyFiles(kOutput);
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].title, "Folder unspecified");
    EXPECT_EQ(user.boxes()[0].text, "The output folder has not been specified.");
    d.folder("void");
    m->setup.astrDirpath[kInput] = d.drive("void\\");
    user.answerBox(Answer::Ok);
    m->SpecifyFiles(kInput);
    ASSERT_EQ(user.boxes().size(), 2u);
    EXPECT_EQ(user.boxes()[1].title, "Empty folder");
    EXPECT_EQ(user.boxes()[1].text, "The input folder contains no files and no subfolders.");
    // A folder that went away since it was chosen.
    m->setup.astrDirpath[kInput] = d.drive("gone\\");
    user.answerBox(Answer::Ok);
    m->SpecifyFiles(kInput);
    ASSERT_EQ(user.boxes().size(), 3u);
    EXPECT_EQ(user.boxes()[2].title, "Error");
    EXPECT_EQ(user.boxes()[2].text, "Cannot access the input folder.");
    EXPECT_EQ(m->setup.astrFilespec[kInput], "");
    // No request arrived, so each refusal came before the dialog and not after it.
    EXPECT_TRUE(requests.empty());
}

// The whole record must survive the way through a file. Subfolders, in-place output and decryption
// are switched on first, since a setup of defaults would also pass if the flags were lost.
TEST_F(MainScreenTest, OperationFilesSaveThenLoad) {
    auto m = Start();
    m->setup.astrDirpath[kInput] = d.drive("in\\");
    m->setup.astrFilespec[kInput] = "*.txt";
    m->Subdirectories(); // on, with in-place output
    m->Function();       // decryption
    const SetupRecord saved = m->setup;
    const QString host = QString::fromStdString(d.host("op.opn").string());
    {
        ui::ScriptedUi user;
        user.chooseFile(host);
        m->OpenSetupMenu();
        m->OpenSaveMenu();
        m->SaveSetupAsOperationFile();
        EXPECT_EQ(m->labels.lblSetupFilename, d.shown("op.opn"));
    }
    // Reads the raw bytes to check the format itself; loading the file back could not show which
    // path form or line ends were written.
    const QByteArray text = [&] {
        QFile f(host);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The file keeps the program's drive form; only the screen shows host paths.
    EXPECT_TRUE(text.contains("\r\n\"" + d.drive("in\\").toUtf8() + "\"\r\n")) << text.constData();
    m->OpenSetupMenu();
    m->ClearSetup();
    // Makes sure the setup really differs before loading. Otherwise a load that did nothing would
    // pass the comparison below.
    ASSERT_NE(m->setup, saved);
    {
        ui::ScriptedUi user;
        user.chooseFile(host);
        m->OpenSetupMenu();
        m->LoadSetup();
    }
    EXPECT_EQ(m->setup, saved);
    // Loading also moves the restore point, so a later Restore returns to the loaded setup.
    EXPECT_EQ(m->restorePoint, saved);
    EXPECT_EQ(m->labels.lblSetupFilename, d.shown("op.opn"));
}

// eight.opn ends after the version, four flags and three strings, one string short of the nine
// fields. badflag.opn has all nine, but its third flag is 7 where 0 or 1 is expected. Both must be
// refused as a whole, without taking over the fields that could be read.
TEST_F(MainScreenTest, LoadRefusalsChangeNothing) {
    auto m = Start();
    d.file("eight.opn",
           "9.21\r\n 1 \r\n 0 \r\n 0 \r\n 1 \r\n\"C:\\a\\\"\r\n\"x\"\r\n\"C:\\a\\\"\r\n");
    d.file("badflag.opn",
           "9.21\r\n 1 \r\n 0 \r\n 7 \r\n 1 \r\n\"C:\\a\\\"\r\n\"x\"\r\n\"\"\r\n\"\"\r\n");
    // One snapshot serves both loops, as no refusal may change the setup, not even a little at a
    // time.
    const SetupRecord before = m->setup;
    for (const char *name : {"eight.opn", "badflag.opn"}) {
        ui::ScriptedUi user;
        user.chooseFile(QString::fromStdString(d.host(name).string()));
        user.answerBox(Answer::Ok);
        m->LoadSetup();
        ASSERT_EQ(user.boxes().size(), 1u);
        EXPECT_EQ(user.boxes()[0].title, "Error");
        EXPECT_EQ(user.boxes()[0].text,
                  "Error when attempting to load setup from file " + d.shown(name) + "!");
        EXPECT_EQ(m->setup, before) << name;
    }
    // Nothing there, or no file to read (a FIFO would block a reader).
    ASSERT_EQ(::mkfifo(d.host("fifo.opn").c_str(), 0600), 0);
    const vorlix::test::NoHang noHang;
    // The wording differs from the first loop: here the file counts as not found, and the title
    // carries the error. The FIFO exists, so the test also shows that existence alone is not
    // enough.
    for (const char *name : {"gone.opn", "fifo.opn"}) {
        ui::ScriptedUi user;
        user.chooseFile(QString::fromStdString(d.host(name).string()));
        user.answerBox(Answer::Ok);
        m->LoadSetup();
        EXPECT_EQ(user.boxes()[0].title, "Error when attempting to load setup.");
        EXPECT_EQ(user.boxes()[0].text, "File " + d.shown(name) + " not found!");
        EXPECT_EQ(m->setup, before) << name;
    }
}

// The file's content and the shown name must both survive the answer No. The label is set to
// another name beforehand, so that a handler which changes it before asking would be caught.
TEST_F(MainScreenTest, SaveAsOntoAnExistingFileAnsweredNoWritesNothing) {
    auto m = Start();
    d.file("keep.opn", "precious");
    m->labels.lblSetupFilename = "earlier.opn";
    ui::ScriptedUi user;
    user.chooseFile(QString::fromStdString(d.host("keep.opn").string()));
    user.answerBox(Answer::No);
    m->SaveSetupAsOperationFile();
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].title, "File exists");
    EXPECT_EQ(user.boxes()[0].text, "Overwrite existing file " + d.shown("keep.opn") + "?");
    EXPECT_EQ(user.boxes()[0].buttons, ui::Buttons::YesNoCancel);
    // Enter keeps the file, as with a keyfile.
    EXPECT_EQ(user.boxes()[0].defaultButton, Answer::No);
    std::ifstream f(d.host("keep.opn"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "precious");
    EXPECT_EQ(m->labels.lblSetupFilename, "earlier.opn");
}

// The extension is added before the check for an existing file. Typing "kept" therefore asks about
// "kept.opn", and the question names the file that would really be replaced. A name that has an
// extension already, such as "setup.txt", is left as typed.
TEST_F(MainScreenTest, SavedOperationFileWithoutExtensionGetsOpn) {
    auto m = Start();
    d.file("kept.opn", "precious");
    for (const auto &[typed, saved, exists] :
         {std::tuple{"weekly", "weekly.opn", false}, std::tuple{"kept", "kept.opn", true},
          std::tuple{"setup.txt", "setup.txt", false}}) {
        ui::ScriptedUi user;
        user.chooseFile(QString::fromStdString(d.host(typed).string()));
        if (exists) {
            user.answerBox(Answer::No);
        }
        m->SaveSetupAsOperationFile();
        if (exists) {
            ASSERT_EQ(user.boxes().size(), 1u);
            EXPECT_EQ(user.boxes()[0].text, "Overwrite existing file " + d.shown(saved) + "?");
            continue;
        }
        EXPECT_TRUE(std::filesystem::exists(d.host(saved))) << saved;
        // Where an extension was added, nothing may appear under the name as typed. For
        // "setup.txt" the two names are equal and the condition does not apply.
        EXPECT_FALSE(std::string(typed) != saved && std::filesystem::exists(d.host(typed)));
        EXPECT_EQ(m->labels.lblSetupFilename, d.shown(saved));
    }
}

// A save that cannot be completed says so and keeps the previous file whole;
// a link where the file should go is refused and stays, with its target.
TEST_F(MainScreenTest, FailedSavesKeepThePreviousFile) {
    // Both targets go through the same steps: the user agrees to overwrite, the save fails, and a
    // second box reports it. The files are then read to prove that they kept their content.
    auto m = Start();
    d.file("old.opn", "old operation file");
    d.file("victim.txt", "victim");
    fs::create_symlink(d.host("victim.txt"), d.host("link.opn"));
    for (const char *name : {"old.opn", "link.opn"}) {
        // Set again for each name, because a failed save empties this label. That differs from the
        // answer No, after which the earlier name stays.
        m->labels.lblSetupFilename = "earlier.opn";
        ui::ScriptedUi user;
        user.chooseFile(QString::fromStdString(d.host(name).string()));
        user.answerBox(Answer::Yes); // overwrite
        user.answerBox(Answer::Ok);
        {
            // The disk fills up 10 bytes into the file.
            const vorlix::test::FileSizeLimit full(10);
            m->SaveSetupAsOperationFile();
        }
        ASSERT_EQ(user.boxes().size(), 2u) << name;
        EXPECT_EQ(user.boxes()[1].title, "Error");
        EXPECT_EQ(user.boxes()[1].text,
                  "Cannot save setup in operation file " + d.shown(name) + "!");
        EXPECT_EQ(user.boxes()[1].icon, ui::Icon::Exclamation);
        EXPECT_EQ(m->labels.lblSetupFilename, "");
    }
    std::ifstream old(d.host("old.opn")), victim(d.host("victim.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old operation file");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "victim");
    EXPECT_TRUE(fs::is_symlink(d.host("link.opn")));

    // The setup for the next run: the same, with its own box.
    m->SaveSetupForNextRun();
    const QByteArray saved = [&] {
        QFile f(QString::fromStdString(d.host("app/vorlix.opn").string()));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ASSERT_FALSE(saved.isEmpty());
    // Changes the setup so that a save which went through would write other bytes than the first
    // one; with an unchanged setup the comparison could not tell success from failure.
    m->setup.astrDirpath[kInput] = d.drive("flat\\");
    ui::ScriptedUi user;
    user.answerBox(Answer::Ok);
    {
        // The limit applies within this block alone, so that the reading afterwards runs under
        // normal conditions.
        const vorlix::test::FileSizeLimit full(10);
        m->SaveSetupForNextRun();
    }
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].title, "Error");
    EXPECT_EQ(user.boxes()[0].text, "Cannot save setup!");
    QFile f(QString::fromStdString(d.host("app/vorlix.opn").string()));
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), saved);
    // No temporary file stayed behind.
    EXPECT_EQ(QDir(QString::fromStdString(d.host("app").string()))
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{"vorlix.opn"});
}

// The block ends the first screen before the second starts, so the values can reach the new screen
// through the saved file alone. The restore point must equal the loaded setup, which makes a
// Restore right after the start harmless to it.
TEST_F(MainScreenTest, NextRunSetupIsLoadedAtStart) {
    {
        auto m = Start();
        m->setup.astrDirpath[kInput] = d.drive("flat\\");
        m->setup.astrFilespec[kInput] = "*.txt";
        m->OutputFilesSame();
        m->SaveSetupForNextRun();
    }
    auto m = Start();
    EXPECT_EQ(m->setup.astrDirpath[kInput], d.drive("flat\\"));
    EXPECT_EQ(m->setup.astrFilespec[kInput], "*.txt");
    EXPECT_TRUE(m->setup.blnOutputFilesSame);
    EXPECT_EQ(m->labels.lblFiles2[kInput], "(All files with extension \"txt\".)");
    EXPECT_EQ(m->restorePoint, m->setup);
}

// Chooses input files in a folder whose output side is separate.
TEST_F(MainScreenTest, InputFilesShowTheOutputSideTheyFilledIn) {
    auto m = Start();
    ui::ScriptedUi user;
    user.chooseFolder(QString::fromStdString(d.host("in").string()));
    user.chooseFolder(QString::fromStdString(d.host("out").string()));
    m->SpecifyDirectory(kInput);
    m->SpecifyDirectory(kOutput);
    // Stops the test at once if the output side was not separate to begin with, since the checks
    // below would then prove nothing.
    ASSERT_EQ(m->labels.lblDirectory[kOutput], d.shown("out\\"));
    nextChoice = SpecChoice{SpecOption::Pattern, "", "*.txt"};
    m->SpecifyFiles(kInput);
    // The input-files choice replaces the separate output folder and files
    // with the input ones; the screen must say so, not "(not specified)".
    EXPECT_EQ(m->setup.astrDirpath[kOutput], d.drive("in\\"));
    EXPECT_EQ(m->setup.astrFilespec[kOutput], "*.txt");
    EXPECT_EQ(m->labels.lblDirectory[kOutput], d.shown("in\\"));
    EXPECT_EQ(m->labels.lblFiles[kOutput], "*.txt");
    // The two sides now agree in folder and specification, yet the flag stays off for this pattern
    // choice; the label has to follow the flag.
    EXPECT_FALSE(m->setup.blnOutputFilesSame);
    EXPECT_EQ(m->labels.lblOutputFilesSame, "No");
}

// Each case prepares a state in which accepting a choice would alter something besides the chosen
// specification. After a cancel the whole setup and all labels are compared, not just the side
// that was asked for.
TEST_F(MainScreenTest, CancelledSpecificationDialogChangesNothing) {
    // prepare receives a freshly started screen and writes to its setup; name is printed with a
    // failing check to tell the cases apart.
    struct Case {
        const char *name;
        int side;
        std::function<void(MainScreen &)> prepare;
    };
    const std::vector<Case> cases = {
        // Both specifications empty in the same folder: the old code found
        // "output same as input" and switched in place on.
        {"input, one folder", kInput,
         [&](MainScreen &m) {
             m.setup.astrDirpath[kInput] = m.setup.astrDirpath[kOutput] = d.drive("in\\");
         }},
        // A separate output folder moved silently to the input folder.
        {"input, separate output", kInput,
         [&](MainScreen &m) {
             m.setup.astrDirpath[kInput] = d.drive("in\\");
             m.setup.astrDirpath[kOutput] = d.drive("out\\");
             m.setup.astrFilespec[kOutput] = "*.enc";
         }},
        // An input pattern matching nothing raised "Empty folder" after Cancel.
        {"input, pattern matching nothing", kInput,
         [&](MainScreen &m) {
             m.setup.astrDirpath[kInput] = d.drive("in\\");
             m.setup.astrFilespec[kInput] = "*.zip";
             m.setup.astrDirpath[kOutput] = d.drive("out\\");
         }},
        {"output", kOutput,
         [&](MainScreen &m) {
             m.setup.astrDirpath[kInput] = d.drive("in\\");
             m.setup.astrFilespec[kInput] = "*.txt";
             m.setup.astrDirpath[kOutput] = d.drive("out\\");
             m.setup.astrFilespec[kOutput] = "*.enc";
         }},
    };
    for (const Case &c : cases) {
        auto m = Start();
        c.prepare(*m);
        // prepare changed the setup behind the labels. Without this refresh the snapshot would
        // hold outdated labels, and a handler that merely brought them up to date would look like
        // a change.
        m->ShowBothStatus();
        // Any name will do; it has to survive, as a cancelled dialog leaves the setup equal to
        // that file.
        m->labels.lblSetupFilename = "D:\\op.opn";
        const SetupRecord setupBefore = m->setup;
        const MainLabels labelsBefore = m->labels;
        ui::ScriptedUi user; // fails on any box
        nextChoice.reset();  // the dialog is cancelled
        m->SpecifyFiles(c.side);
        EXPECT_EQ(m->setup, setupBefore) << c.name;
        EXPECT_TRUE(m->labels == labelsBefore) << c.name;
        EXPECT_TRUE(user.boxes().empty()) << c.name;
    }
}

// Once output is in place, a new input specification must reach the output side too, whichever
// option it came from. The first choice, "all files" in one shared folder, is what turns in-place
// output on.
TEST_F(MainScreenTest, InPlaceOutputFollowsEveryInputChoice) {
    auto m = Start();
    ui::ScriptedUi user;
    user.chooseFolder(QString::fromStdString(d.host("flat").string()));
    m->SpecifyDirectory(kInput);
    nextChoice = SpecChoice{SpecOption::AllFiles, "", ""};
    m->SpecifyFiles(kInput);
    ASSERT_TRUE(m->setup.blnOutputFilesSame);
    ASSERT_EQ(m->setup.astrFilespec[kOutput], "*.*");
    // Each row gives the option, the text left in the dialog and the specification expected from
    // it. The extension "txt" becomes "*.txt", while a pattern and a file name are taken over as
    // they are.
    for (const auto &[option, text, spec] :
         {std::tuple{SpecOption::Pattern, "r*.t?t", "r*.t?t"},
          std::tuple{SpecOption::Extension, "txt", "*.txt"},
          std::tuple{SpecOption::SingleFile, "notes", "notes"}}) {
        // The same text is passed as selected file and as typed text, so one line serves every
        // option: SingleFile reads the first and the others read the second.
        nextChoice = SpecChoice{option, text, text};
        m->SpecifyFiles(kInput);
        EXPECT_EQ(m->setup.astrFilespec[kInput], spec);
        EXPECT_EQ(m->setup.astrFilespec[kOutput], spec) << "in place means output = input";
        EXPECT_EQ(m->labels.lblFiles[kOutput], spec);
        EXPECT_EQ(m->labels.lblOutputFilesSame, "Yes");
    }
}

// A user who answers every box with its default button; the test sets what
// the next file dialog, folder browser and specification dialog return.
class AutoUser final : public ui::Ui {
public:
    // previous_ is initialised before the body runs, so it holds the user in force until now. The
    // destructor puts that one back, which means that nested users must end in the reverse order
    // of their creation.
    AutoUser() : previous_(&ui::current()) { ui::setCurrent(this); }
    ~AutoUser() override { ui::setCurrent(previous_); }
    // The default button is also what Enter would choose, so no queue of answers is needed and a
    // box of any kind can come up during the random walk.
    ui::Answer messageBox(const ui::MessageBoxRequest &r) override { return r.defaultButton; }
    QString browseForFolder(const QString &, const QString &) override { return folder; }
    QString fileDialog(const ui::FileDialogRequest &) override { return file; }
    void setClipboardText(const QString &) override {}
    void beep() override {}
    double secondsSinceMidnight() override { return 0; }
    QString folder, file;

private:
    ui::Ui *previous_;
};

// Random sequences of handlers: after each, the screen shows what the setup
// holds, in place means output = input, and a cancelled dialog changed nothing.
TEST_F(MainScreenTest, EveryHandlerKeepsScreenAndSetupConsistent) {
    // An empty folder brings the "Empty folder" refusal into the walk, beside folders with files
    // and with subfolders.
    d.folder("void");
    std::mt19937 rng(vorlix::test::TestSeed());
    // Returns a number from 0 to n - 1, so n must be at least 1 and the result can index a list of
    // n entries directly.
    auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const std::vector<QString> folders = {"", "in", "flat", "out", "void"}; // "" cancels
    const std::vector<QString> singleFiles = {"", "in/a.txt", "flat/report.txt"};
    // nullopt stands for a cancelled dialog. The other entries go to either side, so the input
    // side also meets a new file name and the output side a choice of all files.
    const std::vector<std::optional<SpecChoice>> choices = {
        std::nullopt,
        SpecChoice{SpecOption::AllFiles, "", ""},
        SpecChoice{SpecOption::Extension, "", "enc"},
        SpecChoice{SpecOption::Pattern, "", "*.txt"},
        SpecChoice{SpecOption::Pattern, "", "a*"},
        SpecChoice{SpecOption::SingleFile, "report.txt", "report.txt"},
        SpecChoice{SpecOption::NewFile, "", "new.enc"},
    };
    // An empty name must stay empty and not turn into the path of the drive itself, because the
    // empty path is how AutoUser reports a cancelled dialog.
    auto host = [&](const QString &rel) {
        return rel.isEmpty() ? QString()
                             : QString::fromStdString(d.host(rel.toStdString()).string());
    };
    // 40 runs of 30 steps make 1200 handler calls. Each run begins with a new screen, so a
    // sequence that fails can be followed from the defaults.
    for (int run = 0; run < 40; ++run) {
        auto m = Start();
        // Declared after the screen and so destroyed before it. It also comes after Start, which
        // means that AutoUser answers the steps and not the start-up.
        AutoUser user;
        std::string trail;
        for (int step = 0; step < 30; ++step) {
            // Taken before every step, since a cancelled dialog is compared with the state just
            // before it and not with the start of the run.
            const SetupRecord setupBefore = m->setup;
            const MainLabels labelsBefore = m->labels;
            bool cancelled = false;
            const int side = pick(2);
            const bool value = pick(2) == 1;
            const int action = pick(13);
            // Written before the handler runs, so the trail includes the failing step. "3/1 "
            // means SpecifyFiles for the output side; the side is noted even for actions that do
            // not use it.
            trail += std::to_string(action) + "/" + std::to_string(side) + " ";
            switch (action) {
            case 0:
                m->Function();
                break;
            case 1:
                // The three entries are a cancel, a file in a folder with a subfolder, and a file
                // in a folder without one.
                user.file = host(singleFiles[size_t(pick(3))]);
                cancelled = user.file.isEmpty();
                m->SingleFile();
                break;
            case 2:
                user.folder = host(folders[size_t(pick(5))]);
                cancelled = user.folder.isEmpty();
                m->SpecifyDirectory(side);
                break;
            case 3:
                nextChoice = choices[size_t(pick(int(choices.size())))];
                cancelled = !nextChoice.has_value();
                m->SpecifyFiles(side);
                break;
            case 4:
                m->OutputFilesSame();
                break;
            case 5:
                m->Subdirectories();
                break;
            case 6:
                m->OpenSetupMenu();
                m->ClearSetup();
                break;
            case 7:
                m->OpenSetupMenu();
                m->RestoreSetup();
                break;
            case 8:
                // Loading is always cancelled here, so the walk tests the way into the dialog and
                // back; the contents of operation files are covered by the tests above.
                user.file.clear();
                cancelled = true;
                m->OpenSetupMenu();
                m->LoadSetup();
                break;
            case 9:
                // Half of the time the value is the one already set, so the walk also includes
                // calls that have nothing to switch.
                m->SetFunction(value);
                break;
            case 10:
                m->SetOutputSame(value);
                break;
            case 11:
                m->SetSubfolders(value);
                break;
            default:
                m->ShowBothStatus();
                break;
            }
            // A handler can end with a message before it opens the dialog and then leaves its
            // choice unused. Dropping it here keeps a later step from receiving an answer that was
            // not meant for it.
            nextChoice.reset();
            const SetupRecord &s = m->setup;
            const MainLabels &l = m->labels;
            // Adds the run and the steps so far to any failure reported in the rest of this pass
            // of the loop.
            SCOPED_TRACE("run " + std::to_string(run) + ", steps " + trail);
            if (cancelled) {
                ASSERT_EQ(s, setupBefore);
                ASSERT_TRUE(l == labelsBefore);
            }
            // Checked on the setup itself and not through the labels, as labels could agree with
            // each other while the two sides differ.
            if (s.blnOutputFilesSame) {
                ASSERT_EQ(s.astrDirpath[kOutput], s.astrDirpath[kInput]);
                ASSERT_EQ(s.astrFilespec[kOutput], s.astrFilespec[kInput]);
            }
            ASSERT_EQ(l.lblFunction, s.blnEncrypt ? "Encryption" : "Decryption");
            ASSERT_EQ(l.cmdKeyFrom, s.blnEncrypt ? "Encryption key" : "Decryption key");
            ASSERT_EQ(l.lblOutputFilesSame, s.blnOutputFilesSame ? "Yes" : "No");
            if (s.blnOutputFilesSame) {
                // Set by the button, or by itself with the reason.
                ASSERT_TRUE(l.lblOutputFilesSame2 ==
                                "(The output files are the same as the input files.)" ||
                            l.lblOutputFilesSame2 ==
                                "(Switched to Yes: the output is specified as the input.)")
                    << qPrintable(l.lblOutputFilesSame2);
            } else {
                ASSERT_EQ(l.lblOutputFilesSame2,
                          "(The output files normally are different from the input files.)");
            }
            ASSERT_EQ(l.lblSubdirectories, s.blnSubdirectories ? "Yes" : "No");
            if (s.blnSubdirectories) {
                ASSERT_EQ(l.lblSubdirectories2,
                          "(Operate on all specified files in lower subfolders.)");
            } else {
                // There are two wordings for "No": subfolders are not wanted, or the folder has
                // none. Which one applies depends on the folder, so the check just rules out the
                // wording for "Yes".
                ASSERT_NE(l.lblSubdirectories2,
                          "(Operate on all specified files in lower subfolders.)");
            }
            for (int i = 0; i < 2; ++i) {
                // mid(3) cuts the drive letter, the colon and the backslash, leaving the path
                // within the test drive, for example "in\"; shown() turns that into the text
                // expected on the screen.
                ASSERT_EQ(l.lblDirectory[i],
                          s.astrDirpath[i].isEmpty() ? kNone : d.shown(s.astrDirpath[i].mid(3)));
                ASSERT_EQ(l.lblFiles[i], s.astrFilespec[i].isEmpty() ? kNone : s.astrFilespec[i]);
                // The remark is worked out again from the present setup with the same fixed
                // randomness. A label left over from an earlier step would differ from it.
                ASSERT_EQ(l.lblFiles2[i], ComputeSideStatus(s, i, kNone, Env().randomness).remark);
            }
        }
    }
}

// Setters name the wanted state where the buttons toggle, so calling one with the present value
// must change nothing. The redraw counter makes that visible, since the labels alone would look
// the same.
TEST_F(MainScreenTest, SettersSetTheValueAsTheirButtonsWould) {
    auto m = Start();
    int redraws = 0;
    m->onLabelsChanged = [&] { ++redraws; };
    m->SetFunction(true); // already encrypting
    EXPECT_EQ(redraws, 0);
    m->SetFunction(false);
    EXPECT_FALSE(m->setup.blnEncrypt);
    EXPECT_EQ(m->labels.lblFunction2, "(Decrypt the input files.)");
    EXPECT_EQ(m->labels.cmdKeyFrom, "Decryption key");
    EXPECT_EQ(redraws, 1);

    m->setup.astrDirpath[kInput] = d.drive("in\\");
    m->setup.astrFilespec[kInput] = "*.txt";
    m->setup.astrDirpath[kOutput] = d.drive("out\\");
    m->setup.astrFilespec[kOutput] = "*.enc";
    // The output side was given other values just before, so the copy of folder and specification
    // from the input side can be seen.
    m->SetOutputSame(true);
    EXPECT_TRUE(m->setup.blnOutputFilesSame);
    EXPECT_EQ(m->setup.astrDirpath[kOutput], d.drive("in\\"));
    EXPECT_EQ(m->labels.lblFiles[kOutput], "*.txt");
    m->SetOutputSame(false);
    m->SetSubfolders(true); // switches in-place output on, as the button does
    EXPECT_TRUE(m->setup.blnSubdirectories);
    EXPECT_TRUE(m->setup.blnOutputFilesSame);
    EXPECT_EQ(m->labels.lblSubdirectories, "Yes");
    // The second identical call must leave subfolders on; passing it on to the toggling handler
    // would switch them off.
    m->SetSubfolders(true);
    EXPECT_TRUE(m->setup.blnSubdirectories);
    m->SetSubfolders(false);
    EXPECT_FALSE(m->setup.blnSubdirectories);
    EXPECT_EQ(m->labels.lblSubdirectories2, "(Do not operate on files in lower subfolders.)");
    EXPECT_TRUE(m->setup.blnOutputFilesSame) << "switching subfolders off keeps in place";
    // A folder without subfolders: subfolders stay off.
    m->setup.astrDirpath[kInput] = m->setup.astrDirpath[kOutput] = d.drive("flat\\");
    m->SetSubfolders(true);
    EXPECT_FALSE(m->setup.blnSubdirectories);
    EXPECT_EQ(m->labels.lblSubdirectories2, "(The input folder has no subfolders.)");
    // Six fits one redraw for each of these calls: decryption, in place on, in place off,
    // subfolders on, subfolders off, and the refused subfolders. The two calls that repeat the
    // present value add none.
    EXPECT_EQ(redraws, 6);
}

// The saved input folder was never created on the drive. The start must report it in a single box
// and still end with labels that fit: subfolders "No", and the input files shown as unspecified
// although "*.txt" had been saved.
TEST_F(MainScreenTest, NextRunSetupWithAVanishedFolderShowsWhatItHolds) {
    {
        auto m = Start();
        m->setup.astrDirpath[kInput] = d.drive("gone\\");
        m->setup.astrFilespec[kInput] = "*.txt";
        m->SaveSetupForNextRun(); // subfolders off
    }
    // Has to exist before Start, because the message appears during the start-up.
    ui::ScriptedUi user;
    user.answerBox(Answer::Ok);
    auto m = Start();
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, "Error when attempting to access " + d.shown("gone\\") + ".");
    EXPECT_FALSE(m->setup.blnSubdirectories);
    EXPECT_EQ(m->labels.lblSubdirectories, "No");
    EXPECT_EQ(m->labels.lblFiles[kInput], kNone);
}

// The start folders are remembered by purpose: single file, folder, and operation file. The test
// mixes the three, with cancelled dialogs in between, and compares the full list of start folders
// at the end.
TEST_F(MainScreenTest, FileDialogsStartAtHomeThenWhereTheirPurposeWasLast) {
    const QByteArray savedHome = qgetenv("HOME");
    d.folder("home");
    const QString home = QString::fromStdString(d.host("home").string());
    qputenv("HOME", home.toLocal8Bit());
    // The remembered folders outlive a single screen, so what earlier tests left behind must go
    // before the first dialog can start at home.
    ui::ForgetDialogFolders();
    auto m = Start();
    {
        ui::ScriptedUi user;
        user.chooseFile(QString::fromStdString(d.host("flat/report.txt").string()));
        user.chooseFile(QString());
        m->SingleFile();
        m->SingleFile(); // cancelled: remembers nothing
        user.chooseFile(QString());
        m->LoadSetup(); // another purpose
        user.chooseFolder(QString::fromStdString(d.host("in").string()));
        user.chooseFolder(QString());
        m->SpecifyDirectory(kInput);
        m->SpecifyDirectory(kInput);
        user.chooseFile(QString::fromStdString(d.host("in/sub/op.opn").string()));
        user.chooseFile(QString());
        m->SaveSetupAsOperationFile();
        m->LoadSetup(); // loading and saving share their folder
        user.chooseFile(QString());
        m->SingleFile();
        // In order of the calls: single file at home, then in "flat"; loading at home, as it is
        // another purpose; the input folder at home, then in "in"; saving at home, as the
        // cancelled load left nothing; loading in "in/sub", where the save went; and the single
        // file again in "flat".
        EXPECT_EQ(user.startFolders(),
                  (QStringList{home, QString::fromStdString(d.host("flat").string()), home, home,
                               QString::fromStdString(d.host("in").string()), home,
                               QString::fromStdString(d.host("in/sub").string()),
                               QString::fromStdString(d.host("flat").string())}));
    }
    ui::ForgetDialogFolders();
    qputenv("HOME", savedHome);
}

// Kept across runs: a new run that reads the store opens each dialog where
// its purpose was last; a store that cannot be written keeps the run's own.
TEST_F(MainScreenTest, DialogFoldersAreKeptAcrossRuns) {
    // The folders "state/vorlix" do not exist on the test drive yet, so writing the store has to
    // create them.
    const QString store = QString::fromStdString(d.host("state/vorlix/dialog-folders").string());
    ui::ForgetDialogFolders();
    ui::SetDialogFolderStore(store);
    auto m = Start();
    {
        ui::ScriptedUi user;
        user.chooseFile(QString::fromStdString(d.host("flat/report.txt").string()));
        m->SingleFile();
        user.chooseFolder(QString::fromStdString(d.host("in/sub").string()));
        m->SpecifyDirectory(kInput);
    }
    // Clearing the memory and naming the store again imitates a new run: whatever the dialogs know
    // afterwards must have come from the file. The screen itself is kept, as it has no part in
    // this.
    ui::ForgetDialogFolders(); // the program ends
    ui::SetDialogFolderStore(store);
    {
        ui::ScriptedUi user;
        user.chooseFile(QString());
        m->SingleFile();
        user.chooseFolder(QString());
        m->SpecifyDirectory(kInput);
        EXPECT_EQ(user.startFolders(), (QStringList{QString::fromStdString(d.host("flat").string()),
                                                    QString::fromStdString(d.host("in/sub").string())}));
    }
    // Undoes the settings made here, since they would otherwise carry over into the tests that
    // follow.
    ui::SetDialogFolderStore(QString());
    ui::ForgetDialogFolders();
}

// Two different setups are stored: "flat" with encryption for the next run, and "in" with
// subfolders and decryption in op.opn. Every value checked at the end therefore shows which of the
// two files was used last.
TEST_F(MainScreenTest, OperationFileNamedAtStartIsLoadedAfterTheNextRunSetup) {
    {
        auto m = Start();
        m->setup.astrDirpath[kInput] = d.drive("flat\\");
        m->setup.astrFilespec[kInput] = "*.txt";
        m->OutputFilesSame();
        m->SaveSetupForNextRun();
        m->setup.astrDirpath[kInput] = d.drive("in\\");
        m->Subdirectories();
        m->Function();
        // Takes a path in the program's drive form and shows no dialog, unlike the load further
        // down, which is given a host path.
        ASSERT_TRUE(m->SaveSetupFile(d.drive("op.opn")));
    }
    auto m = Start();
    // Proves that the setup for the next run was in force first, so the later values can only come
    // from the named file.
    ASSERT_EQ(m->setup.astrDirpath[kInput], d.drive("flat\\"));
    {
        // Relative to the current folder, as a file manager or a shell gives it.
        const QString previous = QDir::currentPath();
        // The current folder belongs to the whole process, so it is put back right after the load.
        // "../op.opn" seen from "in" is the file in the root of the test drive.
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(d.host("in").string())));
        ui::ScriptedUi user;
        m->LoadSetupFromHostPath("../op.opn");
        QDir::setCurrent(previous);
        EXPECT_TRUE(user.boxes().empty());
    }
    EXPECT_EQ(m->setup.astrDirpath[kInput], d.drive("in\\"));
    EXPECT_FALSE(m->setup.blnEncrypt);
    EXPECT_TRUE(m->setup.blnSubdirectories);
    EXPECT_TRUE(m->setup.blnOutputFilesSame);
    EXPECT_EQ(m->labels.lblFunction, "Decryption");
    EXPECT_EQ(m->labels.lblSubdirectories, "Yes");
    EXPECT_EQ(m->labels.lblSetupFilename, d.shown("op.opn"));
    EXPECT_EQ(m->restorePoint, m->setup);
    EXPECT_FALSE(m->blnIgnoreClicks) << "no dialog was shown, so releases count at once";
}

// The reasons for refusal are a missing file, a file that is one field short, a field that is too
// long, and a name without a program path. Each must lead to one box and leave both the setup and
// the shown file name alone.
TEST_F(MainScreenTest, OperationFileNamedAtStartThatCannotBeLoaded) {
    d.file("eight.opn",
           "9.21\r\n 1 \r\n 0 \r\n 0 \r\n 1 \r\n\"C:\\a\\\"\r\n\"x\"\r\n\"C:\\a\\\"\r\n");
    d.file("odd:name.opn", "9.21\r\n 1 \r\n 0 \r\n 0 \r\n 1 \r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n");
    // 160,000 backslashes make a field far longer than the 4096 characters that an accepted field
    // may have; the rest of the file is well formed, so the length is the reason for the refusal.
    d.file("long.opn", "9.21\r\n 1 \r\n 0 \r\n 0 \r\n 1 \r\n\"C:" + std::string(160000, '\\') +
                           "\"\r\n\"x\"\r\n\"\"\r\n\"\"\r\n");
    const auto host = [&](const char *name) {
        return QString::fromStdString(d.host(name).string());
    };
    const struct {
        QString path, title, text;
    } cases[] = {
        {host("gone.opn"), "Error when attempting to load setup.",
         "File " + d.shown("gone.opn") + " not found!"},
        // A name that would break the line is shown escaped.
        {host("gone\nand\x1b[2Jback.opn"), "Error when attempting to load setup.",
         "File " + d.shown() + "gone\\nand\\x1b[2Jback.opn not found!"},
        {host("eight.opn"), "Error",
         "Error when attempting to load setup from file " + d.shown("eight.opn") + "!"},
        // A field longer than a path can be.
        {host("long.opn"), "Error",
         "Error when attempting to load setup from file " + d.shown("long.opn") + "!"},
        // Not expressible as a program path: named as given.
        {host("odd:name.opn"), "Error",
         "Error when attempting to load setup from file " + host("odd:name.opn") + "!"},
    };
    // One screen serves all cases, so a refused load must also leave it fit for the next attempt.
    auto m = Start();
    const SetupRecord before = m->setup;
    for (const auto &c : cases) {
        // A new user for each case starts with no recorded boxes, which lets the check ask for
        // exactly one.
        ui::ScriptedUi user;
        user.answerBox(Answer::Ok);
        m->LoadSetupFromHostPath(c.path);
        ASSERT_EQ(user.boxes().size(), 1u) << c.path;
        EXPECT_EQ(user.boxes()[0].title, c.title);
        EXPECT_EQ(user.boxes()[0].text, c.text);
        EXPECT_EQ(user.boxes()[0].icon, ui::Icon::Exclamation);
        EXPECT_EQ(m->setup, before) << c.path;
        EXPECT_EQ(m->labels.lblSetupFilename, "") << c.path;
    }
}

// Needs no fixture, because these functions work on text alone. It follows a choice from
// AcceptChoice to the specifications and samples the captions.
TEST(SpecDialogs, ExtensionsAndOutputNames) {
    // Four ways of typing one extension, with the dot, the star or spaces around it, must all be
    // reduced to "enc".
    for (const char *typed : {"*.enc", ".enc", "enc", "  enc  "}) {
        const SpecAccept a = AcceptChoice({SpecOption::Extension, "", typed});
        EXPECT_TRUE(a.accept) << typed;
        EXPECT_EQ(a.text, "enc") << typed;
    }
    // "tar.gz" still holds a dot after the prefix is handled, so it is not accepted and the dialog
    // stays open for a correction.
    const SpecAccept dotted = AcceptChoice({SpecOption::Extension, "", "tar.gz"});
    EXPECT_TRUE(dotted.stayOpen);
    EXPECT_FALSE(dotted.accept);
    EXPECT_FALSE(AcceptChoice({SpecOption::Pattern, "", "   "}).accept);
    EXPECT_FALSE(AcceptChoice({SpecOption::SingleFile, "", ""}).accept);
    EXPECT_TRUE(AcceptChoice({SpecOption::AllFiles, "", ""}).accept);
    // An output name may not lead out of its folder: not accepted, as an
    // empty text is, so the setup stays as it was.
    const struct {
        SpecOption option;
        const char *text;
    } outside[] = {{SpecOption::NewFile, "..\\secret.enc"},
                   {SpecOption::NewFile, "sub/x.enc"},
                   {SpecOption::Pattern, "C:\\*.enc"},
                   {SpecOption::Extension, "x/y"}};
    // Each text is tried on both sides. That the input side accepts it shows that the refusal
    // comes from the folder rule for outputs and not from the text being unusable in general.
    for (const auto &c : outside) {
        const SpecAccept out = AcceptChoice({c.option, "", c.text}, true);
        EXPECT_FALSE(out.accept) << c.text;
        EXPECT_FALSE(out.stayOpen) << c.text;
        EXPECT_TRUE(AcceptChoice({c.option, "", c.text}, false).accept) << c.text;
    }
    // The four forms of the input specification: an extension to replace, none to replace, a
    // wildcard, and nothing specified. The last two have no base name to keep and both give
    // "*.enc".
    EXPECT_EQ(OutputSpecFor(SpecOption::Extension, "enc", "report.txt"), "report.enc");
    EXPECT_EQ(OutputSpecFor(SpecOption::Extension, "enc", "notes"), "notes.enc");
    EXPECT_EQ(OutputSpecFor(SpecOption::Extension, "enc", "*.txt"), "*.enc");
    EXPECT_EQ(OutputSpecFor(SpecOption::Extension, "enc", ""), "*.enc");
    EXPECT_EQ(InputSpecFor(SpecOption::Extension, "doc"), "*.doc");
    // The examples in the captions follow the direction of the operation: "enc" is suggested for
    // the input when decrypting and for the output when encrypting.
    const SpecCaptions in = InputDialogCaptions(false);
    EXPECT_EQ(in.optSingleFile, "Decrypt a single file:");
    EXPECT_EQ(in.lblExtension, "e.g., enc:");
    EXPECT_EQ(in.lblFilespec, "e.g., a*.e*:");
    const SpecCaptions out = OutputDialogCaptions(true);
    EXPECT_EQ(out.optNewFile, "Encrypt to a new file:");
    EXPECT_EQ(out.lblExtension, "e.g., enc:");
    EXPECT_EQ(out.optMultipleFiles, "Encrypt to files satisfying a file specification");
}

} // namespace
} // namespace vorlix::setup
