// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the file layer on a real file system: links, special files,
// modes, replacement and copies.
#include "safe_file.h"

#include "vorlix_test_support.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vorlix::safefile {
namespace {

namespace fs = std::filesystem;

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file,
// so a Read or chmod that follows sees the whole content. An existing file is emptied first, and a
// link would be followed.
void Write(const fs::path &p, const std::string &content) {
    std::ofstream(p, std::ios::binary) << content;
}

std::string Read(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Asks with lstat, so a link would give its own mode and not its target's. The mask 07777 keeps
// the setuid, setgid and sticky bits besides the permissions: a file left at 04600 does not pass
// for 0600. If lstat fails, the zeroed struct gives 0, which no test here expects.
mode_t Mode(const fs::path &p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Names in a folder, so that a test can see that no temporary file stayed.
std::set<std::string> Names(const fs::path &folder) {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(folder)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

using vorlix::test::FileSizeLimit;
using vorlix::test::NoHang;

// Gives a test one entry of every kind the file layer has to tell apart. "victim" shows whether
// something was written through "link", and "nowhere", which must stay missing, shows whether
// something was created through "dangling".
class SafeFile : public ::testing::Test {
protected:
    SafeFile() {
        Write(dir / "victim", "the victim's content");
        Write(dir / "input", "input bytes");
        fs::create_symlink(dir / "victim", dir / "link");
        fs::create_symlink(dir / "nowhere", dir / "dangling");
        fs::create_directory(dir / "folder");
        EXPECT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string s = (dir / "socket").string();
        // Copies at most one byte less than the field holds; as addr starts zeroed, the path stays
        // terminated. It is bind that creates the entry in the folder, so no listen is needed.
        std::strncpy(addr.sun_path, s.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    }
    ~SafeFile() override { ::close(socket_); }

    // Absolute names pass unchanged, so one table can hold both "/dev/zero" and names inside the
    // test's folder.
    std::string path(const char *name) const {
        return name[0] == '/' ? std::string(name) : (dir / name).string();
    }
    void ExpectVictimUntouched() {
        EXPECT_EQ(Read(dir / "victim"), "the victim's content");
        EXPECT_TRUE(fs::is_symlink(dir / "link"));
    }

    vorlix::test::TempFolder dir;
    int socket_ = -1;
};

TEST_F(SafeFile, InputsAreRegularFilesOrLinksToThem) {
    const NoHang guard;
    const struct {
        const char *name;
        int expected;
        const char *content;
    } cases[] = {
        {"input", 0, "input bytes"},
        {"link", 0, "the victim's content"}, // read through like the file
        {"missing", ENOENT, nullptr},
        {"dangling", ENOENT, nullptr},
        {"folder", EISDIR, nullptr},
        {"fifo", EPERM, nullptr}, // no writer: opening it would block
        {"socket", EPERM, nullptr},
        {"/dev/zero", EPERM, nullptr}, // would never end
        {"input/x", ENOTDIR, nullptr},
    };
    for (const auto &c : cases) {
        int fd = -1;
        // Both open_input and input_size run on every row and must give the same error, so that
        // asking for a size beforehand predicts whether the file can be opened.
        EXPECT_EQ(open_input(path(c.name).c_str(), fd), c.expected) << c.name;
        int64_t size = -1;
        EXPECT_EQ(input_size(path(c.name).c_str(), size), c.expected) << c.name;
        if (c.expected != 0) {
            EXPECT_EQ(fd, -1) << c.name;
            continue;
        }
        // For "link" this is 20, the length of the victim's content, and not the length of the
        // path stored in the link.
        EXPECT_EQ(size, int64_t(std::strlen(c.content))) << c.name;
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.name; // opened without, read with
        char buffer[64] = {};
        size_t got = 0;
        // The buffer is larger than either content, so the read has to stop at the end of the file
        // and report the true amount, 11 bytes for "input bytes".
        EXPECT_EQ(read_up_to(fd, buffer, sizeof buffer, got), 0);
        EXPECT_EQ(std::string(buffer, got), c.content) << c.name;
        close_input(fd);
        EXPECT_EQ(fd, -1);
    }
}

TEST_F(SafeFile, ReadingEndsWhenTheFileEndsNotByItsLength) {
    // /proc files say length 0 and yield text.
    int fd = -1;
    ASSERT_EQ(open_input("/proc/self/status", fd), 0);
    char buffer[65536];
    size_t got = 0;
    // A reader that took the reported length as its limit would stop at 0 bytes here, so
    // read_up_to has to go on until the system reports the end or the buffer is full.
    EXPECT_EQ(read_up_to(fd, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(buffer, 5), "Name:");
    close_input(fd);
}

TEST_F(SafeFile, OutputsAreNeverWrittenThroughLinksOrIntoSpecialFiles) {
    const NoHang guard;
    int input = -1;
    ASSERT_EQ(open_input(path("input").c_str(), input), 0);
    // A hard link is a second name for the same file, so comparing paths would not reveal it. The
    // open input is handed to create_output for this: emptying the output would destroy the bytes
    // still to be read.
    fs::create_hard_link(dir / "input", dir / "hardlink");
    const struct {
        const char *name;
        int expected;
    } cases[] = {
        {"link", ELOOP},
        {"dangling", ELOOP},
        {"folder", EISDIR},
        {"fifo", EPERM},
        {"socket", EPERM},
        {"/dev/null", EPERM},
        {"input", EPERM},
        {"hardlink", EPERM}, // the input itself
        {"no/such/folder", ENOENT},
    };
    for (const auto &c : cases) {
        int fd = -1;
        EXPECT_EQ(create_output(path(c.name).c_str(), fd, input), c.expected) << c.name;
        EXPECT_EQ(fd, -1) << c.name;
    }
    close_input(input);
    ExpectVictimUntouched();
    // Creating a file through "dangling" would make its target appear, even though the call
    // returned an error.
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(Read(dir / "input"), "input bytes");
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

TEST_F(SafeFile, OutputsAreEmptyAndOwnerOnly) {
    // The rows vary content and mode separately: an empty file that others can read, or one with
    // the setuid bit, must end at 0600 just as a full one does.
    const struct {
        const char *name;
        const char *content;
        mode_t mode;
    } existing[] = {
        {"old", "old plaintext, readable by all", 0644},
        {"empty, readable by all", "", 0644},
        {"empty, setuid", "", 04600},
        {"owner-only", "old plaintext", 0600},
    };
    for (const auto &e : existing) {
        Write(dir / e.name, e.content);
        ::chmod((dir / e.name).c_str(), e.mode);
    }
    // With no mask, the mode seen later is the one the code asked for. Under a mask of 077 a
    // careless request for 0666 would also end as 0600 and go unnoticed.
    const mode_t mask = ::umask(0);
    for (const char *name : {"old", "empty, readable by all", "empty, setuid", "owner-only", "new"}) {
        int fd = -1;
        ASSERT_EQ(create_output(path(name).c_str(), fd), 0) << name;
        // One comparison checks two things: the descriptor is open for writing alone, and the
        // non-blocking flag is off again before data is written.
        EXPECT_EQ(::fcntl(fd, F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_WRONLY) << name;
        EXPECT_EQ(write_all(fd, "abc", 3), 0);
        EXPECT_EQ(sync(fd), 0);
        EXPECT_EQ(close_output(fd), 0);
        // The new text is shorter than the old on purpose. Had "old" not been emptied, it would
        // now read "abc plaintext, readable by all".
        EXPECT_EQ(Read(dir / name), "abc") << name;
        EXPECT_EQ(Mode(dir / name), 0600u) << name;
    }
    ::umask(mask);
}

TEST_F(SafeFile, ReplaceWholeIsAtomic) {
    Write(dir / "setup.opn", "old setup");
    ::chmod((dir / "setup.opn").c_str(), 0644);
    EXPECT_EQ(replace_whole(path("setup.opn").c_str(), "new setup", 9), 0);
    EXPECT_EQ(Read(dir / "setup.opn"), "new setup");
    // The old file had 0644, so the replacement does not take over the mode of what it replaces.
    EXPECT_EQ(Mode(dir / "setup.opn"), 0600u);
    EXPECT_EQ(replace_whole(path("fresh").c_str(), "x", 1), 0);
    EXPECT_EQ(Read(dir / "fresh"), "x");

    // Taken after "fresh" exists, so a difference later can come only from the failing calls
    // below.
    const std::set<std::string> before = Names(dir.path);
    {
        // The disk fills up after 4 bytes of the temporary file.
        const FileSizeLimit limit(4);
        // The 14 bytes do not fit under the limit of 4, so the write fails before the new content
        // can take the old file's place. The inner block ends the limit before the test goes on.
        EXPECT_EQ(replace_whole(path("setup.opn").c_str(), "a longer setup", 14), EFBIG);
    }
    EXPECT_EQ(Read(dir / "setup.opn"), "new setup");
    EXPECT_EQ(Names(dir.path), before) << "a temporary file stayed";

    for (const char *name : {"link", "folder", "fifo"}) {
        EXPECT_NE(replace_whole(path(name).c_str(), "x", 1), 0) << name;
    }
    ExpectVictimUntouched();
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_EQ(Names(dir.path), before);
}

TEST_F(SafeFile, RenameReplacesALinkNotItsTarget) {
    Write(dir / "temp", "encrypted");
    // Renaming acts on the name itself: the link is dropped and "temp" takes its place, while the
    // file it pointed to is not opened at all.
    EXPECT_EQ(rename_replace(path("temp").c_str(), path("link").c_str()), 0);
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(Read(dir / "link"), "encrypted");
    EXPECT_EQ(Read(dir / "victim"), "the victim's content");
    EXPECT_FALSE(fs::exists(dir / "temp"));
    Write(dir / "temp", "x");
    EXPECT_EQ(rename_replace(path("temp").c_str(), path("folder").c_str()), EISDIR);
    // After a refused rename the source is still there with its content, so the caller can try
    // another name or delete it.
    EXPECT_EQ(Read(dir / "temp"), "x");
}

TEST_F(SafeFile, CopyRefusesItselfLinksAndSpecialFiles) {
    const NoHang guard;
    EXPECT_EQ(copy_file(path("input").c_str(), path("copy").c_str(), false), 0);
    EXPECT_EQ(Read(dir / "copy"), "input bytes");
    EXPECT_EQ(Mode(dir / "copy"), 0600u);
    // Without overwrite an existing target stays; with it, it is replaced.
    Write(dir / "copy", "kept");
    EXPECT_EQ(copy_file(path("input").c_str(), path("copy").c_str(), false), EEXIST);
    EXPECT_EQ(Read(dir / "copy"), "kept");
    EXPECT_EQ(copy_file(path("input").c_str(), path("copy").c_str(), true), 0);
    EXPECT_EQ(Read(dir / "copy"), "input bytes");

    fs::create_hard_link(dir / "input", dir / "hardlink");
    // The order of the checks shows in the two "link" rows: without overwrite a taken name is
    // reported first, as EEXIST, and with overwrite the link itself is refused, as ELOOP. The rows
    // with a bad source share the target "out", which must not exist afterwards.
    const struct {
        const char *from, *to;
        bool overwrite;
        int expected;
    } cases[] = {
        {"input", "input", true, EPERM},  {"input", "hardlink", true, EPERM},
        {"input", "link", true, ELOOP},   {"input", "link", false, EEXIST},
        {"fifo", "out", true, EPERM},     {"/dev/zero", "out", true, EPERM},
        {"missing", "out", true, ENOENT}, {"folder", "out", true, EISDIR},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(copy_file(path(c.from).c_str(), path(c.to).c_str(), c.overwrite), c.expected)
            << c.from << " -> " << c.to;
    }
    EXPECT_EQ(Read(dir / "input"), "input bytes");
    EXPECT_FALSE(fs::exists(dir / "out"));
    ExpectVictimUntouched();

    // A copy that fails halfway leaves no partial target.
    Write(dir / "big", std::string(100000, 'b'));
    {
        // The source of 100000 bytes is written before the limit begins. The copy then passes 1000
        // bytes and fails with a part already written, which is the state the clean-up has to
        // handle.
        const FileSizeLimit limit(1000);
        EXPECT_EQ(copy_file(path("big").c_str(), path("partial").c_str(), false), EFBIG);
    }
    EXPECT_FALSE(fs::exists(dir / "partial"));
}

TEST_F(SafeFile, OverwriteInPlaceOnlyOnRegularFiles) {
    int fd = -1;
    ASSERT_EQ(open_for_overwrite(path("input").c_str(), fd), 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_WRONLY);
    // Writes 2 bytes at offset 6, over the "by" of "bytes". The rest of the text stays, which also
    // shows that opening for overwrite does not empty the file.
    EXPECT_EQ(write_all_at(fd, "XY", 2, 6), 0);
    EXPECT_EQ(close_output(fd), 0);
    EXPECT_EQ(Read(dir / "input"), "input XYtes");
    const struct {
        const char *name;
        int expected;
    } cases[] = {{"link", ELOOP},
                 {"missing", ENOENT},
                 {"folder", EISDIR},
                 {"fifo", EPERM},
                 {"/dev/null", EPERM}};
    for (const auto &c : cases) {
        EXPECT_EQ(open_for_overwrite(path(c.name).c_str(), fd), c.expected) << c.name;
    }
    ExpectVictimUntouched();
}

TEST_F(SafeFile, CreateNewNeverTakesAnExistingName) {
    int fd = -1;
    // Here a taken name gives EEXIST whatever its kind, where create_output tells links and
    // special files apart. A dangling link counts as taken too, though its target is missing.
    for (const char *name : {"input", "link", "dangling", "fifo"}) {
        EXPECT_EQ(create_new(path(name).c_str(), fd), EEXIST) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    ASSERT_EQ(create_new(path("brand-new").c_str(), fd), 0);
    EXPECT_EQ(close_output(fd), 0);
    EXPECT_EQ(Mode(dir / "brand-new"), 0600u);
}

TEST(SafeFileOwnDescriptor, AnonymousFileInMemoryIsAnOutputAFifoIsNot) {
    const int memory = ::memfd_create("check", MFD_CLOEXEC);
    ASSERT_GE(memory, 0);
    ASSERT_EQ(::write(memory, "stale", 5), 5);
    // The name under /proc/self/fd is itself a link, yet it has to be accepted, unlike the links
    // in a folder. It leads to the same memory file through a new descriptor.
    const std::string path = "/proc/self/fd/" + std::to_string(memory);
    int fd = -1;
    ASSERT_EQ(create_output(path.c_str(), fd), 0);
    // Flushing it would do nothing; a file of /proc is no file in memory.
    EXPECT_TRUE(in_memory(fd));
    const int proc = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(in_memory(proc));
    ::close(proc);
    EXPECT_EQ(write_all(fd, "new", 3), 0);
    EXPECT_EQ(close_output(fd), 0);
    char back[8] = {};
    // Reads from offset 0 whatever the position of this descriptor, which the first write left at
    // 5. Without the emptying, 5 bytes would come back, "newle".
    EXPECT_EQ(::pread(memory, back, sizeof back, 0), 3); // emptied first, then written
    EXPECT_EQ(std::string(back, 3), "new");
    ::close(memory);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The write end of a pipe reached by this path is a fifo to the system, so it gets the same
    // EPERM as the named one in the folder tests.
    const std::string pipePath = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
    EXPECT_EQ(create_output(pipePath.c_str(), fd), EPERM);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

} // namespace
} // namespace vorlix::safefile
