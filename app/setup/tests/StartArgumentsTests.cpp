// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the program's command line, and files and folders given from
// outside (dropped or named at start) becoming the input.
#include "FilesTestSupport.h"

#include "MainScreen.h"
#include "ScriptedUi.h"
#include "StartArguments.h"

#include <QDir>

namespace vorlix::setup {
namespace {

using files::test::TempDrive;
using ui::Answer;
using Action = StartArguments::Action;

TEST(StartArguments, Table) {
    const struct {
        QStringList given;
        Action action;
        std::optional<bool> encrypt;
        QString operationFile;
        QStringList inputs;
        QString error;
    } cases[] = {
        {{}, Action::Start, {}, "", {}, ""},
        {{"setup.opn"}, Action::Start, {}, "setup.opn", {}, ""},
        {{"SETUP.OPN"}, Action::Start, {}, "SETUP.OPN", {}, ""},
        // A file or folder that is no operation file is the input.
        {{"letters"}, Action::Start, {}, "", {"letters"}, ""},
        {{"a.txt", "b.txt"}, Action::Start, {}, "", {"a.txt", "b.txt"}, ""},
        // Two operation files, or one with a function: input files like any.
        {{"a.opn", "b.opn"}, Action::Start, {}, "", {"a.opn", "b.opn"}, ""},
        {{"--encrypt", "a.opn"}, Action::Start, true, "", {"a.opn"}, ""},
        {{"--decrypt", "x.enc", "y.enc"}, Action::Start, false, "", {"x.enc", "y.enc"}, ""},
        {{"--encrypt"}, Action::Start, true, "", {}, ""},
        {{"--encrypt", "--", "-odd name"}, Action::Start, true, "", {"-odd name"}, ""},
        {{"--encrypt", "--", "--help"}, Action::Start, true, "", {"--help"}, ""},
        {{"--help"}, Action::Help, {}, "", {}, ""},
        {{"a.txt", "-h"}, Action::Help, {}, "", {}, ""},
        {{"--bogus", "--version"}, Action::Version, {}, "", {}, ""},
        // -V as in vorlix-cli; -v is no option of either.
        {{"-V"}, Action::Version, {}, "", {}, ""},
        {{"a.txt", "-V", "--encrypt"}, Action::Version, {}, "", {}, ""},
        {{"--", "-V", "-h"}, Action::Start, {}, "", {"-V", "-h"}, ""},
        {{"-v"}, Action::Error, {}, "", {}, "unknown option '-v'"},
        {{"--encrypt", "--decrypt", "a"}, Action::Error, {}, "", {}, "--encrypt and --decrypt exclude each other"},
        {{"--bogus"}, Action::Error, {}, "", {}, "unknown option '--bogus'"},
        {{"a", "--decrypt", "b"}, Action::Start, false, "", {"a", "b"}, ""},
    };
    for (const auto &c : cases) {
        const StartArguments r = ParseStartArguments(c.given);
        const std::string at = c.given.join(' ').toStdString();
        EXPECT_EQ(r.action, c.action) << at;
        EXPECT_EQ(r.error, c.error) << at;
        if (c.action == Action::Start) {
            EXPECT_EQ(r.encrypt, c.encrypt) << at;
            EXPECT_EQ(r.operationFile, c.operationFile) << at;
            EXPECT_EQ(r.inputs, c.inputs) << at;
        }
    }
    // Qt's own options are taken out once the application exists; anything
    // else unknown is refused before a display is needed.
    EXPECT_TRUE(ParseStartArguments({"-platform", "offscreen", "--encrypt"}).windowSystemOptions);
    EXPECT_TRUE(ParseStartArguments({"--style", "fusion", "x"}).windowSystemOptions);
    EXPECT_FALSE(ParseStartArguments({"-platform", "offscreen", "--bogus"}).windowSystemOptions);
    EXPECT_TRUE(StartHelpText().startsWith("Usage: vorlix [FILE.opn]\n"));
    EXPECT_TRUE(StartHelpText().contains("  --encrypt      start with the function Encryption\n"));
}

class TakeInputTest : public ::testing::Test {
protected:
    TakeInputTest() {
        d.file("in/a.txt", std::string(300, 'a'));
        d.file("in/b.txt", "bb");
        d.file("in/sub/c.txt", "c");
        d.file("flat/report.txt", "report");
        d.file("flat/notes", "notes");
        d.file("flat/star*.txt", "s");
        d.file("flat/odd:name.txt", "o");
        d.folder("empty");
        d.folder("out");
        MainScreen::Environment env;
        env.version = "1.01";
        env.notSpecified = "(not specified)";
        env.nextRunSetupPath = d.drive("vorlix.opn");
        env.randomness = [](const QString &, int32_t) { return 0.5; };
        env.eraseKey = [] {};
        m = std::make_unique<MainScreen>(env);
        m->InitialiseSetup();
        m->FinishStartup();
        m->labels.lblSetupFilename = "earlier.opn";
    }
    QString host(const std::string &rel) const { return QString::fromStdString(d.host(rel).string()); }

