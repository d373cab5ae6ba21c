// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - randomness values remembered per file.
//
// Measuring a file reads all of it, and the main screen asks again at every
// refresh of its labels. The memo keeps the value of each file it measured
// under the file's identity (device, inode, size, modification and change
// times), so that a file is read again only once it has changed. Only real
// values (0 or more) of files that have not changed in the last two seconds
// are kept; the negative codes are cheap to find again.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <list>

namespace vorlix::randomness {

class RandomnessMemo {
public:
    // measure: fileutil's fr (drive-form path, minimum length).
    using Measure = std::function<double(const QString &path, int32_t minLength)>;
    explicit RandomnessMemo(Measure measure, size_t capacity = 64);

    double operator()(const QString &path, int32_t minLength);

    // The wall clock in nanoseconds (tests move it on).
    std::function<int64_t()> nowNs;

private:
    struct Identity {
        uint64_t device, inode;
        int64_t size, mtimeNs, ctimeNs;
        bool operator==(const Identity &) const = default;
    };
    struct Entry {
        Identity file;
        int32_t minLength;
        double value;
    };
    static bool IdentityOf(const QString &path, Identity &id);
    Measure measure_;
    size_t capacity_;
    std::list<Entry> entries_; // most recently used first
};

} // namespace vorlix::randomness
