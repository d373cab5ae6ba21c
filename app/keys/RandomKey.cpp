// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - a random key from mouse movement.
#include "RandomKey.h"

#include <cmath>

namespace vorlix::keys {
namespace {

constexpr QChar kBlock(0x2588); // a solid block, character 219 of the fixed-pitch font

// Nearest integer, halves to the even neighbour.
int RoundHalfEven(double v) {
    return int(std::nearbyint(v));
}

} // namespace

void RandomKeyCollector::Start() {
    key_.clear();
    progress_ = QString(63, QLatin1Char('_'));
    position_ = 1;
    previousX_ = x_;
    previousY_ = y_; // the first byte needs a movement
}

void RandomKeyCollector::PointerMoved(double xTwips, double yTwips) {
    x_ = RoundHalfEven(xTwips);
    y_ = RoundHalfEven(yTwips);
}

bool RandomKeyCollector::Tick(double t) {
    if (Complete()) {
        return true;
    }
    if (x_ == previousX_ && y_ == previousY_) {
        return false;
    }
    const int f = RoundHalfEven((t - std::floor(t)) * 100.0);
    const int64_t a = 2 * f + y_, b = f + x_, k = f + 1;
    // Inside the window the product stays below 2^31; outside it, a negative
    // remainder is folded back so that every byte stays in 33..255.
    const int64_t product = a * b * k;
    const int64_t mouse = ((product % 223) + 223) % 223;
    previousX_ = x_;
    previousY_ = y_;
    key_.push_back(uint8_t(33 + (mouse + UniformBelow(223, source_)) % 223));
    if (position_ <= 63) {
        progress_[position_ - 1] = kBlock;
    } else {
        progress_ += kBlock;
    }
    ++position_;
    return Complete();
}

} // namespace vorlix::keys
