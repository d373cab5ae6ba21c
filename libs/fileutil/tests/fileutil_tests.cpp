// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - fileutil: randomness values on real files, comparison, purging,
// new names and the program texts.
#include "fileutil.h"
#include "fileutil_internal.h"
#include "vorlix_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Paths in this file go to the library as strings.
struct TempDir : vorlix::test::TempFolder {
    // The returned string is a temporary: (dir / "x").c_str() stays valid until the end of the
    // full expression, long enough for a call argument but not for a pointer kept in a variable.
    std::string operator/(const std::string &name) const { return (path / name).string(); }
};

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before the next line looks at it. Empty data still creates the file, and the cases for empty
// files rely on that.
void write_file(const std::string &p, const Bytes &data) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

void write_text(const std::string &p, const std::string &text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty vector, just as an empty file does, so callers
// compare size or content to tell that something was really read.
Bytes read_file(const std::string &p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The sequence of mt19937 is fixed by the C++ standard, so a seed gives the same bytes on every
// run and thresholds checked against them do not flicker.
Bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto &b : v) {
        b = uint8_t(rng());
    }
    return v;
}

// True only when the shell reports status 0. For a pipeline that is the status of its last
// command, so "head | gzip" reports on gzip alone.
bool run(const std::string &command) {
    return std::system(command.c_str()) == 0;
}

// Real files: the licence (prose), a source file, CSV, and gzip and xz archives.
TEST(Randomness, RealFilesAreTold) {
    TempDir dir;
    // The licence text and a source file of this tree (VORLIX_DAT is app/vorlix.dat).
    const std::string app = std::string(VORLIX_DAT).substr(0, std::string(VORLIX_DAT).rfind('/'));
    const std::string prose = app + "/../LICENSE";
    const std::string code = app + "/../engine/src/lzw.cpp";
    ASSERT_GT(fs::file_size(prose), 30000u);
    std::string csv = "date,amount,account,description\n";
    std::mt19937 rng(3);
    for (int i = 0; i < 400; ++i) {
        csv += "2026-" + std::to_string(1 + rng() % 12) + "-" + std::to_string(1 + rng() % 28) +
               "," + std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100) + ",ACC" +
               std::to_string(rng() % 50) + ",payment\n";
    }
    write_text(dir / "data.csv", csv);
    for (const std::string &plain : {prose, code, dir / "data.csv"}) {
        const double v = fr(plain.c_str(), 256);
        EXPECT_GT(v, 0.0) << plain;
        EXPECT_LT(v, 0.8) << plain;
    }
    ASSERT_TRUE(run("gzip -c " + prose + " > " + (dir / "gpl.gz")));
    EXPECT_GT(fr((dir / "gpl.gz").c_str(), 256), 0.89);
    ASSERT_TRUE(run("xz -c " + prose + " > " + (dir / "gpl.xz")));
    EXPECT_GT(fr((dir / "gpl.xz").c_str(), 256), 0.89);
    // Small archives too: a gzip of 2 KB of prose.
    ASSERT_TRUE(run("head -c 2000 " + prose + " | gzip -c > " + (dir / "small.gz")));
    EXPECT_GT(fr((dir / "small.gz").c_str(), 256), 0.89);
}

TEST(Randomness, MeasureAndFileValueAgree) {
    TempDir dir;
    const Bytes data = random_bytes(4096, 9);
    write_file(dir / "r", data);
    EXPECT_DOUBLE_EQ(fr((dir / "r").c_str(), 256),
                     randomness_measure(data.data(), int32_t(data.size()), 4096));
    // 256 bytes is also the minimum length these tests hand to fr, so the threshold for encrypted
    // data has to hold for a sample this short.
    EXPECT_GT(randomness_measure(data.data(), 256, 256), 0.89);
    // Comparing doubles exactly is fine here, because the codes are small whole numbers that a
    // double holds without rounding.
    EXPECT_EQ(fr((dir / "missing").c_str(), 256), -11.0);
    EXPECT_EQ(fr(dir.path.c_str(), 256), -12.0);
    write_file(dir / "e", {});
    EXPECT_EQ(fr((dir / "e").c_str(), 256), -14.0);
    EXPECT_EQ(fr((dir / "r").c_str(), 5000), -15.0);
}

