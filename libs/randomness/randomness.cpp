// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - randomness value of byte data.
#include "randomness.h"

#include "safe_file.h"
#include "secure_wipe.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace vorlix::randomness {

void Histogram::add(const uint8_t *data, size_t length) noexcept {
    // Four interleaved tables keep consecutive equal bytes from stalling on
    // the same counter.
    uint64_t c[4][256] = {};
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        ++c[0][data[i]];
        ++c[1][data[i + 1]];
        ++c[2][data[i + 2]];
        ++c[3][data[i + 3]];
    }
    for (; i < length; ++i) {
        ++c[0][data[i]];
    }
    for (int b = 0; b < 256; ++b) {
        counts[b] += c[0][b] + c[1][b] + c[2][b] + c[3][b];
    }
    total += length;
}

double expected_uniform_entropy(uint64_t n) noexcept {
    if (n < 2) {
        return 0.0;
    }
    const double nd = double(n);
    if (n > (uint64_t(1) << 22)) {
        // Miller-Madow: the bias of the plug-in estimate is (m - 1) / (2 n ln 2)
        // bits for m = 256 equally likely values, exact enough at this length.
        return 8.0 - 255.0 / (2.0 * nd * std::log(2.0));
    }
    // E[H] = -256 * sum over c of P(count = c) * (c/n) * log2(c/n), with the
    // count of one byte value binomial(n, 1/256). Terms beyond 12 standard
    // deviations from the mean are below double precision.
    const double p = 1.0 / 256.0;
    const double mean = nd * p;
    const double sd = std::sqrt(nd * p * (1.0 - p));
    const double lo = std::max(1.0, std::floor(mean - 12.0 * sd - 2.0));
    const double hi = std::min(nd, std::ceil(mean + 12.0 * sd + 2.0));
    const double log_p = std::log(p), log_q = std::log1p(-p);
    const double lg_n1 = std::lgamma(nd + 1.0);
    double sum = 0.0;
    for (double c = lo; c <= hi; c += 1.0) {
        double log_pmf =
            lg_n1 - std::lgamma(c + 1.0) - std::lgamma(nd - c + 1.0) + c * log_p + (nd - c) * log_q;
        double f = c / nd;
        sum += std::exp(log_pmf) * f * std::log2(f);
    }
    return -256.0 * sum;
}

double value(const Histogram &h) noexcept {
    if (h.total < 2) {
        return 0.0;
    }
    const double n = double(h.total);
    double entropy = 0.0;
    for (uint64_t c : h.counts) {
        if (c != 0) {
            double f = double(c) / n;
            entropy -= f * std::log2(f);
        }
    }
    double v = entropy / expected_uniform_entropy(h.total);
    return std::clamp(v, 0.0, 1.0);
}

double value(const uint8_t *data, size_t length) noexcept {
    Histogram h;
    h.add(data, length);
    return value(h);
}

double file_value(const char *path, int64_t min_length) noexcept {
    // A folder, FIFO, device or socket is unreadable here, at once.
    int fd = -1;
    if (const int e = safefile::open_input(path, fd)) {
        return (e == ENOENT || e == ENOTDIR) ? kNotFound : kUnreadable;
    }
    Histogram h;
    static thread_local uint8_t buffer[1 << 16];
    size_t used = 0;
    int e = 0;
    for (;;) {
        size_t got = 0;
        e = safefile::read_up_to(fd, buffer, sizeof buffer, got);
        used = std::max(used, got);
        if (e != 0) {
            break;
        }
        h.add(buffer, got);
        if (got < sizeof buffer) {
            break;
        }
    }
    safefile::close_input(fd);
    secure_wipe(buffer, used); // the file may be plaintext
    if (e != 0) {
        return kUnreadable;
    }
    if (h.total == 0) {
        return kEmpty;
    }
    if (min_length > 0 && h.total < uint64_t(min_length)) {
        return kTooShort;
    }
    return value(h);
}

} // namespace vorlix::randomness
