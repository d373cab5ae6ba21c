// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the operation core on real trees: overlapping trees, links that
// lead nowhere, the lanes' last finish, a keyfile known by its bytes, an
// input that grows, the metadata a result takes in place, and the stop
// slot of a temporary being made.
#include "CoreTestSupport.h"

#include "FolderFiles.h"
#include "StopSignals.h"
#include "WorkSlot.h"

#include <QByteArray>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace vorlix::operation::test {
namespace {

struct stat Stat(const fs::path &p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

// An output tree that would read its own files again, or write over its
// input, is refused before anything is touched, naming both folders; the
// same folder (new files beside the inputs) is no overlap.
TEST_F(CoreTest, OverlappingTreesAreRefusedBeforeAnythingIsTouched) {
    d.file("P/src/sub/c.txt", Prose(900));
    d.file("P/src/src/sub/c.txt", Prose(1300));
    d.folder("P/src/out");
    const struct {
        const char *output;
        const char *says;
    } cases[] = {
        {"P\\", "lies inside the output folder"},
        {"", "lies inside the output folder"}, // the drive's root, an ancestor too
        {"P\\src\\out\\", "lies inside the input folder"},
        {"P\\src\\src\\", "lies inside the input folder"},
    };
    const auto before = Tree("P");
    for (const auto &c : cases) {
        Recorder events;
        Operation op = Op(QStringLiteral("P\\src\\"), QStringLiteral("*.*"), true,
                          QStringLiteral("x\\"), QStringLiteral("*.*"), true);
        op.outputFolder = d.drive(QString::fromLatin1(c.output));
        const RunSummary s = Run(op, events);
        EXPECT_TRUE(s.refused) << c.output;
        EXPECT_TRUE(s.message.contains(QLatin1String(c.says))) << s.message;
        EXPECT_TRUE(s.message.contains(d.shown(QStringLiteral("P/src")))) << s.message;
        EXPECT_TRUE(events.files.empty());
        EXPECT_EQ(Tree("P"), before) << c.output;
    }
    // A second path to the same folder is the same folder.
    d.folder("Pm");
    if (::mount(d.host("P").c_str(), d.host("Pm").c_str(), nullptr, MS_BIND, nullptr) == 0) {
        Recorder events;
        Operation op = Op(QStringLiteral("P\\src\\"), QStringLiteral("*.*"), true,
                          QStringLiteral("Pm\\"), QStringLiteral("*.*"), true);
        const RunSummary s = Run(op, events);
        ::umount(d.host("Pm").c_str());
        EXPECT_TRUE(s.refused) << "through a bind mount";
        EXPECT_TRUE(s.message.contains(QLatin1String("lies inside the output folder"))) << s.message;
        EXPECT_EQ(Tree("P"), before) << "through a bind mount";
    } else {
        std::printf("bind mounts need root here: that case was not run\n");
    }
    // Beside the inputs, each in its own folder: no overlap.
    Recorder events;
    const RunSummary s = Run(Op(QStringLiteral("P\\src\\"), QStringLiteral("*.txt"), true,
                                QStringLiteral("P\\src\\"), QStringLiteral("*.enc"), true),
                             events);
    EXPECT_FALSE(s.refused) << s.message;
    EXPECT_EQ(s.filesDone, 2) << events.all();
    EXPECT_EQ(Decrypted(d.host("P/src/src/sub/c.enc")), Prose(1300));
}

// A link that leads nowhere is a line of its own: the other files of its
// folder are done, in place and into another folder alike.
TEST_F(CoreTest, ADanglingLinkHidesNothing) {
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "into another folder");
        const std::string top = inPlace ? "a" : "b";
        d.file(top + "/one.txt", Prose(400));
        d.file(top + "/sub/two.txt", Prose(500));
        fs::create_symlink("nowhere", d.host(top + "/gone.txt"));
        fs::create_symlink("../missing", d.host(top + "/sub/also.txt"));
        d.folder("out");
        Recorder events;
        const QString in = QString::fromStdString(top) + QLatin1Char('\\');
        const RunSummary s = inPlace ? Run(Op(in, QStringLiteral("*.txt"), true, QString(),
                                              QString(), true),
                                           events)
                                     : Run(Op(in, QStringLiteral("*.txt"), true,
                                              QStringLiteral("out\\"), QStringLiteral("*.enc"),
                                              true),
                                           events);
        EXPECT_FALSE(s.refused) << s.message;
        EXPECT_EQ(s.filesDone, 2) << events.all();
        EXPECT_TRUE(events.failures.isEmpty()) << events.all();
        EXPECT_EQ(events.code(QStringLiteral("gone.txt")), kLinkNotFollowed);
        EXPECT_EQ(events.code(QStringLiteral("also.txt")), kLinkNotFollowed);
        const fs::path two = inPlace ? d.host("a/sub/two.txt") : d.host("out/sub/two.enc");
        EXPECT_EQ(Decrypted(two), Prose(500));
    }
}

