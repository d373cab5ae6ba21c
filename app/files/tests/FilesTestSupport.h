// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - temporary folder trees seen through a drive of their own.
#pragma once

#include "DrivePaths.h"
#include "ScriptedUi.h"
#include "vorlix_test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>

// Test messages and failure output show QStrings as text.
inline std::ostream &operator<<(std::ostream &os, const QString &s) {
    return os << s.toStdString();
}
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace vorlix::files::test {

// A prompt nobody expected, or an answer nobody took, fails the test.
inline const bool kScriptedUiFailsTests = [] {
    ui::ScriptedUi::SetFailureHandler(
        [](const QString &message) { ADD_FAILURE() << message.toStdString(); });
    return true;
}();

namespace fs = std::filesystem;

// A private host folder, mapped as drive D: for the test's life.
class TempDrive {
public:
    explicit TempDrive(QChar letter = QLatin1Char('D')) : letter_(letter), root_(folder_.path) {
        DriveTable::Set(letter_, QString::fromStdString(root_.string()));
    }
    ~TempDrive() {
        DriveTable::Reset();
        std::error_code ec;
        fs::permissions(root_, fs::perms::all, ec); // the folder itself goes next
    }
    // Host path of a relative path ("a/b.txt").
    fs::path host(const std::string &rel = "") const { return rel.empty() ? root_ : root_ / rel; }
    // Drive form of a relative path written with "\" ("a\\b.txt").
    QString drive(const QString &rel = QString()) const {
        return QString(letter_) + QStringLiteral(":\\") + rel;
    }
    // How the program shows a drive-form path of this drive ("a\\b.txt"):
    // the host path it stands for.
    QString shown(const QString &rel = QString()) const {
        return QString::fromStdString(root_.string()) + QLatin1Char('/') +
               QString(rel).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    void file(const std::string &rel, const std::string &content = "x") const {
        fs::create_directories(host(rel).parent_path());
        std::ofstream(host(rel), std::ios::binary) << content;
    }
    void folder(const std::string &rel) const { fs::create_directories(host(rel)); }

private:
    vorlix::test::TempFolder folder_;
    QChar letter_;
    fs::path root_;
};

} // namespace vorlix::files::test
