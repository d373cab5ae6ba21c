// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the byte-pair plot of one file and the state of its window.
#include "BytePairPlot.h"

#include <QCoreApplication>

#include "DrivePaths.h"
#include "UiCommon.h"
#include "safe_file.h"

#include <QElapsedTimer>

#include <algorithm>

namespace vorlix::randomness {

namespace {
// Counts the byte pairs of a file and runs the plot window's logic without widgets. Activate
// resets everything, and a click in the Ready state runs Plot, which returns only when the plot
// has ended. Plot reads the file piece by piece, feeds blocks to the counts and calls the hooks
// between blocks. While the events hook runs, DisplayClicked or Closing can be entered again and
// change state_; Plot's loops test it, and that is how a running plot is stopped.
struct BytePairPlotTr {
    Q_DECLARE_TR_FUNCTIONS(BytePairPlot)
};
} // namespace

namespace {

constexpr size_t kCells = size_t(BytePairCounts::kSide) * BytePairCounts::kSide;
// Pairs the 32-bit counters take before they are folded: none can wrap.
constexpr uint64_t kFoldEvery = uint64_t(1) << 31;
// The file is read in large pieces and plotted in blocks of kPlotBlockSize.
constexpr size_t kReadSize = size_t(1) << 20;
// New points are shown at most this often while the plot runs.
constexpr qint64 kRepaintIntervalMs = 40;

} // namespace

// Both tables get their full 65,536 cells here and never change size, so the other methods index
// them without a check.
BytePairCounts::BytePairCounts() : recent_(kCells, 0), folded_(kCells, 0) {}

void BytePairCounts::Clear() {
    std::fill(recent_.begin(), recent_.end(), 0u);
    std::fill(folded_.begin(), folded_.end(), uint64_t(0));
    recentPairs_ = 0;
    pairs_ = 0;
}

// Moves the counts without changing any sum, so Count and Max give the same results before and
// after.
void BytePairCounts::Fold() {
    for (size_t i = 0; i < kCells; ++i) {
        folded_[i] += recent_[i];
        recent_[i] = 0;
    }
    recentPairs_ = 0;
}

void BytePairCounts::Add(const uint8_t *bytes, size_t length) {
    size_t pairs = length / 2;
    while (pairs > 0) {
        if (recentPairs_ >= kFoldEvery) {
            Fold();
        }
        // The piece ends where the fold limit is reached. Even if every pair were the same, a
        // 32-bit counter would hold at most 2^31.
        const size_t n = size_t(std::min<uint64_t>(pairs, kFoldEvery - recentPairs_));
        uint32_t *t = recent_.data();
        for (size_t i = 0; i < n; ++i) {
            // The first byte is the high half of the index: 0x12 followed by 0x34 goes to cell
            // 0x1234. Count must build its index the same way.
            ++t[size_t(bytes[2 * i]) << 8 | bytes[2 * i + 1]];
        }
        recentPairs_ += n;
        pairs_ += n;
        bytes += 2 * n;
        pairs -= n;
    }
}

// x and y must lie in 0..255. The count may be split between the two tables, hence the sum.
uint64_t BytePairCounts::Count(int x, int y) const {
    const size_t i = size_t(x) << 8 | size_t(y);
    return folded_[i] + recent_[i];
}

uint64_t BytePairCounts::Max() const {
    uint64_t m = 0;
    for (size_t i = 0; i < kCells; ++i) {
        m = std::max(m, folded_[i] + recent_[i]);
    }
    return m;
}

GraphicModel::GraphicModel(QString path, int64_t filesize, Hooks hooks)
    : path_(std::move(path)), filesize_(filesize), hooks_(std::move(hooks)) {}

QString GraphicModel::EmptyBar() {
    return QString(kProgressBarWidth, QLatin1Char('_'));
}

QString GraphicModel::FullBar() {
    return QString(kProgressBarWidth, QChar(0x2588)); // full block
}

void GraphicModel::Activate() {
    state_ = State::Ready;
    caption_ = BytePairPlotTr::tr("Display");
    counts_.Clear();
    progress_ = 0;
    progressBar_ = EmptyBar();
    if (hooks_.clock) {
        hooks_.clock(false);
    }
    if (hooks_.plotChanged) {
        hooks_.plotChanged();
    }
}

void GraphicModel::DisplayClicked() {
    switch (state_) {
    case State::Ready:
        Plot();
        break;
    case State::Displaying:
        // This click arrives from inside Plot, which leaves its loops on the changed state. Plot
        // sets the caption only when it was not stopped, so it is set here.
        caption_ = BytePairPlotTr::tr("Close");
        state_ = State::Finished;
        break;
    case State::Finished:
        if (hooks_.close) {
            hooks_.close();
        }
        break;
    }
}

void GraphicModel::Closing() {
    state_ = State::Finished;
}

void GraphicModel::Tick() {
    // The bar keeps its width of 43: position 10 gives 10 full blocks and 33 underscores.
    progressBar_ = FullBar().left(progress_) + EmptyBar().left(kProgressBarWidth - progress_);
}

void GraphicModel::Plot() {
    if (hooks_.clock) {
        hooks_.clock(true);
    }
    // Set before events may run, so that a click during the hook below stops this plot instead of
    // starting a second one inside it.
    state_ = State::Displaying;
    progressBar_ = EmptyBar();
    caption_ = BytePairPlotTr::tr("Stop");
    if (hooks_.letEventsRun) {
        hooks_.letEventsRun();
    }

    const std::optional<QString> host = files::ToHost(path_);
    int fd = -1;
    bool failed = !host || safefile::open_input(files::HostBytes(*host).constData(), fd) != 0;
    std::vector<uint8_t> buffer(kReadSize);
    QElapsedTimer sinceYield, sinceRepaint;
    sinceYield.start();
    sinceRepaint.start();
    int64_t offset = 0; // bytes plotted
    while (!failed && offset < filesize_ && state_ == State::Displaying) {
        // A full buffer each time, so that only the file's end can leave an
        // odd byte.
        const size_t want = size_t(std::min<int64_t>(int64_t(kReadSize), filesize_ - offset));
        size_t got = 0;
        failed = safefile::read_up_to(fd, buffer.data(), want, got) != 0;
        if (failed || got == 0) {
            break; // a file that shrank ends the plot early
        }
        // The state is tested for each block, so Stop takes effect within 8192 bytes and not after
        // the whole piece of 1 MiB.
        for (size_t at = 0; at < got && state_ == State::Displaying; at += kPlotBlockSize) {
            const size_t n = std::min<size_t>(kPlotBlockSize, got - at);
            counts_.Add(buffer.data() + at, n);
            const int64_t done = offset + int64_t(at + n);
            // Rounds 43 * done / filesize_ to the nearest position; adding filesize_ is the half.
            // With 8192 of 16384 bytes done, 21.5 becomes 22. The loop condition rules out a zero
            // divisor.
            progress_ = int((done * 2 * kProgressBarWidth + filesize_) / (2 * filesize_));
            if (sinceYield.elapsed() >= yieldIntervalMs) {
                if (hooks_.plotChanged && sinceRepaint.elapsed() >= kRepaintIntervalMs) {
                    hooks_.plotChanged();
                    sinceRepaint.restart();
                }
                if (hooks_.letEventsRun) {
                    hooks_.letEventsRun();
                }
                // Restarted after the hooks, so the time they take does not count towards the next
                // interval.
                sinceYield.restart();
            }
        }
        offset += int64_t(got);
        if (got < want) {
            break;
        }
    }
    safefile::close_input(fd);
    if (hooks_.clock) {
        hooks_.clock(false);
    }
    // Shows the points added since the last timed repaint, also after a stop or an error.
    if (hooks_.plotChanged) {
        hooks_.plotChanged();
    }
    if (failed) {
        ui::MsgBox(BytePairPlotTr::tr("Error reading file!"), BytePairPlotTr::tr("Randomness report"),
                   ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Exclamation);
        caption_ = BytePairPlotTr::tr("Close");
        state_ = State::Finished;
        return;
    }
    // Still Displaying means that nobody stopped the plot. It then counts as complete, even for an
    // empty file or one that shrank; after a stop the bar is left as it was.
    if (state_ == State::Displaying) {
        progressBar_ = FullBar();
        state_ = State::Finished;
        caption_ = BytePairPlotTr::tr("Close");
    }
}

} // namespace vorlix::randomness
