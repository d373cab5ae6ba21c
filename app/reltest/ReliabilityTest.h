// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the reliability test: a marked set of .tst files is encrypted,
// decrypted and compared by the program's own operations, as many times as
// the user asks, the first time with the user's key and then with random
// test keys. In place, each .tst file is compared with its .bak copy;
// otherwise each .tst file with the .dec file made from its .enc file.
#pragma once

#include "KernelRandom.h"
#include "Preflight.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

namespace vorlix::setup {
class MainScreen;
struct OperationEnvironment;
}
namespace vorlix::runner {
class ReportRun;
}

namespace vorlix::reltest {

// frmReliabilityTest's texts.
QString IntroText();
QString ExplanationText(bool inPlace); // lblExplanation1
QString KeysText();                    // lblExplanation2

// The number typed in txbNumTests: 1 to 32,767 runs. Nothing, with the
// reason in problem, for an empty field, 0 or a larger number.
std::optional<int> ParseRunCount(const QString &text, QString &problem);

// A whole number drawn uniformly from lo..hi (lo <= hi, at most 256 values).
uint32_t RandomBetween(uint32_t lo, uint32_t hi,
                       const keys::RandomSource &source = keys::KernelRandomBytes);

// GenerateRandomTextKey: the held key becomes 16 to 64 random characters,
// nine times in ten of codes 32 to 122 (a keyboard key), else of codes 32
// to 255 (a keyfile key); stored as drawn, without normalisation. Every
// draw comes from the kernel's generator, never from a generator seeded by
// the clock: a test key must not be guessable from the time of the run.
void GenerateRandomTextKey(const keys::RandomSource &source = keys::KernelRandomBytes);

// The pause between runs: the first one after the program starts lasts
// 5000 ms, every later one 4000 ms.
void SetPauseForTesting(int firstMs, int laterMs);

struct ReliabilityEnvironment {
    setup::MainScreen *main = nullptr;
    runner::ReportRun *report = nullptr;
    // "Do it!" as the main screen runs it; its report run is report.
    const setup::OperationEnvironment *operation = nullptr;
    QString performingText; // program text 5, shown while the test runs
    // lblPerformingReliabilityTest on the main screen; empty hides it.
    std::function<void(const QString &text)> showStatus;
    // The main screen shows its labels and enabling again.
    std::function<void()> refreshMain;
    // The engine's key_is_text.
    std::function<bool(const uint8_t *key, int32_t count)> keyIsText;
    // Tests: runs before each comparison with the run's number.
    std::function<void(int run)> beforeComparison;
};

class ReliabilityTest {
public:
    explicit ReliabilityTest(ReliabilityEnvironment env);

    // RunReliabilityTest, with the flags of operation::TheReliabilityTest().
    void Run();

    // Compares each output file of the last operation with the file named
    // with extension ("bak" or "tst") and reports the results.
    void FileComparison(const QString &extension);
    // The header lines of a run (the user's own key never shown).
    void WriteTestHeader();

    // The main screen's timer that ends a pause, and its flag.
    QTimer clock;
    bool blnGenerateNextKey = false;

private:
    enum class RunOutcome { Done, Ended };
    RunOutcome InPlaceRun(int run);
    RunOutcome SeparateRun(int run);
    bool DoIt(); // false when the run was stopped or refused
    bool Pause(bool inPlace);
    void Append(const QString &text);
    void ShowSettings();

    ReliabilityEnvironment env_;
    bool stopped_ = false;
};

} // namespace vorlix::reltest
