// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the operation core driven directly, with the real engine and
// companion libraries, over a private drive: an events recorder that
// answers questions from a script, and a decryption by the engine itself.
#pragma once

#include "FilesTestSupport.h"

#include "EngineBinding.h"
#include "KeyState.h"
#include "OperationCore.h"
#include "ProtectedFiles.h"
#include "vorlixcore.h"

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorlix::operation::test {

using files::test::TempDrive;
using vorlix::test::Prose;
using vorlix::test::ReadAll;
namespace fs = std::filesystem;

// The replace swaps 16 characters for 16, so the length stays 64: the letters A to P, then 48
// times K.
inline const std::string kKey = std::string(64, 'K').replace(0, 16, "ABCDEFGHIJKLMNOP");

// What a run told, file by file.
class Recorder : public OperationEvents {
public:
    // The name comes from fileStarted and the result from fileFinished; current_ carries the name
    // between the two calls.
    struct Line {
        QString name;
        FileResult result;
    };
    std::vector<Line> files;
    // A failure is put in both notes and failures, so failures is a subset of notes in the same
    // order.
    QStringList headers, notes, failures;
    std::vector<std::pair<Question, QString>> asked;
    std::function<bool(Question, const QString &)> answer;

    void folderStarted(const QString &header) override { headers << header; }
    // Holds one name only: each fileFinished is taken to belong to the latest fileStarted, so the
    // two must come in pairs.
    void fileStarted(const FileStart &file) override { current_ = file.name; }
    void fileFinished(const FileResult &result) override { files.push_back({current_, result}); }
    void note(const QString &line, bool failure) override {
        notes << line;
        if (failure) {
            failures << line;
        }
    }
    bool ask(Question q, const QString &shownPath) override {
        asked.emplace_back(q, shownPath);
        // With no script set, every question is answered no; asked records it either way.
        return answer ? answer(q, shownPath) : false;
    }
    bool stopRequested() override { return false; }

    // The result code of the file listed as name; INT_MIN when it has no line.
    int code(const QString &name) const {
        // The first match wins: of two files listed under the same name, from different folders,
        // only the earlier is seen.
        for (const Line &l : files) {
            if (l.name == name) {
                return l.result.code;
            }
        }
        return INT_MIN;
    }
    QString text(const QString &name) const {
        for (const Line &l : files) {
            if (l.name == name) {
                return l.result.text;
            }
        }
        // A file with no line and one whose text is empty look alike here; code() tells them
        // apart.
        return QString();
    }
    QString all() const {
        QString s = notes.join(QLatin1Char('\n'));
        for (const Line &l : files) {
            s += QLatin1Char('\n') + l.name + QStringLiteral(": ") + l.result.text;
        }
        return s;
    }

private:
    QString current_;
};

class CoreTest : public ::testing::Test {
protected:
    CoreTest() {
        // Static, so the engine is loaded once per process and later tests share the outcome, a
        // failure included. A message from LoadEngine skips AllocateBuffers.
        static const bool loaded = LoadEngine().isEmpty() && AllocateBuffers();
        EXPECT_TRUE(loaded);
        SetProgramOwnFilesForTesting({QStringLiteral("Z:\\none\\vorlix")});
    }
    ~CoreTest() override {
        // A key that a test commits is held outside the fixture and would otherwise reach the next
        // test.
        keys::ForgetKey();
        SetProgramOwnFilesForTesting({});
    }

    // The operation on folder in (relative, "\" separated) with spec;
    // out empty: in place.
    Operation Op(const QString &in, const QString &spec, bool encrypting,
                 const QString &out = QString(), const QString &outSpec = QString(),
                 bool subfolders = false) const {
        Operation op;
        op.encrypting = encrypting;
        op.inputFolder = d.drive(in);
        op.inputSpec = spec;
        // An empty out means in place, so the drive's root cannot be given as out; a test that
        // wants it sets outputFolder afterwards.
        op.inPlace = out.isEmpty();
        op.outputFolder = op.inPlace ? op.inputFolder : d.drive(out);
        op.outputSpec = op.inPlace ? spec : outSpec;
        op.subfolders = subfolders;
        // Mirroring needs both subfolders and another output folder; in place it stays false.
        op.mirrorTree = subfolders && !op.inPlace;
        op.key.assign(reinterpret_cast<const uint8_t *>(kKey.data()), kKey.size());
        return op;
    }

    RunSummary Run(const Operation &op, Recorder &events, CoreSeams seams = {}) {
        OperationCore core(op, std::move(seams));
        return core.run(events);
    }

    // The engine's own decryption of a file under the test's key.
    static std::string Decrypted(const fs::path &cipher) {
        const fs::path out = cipher.string() + ".check";
        // Done anew before each call, with this file's own size. file_size throws when the file is
        // missing, and the cast limits the helper to files below 2 GiB.
        operation_initialization(reinterpret_cast<const uint8_t *>(kKey.data()),
                                 int32_t(fs::file_size(cipher)));
        const int32_t r = decrypt_file(cipher.c_str(), out.c_str());
        // The error code goes into the returned text, so a comparison with the expected plain text
        // fails and shows it.
        std::string text = r == 0 ? ReadAll(out) : "decryption failed: " + std::to_string(r);
        fs::remove(out);
        return text;
    }
    static std::string Encrypted(const fs::path &plain) {
        const fs::path out = plain.string() + ".enc-check";
        operation_initialization(reinterpret_cast<const uint8_t *>(kKey.data()),
                                 int32_t(fs::file_size(plain)));
        const int32_t r = encrypt_file(plain.c_str(), out.c_str());
        // Unlike Decrypted, a failure gives an empty string without the code.
        std::string bytes = r == 0 ? ReadAll(out) : std::string();
        fs::remove(out);
        return bytes;
    }

    // Every file under a folder, by its path relative to it.
    std::map<std::string, std::string> Tree(const std::string &rel) const {
        // A map sorts by path, so two trees compare equal whatever order the folders were read in.
        std::map<std::string, std::string> out;
        const auto root = d.host(rel);
        for (const auto &e : fs::recursive_directory_iterator(root)) {
            // is_regular_file follows links, so links are ruled out first. Empty folders leave no
            // entry either.
            if (!e.is_symlink() && e.is_regular_file()) {
                out[fs::relative(e.path(), root).string()] = ReadAll(e.path());
            }
        }
        return out;
    }

    TempDrive d;
    ui::ScriptedUi user;
};

} // namespace vorlix::operation::test
