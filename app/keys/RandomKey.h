// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - a random key from mouse movement (the logic of frmRandomKey).
#pragma once

#include "KeyState.h"

#include <QString>

namespace vorlix::keys {

// One byte per 250 ms tick in which the pointer has moved: from the
// hundredths of the current second f and the pointer position (x, y) in
// twips, byte = ((2f + y)(f + x)(f + 1) mod 223) + 33, so 33..255.
class RandomKeyCollector {
public:
    static constexpr int kBytes = 64;

    void Start(); // empty key, fresh progress bar
    void PointerMoved(double xTwips, double yTwips);
    // A timer tick at the given time of day; true once the key is complete.
    bool Tick(double secondsSinceMidnight);

    const KeyText &Key() const { return key_; }
    bool Complete() const { return key_.size() == kBytes; }
    // 63 underscores, each collected byte turning one into a block.
    const QString &ProgressBar() const { return progress_; }

private:
    KeyText key_;
    QString progress_;
    int position_ = 1;
    int x_ = 0, y_ = 0, previousX_ = 0, previousY_ = 0;
};

} // namespace vorlix::keys