// The last file on the lanes may finish between the look at the window and
// the wait: the wait still ends (it would never end, and one signal would do
// nothing, if the count it waits past were taken after the look).
TEST_F(CoreTest, TheLastLaneFileFinishingBeforeTheWaitEndsTheWait) {
    ::setenv("VORLIX_RUNNER_LANES", "2", 1);
    for (int i = 0; i < 5; ++i) {
        d.file("w/f" + std::to_string(i) + ".txt", Prose(2000 + 100 * i));
    }
    d.folder("o");
    CoreSeams seams;
    int waits = 0;
    seams.beforeLaneWait = [&waits](const std::function<bool()> &finished) {
        ++waits;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!finished() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    Recorder events;
    RunSummary s;
    {
        const vorlix::test::NoHang guard;
        s = Run(Op(QStringLiteral("w\\"), QStringLiteral("*.txt"), true, QStringLiteral("o\\"),
                   QStringLiteral("*.enc")),
                events, seams);
    }
    ::unsetenv("VORLIX_RUNNER_LANES");
    EXPECT_EQ(s.filesDone, 5) << events.all();
    EXPECT_GT(waits, 0) << "the lanes were not used";
}

// A keyfile that came through a pipe has no name to compare: the file in the
// folder that is the keyfile by its bytes (its first 64, or all of a shorter
// one, whatever zero bytes it holds) is never replaced; a file that merely
// begins like a short keyfile is no keyfile.
TEST_F(CoreTest, AKeyfileFromAPipeIsKnownByItsBytes) {
    std::string random;
    for (int i = 0; i < 64; ++i) {
        random += char(33 + (i * 37) % 200);
    }
    const struct {
        std::string keyfile;
    } cases[] = {
        {random + "and more bytes after the key"},
        {"my secret passphrase that is long enough\n"},
        {std::string("ab\0cdefghijklmnopqrstuvwxyz0123", 32)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyfile);
        d.file("k/my.key", c.keyfile);
        d.file("k/longer.key", c.keyfile.size() < 64 ? c.keyfile + "tail" : std::string("x"));
        d.file("k/letter.txt", Prose(3000));
        keys::KeyCandidate candidate;
        candidate.Source = keys::KeySource::Keyfile;
        candidate.KeyfileHead.assign(reinterpret_cast<const uint8_t *>(c.keyfile.data()),
                                     std::min<size_t>(64, c.keyfile.size()));
        candidate.KeyBytes = candidate.KeyfileHead;
        const QByteArray pipe = "/dev/fd/63";
        candidate.KeyfilePath.assign(reinterpret_cast<const uint8_t *>(pipe.data()),
                                     size_t(pipe.size()));
        keys::CommitKey(candidate);
        Recorder events;
        Run(Op(QStringLiteral("k\\"), QStringLiteral("*.*"), true), events);
        EXPECT_EQ(events.code(QStringLiteral("my.key")), kCurrentKeyfile) << events.all();
        EXPECT_EQ(ReadAll(d.host("k/my.key")), c.keyfile);
        if (c.keyfile.size() < 64) {
            EXPECT_EQ(events.code(QStringLiteral("longer.key")), kDone) << events.all();
        }
        EXPECT_EQ(Decrypted(d.host("k/letter.txt")), Prose(3000));
        fs::remove_all(d.host("k"));
    }
}

// A file that grows while it is read is told as changed (its new bytes are
// the user's), not as a failed proof; it is kept as it now is.
TEST_F(CoreTest, AFileThatGrowsWhileItIsReadIsToldAsChanged) {
    d.file("g/log.txt", Prose(6000));
    CoreSeams seams;
    seams.beforeCheck = [this](const QByteArray &) {
        std::ofstream(d.host("g/log.txt"), std::ios::app) << "one more line\n";
    };
    Recorder events;
    const RunSummary s = Run(Op(QStringLiteral("g\\"), QStringLiteral("*.txt"), true), events,
                             seams);
    EXPECT_EQ(events.code(QStringLiteral("log.txt")), kChangedWhileRead) << events.all();
    EXPECT_EQ(ReadAll(d.host("g/log.txt")), Prose(6000) + "one more line\n");
    EXPECT_EQ(Tree("g").size(), 1u) << "nothing left beside it";
    EXPECT_EQ(s.filesDone, 0);
}

// A file that another program saves under the name in the last moment
// before the original is set aside (an editor writes a new file and renames
// it over the old) is never purged: it goes back under its name untouched.
TEST_F(CoreTest, AFileSavedUnderTheNameJustBeforeTheMoveIsKept) {
    d.file("e/letter.txt", "version one, " + Prose(2000));
    CoreSeams seams;
    seams.beforeSetAside = [this](const QByteArray &) {
        d.file("e/letter.new", "version TWO, saved by the editor");
        fs::rename(d.host("e/letter.new"), d.host("e/letter.txt"));
    };
    Recorder events;
    const RunSummary s =
        Run(Op(QStringLiteral("e\\"), QStringLiteral("*.txt"), true), events, seams);
    EXPECT_EQ(events.code(QStringLiteral("letter.txt")), kChangedWhileRead) << events.all();
    EXPECT_EQ(ReadAll(d.host("e/letter.txt")), "version TWO, saved by the editor");
    EXPECT_EQ(Tree("e").size(), 1u) << "nothing left beside it";
    EXPECT_EQ(s.filesDone, 0);
}

// An ACL as the kernel stores it: the owner rw, user `user` r, the group r,
// mask r, others nothing.
std::string Acl(uint32_t user = 1) {
    const auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
        std::string e(8, '\0');
        std::memcpy(e.data(), &tag, 2);
        std::memcpy(e.data() + 2, &perm, 2);
        std::memcpy(e.data() + 4, &id, 4);
        return e;
    };
    const uint32_t version = 2, none = 0xFFFFFFFFu;
    std::string acl(4, '\0');
    std::memcpy(acl.data(), &version, 4);
    acl += entry(0x01, 6, none) + entry(0x02, 4, user) + entry(0x04, 4, none) +
           entry(0x10, 4, none) + entry(0x20, 0, none);
    return acl;
}

