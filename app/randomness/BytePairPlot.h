// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the byte-pair plot of one file and the state of its window.
//
// The plot has one point per pair of bytes at even offsets: x is the first
// byte, y the second, 0..255 on each axis. The counts behind the points are
// kept too, so that a second view can shade each point by how often its
// pair occurs.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace vorlix::randomness {

class BytePairCounts {
public:
    static constexpr int kSide = 256;

    BytePairCounts();
    void Clear();
    // Counts the pairs (bytes[0], bytes[1]), (bytes[2], bytes[3]), ...; an
    // odd last byte is left out.
    void Add(const uint8_t *bytes, size_t length);
    uint64_t Count(int x, int y) const;
    // The largest count; 0 when nothing was added.
    uint64_t Max() const;
    uint64_t Pairs() const { return pairs_; }

private:
    void Fold();
    // Most pairs land in 32-bit counters, which are folded into the wide
    // ones long before any of them could wrap.
    std::vector<uint32_t> recent_;
    std::vector<uint64_t> folded_;
    uint64_t recentPairs_ = 0;
    uint64_t pairs_ = 0;
};

inline constexpr int kProgressBarWidth = 43;
inline constexpr int kPlotBlockSize = 8192;

// frmGraphic without widgets: the Display / Stop / Close button, the
// progress bar and the plotting loop.
class GraphicModel {
public:
    enum class State { Ready = 0, Displaying = 1, Finished = 2 };

    struct Hooks {
        std::function<void()> letEventsRun;      // pending events of the window
        std::function<void(bool running)> clock; // the 500 ms progress timer
        std::function<void()> plotChanged;       // new points to show
        std::function<void()> close;             // the window closes
    };

    // path in drive form; filesize already made even.
    GraphicModel(QString path, int64_t filesize, Hooks hooks);

    // The window is shown: a cleared plot, the empty bar, no timer.
    void Activate();
    // cmdDisplay: Display starts the plot (and returns when it has ended),
    // Stop ends a running plot, Close closes the window.
    void DisplayClicked();
    // Closing the window by other means ends a running plot first.
    void Closing();
    // The timer: the bar is redrawn from the progress position.
    void Tick();

    State state() const { return state_; }
    const QString &caption() const { return caption_; }
    const QString &progressBar() const { return progressBar_; }
    int progressPosition() const { return progress_; }
    const BytePairCounts &counts() const { return counts_; }
    int64_t filesize() const { return filesize_; }

    // The loop lets events run when this much time has passed since it last
    // did (0: after every block).
    int yieldIntervalMs = 5;

    static QString EmptyBar();
    static QString FullBar();

private:
    void Plot();

    QString path_;
    int64_t filesize_;
    Hooks hooks_;
    State state_ = State::Ready;
    QString caption_;
    QString progressBar_;
    int progress_ = 0;
    BytePairCounts counts_;
};

} // namespace vorlix::randomness
