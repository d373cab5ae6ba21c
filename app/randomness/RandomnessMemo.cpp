// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - randomness values remembered per file.
#include "RandomnessMemo.h"

#include "DrivePaths.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <sys/stat.h>

namespace vorlix::randomness {

bool RandomnessMemo::IdentityOf(const QString &path, Identity &id) {
    const std::optional<QString> host = files::ToHost(path);
    struct stat st;
    if (!host || ::stat(files::HostBytes(*host).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    auto ns = [](const timespec &t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    id = Identity{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size), ns(st.st_mtim),
                  ns(st.st_ctim)};
    return true;
}

RandomnessMemo::RandomnessMemo(Measure measure, size_t capacity)
    : measure_(std::move(measure)), capacity_(capacity) {
    nowNs = [] {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    };
}

double RandomnessMemo::operator()(const QString &path, int32_t minLength) {
    Identity before{};
    if (!IdentityOf(path, before)) {
        return measure_(path, minLength);
    }
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->file == before && it->minLength == minLength) {
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().value;
        }
    }
    const double value = measure_(path, minLength);
    // A file that changed while it was read may have given a mixed value. A
    // file changed in the last seconds is not kept either: timestamps move
    // in coarse ticks, so a second change within the same tick would go
    // unseen.
    Identity after{};
    const int64_t recent = nowNs() - int64_t(2) * 1000000000;
    if (value >= 0 && IdentityOf(path, after) && after == before &&
        std::max(before.mtimeNs, before.ctimeNs) < recent) {
        entries_.push_front(Entry{before, minLength, value});
        if (entries_.size() > capacity_) {
            entries_.pop_back();
        }
    }
    return value;
}

} // namespace vorlix::randomness
