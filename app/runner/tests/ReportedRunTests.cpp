// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the operation core on real files: each file resolved once,
// temporaries created exclusively, nothing unproven destroyed, one writer
// per folder, and a line for every matching name.
#include "RunnerTestSupport.h"

#include "CompanionLibraries.h"
#include "InPlaceCheck.h"
#include "OperationCore.h"
#include "vorlixcore.h"

#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <thread>

#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace vorlix::runner::test {
namespace {

using ui::Answer;
namespace fs = std::filesystem;

mode_t Mode(const fs::path &p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

struct timespec MTime(const fs::path &p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mtim;
}

// The key as the runner passes it: decrypts a file of the test's drive.
std::string Decrypted(const fs::path &cipher, const std::string &key) {
    const fs::path out = cipher.string() + ".check";
    operation_initialization(reinterpret_cast<const uint8_t *>(key.data()),
                             int32_t(fs::file_size(cipher)));
    const int32_t r = decrypt_file(cipher.c_str(), out.c_str());
    std::string text = r == 0 ? ReadAll(out) : "decryption failed: " + std::to_string(r);
    fs::remove(out);
    return text;
}

const std::string kKey = std::string(64, 'K').replace(0, 16, "ABCDEFGHIJKLMNOP");

// Two names that differ only in case are two files, each encrypted under
// its own name; a keyfile whose name resembles a temporary one is untouched.
TEST_F(RunnerTest, CaseIsIgnoredOnlyForMatching) {
    d.file("w/Notes.txt", Prose(700));
    d.file("w/notes.txt", Prose(900));
    d.file("w/secret", Prose(300));
    d.file("w/Secret1", Prose(64)); // a keyfile beside it
    Set(d.drive("w\\"), "*.txt", d.drive("w\\"), "*.txt", true, true);
    QString text = Run();
    EXPECT_EQ(report->intNumFilesDone, 2) << text.toStdString();
    EXPECT_EQ(Decrypted(d.host("w/Notes.txt"), kKey), Prose(700));
    EXPECT_EQ(Decrypted(d.host("w/notes.txt"), kKey), Prose(900));
    Set(d.drive("w\\"), "secret", d.drive("w\\"), "secret", true, true);
    text = Run();
    EXPECT_EQ(report->intNumFilesDone, 1) << text.toStdString();
    EXPECT_EQ(ReadAll(d.host("w/Secret1")), Prose(64));
    EXPECT_EQ(Decrypted(d.host("w/secret"), kKey), Prose(300));
    EXPECT_EQ(Tree("w").size(), 4u) << "no temporary left";
}

// A failed decryption into new files never touches the file already under
// the output name; no partial output ever stands under a final name.
TEST_F(RunnerTest, FailedDecryptionLeavesTheExistingOutput) {
    d.file("in/report.txt", Prose(20000));
    d.folder("enc");
    Set(d.drive("in\\"), "report.txt", d.drive("enc\\"), "*.enc", true, false);
    Run();
    d.file("in/report.txt", "the user's edited report");
    HoldKey(std::string(64, 'W'));
    Set(d.drive("enc\\"), "report.enc", d.drive("in\\"), "*.txt", false, false);
    const QString text = Run();
    EXPECT_EQ(report->intNumFilesDone, 0) << text.toStdString();
    EXPECT_EQ(ReadAll(d.host("in/report.txt")), "the user's edited report");
    for (const auto &[name, content] : Tree("in")) {
        EXPECT_TRUE(name == "report.txt" || name == "report.txt1") << name;
    }
}

// Links, FIFOs and sockets that the specification matches each get a line;
// none is followed or processed, and none counts as done.
TEST_F(RunnerTest, EveryMatchingNameGetsALine) {
    d.file("w/real/a.txt", Prose(300));
    d.file("w/b.txt", Prose(300));
    fs::create_symlink(d.host("w/real/a.txt"), d.host("w/a.txt"));
    ASSERT_EQ(::mkfifo(d.host("w/pipe.txt").c_str(), 0600), 0);
    std::vector<int> results;
    report->services.fileFinished = [&](int r, bool) { results.push_back(r); };
    Set(d.drive("w\\"), "*.txt", d.drive("w\\"), "*.txt", true, true);
    const QString text = Run();
    EXPECT_TRUE(text.contains("a.txt         A symbolic link, which Vorlix never follows.  "
                              "Encryption not performed.\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("pipe.txt      Not a regular file (a FIFO, socket or device).  "
                              "Encryption not performed.\n"));
    EXPECT_EQ(ReadAll(d.host("w/real/a.txt")), Prose(300));
    EXPECT_TRUE(fs::is_symlink(d.host("w/a.txt")));
    EXPECT_EQ(report->intNumFilesDone, 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), kDone), 1);
}

