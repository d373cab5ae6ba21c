// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the encrypted file format and the two file loops.
//
// An encrypted file is a bare sequence of records, one per plaintext block of
// 6152..10232 bytes: a header of 256..383 filler bytes hiding the body length
// and compression flag in two keyed positions, then the body. Every length,
// position and mask comes from generators A and B, drawn in this order per
// record: the block key table, 8 A and 8 B (block length), A and B (rotation),
// A (code width), B (header length), A B A B A B (hidden bytes), then the
// block transform's draws.
#include "file_loops.h"

#include "keyschedule.h"
#include "pipeline.h"
#include "plaintext_test.h"
#include "platform_file.h"
#include "transform.h"
#include "vorlixcore.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vorlix::engine {
namespace {

struct RecordDraws {
    uint32_t rotation; // 256a + b, not yet reduced
    int width;         // LZW code width 10..12
    uint32_t header_length;
    uint8_t h, l, m, o, t, u;
};

// Steps 4 to 7 of a record's draws (after the block length).
RecordDraws draw_record(Generators &g) noexcept {
    RecordDraws d{};
    uint32_t a = g.a();
    uint32_t b = g.b();
    d.rotation = 256 * a + b;
    d.width = int(g.a() % 3) + 10;
    d.header_length = (g.b() % 128u) + 256u;
    d.h = g.a();
    d.l = g.b();
    d.m = g.a();
    d.o = g.b();
    d.t = g.a();
    d.u = g.b();
    return d;
}

uint32_t low_position(const RecordDraws &d) {
    return d.m % 128u;
}
uint32_t high_position(const RecordDraws &d) {
    return 128u + d.t % 128u;
}

bool copy_path(char *dst, size_t size, const char *src) {
    if (src == nullptr) {
        return false;
    }
    size_t n = ::strnlen(src, size);
    if (n >= size) {
        return false;
    }
    std::memcpy(dst, src, n + 1);
    return true;
}

// Copies both paths and opens both files. Returns 0 or the failure code.
int32_t open_files(EngineState &s, const char *input_path, const char *output_path) {
    s.input_fd = -1;
    s.output_fd = -1;
    // Too long an input path cannot be opened as given: -4. Too long an
    // output path cannot be created: -5, like any other creation failure.
    if (!copy_path(s.input_path, sizeof s.input_path, input_path)) {
        return VORLIX_INPUT_OPEN_FAILED;
    }
    const bool output_fits = copy_path(s.output_path, sizeof s.output_path, output_path);
    // Only a regular file (or a link to one) is an input: a folder, FIFO,
    // device or socket is refused at once, without blocking.
    if (int e = platform::open_input(s.input_path, s.input_fd, s.input_length)) {
        return e == ENOENT ? VORLIX_INPUT_NOT_FOUND : VORLIX_INPUT_OPEN_FAILED;
    }
    // The output is never written through a link, into a special file, or
    // over the input itself; a refused output is left as it was.
    if (!output_fits || platform::create_output(s.output_path, s.output_fd, s.input_fd) != 0) {
        platform::close_input(s.input_fd);
        return VORLIX_OUTPUT_OPEN_FAILED;
    }
    s.output_in_memory = platform::in_memory(s.output_fd);
    return VORLIX_OK;
}

int32_t fail_encryption(EngineState &s, int32_t code) {
    platform::close_input(s.input_fd);
    (void)platform::close_output(s.output_fd);
    platform::remove(s.output_path);
    return code;
}

// The output is complete: closed with its result checked, and its name made
// durable, so that a caller may remove the input afterwards. 0 or an errno.
int finish_output(EngineState &s) {
    platform::close_input(s.input_fd);
    int e = platform::close_output(s.output_fd);
    if (e == 0) {
        e = platform::sync_folder_of(s.output_path, s.output_in_memory);
    }
    return e;
}

// A decryption that stops on an error keeps its output only when it looks
// like plaintext: then the "kept" code of the pair is returned.
int32_t fail_decryption(EngineState &s, int32_t removed_code, int32_t kept_code) {
    platform::close_input(s.input_fd);
    return keep_partial_plaintext(s.output_fd, s.output_path) ? kept_code : removed_code;
}

// Block length N = 8192 - (8 A) + (8 B), 6152..10232.
uint32_t draw_block_length(Generators &g) {
    uint32_t n = 8192;
    for (int i = 0; i < 8; ++i) {
        n -= g.a();
    }
    for (int i = 0; i < 8; ++i) {
        n += g.b();
    }
    return n;
}

// No block of the file stays in the engine's memory once a call returns,
// whatever its result.
struct BlockDataWiper {
    EngineState &s;
    ~BlockDataWiper() { wipe_block_data(s); }
};

// Instances of this process inside an encrypt_file or decrypt_file call.
std::atomic<int> g_working{0};

// Counts the calling instance in for the length of one call; others tells
// how many other instances were working when it began.
struct Working {
    const int others = g_working.fetch_add(1, std::memory_order_relaxed);
    ~Working() { g_working.fetch_sub(1, std::memory_order_relaxed); }
};

// Files of more than two blocks go through the pipeline when the instance
// has one; smaller ones gain nothing from it. While another instance is
// working too, both cores are in use already: then a file is worked on the
// calling thread unless it is large enough for the pipeline's overlap to
// outweigh the threads' switching.
bool worth_a_pipeline(EngineState &s, const Working &working) {
    if (s.pipeline == nullptr) {
        return false;
    }
    const int64_t length = s.input_length;
    const int64_t least = working.others == 0 ? 2 * kMaxBlockLength : kBusyPipelineLength;
    return length > least;
}

class EncryptionStages final : public FileStages {
public:
    explicit EncryptionStages(EngineState &s) : s_(s) {}

