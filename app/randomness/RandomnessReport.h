// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the randomness report behind the main screen's button: its menu,
// the single-file report and the texts it shows.
#pragma once

#include "MainScreen.h"
#include "RandomnessTexts.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vorlix::randomness {

// What frmGraphic shows for one file.
struct GraphicSetup {
    QString caption;    // "Input file: name"
    QString filesize;   // "Filesize = 1,000 bytes"
    QString randomness; // "Randomness = 0.934"
    QString path;       // drive form
    int64_t length = 0; // made even
};

struct RandomnessEnvironment {
    setup::RandomnessOf randomness; // fileutil's fr
    // "Checking file ..." on the main screen while fr runs; empty hides it.
    std::function<void(const QString &text)> showStatus;
    // frmGraphic, shown modally.
    std::function<void(const GraphicSetup &)> showGraphic;
    // The set report in the report window (folder, specification, caption);
    // not set while the program has no report window.
    std::function<void(const QString &folder, const QString &spec, const QString &caption)>
        showSetReport;
};

// picRandomnessReport and RandomnessReport.
class RandomnessMenu {
public:
    RandomnessMenu(setup::MainScreen &model, RandomnessEnvironment env);

    // cmdRandomnessReport: false (after the error box) when neither side is
    // specified; otherwise the menu is open.
    bool Open();
    // "Not now".
    void NotNow();
    // "Input file(s)" (side 0) or "Output file(s)" (side 1).
    void Report(int side);

    bool isOpen() const { return open_; }
    bool inputEnabled() const { return inputEnabled_; }
    bool outputEnabled() const { return outputEnabled_; }

    // Called whenever the menu or the main screen's enabling changed.
    std::function<void()> changed;

private:
    void SingleFile(int side, const QString &folder, const QString &spec);
    void Close();

    setup::MainScreen &model_;
    RandomnessEnvironment env_;
    bool open_ = false;
    bool inputEnabled_ = false;
    bool outputEnabled_ = false;
};

} // namespace vorlix::randomness
