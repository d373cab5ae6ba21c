// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the random key from mouse movement and the kernel's generator.
#include "FilesTestSupport.h"

#include "KernelRandom.h"
#include "RandomKey.h"

#include <array>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

namespace vorlix::keys {
namespace {

// A source that hands out the given bytes in order (then zeros).
RandomSource Scripted(std::deque<uint8_t> bytes) {
    return [bytes = std::move(bytes)](uint8_t *out, size_t n) mutable {
        for (size_t i = 0; i < n; ++i) {
            out[i] = bytes.empty() ? 0 : bytes.front();
            if (!bytes.empty()) {
                bytes.pop_front();
            }
        }
    };
}

void Zeros(uint8_t *out, size_t n) {
    std::memset(out, 0, n);
}

struct PointerStep {
    double x, y; // twips, inside a 7200 x 3600 window
    double t;    // time of day of the tick that follows
};

// Where the pointer is at each of 64 ticks: a new place every tick, ticks
// 250 ms apart with a few milliseconds of timer jitter.
std::vector<PointerStep> PointerPath(std::mt19937 &rng) {
    std::uniform_real_distribution<double> x(15, 7185), y(15, 3585), jitter(0, 0.004);
    std::vector<PointerStep> path;
    double t = 36000 + jitter(rng) * 1000;
    for (int i = 0; i < RandomKeyCollector::kBytes; ++i) {
        path.push_back({x(rng), y(rng), t});
        t += 0.25 + jitter(rng);
    }
    return path;
}

KeyText Replay(const std::vector<PointerStep> &path, RandomSource source = KernelRandomBytes) {
    RandomKeyCollector c(std::move(source));
    c.Start();
    for (const PointerStep &s : path) {
        c.PointerMoved(s.x, s.y);
        c.Tick(s.t);
    }
    return c.Key();
}

TEST(RandomKey, MouseByteShiftedByTheDrawModulo223) {
    // f = 12.5 hundredths -> 12; (2*12 + 200) * (12 + 100) * 13 = 326144,
    // mod 223 = 118: the mouse byte is 151. The draw r shifts it round
    // 33..255; a byte of 223 or more is drawn again.
    const struct {
        std::deque<uint8_t> drawn;
        int byte;
    } cases[] = {
        {{0}, 151},   {{100}, 251}, {{105}, 33},
        {{222}, 150}, {{255, 223, 5}, 156},
    };
    for (const auto &c : cases) {
        RandomKeyCollector collector(Scripted(c.drawn));
        collector.Start();
        collector.PointerMoved(100.5, 200.5); // 100 and 200: halves go to the even neighbour
        EXPECT_FALSE(collector.Tick(36000.125));
        ASSERT_EQ(collector.Key().size(), 1u);
        EXPECT_EQ(collector.Key()[0], c.byte) << "first draw " << int(c.drawn.front());
    }
}

TEST(RandomKey, NoMovementNoByteAndNoDraw) {
    int draws = 0;
    RandomKeyCollector c([&draws](uint8_t *out, size_t n) {
        ++draws;
        std::memset(out, 7, n);
    });
    c.Start();
    c.PointerMoved(300, 400);
    c.Tick(1.0);
    EXPECT_FALSE(c.Tick(1.25)); // the pointer has not moved since
    EXPECT_EQ(c.Key().size(), 1u);
    EXPECT_EQ(draws, 1);
    // Far outside the window the product may be negative: still 33..255.
    c.PointerMoved(-30000, -30000);
    c.Tick(1.99);
    ASSERT_EQ(c.Key().size(), 2u);
    EXPECT_GE(c.Key()[1], 33);
}

TEST(RandomKey, SamePointerPathTwiceGivesDifferentKeys) {
    std::mt19937 rng(vorlix::test::TestSeed());
    const std::vector<PointerStep> path = PointerPath(rng);
    const KeyText a = Replay(path), b = Replay(path);
    ASSERT_EQ(a.size(), 64u);
    ASSERT_EQ(b.size(), 64u);
    EXPECT_FALSE(a.equals(b.data(), b.size()));
    // The mouse part alone repeats: that is what a watcher can rebuild.
    const KeyText m1 = Replay(path, Zeros), m2 = Replay(path, Zeros);
    EXPECT_TRUE(m1.equals(m2.data(), m2.size()));
}

// Chi-square of counts over the 223 values 33..255.
double ChiSquare(const std::array<int64_t, 256> &counts, int64_t total) {
    const double expected = double(total) / 223.0;
    double chi = 0;
    for (int v = 33; v <= 255; ++v) {
        const double d = double(counts[size_t(v)]) - expected;
        chi += d * d / expected;
    }
    return chi;
}

TEST(RandomKey, BytesAreUniformOver33To255) {
    // 2000 keys, each from a path of its own. The same paths without the
    // draw show why it is there: 33 comes up twice as often as any other
    // value (the product is 0 mod 223 whenever 2f + y or f + x is).
    std::mt19937 rng(vorlix::test::TestSeed());
    std::array<int64_t, 256> mixed{}, mouse{};
    int64_t total = 0;
    for (int k = 0; k < 2000; ++k) {
        const std::vector<PointerStep> path = PointerPath(rng);
        const KeyText key = Replay(path), alone = Replay(path, Zeros);
        ASSERT_EQ(key.size(), 64u);
        for (size_t i = 0; i < key.size(); ++i) {
            ASSERT_GE(key[i], 33);
            ++mixed[key[i]];
            ++mouse[alone[i]];
        }
        total += int64_t(key.size());
    }
    // 222 degrees of freedom: a uniform source exceeds 337 once in a
    // million runs (Wilson-Hilferty).
    EXPECT_LT(ChiSquare(mixed, total), 337.0);
    EXPECT_GT(ChiSquare(mouse, total), 337.0);
    EXPECT_GT(double(mouse[33]) / (double(total) / 223.0), 1.7);
}

} // namespace
} // namespace vorlix::keys