    // How the file ended: 0 when complete, else the code; the output is
    // removed on any code.
    int32_t code = VORLIX_OK;

    void read(Record &r) noexcept override {
        Generators &g = s_.gen;
        // The input ends where its reads end, whatever length it claims: a
        // block shorter than asked for is the last one.
        if (input_done_) {
            r.kind = RecordKind::End;
            return;
        }
        const uint32_t k = uint32_t(++s_.block_index);
        const uint32_t K0 = draw_block_key_b(g, r, k);
        const uint32_t want = draw_block_length(g);
        size_t got = 0;
        if (platform::read_up_to(s_.input_fd, r.data, want, got) != 0) {
            r.kind = RecordKind::Error;
            r.code = VORLIX_READ_FAILED;
            return;
        }
        const uint32_t n = uint32_t(got);
        if (n == 0) {
            r.kind = RecordKind::End;
            return;
        }
        input_done_ = n != want;
        const RecordDraws d = draw_record(g);
        r.n = n;
        r.rotation = d.rotation % n;
        r.width = d.width;
        rotate_and_compress(*s_.lzw, r, n, r.rotation, d.width);
        // Generator A's share of the draws is left to the cipher stage:
        // reading is done one record at a time, the cipher work two at once.
        draw_body_b(g, r, r.length, K0);

        r.header_length = d.header_length;
        for (uint32_t i = 0; i < d.header_length; ++i) {
            r.header[i] = uint8_t(g.filler() >> 3);
        }
        r.header[low_position(d)] = uint8_t((r.length % 256) ^ d.h ^ d.o);
        r.header[high_position(d)] =
            uint8_t((r.length / 256) ^ uint32_t(r.compressed * 128) ^ d.l ^ d.u);
        r.kind = RecordKind::Block;
    }

    void cipher(Record &r, KeyTables &keys) noexcept override {
        draw_record_a(s_, r, true);
        encrypt_body(keys, s_.md5_lanes, r);
    }

    Written write(Record &r) noexcept override {
        Written w{};
        if (r.kind != RecordKind::Block) {
            code = r.kind == RecordKind::Error ? r.code : VORLIX_OK;
            w.ends = true;
            return w;
        }
        int e = platform::write_all(s_.output_fd, r.header, r.header_length);
        if (e == 0) {
            e = platform::write_all(s_.output_fd, r.data, r.length);
        }
        if (e != 0) {
            code = e == ENOSPC ? VORLIX_DISK_FULL : VORLIX_WRITE_FAILED;
            w.ends = true;
        }
        return w;
    }

