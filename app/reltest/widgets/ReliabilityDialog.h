// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - frmReliabilityTest: offers the reliability test for a marked set
// of test files and asks how many times to perform it.
#pragma once

#include <QCoreApplication>
#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vorlix::setup {
class MainScreen;
class MainWindow;
} // namespace vorlix::setup
namespace vorlix::runner {
class RunnerWindows;
}

namespace vorlix::reltest {

class ReliabilityTest;

class ReliabilityDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(ReliabilityDialog)

public:
    // inPlace: the test compares .tst files with .bak copies; otherwise .dec
    // files with the .tst files.
    explicit ReliabilityDialog(bool inPlace, QWidget *parent = nullptr);

    // cmdContinue (also Enter in the count box): the choice goes into the
    // test's flags and the dialog closes; an unusable count is explained
    // under the box instead, and the dialog stays.
    void Continue();

    // Cancel, Escape and closing the window.
    void reject() override;

    QRadioButton *optPerformTest, *optNo;
    QLineEdit *txbNumTests;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OptionChosen();
    QLabel *lblMultipleTimes_, *lblNumTestsNote_;
    QPushButton *cmdContinue_;
};

// Shows the dialog modally over parent; the answer is in
// operation::TheReliabilityTest() afterwards.
void OfferReliabilityTest(bool inPlace, QWidget *parent);

// Gives "Do it!" of runs the reliability test on the real main screen: the
// offer, the runs, "Reliability test running" on the screen, and Close after
// a comparison restoring the setup. The test lives as long as the result.
std::unique_ptr<ReliabilityTest> ConnectReliabilityTest(runner::RunnerWindows &runs,
                                                        setup::MainWindow &window,
                                                        setup::MainScreen &model,
                                                        const QString &performingText);

} // namespace vorlix::reltest
