// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - fileutil: randomness values, comparison, purging and new names.
#include "fileutil.h"

#include "fileutil_internal.h"
#include "randomness.h"
#include "safe_file.h"
#include "secure_wipe.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Exports a function under its plain, unmangled name and keeps it visible even when the library is
// built with symbols hidden by default.
#define FILEUTIL_API extern "C" __attribute__((visibility("default")))

namespace vorlix::fileutil {
namespace {

// Null means nobody is told about purge passes. The context is handed back untouched on each call,
// so it must stay valid for as long as the observer is set.
PurgeObserver g_observer = nullptr;
void *g_observer_context = nullptr;

constexpr size_t kChunk = 1 << 16; // a multiple of 8: random words fill it whole

// The purge's random bytes and names: unpredictable, cheap to draw
// (xoshiro256**, seeded by the kernel); no cryptographic stream is needed.
class Random {
public:
    Random() {
        if (::getrandom(s_, sizeof s_, 0) != ssize_t(sizeof s_)) {
            std::random_device device;
            for (uint64_t &w : s_) {
                w = (uint64_t(device()) << 32) | device();
            }
        }
        s_[0] |= 1; // never the all-zero state
    }
    uint64_t operator()() noexcept {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

private:
    static uint64_t rotl(uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

// One pass over the first size bytes: zeros, or random bytes.
bool overwrite(int fd, off_t size, bool random, Random &rng) {
    static thread_local uint8_t chunk[kChunk];
    // Only as much of the chunk as the file needs: most files are small.
    const size_t used = size_t(std::min<off_t>(off_t(kChunk), size));
    if (!random) {
        std::memset(chunk, 0, used);
    }
    for (off_t at = 0; at < size; at += off_t(kChunk)) {
        const size_t n = size_t(std::min<off_t>(off_t(kChunk), size - at));
        if (random) {
            for (size_t i = 0; i < n; i += 8) {
                const uint64_t v = rng();
                std::memcpy(chunk + i, &v, 8);
            }
        }
        if (safefile::write_all_at(fd, chunk, n, int64_t(at)) != 0) {
            return false;
        }
    }
    return true;
}

// Keeps the trailing slash, so "a/b" gives "a/" and "/x" gives "/"; a bare name gives ".".
std::string folder_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// A name in the folder of path that does not exist yet.
bool random_sibling(const std::string &path, Random &rng, std::string &out) {
    const std::string folder = folder_of(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".vx%016llx", static_cast<unsigned long long>(rng()));
        out = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
        struct stat st;
        if (::lstat(out.c_str(), &st) != 0 && errno == ENOENT) {
            return true;
        }
    }
    return false;
}

} // namespace

void set_purge_observer(PurgeObserver observer, void *context) noexcept {
    g_observer = observer;
    g_observer_context = context;
}

} // namespace vorlix::fileutil

using namespace vorlix::fileutil;
namespace safefile = vorlix::safefile;

FILEUTIL_API double fr(const char *path, int32_t min_length) {
    if (path == nullptr) {
        return vorlix::randomness::kNotFound;
    }
    return vorlix::randomness::file_value(path, min_length);
}

// The count is checked before the cast, since a negative one would turn into a huge size_t. The
// last parameter is ignored.
FILEUTIL_API double randomness_measure(const uint8_t *bytes, int32_t count, int16_t) {
    if (bytes == nullptr || count <= 0) {
        return 0.0;
    }
    return vorlix::randomness::value(bytes, size_t(count));
}

FILEUTIL_API int64_t compare_files(const char *first, const char *second) {
    // Regular files (or links to them) only: a FIFO or device cannot be
    // opened here, so nothing blocks or reads forever.
    int a = -1, b = -1;
    if (first == nullptr || safefile::open_input(first, a) != 0) {
        return -11;
    }
    if (second == nullptr || safefile::open_input(second, b) != 0) {
        safefile::close_input(a);
        return -12;
    }
    static thread_local uint8_t ba[kChunk], bb[kChunk];
    int64_t offset = 0;
    int64_t result = -1;
    for (;;) {
        size_t ga = 0, gb = 0;
        if (safefile::read_up_to(a, ba, kChunk, ga) != 0) {
            result = -21;
            break;
        }
        if (safefile::read_up_to(b, bb, kChunk, gb) != 0) {
            result = -22;
            break;
        }
        if (offset == 0 && ga == 0) {
            result = -31;
            break;
        }
        if (offset == 0 && gb == 0) {
            result = -32;
            break;
        }
        const size_t common = std::min(ga, gb);
        const void *diff = nullptr;
        size_t i = 0;
        if (std::memcmp(ba, bb, common) != 0) {
            while (ba[i] == bb[i]) {
                ++i;
            }
            diff = ba + i;
        }
        if (diff != nullptr) {
            result = offset + int64_t(i);
            break;
        }
        if (ga != gb) {
            result = offset + int64_t(common);
            break;
        }
        if (ga == 0) {
            break; // both ended together: identical
        }
        offset += int64_t(ga);
    }
    safefile::close_input(a);
    safefile::close_input(b);
    // The files are plaintext (a decrypted file and its original).
    vorlix::secure_wipe(ba, sizeof ba);
    vorlix::secure_wipe(bb, sizeof bb);
    return result;
}

namespace {

// One file of a purge: open for overwriting until it leaves the group.
struct PurgedFile {
    const char *path;
    int fd = -1;
    off_t size = 0;
    dev_t device = 0;
    bool in_memory = false; // flushing it would do nothing: it is not asked for
    int16_t result = 0;
};

// The file leaves the group with result.
void drop(PurgedFile &f, int16_t result) {
    safefile::close_input(f.fd);
    f.result = result;
}

// Puts what was just written to every file of the group on the disk, with
// one flush of the disk's cache for all of them. A pass overwrites blocks
// that each file already has, in place, and changes neither its length nor
// where its blocks lie, so once a file's writes have reached the disk
// (sync_file_range, which starts them all first and then waits for each)
// nothing more of that file is needed but the flush of the disk's cache,
// which fdatasync of the last of them gives, after its own writes. After
// the truncation (lengths), that fdatasync commits the file system's
// journal, and with it every file's new length; a file system that logs
// each file on its own may bring back, after a crash, the length of a file
// whose bytes were overwritten already. A file whose writes or flush fail
// leaves with failure.
void flush_all(std::vector<PurgedFile> &files, bool lengths, int16_t failure) {
    constexpr unsigned kWrite = SYNC_FILE_RANGE_WRITE;
    constexpr unsigned kWait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    const auto flushed = [](const PurgedFile &f) { return f.fd >= 0 && !f.in_memory; };
    if (!lengths) {
        for (PurgedFile &f : files) {
            if (flushed(f)) {
                (void)::sync_file_range(f.fd, 0, 0, kWrite);
            }
        }
        for (PurgedFile &f : files) {
            if (flushed(f) && ::sync_file_range(f.fd, 0, 0, kWait) != 0) {
                drop(f, failure);
            }
        }
    }
    // One flush per disk, by its last file, after all their writes.
    std::vector<dev_t> disks;
    for (size_t i = files.size(); i-- > 0;) {
        PurgedFile &f = files[i];
        if (!flushed(f) || std::find(disks.begin(), disks.end(), f.device) != disks.end()) {
            continue;
        }
        disks.push_back(f.device);
        if (safefile::sync(f.fd) != 0) {
            // The disk did not take them: none of its files is on it.
            const dev_t device = f.device;
            for (PurgedFile &other : files) {
                if (flushed(other) && other.device == device) {
                    drop(other, failure);
                }
            }
        }
    }
}

void purge_group(std::vector<PurgedFile> &files, int32_t purge_value) {
    for (PurgedFile &f : files) {
        // Never through a link, nor on anything but a regular file.
        if (f.path == nullptr) {
            f.result = -4;
            continue;
        }
        if (const int e = safefile::open_for_overwrite(f.path, f.fd)) {
            f.result = e == ENOENT ? -1 : -4;
            continue;
        }
        struct stat st;
        if (::fstat(f.fd, &st) != 0) {
            drop(f, -4);
            continue;
        }
        f.size = st.st_size;
        f.device = st.st_dev;
        f.in_memory = safefile::in_memory(f.fd);
    }
    Random rng;
    const int passes = purge_value != 0 ? 2 : 1;
    for (int pass = 1; pass <= passes; ++pass) {
        const bool random = passes == 2 && pass == 1;
        for (PurgedFile &f : files) {
            if (f.fd >= 0 && !overwrite(f.fd, f.size, random, rng)) {
                drop(f, -5);
            }
        }
        flush_all(files, false, -6);
        if (g_observer != nullptr) {
            g_observer(g_observer_context, pass);
        }
    }
    for (PurgedFile &f : files) {
        if (f.fd >= 0 && ::ftruncate(f.fd, 0) != 0) {
            drop(f, -7);
        }
    }
    flush_all(files, true, -7);
    for (PurgedFile &f : files) {
        if (f.fd < 0) {
            continue;
        }
        if (safefile::close_output(f.fd) != 0) {
            f.result = -7;
            continue;
        }
        // The name goes too: rename to a random name, then remove.
        std::string hidden;
        if (!random_sibling(f.path, rng, hidden) || ::rename(f.path, hidden.c_str()) != 0) {
            f.result = ::unlink(f.path) == 0 ? 0 : -7;
            continue;
        }
        f.result = ::unlink(hidden.c_str()) == 0 ? 0 : -7;
    }
}

} // namespace

FILEUTIL_API int16_t purge_file(const char *path, int32_t purge_value, int32_t, int32_t) {
    std::vector<PurgedFile> one{PurgedFile{path}};
    purge_group(one, purge_value);
    return one[0].result;
}

FILEUTIL_API void purge_files(const char *const *paths, int32_t count, int32_t purge_value,
                              int16_t *results) {
    if (paths == nullptr || results == nullptr || count <= 0) {
        return;
    }
    std::vector<PurgedFile> files;
    files.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        files.push_back(PurgedFile{paths[i]});
    }
    purge_group(files, purge_value);
    for (int32_t i = 0; i < count; ++i) {
        results[i] = files[size_t(i)].result;
    }
}

FILEUTIL_API int32_t new_file_creatable(const char *path) {
    if (path == nullptr || *path == '\0') {
        return 0;
    }
    // A probe: created exclusively (never through a link), then removed.
    int fd = -1;
    if (safefile::create_new(path, fd) != 0) {
        return 0;
    }
    safefile::close_input(fd);
    safefile::remove_file(path);
    return 1;
}

// Returns the smallest number from 1 that makes a free name when appended: if "a1" exists and "a2"
// does not, "a" gives 2. Nothing is created, so the name is not reserved. Zero means no number was
// found.
FILEUTIL_API int32_t new_filepath_extension(const char *path) {
    if (path == nullptr) {
        return 0;
    }
    const std::string base = path;
    for (int32_t n = 1; n < 1000000; ++n) {
        struct stat st;
        const std::string candidate = base + std::to_string(n);
        if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) {
            return n;
        }
    }
    return 0;
}