    TempDrive d;
    std::unique_ptr<MainScreen> m;
};

// One file: as "Single file" takes it (its folder is the output folder,
// subfolders off); in place, it is its own output.
TEST_F(TakeInputTest, AFileBecomesTheSingleInputFile) {
    m->setup.astrDirpath[kOutput] = d.drive("out\\");
    m->setup.astrFilespec[kOutput] = "x.enc";
    ASSERT_TRUE(m->TakeInput({host("flat/report.txt")}));
    EXPECT_EQ(m->setup.astrDirpath[kInput], d.drive("flat\\"));
    EXPECT_EQ(m->setup.astrFilespec[kInput], "report.txt");
    EXPECT_EQ(m->setup.astrDirpath[kOutput], d.drive("flat\\"));
    EXPECT_EQ(m->setup.astrFilespec[kOutput], "");
    EXPECT_FALSE(m->setup.blnSubdirectories);
    EXPECT_EQ(m->labels.lblFiles[kInput], "report.txt");
    EXPECT_EQ(m->labels.lblFiles2[kInput], "6 bytes  (Seems not Vorlix-encrypted.)");
    EXPECT_EQ(m->labels.lblSetupFilename, "");

    m->SetOutputSame(true);
    // A name relative to the current folder, as a file manager gives it.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(host("in")));
    const bool taken = m->TakeInput({"b.txt"});
    QDir::setCurrent(previous);
    ASSERT_TRUE(taken);
    EXPECT_EQ(m->setup.astrDirpath[kInput], d.drive("in\\"));
    EXPECT_EQ(m->setup.astrFilespec[kInput], "b.txt");
    EXPECT_EQ(m->setup.astrFilespec[kOutput], "b.txt");
    EXPECT_TRUE(m->setup.blnOutputFilesSame);
}

// One folder: as "Input folder" then "Input file(s)" with all files (which
// make the output side follow the input: in place, and the remark says why).
TEST_F(TakeInputTest, AFolderBecomesThatFolderWithAllFiles) {
    for (const QStringList &given : {QStringList{host("in")}, QStringList{host("in/")}}) {
        m->ClearSetup();
        m->setup.astrDirpath[kOutput] = d.drive("out\\");
        m->labels.lblSetupFilename = "earlier.opn";
        ui::ScriptedUi user;
        ASSERT_TRUE(m->TakeInput(given)) << given.join(' ');
        EXPECT_EQ(m->setup.astrDirpath[kInput], d.drive("in\\"));
        EXPECT_EQ(m->setup.astrFilespec[kInput], "*.*");
        EXPECT_TRUE(m->setup.selection.isEmpty());
        EXPECT_EQ(m->setup.astrDirpath[kOutput], d.drive("in\\"));
        EXPECT_EQ(m->setup.astrFilespec[kOutput], "*.*");
        EXPECT_TRUE(m->setup.blnOutputFilesSame);
        EXPECT_EQ(m->labels.lblOutputFilesSame, "Yes");
        EXPECT_EQ(m->labels.lblOutputFilesSame2,
                  "(Switched to Yes: the output is specified as the input.)");
        EXPECT_FALSE(m->setup.blnSubdirectories);
        EXPECT_EQ(m->labels.lblFiles[kInput], "*.*");
        EXPECT_EQ(m->labels.lblSubdirectories2, "(Do not operate on files in lower subfolders.)");
        EXPECT_EQ(m->labels.lblSetupFilename, "");
    }
    // Without an output folder the output is the input: in place.
    m->ClearSetup();
    ASSERT_TRUE(m->TakeInput({host("flat")}));
    EXPECT_EQ(m->setup.astrDirpath[kOutput], d.drive("flat\\"));
    EXPECT_TRUE(m->setup.blnOutputFilesSame);
    EXPECT_EQ(m->labels.lblOutputFilesSame, "Yes");
    EXPECT_EQ(m->labels.lblSubdirectories2, "(The input folder has no subfolders.)");
}

// What cannot be taken as given is said, and the setup stays as it was (an
// empty folder is taken as the "Input folder" button takes it).
TEST_F(TakeInputTest, RefusalsSayWhy) {
    const QString unusable = ": it holds \":\", \"\\\", \"?\" or \"*\", or is not valid UTF-8.";
    const struct {
        QStringList given;
        QString title, text;
    } cases[] = {
        {{host("gone.txt")}, "Error", "File or folder " + host("gone.txt") + " not found!"},
        {{host("flat/star*.txt")}, "Error",
         "Vorlix cannot handle the name of " + host("flat/star*.txt") + unusable},
        {{host("flat/odd:name.txt")}, "Error",
         "Vorlix cannot handle the name of " + host("flat/odd:name.txt") + unusable},
        {{host("empty")}, "Empty folder", "The input folder contains no files and no subfolders."},
    };
    for (const auto &c : cases) {
        m->ClearSetup();
        m->setup.astrDirpath[kInput] = d.drive("in\\");
        m->setup.astrFilespec[kInput] = "a.txt";
        const SetupRecord before = m->setup;
        ui::ScriptedUi user;
        user.answerBox(Answer::Ok);
        EXPECT_FALSE(m->TakeInput(c.given)) << c.given.join(' ');
        ASSERT_EQ(user.boxes().size(), 1u) << c.given.join(' ');
        EXPECT_EQ(user.boxes()[0].title, c.title);
        EXPECT_EQ(user.boxes()[0].text, c.text);
        EXPECT_EQ(user.boxes()[0].icon, ui::Icon::Exclamation);
        if (c.title != "Empty folder") {
            EXPECT_EQ(m->setup, before) << c.given.join(' ');
        }
    }
}

// Several files (a folder among them: its files) are a selection of exactly
// those, in one folder or in several; the screen names their count and
// folder, the tooltip each file. Nothing else of their folders is taken.
TEST_F(TakeInputTest, SeveralFilesAreExactlyASelection) {
    const struct {
        QStringList given;
        QStringList selection;
        QString folder, label;
    } cases[] = {
        {{host("in/a.txt"), host("in/b.txt")},
         {d.drive("in\\a.txt"), d.drive("in\\b.txt")},
         d.drive("in\\"),
         "(2 files in in.)"},
        {{host("flat/report.txt"), host("in/a.txt"), host("in/sub")},
         {d.drive("flat\\report.txt"), d.drive("in\\a.txt"), d.drive("in\\sub\\c.txt")},
         d.drive(""),
         "(3 files in 3 folders.)"},
        {{host("in/a.txt"), host("in/sub/c.txt"), host("in/a.txt")},
         {d.drive("in\\a.txt"), d.drive("in\\sub\\c.txt")},
         d.drive("in\\"),
         "(2 files in 2 folders.)"},
    };
    for (const auto &c : cases) {
        m->ClearSetup();
        m->setup.astrFilespec[kOutput] = "*.enc";
        ui::ScriptedUi user;
        ASSERT_TRUE(m->TakeInput(c.given)) << c.given.join(' ');
        EXPECT_EQ(m->setup.selection, c.selection);
        EXPECT_EQ(m->setup.astrDirpath[kInput], c.folder);
        EXPECT_EQ(m->setup.astrFilespec[kInput], "*.*");
        EXPECT_EQ(m->labels.lblFiles[kInput], QString("%1 chosen files").arg(c.selection.size()));
        EXPECT_EQ(m->labels.lblFiles2[kInput], c.label);
        QStringList shown;
        for (const QString &p : c.selection) {
            shown.append(d.shown(p.mid(3)));
        }
        EXPECT_EQ(m->labels.filesTip[kInput], shown.join('\n'));
        // Not in place: a pattern for new names is kept, beside the files.
        EXPECT_FALSE(m->setup.blnOutputFilesSame);
        EXPECT_EQ(m->setup.astrDirpath[kOutput], c.folder);
        EXPECT_EQ(m->setup.astrFilespec[kOutput], "*.enc");
        EXPECT_FALSE(m->setup.blnSubdirectories);
    }
    // Subfolders stay off for a selection; in place, the output follows.
    m->Subdirectories();
    EXPECT_FALSE(m->setup.blnSubdirectories);
    EXPECT_EQ(m->labels.lblSubdirectories2, "(Only the chosen files, none of lower subfolders.)");
    m->OutputFilesSame();
    EXPECT_EQ(m->setup.astrFilespec[kOutput], "*.*");
    EXPECT_EQ(m->setup.selection.size(), 2);
    // Another input by a button ends the selection.
    m->setup.astrFilespec[kOutput].clear();
    m->TakeInput({host("flat/report.txt")});
    EXPECT_TRUE(m->setup.selection.isEmpty());
    EXPECT_EQ(m->labels.filesTip[kInput], "");
}

// Started as a file manager's action starts it: the function chosen, then the
// input; without a function an operation file is loaded as before.
TEST_F(TakeInputTest, StartArgumentsSetTheFunctionThenTheInput) {
    ASSERT_TRUE(m->setup.blnEncrypt);
    m->ApplyStartArguments(ParseStartArguments({"--decrypt", "--", host("flat/notes")}));
    EXPECT_FALSE(m->setup.blnEncrypt);
    EXPECT_EQ(m->labels.lblFunction, "Decryption");
    EXPECT_EQ(m->setup.astrDirpath[kInput], d.drive("flat\\"));
    EXPECT_EQ(m->setup.astrFilespec[kInput], "notes");

    m->ApplyStartArguments(ParseStartArguments({"--encrypt", host("in")}));
    EXPECT_TRUE(m->setup.blnEncrypt);
    EXPECT_EQ(m->setup.astrDirpath[kInput], d.drive("in\\"));
    EXPECT_EQ(m->setup.astrFilespec[kInput], "*.*");

    ASSERT_TRUE(m->SaveSetupFile(d.drive("op.opn")));
    m->ApplyStartArguments(ParseStartArguments({host("flat")}));
    EXPECT_EQ(m->setup.astrDirpath[kInput], d.drive("flat\\"));
    m->ApplyStartArguments(ParseStartArguments({host("op.opn")}));
    EXPECT_EQ(m->setup.astrDirpath[kInput], d.drive("in\\"));
    EXPECT_EQ(m->labels.lblSetupFilename, d.shown("op.opn"));
}

} // namespace
} // namespace vorlix::setup
