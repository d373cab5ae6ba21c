// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - picRandomnessReport: the menu beside the main screen's
// "Randomness report" button, and the windows its choices open.
#pragma once

#include "RandomnessReport.h"

#include <QCoreApplication>
#include <QFrame>

class QPushButton;

namespace vorlix::setup {
class MainWindow;
}
namespace vorlix::runner {
class RunnerWindows;
}

namespace vorlix::randomness {

// The environment of the menu on the real main screen: "Checking file ..."
// in its status label, frmGraphic shown modally over it, and the set report
// listed by the report window of runs.
RandomnessEnvironment WindowEnvironment(setup::MainWindow &window, setup::MainScreen &model,
                                        runner::RunnerWindows &runs,
                                        setup::RandomnessOf randomness);

class RandomnessMenuView : public QFrame {
    Q_DECLARE_TR_FUNCTIONS(RandomnessMenuView)

public:
    // Builds the menu on window; the window's "Randomness report" service
    // calls Open.
    RandomnessMenuView(setup::MainWindow &window, RandomnessMenu &menu);

    // cmdRandomnessReport.
    void Open();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Sync();
    void Choose(int side);

    setup::MainWindow &window_;
    RandomnessMenu &menu_;
    QPushButton *input_, *output_, *notNow_;
    bool returnFocus_ = false;
};

} // namespace vorlix::randomness