// Files named one by one (several paths of the command line) are taken by
// their exact names: not a file whose name differs in case, not one of a
// subfolder, and a name with a wildcard in it is a name, not a pattern.
TEST_F(RunnerTest, NamedFilesAreTakenByTheirExactNames) {
    d.file("n/a.txt", Prose(300));
    d.file("n/A.TXT", Prose(400));
    d.file("n/ab.txt", Prose(500));
    d.file("n/a?.txt", Prose(600));
    d.file("n/sub/a.txt", Prose(700));
    Operation op;
    op.encrypting = true;
    op.inputFolder = op.outputFolder = d.drive("n\\");
    op.inputSpec = QStringLiteral("a.txt, a?.txt");
    op.outputSpec = QStringLiteral("*.enc");
    op.subfolders = true;
    op.inputNames = {QStringLiteral("a.txt"), QStringLiteral("a?.txt")};
    op.key.assign(reinterpret_cast<const uint8_t *>(kKey.data()), kKey.size());

    struct Events final : OperationEvents {
        QStringList headers, lines;
        void folderStarted(const QString &header) override { headers << header; }
        void fileStarted(const FileStart &f) override { name = f.name; }
        void fileFinished(const FileResult &r) override { lines << name + ": " + r.text; }
        bool ask(Question, const QString &) override { return false; }
        bool stopRequested() override { return false; }
        QString name;
    } events;
    OperationCore core(op);
    EXPECT_EQ(core.plan().matchingFiles, 1);
    const RunSummary summary = core.run(events);
    EXPECT_EQ(summary.filesDone, 1);
    EXPECT_EQ(events.headers, QStringList{"Encrypting a.txt, a?.txt in " + d.shown("n/")});
    ASSERT_EQ(events.lines.size(), 2) << events.lines.join('\n').toStdString();
    EXPECT_TRUE(events.lines[0].startsWith("a.txt: -> a.enc")) << events.lines[0].toStdString();
    EXPECT_TRUE(events.lines[1].startsWith("a?.txt: Encryption not performed: "))
        << events.lines[1].toStdString();
    EXPECT_EQ(Decrypted(d.host("n/a.enc"), kKey), Prose(300));
    for (const char *untouched : {"n/A.enc", "n/ab.enc", "n/sub/a.enc"}) {
        EXPECT_FALSE(fs::exists(d.host(untouched))) << untouched;
    }
}

// One writer per folder: a folder locked by another run refuses the whole
// run before anything is touched.
TEST_F(RunnerTest, SecondRunInTheSameFolderIsRefused) {
    d.file("w/a.txt", Prose(300));
    const int other = ::open(d.host("w").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    Set(d.drive("w\\"), "*.txt", d.drive("w\\"), "*.txt", true, true);
    user.answerBox(Answer::Ok);
    Run();
    ::close(other);
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, "Another Vorlix run is working in the folder " +
                                        Shown("w/") +
                                        ".  Nothing was encrypted; try again when that run has "
                                        "finished.");
    EXPECT_EQ(ReadAll(d.host("w/a.txt")), Prose(300));
    EXPECT_EQ(report->intOperationResult, -2);
    Run(); // the lock is gone: the run goes on
    EXPECT_EQ(report->intNumFilesDone, 1);
}

// An input that changes while it is processed is kept as it is.
TEST_F(RunnerTest, InputChangedWhileReadIsKept) {
    d.file("w/log.txt", Prose(3000));
    Set(d.drive("w\\"), "log.txt", d.drive("w\\"), "log.txt", true, true);
    report->services.seams.beforePurge = [&](const QByteArray &) {
        std::ofstream(d.host("w/log.txt"), std::ios::app) << "appended";
    };
    const QString text = Run();
    EXPECT_TRUE(text.contains("The file changed while it was read.  It was kept as it is and not "
                              "encrypted.\n"))
        << text.toStdString();
    EXPECT_EQ(ReadAll(d.host("w/log.txt")), Prose(3000) + "appended");
    EXPECT_EQ(Tree("w").size(), 1u);
    EXPECT_EQ(report->intNumFilesDone, 0);
}