    bool flush(const Written &) noexcept override {
        // A failed flush decides over any later record's end: the output
        // is removed whatever came after.
        if (platform::sync(s_.output_fd, s_.output_in_memory) != 0) {
            code = VORLIX_WRITE_FAILED;
            return true;
        }
        return false;
    }

private:
    EngineState &s_;
    bool input_done_ = false;
};

class DecryptionStages final : public FileStages {
public:
    explicit DecryptionStages(EngineState &s) : s_(s) {}

    // How the file ended: complete (its bad blocks counted), or with a
    // failure given as its pair of codes (output removed, output kept).
    bool failed = false;
    int32_t removed_code = 0, kept_code = 0;

    void read(Record &r) noexcept override {
        Generators &g = s_.gen;
        const uint32_t k = uint32_t(++s_.block_index);
        const uint32_t K0 = draw_block_key_b(g, r, k);
        (void)draw_block_length(g);
        const RecordDraws d = draw_record(g);
        r.width = d.width;
        r.rotation = d.rotation;
        // A record cut short reads its missing bytes as zeros.
        uint8_t *header = r.header;
        size_t got = 0;
        if (platform::read_up_to(s_.input_fd, header, d.header_length, got) != 0) {
            return error(r, VORLIX_READ_FAILED, VORLIX_READ_FAILED_KEPT);
        }
        if (got == 0) {
            r.kind = RecordKind::End; // the input ends between records
            return;
        }
        std::memset(header + got, 0, d.header_length - got);

        const uint32_t x = uint32_t(header[low_position(d)] ^ d.o);
        const uint32_t y = uint32_t(header[high_position(d)] ^ d.u ^ d.l);
        r.compressed = int(y >> 7);
        r.length = (y & 127u) * 256u + (x ^ d.h);
        if (r.length > kMaxBlockLength || r.length == 0) {
            return error(r, VORLIX_BAD_LENGTH, VORLIX_BAD_LENGTH_KEPT);
        }
        if (platform::read_up_to(s_.input_fd, r.data, r.length, got) != 0) {
            return error(r, VORLIX_READ_FAILED, VORLIX_READ_FAILED_KEPT);
        }
        std::memset(r.data + got, 0, r.length - got);
        // Generator A's share of the draws is left to the cipher stage.
        draw_body_b(g, r, r.length, K0);
        r.kind = RecordKind::Block;
    }

    void cipher(Record &r, KeyTables &keys) noexcept override {
        draw_record_a(s_, r, false);
        decrypt_body(keys, s_.md5_lanes, r);
    }

    // A failed flush of a block that decoded, and the output's length to
    // cut back to when later records were written before it.
    bool flush_failed = false;
    int64_t cut_at = 0;

    Written write(Record &r) noexcept override {
        Written w{};
        if (r.kind == RecordKind::End) {
            w.ends = true;
            return w;
        }
        if (r.kind == RecordKind::Error) {
            failed = true;
            removed_code = r.code;
            kept_code = r.kept_code;
            w.ends = true;
            return w;
        }
        expand_body(*s_.lzw, r);
        if (r.ok) {
            if (platform::write_all(s_.output_fd, r.data, r.n) != 0) {
                write_failed();
                w.ends = true;
                return w;
            }
            end_ += r.n;
        } else {
            // Bad blocks are counted in file order; the ninth ends the file.
            r.bad_number = ++s_.bad_blocks;
            r.last = s_.bad_blocks == 9;
            // Failures of these writes and of their flush are ignored.
            write_marker(r, "\n\n!!! START OF BAD BLOCK #%d !!!\n\n");
            write_ignoring_failure(r.data, r.n);
            write_marker(r, "\n\n!!! END OF BAD BLOCK #%d !!!\n\n");
            w.failure_ignored = true;
            w.last = r.last;
        }
        // The output's length is counted, not asked for at every record;
        // after a failed write it is asked for once.
        if (end_ < 0) {
            end_ = platform::position(s_.output_fd);
        }
        w.end = end_;
        return w;
    }

