// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - a main screen, a held key and a report run over a private drive,
// with the real engine and companion libraries.
#pragma once

#include "FilesTestSupport.h"

#include "EngineBinding.h"
#include "KeyState.h"
#include "MainScreen.h"
#include "DoIt.h"
#include "ReportRun.h"
#include "ScriptedUi.h"
#include "vorlixcore.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace vorlix::runner::test {

using namespace vorlix::operation;

using files::test::TempDrive;
using operation::kInput;
using operation::kOutput;

inline void HoldKey(const std::string &text) {
    keys::KeyState &k = keys::TheKey();
    k.Key.assign(reinterpret_cast<const uint8_t *>(text.data()), text.size());
    k.Source = keys::KeySource::Keyboard;
}

// A wrong key with which the engine reports a clean decryption of cipher
// (the format has no authentication; a small file decrypts "cleanly" into
// garbage now and then); empty when none of 500 does.
inline std::string WrongKeyThatDecryptsCleanly(const std::filesystem::path &cipher,
                                               const std::filesystem::path &scratch) {
    for (int i = 0; i < 500; ++i) {
        std::string k = "WRONGKEY" + std::to_string(i);
        k.resize(64, 'x');
        operation_initialization(reinterpret_cast<const uint8_t *>(k.data()),
                                 int32_t(std::filesystem::file_size(cipher)));
        const bool clean = decrypt_file(cipher.c_str(), scratch.c_str()) == 0;
        std::filesystem::remove(scratch);
        if (clean) {
            return k;
        }
    }
    return std::string();
}

using vorlix::test::Prose;
using vorlix::test::ReadAll;

class RunnerTest : public ::testing::Test {
protected:
    RunnerTest() {
        static const bool loaded = [] {
            return LoadEngine().isEmpty() && AllocateBuffers();
        }();
        EXPECT_TRUE(loaded);
        setup::MainScreen::Environment env;
        env.version = "1.01";
        env.notSpecified = "(not specified)";
        env.nextRunSetupPath = d.drive("vorlix.opn");
        env.randomness = [](const QString &, int32_t) { return 0.5; };
        env.eraseKey = [] {};
        main = std::make_unique<setup::MainScreen>(env);
        main->InitialiseSetup();
        main->FinishStartup();
        report = std::make_unique<ReportRun>(main->setup, &main->intNumFiles);
        HoldKey(std::string(64, 'K').replace(0, 16, "ABCDEFGHIJKLMNOP"));
    }
    ~RunnerTest() override {
        keys::EraseKey();
        keys::TheKey().Source = keys::KeySource::None;
        SetProgramOwnFilesForTesting({});
    }

    // The setup of the operation, written straight into the record.
    void Set(const QString &inFolder, const QString &inSpec, const QString &outFolder,
             const QString &outSpec, bool encrypt, bool inPlace, bool subfolders = false) {
        operation::SetupRecord &s = main->setup;
        s.astrDirpath[kInput] = inFolder;
        s.astrFilespec[kInput] = inSpec;
        s.astrDirpath[kOutput] = outFolder;
        s.astrFilespec[kOutput] = outSpec;
        s.blnEncrypt = encrypt;
        s.blnOutputFilesSame = inPlace;
        s.blnSubdirectories = subfolders;
    }

    // Runs the operation of the setup as "Do it!" does after its checks.
    QString Run() {
        const operation::SetupRecord &s = main->setup;
        report->strInputDirpath = s.astrDirpath[kInput];
        report->strInputFilespec = s.astrFilespec[kInput];
        report->strOutputDirpath = s.astrDirpath[kOutput];
        report->strOutputFilespec = s.astrFilespec[kOutput];
        report->blnPerformingOperation = true;
        report->blnRandomnessReport = false;
        report->blnGettingInputFilesizes = false;
        report->ProcessFiles();
        return report->text();
    }

    // How the program shows a path of the test's drive: its host path.
    QString Shown(const std::string &rel) const {
        return QString::fromStdString(d.host().string() + "/" + rel);
    }

    // The files of a host folder, name by name, with their content.
    std::map<std::string, std::string> Tree(const std::string &rel) const {
        std::map<std::string, std::string> out;
        const auto root = d.host(rel);
        for (const auto &e : std::filesystem::recursive_directory_iterator(root)) {
            if (e.is_regular_file()) {
                out[std::filesystem::relative(e.path(), root).string()] = ReadAll(e.path());
            }
        }
        return out;
    }

    TempDrive d;
    ui::ScriptedUi user;
    std::unique_ptr<setup::MainScreen> main;
    std::unique_ptr<ReportRun> report;
};

} // namespace vorlix::runner::test