std::string Attribute(const fs::path &p, const char *name) {
    char value[256];
    const ssize_t n = ::getxattr(p.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, size_t(n));
}

// In place the result is the original in everything but its bytes: owner,
// group, mode, ACL, extended attributes and times, though it was made in a
// set-group-ID folder of another group. Giving files away needs root.
TEST_F(CoreTest, InPlaceTheResultTakesOwnerGroupAclAttributesModeAndTimes) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root gives a file to another owner";
    }
    d.file("m/plan.txt", Prose(2500));
    const fs::path file = d.host("m/plan.txt");
    ASSERT_EQ(::chown(d.host("m").c_str(), 0, 1), 0); // group daemon
    ASSERT_EQ(::chmod(d.host("m").c_str(), 02775), 0);
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    const std::string acl = Acl();
    const bool attributes =
        ::setxattr(file.c_str(), "user.origin", "scanner", 7, 0) == 0 &&
        ::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const struct timespec times[2] = {{1500000000, 0}, {1600000000, 123}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const struct stat before = Stat(file);
    Recorder events;
    const RunSummary s = Run(Op(QStringLiteral("m\\"), QStringLiteral("*.txt"), true), events);
    ASSERT_EQ(s.filesDone, 1) << events.all();
    const struct stat after = Stat(file);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the name";
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u) << "not the folder's group";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_mtim.tv_sec, 1600000000);
    EXPECT_EQ(after.st_mtim.tv_nsec, 123);
    if (attributes) {
        EXPECT_EQ(Attribute(file, "user.origin"), "scanner");
        EXPECT_EQ(Attribute(file, "system.posix_acl_access"), acl);
    }
    EXPECT_EQ(events.text(QStringLiteral("plan.txt")).count(QLatin1Char('\n')), 0)
        << "nothing to say: " << events.text(QStringLiteral("plan.txt"));
    EXPECT_EQ(Decrypted(file), Prose(2500));

    // A folder whose default ACL names a user, and an input without an ACL:
    // the result inherits nothing of it.
    d.file("n/q.txt", Prose(1800));
    const std::string inherited = Acl(65534);
    if (::setxattr(d.host("n").c_str(), "system.posix_acl_default", inherited.data(),
                   inherited.size(), 0) == 0) {
        ASSERT_EQ(::chmod(d.host("n/q.txt").c_str(), 0640), 0);
        Recorder more;
        ASSERT_EQ(Run(Op(QStringLiteral("n\\"), QStringLiteral("*.txt"), true), more).filesDone, 1)
            << more.all();
        EXPECT_EQ(Attribute(d.host("n/q.txt"), "system.posix_acl_access"), "(none)");
        EXPECT_EQ(Stat(d.host("n/q.txt")).st_mode & 07777, 0640u);
    }
}