TEST(CompareFiles, Results) {
    TempDir dir;
    const Bytes big = random_bytes(200000, 1);
    Bytes changed = big;
    // Flipping one bit changes the byte whatever its random value is, where assigning a constant
    // might store the value already there. The offset lies past two stretches of 65536 bytes, so
    // an offset counted from the start of a later read block would show up.
    changed[150001] ^= 1;
    write_file(dir / "a", big);
    write_file(dir / "same", big);
    write_file(dir / "changed", changed);
    write_file(dir / "prefix", Bytes(big.begin(), big.begin() + 70000));
    write_file(dir / "empty", {});
    // A prefix gives the shorter length in either order of the arguments, and when both files are
    // empty the code of the first one is expected.
    const struct {
        const char *first, *second;
        int64_t expected;
    } cases[] = {
        {"a", "same", -1},      {"a", "changed", 150001}, {"a", "prefix", 70000},
        {"prefix", "a", 70000}, {"missing", "a", -11},    {"a", "missing", -12},
        {"empty", "a", -31},    {"a", "empty", -32},      {"empty", "empty", -31},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(compare_files((dir / c.first).c_str(), (dir / c.second).c_str()), c.expected)
            << c.first << " vs " << c.second;
    }
    // Only regular files are opened: a folder, a FIFO without a writer and
    // an endless device are refused at once; a link is read as its file.
    const vorlix::test::NoHang no_hang; // a blocked call ends the binary
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const std::string &other : {dir.path.string(), dir / "fifo", std::string("/dev/zero")}) {
        EXPECT_EQ(compare_files(other.c_str(), (dir / "a").c_str()), -11) << other;
        EXPECT_EQ(compare_files((dir / "a").c_str(), other.c_str()), -12) << other;
    }
    fs::create_symlink(dir / "same", dir / "link");
    // The link leads to the unchanged copy, so the expected offset proves that its content was
    // read: a refused link would give -11.
    EXPECT_EQ(compare_files((dir / "link").c_str(), (dir / "changed").c_str()), 150001);
}

// Reads the purged file's content through a hard link after each pass.
struct PassLog {
    // This second name of the same inode survives the renaming and removal of the first, so the
    // content stays readable to the end.
    std::string link;
    std::vector<Bytes> seen;
    // It is static so that it converts to the plain function pointer PurgeObserver; the log
    // arrives through context and must live as long as the observer is set.
    static void observe(void *context, int) {
        auto *log = static_cast<PassLog *>(context);
        log->seen.push_back(read_file(log->link));
    }
};

TEST(PurgeFile, OverwritesThenRemoves) {
    TempDir dir;
    const std::string secret(100000, 'S');
    for (int value : {1000, 0}) {
        write_text(dir / "secret", secret);
        // The link must exist before the purge. If the new bytes went to another file instead of
        // over the old ones, the link would still show the secret.
        fs::create_hard_link(dir / "secret", dir / "link");
        PassLog log{dir / "link", {}};
        vorlix::fileutil::set_purge_observer(&PassLog::observe, &log);
        EXPECT_EQ(purge_file((dir / "secret").c_str(), value, 0, -1), 0);
        // The log dies at the end of this loop round, so the observer that points to it is taken
        // out first.
        vorlix::fileutil::set_purge_observer(nullptr, nullptr);

        EXPECT_FALSE(fs::exists(dir / "secret"));
        // This has to stop the test on a mismatch, since the lines below index the first and last
        // pass.
        ASSERT_EQ(log.seen.size(), value == 1000 ? 2u : 1u);
        for (const Bytes &pass : log.seen) {
            ASSERT_EQ(pass.size(), secret.size());
            size_t unchanged = 0;
            for (size_t i = 0; i < pass.size(); ++i) {
                unchanged += pass[i] == uint8_t(secret[i]);
            }
            // A random byte equals the old one with a chance of 1 in 256, about 391 of 100000, so
            // the limit of 1000 leaves room for chance but not for a skipped stretch.
            EXPECT_LT(unchanged, secret.size() / 100) << "plaintext left after a pass";
        }
        if (value == 1000) {
            // The 16-bit count is passed as 0 because 100000 does not fit it; the 32-bit count
            // decides.
            EXPECT_GT(randomness_measure(log.seen[0].data(), int32_t(log.seen[0].size()), 0), 0.99);
        }
        EXPECT_EQ(log.seen.back(), Bytes(secret.size(), 0));
        EXPECT_EQ(fs::file_size(dir / "link"), 0u); // truncated
        // Only the hard link is left in the folder: the random name is gone.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
        // The next round creates a link of this name again, which would throw if the old one were
        // still there.
        fs::remove(dir / "link");
    }
}

