// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix benchmarks - real text of this machine: its documentation and
// program sources, which compress as real files do (generated text does not).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorlix::bench {

// True for a file that looks like text: no zero byte in its first 4 KiB.
inline bool LooksLikeText(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    char head[4096];
    in.read(head, sizeof head);
    const std::streamsize n = in.gcount();
    return n > 0 && std::find(head, head + n, '\0') == head + n;
}

// The text files under this machine's documentation, Python library and
// C headers, in a fixed order.
inline std::vector<std::filesystem::path> RealTextFiles() {
    namespace fs = std::filesystem;
    std::vector<fs::path> roots = {"/usr/share/doc", "/usr/include"};
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/usr/lib", ec)) {
        if (e.path().filename().string().rfind("python3", 0) == 0) {
            roots.push_back(e.path());
        }
    }
    std::vector<fs::path> files;
    for (const fs::path &root : roots) {
        for (auto it = fs::recursive_directory_iterator(
                 root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec || !it->is_regular_file(ec) || it->is_symlink(ec)) {
                continue;
            }
            const std::string ext = it->path().extension().string();
            const bool source = ext == ".py" || ext == ".h" || ext == ".txt" || ext == ".md" ||
                                ext == "" || ext == ".html" || ext == ".rst";
            if (source && it->file_size(ec) > 0) {
                files.push_back(it->path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// At least bytes of real text (the files one after the other, from the
// start again when they run out), cut to bytes.
inline std::vector<uint8_t> RealText(size_t bytes) {
    std::vector<uint8_t> out;
    out.reserve(bytes);
    const std::vector<std::filesystem::path> files = RealTextFiles();
    while (out.size() < bytes && !files.empty()) {
        for (const auto &p : files) {
            if (!LooksLikeText(p)) {
                continue;
            }
            std::ifstream in(p, std::ios::binary);
            out.insert(out.end(), std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
            if (out.size() >= bytes) {
                break;
            }
        }
    }
    out.resize(bytes);
    return out;
}

} // namespace vorlix::bench
