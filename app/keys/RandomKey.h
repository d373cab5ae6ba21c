// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - a random key from mouse movement (the logic of frmRandomKey).
#pragma once

#include "KernelRandom.h"
#include "KeyState.h"

#include <QString>

#include <utility>

namespace vorlix::keys {

// One byte per 250 ms tick in which the pointer has moved. From the
// hundredths of the current second f and the pointer position (x, y) in
// twips comes the mouse byte m = ((2f + y)(f + x)(f + 1) mod 223) + 33; the
// key byte is 33 + ((m - 33) + r) mod 223 with r drawn uniformly from 0..222
// by the random source. So every key byte is uniform over 33..255 and at
// least as hard to guess as either part alone: a program that watches the
// pointer and the clock (any X client can) learns m, not the byte.
class RandomKeyCollector {
public:
    static constexpr int kBytes = 64;

    explicit RandomKeyCollector(RandomSource source = KernelRandomBytes)
        : source_(std::move(source)) {}

    void Start(); // empty key, fresh progress bar
    void PointerMoved(double xTwips, double yTwips);
    // A timer tick at the given time of day; true once the key is complete.
    bool Tick(double secondsSinceMidnight);

    const KeyText &Key() const { return key_; }
    bool Complete() const { return key_.size() == kBytes; }
    // 63 underscores, each collected byte turning one into a block.
    const QString &ProgressBar() const { return progress_; }

private:
    RandomSource source_;
    KeyText key_;
    QString progress_;
    int position_ = 1;
    int x_ = 0, y_ = 0, previousX_ = 0, previousY_ = 0;
};

} // namespace vorlix::keys