// In place keeps the file's mode and modification time, both ways.
TEST_F(RunnerTest, InPlaceKeepsModeAndTime) {
    d.file("w/run.sh", Prose(500));
    ::chmod(d.host("w/run.sh").c_str(), 0755);
    const struct timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 123}};
    ::utimensat(AT_FDCWD, d.host("w/run.sh").c_str(), old, 0);
    Set(d.drive("w\\"), "run.sh", d.drive("w\\"), "run.sh", true, true);
    Run();
    EXPECT_NE(ReadAll(d.host("w/run.sh")), Prose(500));
    EXPECT_EQ(Mode(d.host("w/run.sh")), 0755u);
    EXPECT_EQ(MTime(d.host("w/run.sh")).tv_sec, 1'000'000'000);
    main->setup.blnEncrypt = false;
    Run();
    EXPECT_EQ(ReadAll(d.host("w/run.sh")), Prose(500));
    EXPECT_EQ(Mode(d.host("w/run.sh")), 0755u);
    EXPECT_EQ(MTime(d.host("w/run.sh")).tv_nsec, 123);
}

// A name too long for a temporary name beside it gets a true line.
TEST_F(RunnerTest, NameTooLongForATemporaryName) {
    const std::string name(255, 'n');
    d.file("w/" + name, Prose(400));
    Set(d.drive("w\\"), "*.*", d.drive("w\\"), "*.*", true, true);
    const QString text = Run();
    EXPECT_TRUE(text.contains("The file's name is too long for Vorlix to work on it safely")) << text.toStdString();
    EXPECT_FALSE(text.contains("Verification failed"));
    EXPECT_EQ(ReadAll(d.host("w/" + name)), Prose(400));
}

} // namespace
} // namespace vorlix::runner::test