// A run that writes in a folder and one that reads it exclude each other:
// readers take a shared lock, writers an exclusive one.
TEST_F(CoreTest, AWriterAndAReaderOfOneFolderExcludeEachOther) {
    d.file("s/a.txt", Prose(1500));
    d.folder("o");
    const auto tryRun = [&](const Operation &op) {
        Recorder events;
        return Run(op, events);
    };
    const Operation reader = Op(QStringLiteral("s\\"), QStringLiteral("*.txt"), true,
                                QStringLiteral("o\\"), QStringLiteral("*.enc"));
    const Operation writer = Op(QStringLiteral("s\\"), QStringLiteral("*.txt"), true);
    Operation check = writer;
    check.inPlace = false;
    check.checkOnly = true;
    {
        // Another run works in place in s.
        const Descriptor held(::open(d.host("s").c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
        const RunSummary s = tryRun(reader);
        EXPECT_TRUE(s.refused);
        EXPECT_TRUE(s.message.startsWith(QStringLiteral("Another Vorlix run is working in the "
                                                        "folder ") +
                                         d.shown(QStringLiteral("s"))))
            << s.message;
        EXPECT_TRUE(tryRun(check).refused);
        EXPECT_FALSE(fs::exists(d.host("o/a.enc")));
    }
    {
        // Another run reads s: an in-place run waits its turn, a second
        // reader does not.
        const Descriptor held(::open(d.host("s").c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_EQ(::flock(held.get(), LOCK_SH | LOCK_NB), 0);
        EXPECT_TRUE(tryRun(writer).refused);
        EXPECT_EQ(ReadAll(d.host("s/a.txt")), Prose(1500));
        EXPECT_FALSE(tryRun(reader).refused);
        EXPECT_EQ(Decrypted(d.host("o/a.enc")), Prose(1500));
    }
}

// A second signal while a file's temporary is being made waits until the
// slot names it, then removes it and ends the process: nothing is left.
TEST(StopSlot, ASecondSignalWhileTheTemporaryIsMadeLeavesNothing) {
    vorlix::test::TempFolder folder;
    const std::string temporary = (folder.path / "letter.txt1").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstallStopSignals("slot-test");
        const int slot = ReserveFile("letter.txt");
        // Both signals come before the file exists and before its slot
        // names it.
        ::raise(SIGTERM);
        ::raise(SIGTERM);
        const int fd = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0) {
            ::_exit(3);
        }
        FileInWork(slot, QByteArray::fromStdString(temporary), "letter.txt");
        ::_exit(4); // not reached: the abandoning happens in FileInWork
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_FALSE(fs::exists(temporary)) << "the temporary was left behind";
}

} // namespace
} // namespace vorlix::operation::test