TEST(PurgeFile, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    write_text(dir / "target", "keep me");
    fs::create_symlink(dir / "target", dir / "link");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const vorlix::test::NoHang no_hang; // a blocked call ends the binary
    for (const char *name : {"link", "folder", "fifo"}) {
        EXPECT_EQ(purge_file((dir / name).c_str(), 1000, 0, -1), -4) << name;
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_EQ(purge_file((dir / "nothing").c_str(), 1000, 0, -1), -1);
    // The untouched content shows that the purge did not follow the link to its target.
    EXPECT_EQ(read_file(dir / "target"), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    write_file(dir / "empty", {});
    EXPECT_EQ(purge_file((dir / "empty").c_str(), 1000, 0, -1), 0);
    EXPECT_FALSE(fs::exists(dir / "empty"));
}

// A group: every file takes each pass before the next pass begins on any
// (each seen through a hard link of its own when the pass is flushed), and
// a file that cannot be purged leaves the others to go on.
TEST(PurgeFile, AGroupTakesEachPassTogether) {
    TempDir dir;
    struct GroupLog {
        std::vector<std::string> links;
        std::vector<std::vector<Bytes>> seen; // per pass, per file
        static void observe(void *context, int) {
            auto *log = static_cast<GroupLog *>(context);
            log->seen.emplace_back();
            for (const std::string &link : log->links) {
                log->seen.back().push_back(read_file(link));
            }
        }
    } log;
    const std::vector<size_t> sizes = {1, 4096, 70000, 300};
    std::vector<std::string> paths;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = "secret" + std::to_string(i);
        write_text(dir / name, std::string(sizes[i], char('a' + i)));
        fs::create_hard_link(dir / name, dir / (name + ".link"));
        paths.push_back(dir / name);
        log.links.push_back(dir / (name + ".link"));
    }
    fs::create_symlink(dir / "secret0", dir / "symlink");
    paths.insert(paths.begin() + 2, dir / "symlink");
    paths.push_back(dir / "missing");
    std::vector<const char *> c_paths;
    for (const std::string &p : paths) {
        c_paths.push_back(p.c_str());
    }
    std::vector<int16_t> results(paths.size(), 99);
    vorlix::fileutil::set_purge_observer(&GroupLog::observe, &log);
    purge_files(c_paths.data(), int32_t(c_paths.size()), 1000, results.data());
    vorlix::fileutil::set_purge_observer(nullptr, nullptr);

    EXPECT_EQ(results, (std::vector<int16_t>{0, 0, -4, 0, 0, -1}));
    ASSERT_EQ(log.seen.size(), 2u);
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_FALSE(fs::exists(paths[i < 2 ? i : i + 1])) << i;
        const Bytes &random = log.seen[0][i], &zeros = log.seen[1][i];
        ASSERT_EQ(random.size(), sizes[i]) << i;
        EXPECT_LE(size_t(std::count(random.begin(), random.end(), uint8_t('a' + i))),
                  sizes[i] / 10 + 1)
            << "plaintext left after the first pass of file " << i;
        EXPECT_EQ(zeros, Bytes(sizes[i], 0)) << i;
        EXPECT_EQ(fs::file_size(log.links[i]), 0u) << i; // truncated
    }
    EXPECT_TRUE(fs::is_symlink(dir / "symlink"));
    // Left: the links and the symbolic link; no random name stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}),
              std::ptrdiff_t(sizes.size() + 1));
}

