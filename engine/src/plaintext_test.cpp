// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - does a partial decryption look like plaintext worth keeping?
#include "plaintext_test.h"

#include "platform_file.h"

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace vorlix::engine {
namespace {

using FileRandomness = double (*)(const char *, int32_t);

// Bound once, under a lock: two threads may decrypt at once.
std::mutex g_binding;
void *g_randutil = nullptr;
FileRandomness g_file_randomness = nullptr;

// Full path of librandutil.so in the folder that holds this code's library.
bool randutil_path(char *out, size_t size) {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&randutil_value), &info) == 0 ||
        info.dli_fname == nullptr) {
        return false;
    }
    const char *slash = std::strrchr(info.dli_fname, '/');
    size_t dir_length = slash != nullptr ? size_t(slash - info.dli_fname + 1) : 0;
    static const char kName[] = "librandutil.so";
    if (dir_length + sizeof kName > size) {
        return false;
    }
    std::memcpy(out, info.dli_fname, dir_length);
    std::memcpy(out + dir_length, kName, sizeof kName);
    return true;
}

} // namespace

double randutil_value(const char *path) noexcept {
    FileRandomness file_randomness = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_binding);
        if (g_file_randomness == nullptr) {
            char library[4096];
            if (!randutil_path(library, sizeof library)) {
                return -21.0;
            }
            void *handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                return -21.0;
            }
            void *symbol = ::dlsym(handle, "file_randomness");
            if (symbol == nullptr) {
                ::dlclose(handle);
                return -22.0;
            }
            g_randutil = handle;
            g_file_randomness = reinterpret_cast<FileRandomness>(symbol);
        }
        file_randomness = g_file_randomness;
    }
    return file_randomness(path, 256);
}

bool keep_partial_plaintext(int &output_fd, const char *output_path) noexcept {
    // The output may already be closed (when its close failed).
    const int64_t size =
        output_fd >= 0 ? platform::length(output_fd) : platform::length_of(output_path);
    const bool empty = size <= 0;
    (void)platform::close_output(output_fd);
    if (!empty) {
        const double value = randutil_value(output_path);
        if (value > 0.0 && value < 0.8) {
            return true;
        }
    }
    platform::remove(output_path);
    return false;
}

} // namespace vorlix::engine