    bool flush(const Written &w) noexcept override {
        if (platform::sync(s_.output_fd, s_.output_in_memory) == 0 || w.failure_ignored) {
            return false;
        }
        // This decides over any later record's end (written or not).
        write_failed();
        flush_failed = true;
        cut_at = w.end;
        return true;
    }

private:
    void write_failed() {
        failed = true;
        removed_code = VORLIX_WRITE_FAILED;
        kept_code = VORLIX_WRITE_FAILED_KEPT;
    }

    void error(Record &r, int32_t removed, int32_t kept) {
        r.kind = RecordKind::Error;
        r.code = removed;
        r.kept_code = kept;
    }

    void write_marker(Record &r, const char *format) {
        char *text = reinterpret_cast<char *>(r.scratch);
        int n = std::snprintf(text, 64, format, r.bad_number);
        if (n > 0) {
            write_ignoring_failure(r.scratch, size_t(n));
        }
    }

    // A write whose failure is ignored; the output's length is then unknown
    // until it is asked for.
    void write_ignoring_failure(const uint8_t *data, size_t size) {
        if (platform::write_all(s_.output_fd, data, size) == 0) {
            if (end_ >= 0) {
                end_ += int64_t(size);
            }
        } else {
            end_ = -1;
        }
    }

    EngineState &s_;
    int64_t end_ = 0; // the output's length so far, or -1: unknown
};

} // namespace

int32_t encrypt_file(EngineState &s, const char *input_path, const char *output_path) noexcept {
    const BlockDataWiper wiper{s};
    const Working working;
    if (int32_t code = open_files(s, input_path, output_path)) {
        return code;
    }
    s.block_index = -1;
    EncryptionStages stages(s);
    run_stages(s, stages, worth_a_pipeline(s, working));
    if (stages.code != VORLIX_OK) {
        return fail_encryption(s, stages.code);
    }
    if (finish_output(s) != 0) {
        platform::remove(s.output_path);
        return VORLIX_WRITE_FAILED;
    }
    return VORLIX_OK;
}

int32_t decrypt_file(EngineState &s, const char *input_path, const char *output_path) noexcept {
    const BlockDataWiper wiper{s};
    const Working working;
    if (int32_t code = open_files(s, input_path, output_path)) {
        return code;
    }
    s.block_index = -1;
    s.bad_blocks = 0;
    DecryptionStages stages(s);
    run_stages(s, stages, worth_a_pipeline(s, working));
    if (stages.failed) {
        // Records written after the one whose flush failed are not output.
        if (stages.flush_failed) {
            (void)platform::cut(s.output_fd, stages.cut_at);
        }
        return fail_decryption(s, stages.removed_code, stages.kept_code);
    }
    if (finish_output(s) != 0) {
        return keep_partial_plaintext(s.output_fd, s.output_path) ? VORLIX_WRITE_FAILED_KEPT
                                                                  : VORLIX_WRITE_FAILED;
    }
    return s.bad_blocks == 0 ? VORLIX_OK : -20 - s.bad_blocks;
}

int32_t key_is_text(const uint8_t *key, int32_t count) noexcept {
    if (count <= 0) {
        return 1;
    }
    const auto n = size_t(count);
    size_t i = 0;
    int carriage_returns = 0;
    for (; i < n; ++i) {
        const uint8_t c = key[i];
        if (c == 13) {
            ++carriage_returns; // counted even when it stops the scan
        }
        const bool accepted = (c >= 32 && c <= 168) ||
                              (c == 13 && (i + 1 == n || key[i + 1] == 10)) ||
                              (c == 10 && i >= 1 && key[i - 1] == 13);
        if (!accepted) {
            break;
        }
    }
    if (carriage_returns > 3) {
        return 0;
    }
    if (i == n) {
        return 1;
    }
    if (key[i] != 0) {
        return 0;
    }
    for (size_t j = i + 1; j < n; ++j) {
        if (key[j] != 0) {
            return 0;
        }
    }
    return 1;
}

} // namespace vorlix::engine