namespace vorlix::runner::test {
namespace {

// With no room for the proof (a file-size limit stops its writes, as a full
// memory would), the check says so and nothing counts as proven.
TEST_F(RunnerTest, NoRoomForTheCheckIsNotAProof) {
    d.file("w/a.txt", Prose(20000));
    const fs::path cipher = d.host("w/a.enc");
    operation_initialization(reinterpret_cast<const uint8_t *>(kKey.data()), 20000);
    ASSERT_EQ(encrypt_file(d.host("w/a.txt").c_str(), cipher.c_str()), 0);
    const int input = ::open(d.host("w/a.txt").c_str(), O_RDONLY);
    ASSERT_GE(input, 0);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const struct rlimit small = {4096, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    CheckRequest request;
    request.encrypting = true;
    request.result = QByteArray::fromStdString(cipher.string());
    request.inputFd = input;
    request.inputLength = 20000;
    EngineKey key;
    key.assign(reinterpret_cast<const uint8_t *>(kKey.data()), 64);
    QString reason;
    const CheckOutcome outcome = ProveInPlace(request, key, reason);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(outcome, CheckOutcome::NotChecked);
    EXPECT_EQ(reason, "no memory for the check");
    // With room, the same result is proven.
    EXPECT_EQ(ProveInPlace(request, key, reason), CheckOutcome::Proven);
    ::close(input);
}

} // namespace
} // namespace vorlix::runner::test

namespace vorlix::runner::test {
namespace {

// A name that prints badly is shown escaped: its report line stays one line.
TEST_F(RunnerTest, NamesThatPrintBadlyAreEscaped) {
    d.file("w/two\nlines.txt", Prose(300));
    d.folder("out");
    Set(d.drive("w\\"), "*.txt", d.drive("out\\"), "*.enc", true, false);
    const QString text = Run();
    EXPECT_TRUE(text.contains("\ntwo\\nlines.txt  300 bytes   -> two\\nlines.enc  "))
        << text.toStdString();
    EXPECT_TRUE(fs::exists(d.host("out/two\nlines.enc")));
}

} // namespace
} // namespace vorlix::runner::test

namespace vorlix::runner::test {
namespace {

// A folder tree into another folder and back: the same folders (levels
// without files of their own included), with their input folders' modes,
// files with their inputs' modes and times, every byte restored.
TEST_F(RunnerTest, TreeIntoAnotherFolderAndBack) {
    d.file("docs/a.txt", Prose(5000));
    d.file("docs/sub/b.txt", Prose(700));
    d.file("docs/sub/deeper/c.txt", std::string("\0\1\2 binary", 11));
    d.file("docs/only/levels/deep.txt", Prose(300)); // nothing in docs/only itself
    d.folder("docs/empty");
    d.folder("usb");
    d.folder("back");
    fs::permissions(d.host("docs/sub"), fs::perms(0750));
    fs::permissions(d.host("docs/a.txt"), fs::perms(0640));
    const struct timespec old[2] = {{1000000000, 0}, {1200000000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, d.host("docs/a.txt").c_str(), old, 0), 0);
    const auto before = Tree("docs");
    Set(d.drive("docs\\"), "*.txt", d.drive("usb\\"), "*.enc", true, false, true);
    QString text = Run();
    EXPECT_EQ(report->intNumFilesDone, 4) << text.toStdString();
    EXPECT_TRUE(fs::exists(d.host("usb/sub/deeper/c.enc")));
    EXPECT_TRUE(fs::exists(d.host("usb/only/levels/deep.enc"))) << text.toStdString();
    EXPECT_EQ(Mode(d.host("usb/sub")), 0750u);
    EXPECT_EQ(Mode(d.host("usb/only")), Mode(d.host("docs/only")));
    EXPECT_EQ(Mode(d.host("usb/a.enc")), 0640u);
    EXPECT_EQ(MTime(d.host("usb/a.enc")).tv_sec, 1200000000);
    EXPECT_FALSE(fs::exists(d.host("usb/empty"))) << "a folder without files is not made";
    Set(d.drive("usb\\"), "*.enc", d.drive("back\\"), "*.txt", false, false, true);
    text = Run();
    EXPECT_EQ(report->intNumFilesDone, 4) << text.toStdString();
    auto after = Tree("back");
    EXPECT_EQ(after, before);
    EXPECT_EQ(Tree("docs"), before) << "the inputs are untouched";
    EXPECT_EQ(Mode(d.host("back/sub")), 0750u);
    EXPECT_EQ(Mode(d.host("back/a.txt")), 0640u);
    EXPECT_EQ(MTime(d.host("back/a.txt")).tv_sec, 1200000000);
    EXPECT_EQ(MTime(d.host("back/a.txt")).tv_nsec, 500);
}

} // namespace
} // namespace vorlix::runner::test

namespace vorlix::runner::test {
namespace {

// An unreadable subfolder met during a run gets a line of its own and
// counts as not done; the run goes on.
TEST_F(RunnerTest, UnreadableSubfolderGetsALine) {
    if (vorlix::test::RanWhereFileModesHold()) {
        return; // as root: in a child that obeys the folder's mode
    }
    d.file("t/a.txt", Prose(300));
    d.file("t/locked/b.txt", Prose(300));
    d.file("t/z/c.txt", Prose(300));
    ::chmod(d.host("t/locked").c_str(), 0);
    std::vector<int> results;
    report->services.fileFinished = [&](int r, bool) { results.push_back(r); };
    Set(d.drive("t\\"), "*.txt", d.drive("t\\"), "*.txt", true, true, true);
    const QString text = Run();
    ::chmod(d.host("t/locked").c_str(), 0700);
    EXPECT_TRUE(text.contains("Cannot read the folder " + Shown("t/locked/") +
                              ": Permission denied.\n"))
        << text.toStdString();
    EXPECT_EQ(report->intNumFilesDone, 2);
    EXPECT_EQ(results.size(), 3u);
}

} // namespace
} // namespace vorlix::runner::test

namespace vorlix::runner::test {
namespace {

// A wrong key can decrypt a small file "cleanly" into garbage: an existing
// file under the output name is replaced only by a proven result.
TEST_F(RunnerTest, WrongKeyNeverReplacesAnExistingOutput) {
    d.file("in/note.txt", "secret");
    d.folder("enc");
    Set(d.drive("in\\"), "note.txt", d.drive("enc\\"), "*.enc", true, false);
    Run();
    const fs::path cipher = d.host("enc/note.enc");
    const std::string wrong = WrongKeyThatDecryptsCleanly(cipher, d.host("scratch"));
    ASSERT_FALSE(wrong.empty()) << "no wrong key decrypted without complaint";
    d.file("in/note.txt", "the user's edited note");
    HoldKey(wrong);
    Set(d.drive("enc\\"), "note.enc", d.drive("in\\"), "*.txt", false, false);
    const QString text = Run();
    EXPECT_TRUE(text.contains("Verification failed: the decrypted file did not encrypt back to the "
                              "input (is the key right?).  The input file was kept.\n"
                              "              The existing file note.txt was left as it was.\n"))
        << text.toStdString();
    EXPECT_EQ(ReadAll(d.host("in/note.txt")), "the user's edited note");
    EXPECT_EQ(Tree("in").size(), 1u) << "no garbage left beside it";
    EXPECT_EQ(report->intNumFilesDone, 0);
}

// With subfolders, a folder that is not visited says so: a link to a
// folder (never followed) and a name the program cannot handle.
TEST_F(RunnerTest, FoldersThatAreNotVisitedGetALine) {
    d.file("t/a.txt", Prose(300));
    d.file("t/odd:name/b.txt", Prose(300));
    d.file("real/c.txt", Prose(300));
    fs::create_symlink(d.host("real"), d.host("t/linked"));
    Set(d.drive("t\\"), "*.txt", d.drive("t\\"), "*.txt", true, true, true);
    const QString text = Run();
    EXPECT_TRUE(text.contains("A link to a folder, not followed: " + Shown("t/linked") +
                              " (its files were not encrypted).\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Vorlix cannot handle the name of the folder " + Shown("t/odd:name") +
                              ": its files were not encrypted.\n"))
        << text.toStdString();
    EXPECT_EQ(ReadAll(d.host("real/c.txt")), Prose(300));
    EXPECT_EQ(ReadAll(d.host("t/odd:name/b.txt")), Prose(300));
    EXPECT_EQ(report->intNumFilesDone, 1);
}

// A file whose name differs only in letter case from the held keyfile is
// another file, and is encrypted.
TEST_F(RunnerTest, KeyfileIsKnownByTheFileItIs) {
    d.file("k/Key.txt", Prose(64));
    d.file("k/key.txt", "not the key");
    keys::KeyState &k = keys::TheKey();
    k.Source = keys::KeySource::Keyfile;
    const QByteArray keyfile = d.drive("k\\Key.txt").toUtf8();
    k.KeyfilePath.assign(reinterpret_cast<const uint8_t *>(keyfile.constData()),
                         size_t(keyfile.size()));
    Set(d.drive("k\\"), "*.txt", d.drive("k\\"), "*.txt", true, true);
    const QString text = Run();
    EXPECT_EQ(ReadAll(d.host("k/Key.txt")), Prose(64));
    EXPECT_NE(ReadAll(d.host("k/key.txt")), "not the key") << text.toStdString();
    EXPECT_EQ(report->intNumFilesDone, 1);
}

// The report without its folder's name and its timings.
std::vector<std::string> Lines(const QString &text, const std::string &folder) {
    std::vector<std::string> lines;
    std::istringstream in(text.toStdString());
    for (std::string line; std::getline(in, line);) {
        if (line.find("second") != std::string::npos) {
            continue;
        }
        for (size_t at; (at = line.find(folder + "/")) != std::string::npos;) {
            line.replace(at, folder.size() + 1, "F/");
        }
        lines.push_back(line);
    }
    return lines;
}

// Two files at a time give exactly what one at a time gives: the report in
// file order, every byte, and no other name, also where one file's
// temporary names are another's name, around a large file that runs alone,
// and with failures among them.
TEST_F(RunnerTest, TwoFilesAtATimeGiveWhatOneAtATimeGives) {
    const std::vector<std::pair<std::string, size_t>> files = {
        {"a", 3000}, {"a1", 700}, {"A12", 20000}, {"a2", 1},   {"b", 0},
        {"big", size_t(5) << 20}, {"c", 9000},   {"c1", 400}, {"d", 64},
    };
    std::vector<std::string> encrypted[2], decrypted[2];
    for (int run = 0; run < 2; ++run) {
        const vorlix::test::RunnerLanes lanes(run == 0 ? "1" : "2");
        const std::string dir = "w" + std::to_string(run);
        for (int i = 0; i < 30; ++i) {
            d.file(dir + "/m" + std::to_string(i), Prose(100 + size_t(i) * 977));
        }
        for (const auto &[name, length] : files) {
            d.file(dir + "/" + name, Prose(length));
        }
        const auto before = Tree(dir);
        const QString folder = d.drive(QString::fromStdString(dir) + "\\");
        Set(folder, "*", folder, "*", true, true);
        encrypted[run] = Lines(Run(), dir);
        EXPECT_EQ(report->intNumFilesDone, 38);
        for (const auto &[name, content] : before) {
            if (content.size() > 1) {
                EXPECT_EQ(Decrypted(d.host(dir + "/" + name), kKey), content) << name;
            }
        }
        // Back, with one file damaged: it fails alone.
        std::string damaged = ReadAll(d.host(dir + "/c1"));
        damaged.resize(damaged.size() / 2);
        d.file(dir + "/c1", damaged);
        Set(folder, "*", folder, "*", false, true);
        decrypted[run] = Lines(Run(), dir);
        auto after = Tree(dir);
        for (auto it = after.begin(); it != after.end();) {
            // The damaged file's partial plaintext, which its line names.
            if (before.count(it->first) == 0) {
                EXPECT_EQ(it->first.rfind("c1", 0), 0u) << it->first;
                it = after.erase(it);
            } else {
                ++it;
            }
        }
        EXPECT_NE(after["c1"], before.at("c1"));
        after["c1"] = before.at("c1");
        EXPECT_EQ(after, before);
    }
    EXPECT_EQ(encrypted[0], encrypted[1]);
    EXPECT_EQ(decrypted[0], decrypted[1]);
}

// A stop finishes the files in work and reports them, in order; every file
// is then either encrypted and reported, or untouched and not reported. One
// at a time, a stop at the first line finishes that file alone. On two
// lanes the case that matters is forced: the first file is held before its
// proof until files behind it are done (purged, their lines not yet
// written), and the stop comes then. The held file, the files done behind
// it and those still in work are finished and reported in file order; no
// file after them is begun.
TEST_F(RunnerTest, StopFinishesTheFilesInWork) {
    constexpr int kFiles = 40;
    const auto name = [](int i) { return "f" + std::to_string(i + 10); };
    const auto make = [&](const std::string &dir) {
        for (int i = 0; i < kFiles; ++i) {
            d.file(dir + "/" + name(i), Prose(2000 + size_t(i)));
        }
        const QString folder = d.drive(QString::fromStdString(dir) + "\\");
        Set(folder, "*", folder, "*", true, true);
    };
    std::vector<int> results;
    report->services.fileFinished = [&](int r, bool) { results.push_back(r); };
    // Every file reported is done, in file order, and the rest untouched.
    const auto judge = [&](const std::string &dir, const QString &text) {
        qsizetype at = -1;
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = dir + "/" + name(i);
            const QString shown = QString::fromStdString(name(i));
            if (size_t(i) < results.size()) {
                EXPECT_EQ(results[size_t(i)], kDone) << name(i);
                const qsizetype line = text.indexOf(shown);
                EXPECT_GT(line, at) << name(i) << " out of order";
                at = line;
                EXPECT_EQ(Decrypted(d.host(path), kKey), Prose(2000 + size_t(i))) << name(i);
            } else {
                EXPECT_EQ(ReadAll(d.host(path)), Prose(2000 + size_t(i))) << name(i);
                EXPECT_FALSE(text.contains(shown)) << name(i);
            }
        }
        EXPECT_EQ(Tree(dir).size(), size_t(kFiles)) << "a temporary or an original was left";
    };
    {
        const vorlix::test::RunnerLanes one("1");
        make("one");
        report->services.onYield = [&] { report->blnStop = true; };
        const QString text = Run();
        report->services.onYield = nullptr;
        EXPECT_EQ(results.size(), 1u) << text.toStdString();
        judge("one", text);
    }
    results.clear();
    const vorlix::test::RunnerLanes two("2");
    make("two");
    std::atomic<bool> release{false};
    std::atomic<int> begun{0}, purged{0};
    bool stopped = false;
    auto &seams = report->services.seams;
    seams.beforeCheck = [&](const QByteArray &result) {
        ++begun;
        // The first file's result is "f101": held until the stop.
        if (result.endsWith("/f101")) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!release.load() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    };
    seams.purgeFiles = [&](const QList<QByteArray> &hosts, int32_t value) {
        std::vector<bool> gone;
        for (const int16_t r : files::PurgeHostFiles(hosts, value)) {
            gone.push_back(r >= -3);
        }
        purged += int(hosts.size());
        return gone;
    };
    // On the calling thread, before each wait for the lanes.
    seams.beforeLaneWait = [&](const std::function<bool()> &) {
        if (!stopped && purged.load() >= 8) {
            stopped = true;
            report->blnStop = true;
            release = true;
        }
    };
    const QString text = Run();
    seams = {};
    ASSERT_TRUE(stopped) << "the files behind the first were never done";
    // Begun: the held file, those done behind it and those in work at the
    // stop; each of them, and no other, is reported.
    EXPECT_GT(begun.load(), 8);
    EXPECT_LT(begun.load(), kFiles);
    EXPECT_EQ(results.size(), size_t(begun.load())) << text.toStdString();
    judge("two", text);
}

} // namespace
} // namespace vorlix::runner::test
