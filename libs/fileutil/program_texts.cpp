// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - fileutil: the program texts.
//
// The program-text file is UTF-8 text. Each line is blank, a comment
// starting with "#", or a text: its number, a colon, then the text, whose
// leading blanks are dropped and in which \n, \t and \\ stand for a line
// break, a tab and a backslash.
#include "fileutil.h"
#include "fileutil_internal.h"

#include "safe_file.h"

#include <cstring>
#include <map>
#include <new>
#include <string>

#define FILEUTIL_API extern "C" __attribute__((visibility("default")))

namespace {

namespace safefile = vorlix::safefile;

// Line numbers must fit the error codes: a damaged line L gives -10 - L,
// which stays above the codes of missing texts (-500 - L).
constexpr int32_t kMaxLines = 490;
constexpr size_t kMaxFile = 1 << 20; // 1 MiB
constexpr size_t kMaxText = 1023;    // plus a zero fills gt's 1024 bytes
constexpr long kMaxNumber = 32767;

std::map<int32_t, std::string> g_texts;

// Reads the whole file; 0, or the lt code of the failure.
int32_t read_all(const char *path, std::string &data) {
    int fd = -1;
    if (safefile::open_input(path, fd) != 0) {
        return -1;
    }
    char buf[65536];
    for (;;) {
        size_t got = 0;
        if (safefile::read_up_to(fd, buf, sizeof buf, got) != 0) {
            safefile::close_input(fd);
            return -7;
        }
        data.append(buf, got);
        if (data.size() > kMaxFile) {
            safefile::close_input(fd);
            return -3;
        }
        if (got < sizeof buf) {
            break;
        }
    }
    safefile::close_input(fd);
    return data.empty() ? -6 : 0;
}

std::string unescape(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

int32_t parse(const std::string &data, std::map<int32_t, std::string> &texts) {
    int32_t line_number = 0;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) {
            end = data.size();
        }
        std::string line = data.substr(start, end - start);
        start = end + 1;
        if (++line_number > kMaxLines) {
            return -3;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        size_t i = first;
        long number = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
            number = std::min(number * 10 + (line[i] - '0'), kMaxNumber + 1);
            ++i;
        }
        // Neither a text, a comment nor blank, or a number out of range.
        if (i == first || i >= line.size() || line[i] != ':' || number > kMaxNumber) {
            return -10 - line_number;
        }
        const size_t text_start = line.find_first_not_of(" \t", i + 1);
        if (text_start == std::string::npos) {
            return -500 - line_number;
        }
        std::string text = unescape(line.substr(text_start));
        if (text.size() > kMaxText) {
            return -1000 - line_number;
        }
        if (!texts.emplace(int32_t(number), std::move(text)).second) {
            return -1500 - line_number;
        }
    }
    return int32_t(texts.size());
}

} // namespace

namespace vorlix::fileutil {

int32_t load_program_texts(const char *data, size_t size) noexcept {
    g_texts.clear();
    if (size == 0) {
        return -6;
    }
    if (size > kMaxFile) {
        return -3;
    }
    try {
        std::map<int32_t, std::string> texts;
        const int32_t result = parse(std::string(data, size), texts);
        if (result > 0) {
            g_texts = std::move(texts);
        }
        return result;
    } catch (const std::bad_alloc &) {
        return -8;
    }
}

} // namespace vorlix::fileutil

FILEUTIL_API int32_t lt(const char *path, int32_t) {
    g_texts.clear();
    if (path == nullptr) {
        return -1;
    }
    try {
        std::string data;
        if (int32_t e = read_all(path, data)) {
            return e;
        }
        return vorlix::fileutil::load_program_texts(data.data(), data.size());
    } catch (const std::bad_alloc &) {
        return -8;
    }
}

FILEUTIL_API int32_t gt(int32_t number, int32_t, char *buffer, int32_t size, int32_t) {
    const auto it = g_texts.find(number);
    if (it == g_texts.end() || buffer == nullptr || size <= 0) {
        return 0;
    }
    const size_t n = std::min(it->second.size(), size_t(size - 1));
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = '\0';
    return int32_t(n);
}