TEST(NewNames, CreatableAndFreeExtension) {
    TempDir dir;
    EXPECT_EQ(new_file_creatable((dir / "new").c_str()), 1);
    // The check itself must leave no file behind.
    EXPECT_FALSE(fs::exists(dir / "new"));
    write_text(dir / "taken", "x");
    EXPECT_EQ(new_file_creatable((dir / "taken").c_str()), 0);
    EXPECT_EQ(new_file_creatable((dir / "no-folder/new").c_str()), 0);
    EXPECT_EQ(new_file_creatable(""), 0);

    EXPECT_EQ(new_filepath_extension((dir / "f").c_str()), 1);
    write_text(dir / "f1", "x");
    write_text(dir / "f2", "x");
    // With f1 and f2 taken the first free number is 3.
    EXPECT_EQ(new_filepath_extension((dir / "f").c_str()), 3);
}

TEST(ProgramTexts, ShippedFileHoldsTheNumberedTexts) {
    ASSERT_GT(lt(VORLIX_DAT, 0), 0);
    char buffer[1024];
    for (int32_t number : {2, 5, 6, 7, 310}) {
        EXPECT_GT(gt(number, 0, buffer, sizeof buffer, 0), 0) << "text " << number;
    }
    ASSERT_EQ(gt(310, 0, buffer, sizeof buffer, 1), 6);
    EXPECT_STREQ(buffer, "vorlix");
    EXPECT_LE(gt(3, 0, buffer, sizeof buffer, 1), 0);
}

TEST(ProgramTexts, ErrorCodes) {
    const std::string f = FIXTURES;
    TempDir dir;
    const struct {
        std::string path;
        int32_t expected;
    } cases[] = {
        {f + "/none.dat", 0},
        {dir / "missing.dat", -1},
        // A damaged line is named: a number out of range, or no text at all.
        {f + "/toolarge.dat", -12},
        {f + "/malformed.dat", -12},
        {f + "/toomany.dat", -3},
        {f + "/empty.dat", -6},
        {dir.path.string(), -1},
        {f + "/missing.dat", -503},
        {f + "/toolong.dat", -1002},
        {f + "/duplicate.dat", -1503},
        // A regular file whose first read fails (offset 0 is never mapped).
        {"/proc/self/mem", -7},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(lt(c.path.c_str(), 0), c.expected) << c.path;
    }
    // A failed load leaves no texts behind.
    char buffer[1024];
    // lt empties the store before it opens the path, so texts loaded by an earlier test are gone
    // too.
    EXPECT_LE(gt(2, 0, buffer, sizeof buffer, 0), 0);
    // Text numbers run to 32767; digits beyond any number are a damaged line.
    write_text(dir / "range.dat", "# texts\n32767: last\n0: first\n");
    // Two texts are counted; the comment line is not, and 0 is a valid number.
    EXPECT_EQ(lt((dir / "range.dat").c_str(), 0), 2);
    write_text(dir / "above.dat", "2: Vorlix\n\n32768: one too many\n");
    EXPECT_EQ(lt((dir / "above.dat").c_str(), 0), -13);
    write_text(dir / "digits.dat", "2: Vorlix\n" + std::string(5000, '9') + ": x\n");
    EXPECT_EQ(lt((dir / "digits.dat").c_str(), 0), -12);
    // Escapes and CR LF line ends.
    write_text(dir / "escapes.dat", "# c\r\n1: a\\nb\\tc\\\\d\r\n");
    ASSERT_EQ(lt((dir / "escapes.dat").c_str(), 0), 1);
    // The seven bytes are a, line break, b, tab, c, backslash and d; the CR at the line's end is
    // dropped before the text is taken.
    ASSERT_EQ(gt(1, 0, buffer, sizeof buffer, 0), 7);
    EXPECT_STREQ(buffer, "a\nb\tc\\d");
}

} // namespace
