// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the set report in the report run: a golden report of a small tree
// with one file of each kind, the mark's boundary, and Stop.
#include "RunnerTestSupport.h"

#include "CompanionLibraries.h"
#include "SetReport.h"

#include <sys/stat.h>

#include <QByteArray>

#include <random>
#include <unistd.h>

namespace vorlix::randomness {
namespace {

using runner::test::Prose;
using runner::test::RunnerTest;

// Words in a fixed pseudo-random order: text that compresses to a few
// kilobytes rather than to a few bytes.
std::string Words(size_t count) {
    static const char *words[] = {"river",  "stone",  "lantern", "quiet",   "orchard", "signal",
                                  "marble", "copper", "window",  "harbour", "thistle", "engine"};
    std::mt19937 rng(7);
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        s += words[rng() % std::size(words)];
        s += (i % 11 == 10) ? ".\n" : " ";
    }
    return s;
}

class SetReport : public RunnerTest {
protected:
    // The run of a set report as the randomness menu starts it.
    QString List(const QString &folder, const QString &spec, bool subfolders,
                 const setup::RandomnessOf &fr = files::Fr) {
        report->services.listRandomness = [&](const QString &f, const QString &s) {
            ListRandomness(*report, subfolders, f, s, fr);
        };
        report->strNextDirPath = folder;
        report->strCurrentFileSpec = spec;
        report->blnPerformingOperation = false;
        report->blnRandomnessReport = true;
        report->ProcessFiles();
        return report->text();
    }
};

TEST_F(SetReport, GoldenReportOfATreeWithEveryKindOfFile) {
    if (vorlix::test::RanWhereFileModesHold()) {
        return; // as root: in a child that obeys the unreadable file's mode
    }
    d.file("set/Small.TXT", Prose(255));
    d.file("set/text.txt", Prose(3000));
    d.file("set/packed.z", qCompress(QByteArray::fromStdString(Words(2000)), 9).toStdString());
    d.file("set/locked.bin", Prose(400));
    d.folder("set/empty");
    d.file("set/sub/Inner.txt", Words(100));
    d.file("plain.txt", Prose(3000));
    ASSERT_EQ(operation::process_file_with_engine(d.drive("plain.txt"), d.drive("set\\secret.enc"),
                                               true, false),
              0);
    // An unreadable file.
    std::filesystem::permissions(d.host("set/locked.bin"), std::filesystem::perms::none);
    const setup::RandomnessOf fr = [](const QString &path, int32_t min) {
        return files::Fr(path, min);
    };

    // Folders are shown as host paths; the rest of the golden is literal.
    const QString root = QString::fromStdString(d.host().string());
    const QString golden = root + "/set/\n"
                           "[-12]   locked.bin (400 bytes)   \n"
                           "0.998 * packed.z (2,119 bytes)   \n"
                           "1.000 * secret.enc (1,261 bytes)   \n"
                           "        small.txt (255 bytes)   \n"
                           "0.493   text.txt (3,000 bytes)   \n"
                           "\n"
                           + root + "/set/sub/\n"
                           "0.533   inner.txt (711 bytes)   \n"
                           "\n"
                           "\n"
                           "Number of files processed: 6\n"
                           "\n"
                           "12/16/2026, 10:30\n";
    EXPECT_EQ(List(d.drive("set"), "*.*", true, fr), golden);
    EXPECT_EQ(report->intNumFilesListed, 6);
    EXPECT_FALSE(report->buttons.stopVisible);
    EXPECT_TRUE(report->buttons.closeVisible);
    EXPECT_TRUE(report->buttons.copyVisible);
    EXPECT_EQ(report->buttons.lblPausedDone, "") << "no files were processed";
}

// Files whose names the program cannot handle are listed too: measured
// where the name still reaches the file, else with a code.
TEST_F(SetReport, NamesThatCannotBeHandledAreListed) {
    d.file("odd/plain.txt", Prose(300));
    d.file("odd/10:30.txt", Prose(300));
    d.file("odd/bad\xff.txt", Prose(300));
    d.file("odd/other:name.doc", Prose(300));
    const setup::RandomnessOf fr = [](const QString &, int32_t) { return 0.5; };
    const QString text = List(d.drive("odd\\"), "*.txt", false, fr);
    EXPECT_TRUE(text.contains("/odd/\n"
                              "0.500   plain.txt (300 bytes)   \n"
                              "0.500   10:30.txt (300 bytes)   \n"
                              "[-11]   bad\uFFFD.txt (size unknown)   \n"
                              "\n"))
        << text.toStdString();
    EXPECT_EQ(report->intNumFilesListed, 3);
}

// Links and special files that the specification matches are named,
// unmeasured, so that a set that looks encrypted hides nothing.
TEST_F(SetReport, LinksAndSpecialFilesAreListed) {
    d.file("mixed/real/plain.txt", Prose(300));
    d.file("mixed/secret.txt", Prose(300));
    std::filesystem::create_symlink(d.host("mixed/real/plain.txt"), d.host("mixed/link.txt"));
    ASSERT_EQ(::mkfifo(d.host("mixed/pipe.txt").c_str(), 0600), 0);
    const setup::RandomnessOf fr = [](const QString &, int32_t) { return 0.95; };
    const QString text = List(d.drive("mixed\\"), "*.txt", false, fr);
    EXPECT_TRUE(text.contains("/mixed/\n"
                              "0.950 * secret.txt (300 bytes)   \n"
                              "  -     link.txt (a symbolic link, not followed)\n"
                              "  -     pipe.txt (not a regular file)\n"
                              "\n"))
        << text.toStdString();
    EXPECT_EQ(report->intNumFilesListed, 3);
}

TEST_F(SetReport, OnlyMatchingFilesAndTheMarkAbove089) {
    d.file("f/at.txt", Prose(300));
    d.file("f/above.txt", Prose(300));
    d.file("f/one.doc", Prose(300));
    d.file("f/sub/below.txt", Prose(300));
    const setup::RandomnessOf fr = [&](const QString &path, int32_t) {
        return path.endsWith("above.txt") ? 0.891 : 0.89;
    };
    // Without subfolders the folder below is not visited.
    const QString root = QString::fromStdString(d.host().string());
    const QString top = root + "/f/\n"
                        "0.891 * above.txt (300 bytes)   \n"
                        "0.890   at.txt (300 bytes)   \n"
                        "\n"
                        "\n"
                        "Number of files processed: 2\n"
                        "\n"
                        "12/16/2026, 10:30\n";
    EXPECT_EQ(List(d.drive("f\\"), "a*.txt", false, fr), top);
    // With subfolders and nothing matching on top: the subfolder alone; one
    // file listed prints no count.
    const QString below = root + "/f/sub/\n"
                          "0.890   below.txt (300 bytes)   \n"
                          "\n"
                          "\n"
                          "12/16/2026, 10:30\n";
    EXPECT_EQ(List(d.drive("f\\"), "b*.txt", true, fr), below);
}

TEST_F(SetReport, StopEndsTheListingAtTheNextFile) {
    for (const char *name : {"a.txt", "b.txt", "c.txt", "sub/d.txt"}) {
        d.file(std::string("s/") + name, Prose(256));
    }
    int yields = 0;
    report->services.onYield = [&] {
        if (++yields == 2) {
            report->StopClicked();
        }
    };
    const QString stopped = QString::fromStdString(d.host().string()) + "/s/\n"
                            "0.544   a.txt (256 bytes)   \n"
                            "0.544   b.txt (256 bytes)   \n"
                            "\n"
                            "\n"
                            "Number of files processed: 2\n"
                            "\n"
                            "12/16/2026, 10:30\n";
    EXPECT_EQ(List(d.drive("s\\"), "*.txt", true), stopped);
    EXPECT_EQ(report->buttons.lblPausedDone, "Stopped");
}

TEST(ListingLine, ValuesCodesAndMarks) {
    const struct {
        double r;
        int64_t length;
        const char *line;
    } cases[] = {
        {0.89, 300, "0.890   x.bin (300 bytes)   \n"},
        {0.891, 300, "0.891 * x.bin (300 bytes)   \n"},
        {0.8904, 300, "0.890 * x.bin (300 bytes)   \n"}, // shown rounded, marked by its value
        {-11.4, 1234567, "[-11]   x.bin (1,234,567 bytes)   \n"},
        {0.95, 255, "        x.bin (255 bytes)   \n"}, // too small: no value, no mark
        {-0.5, -1, "[-11]   x.bin (size unknown)   \n"}, // its name does not reach it
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ListingLine(c.r, c.length, "X.Bin"), c.line) << c.r;
    }
}

} // namespace
} // namespace vorlix::randomness
