// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli end to end: the built command on real temporary
// folders, files made by the program's runner and the reverse, a terminal
// for the typed key, and the pieces of the text front end.
#include "FilesTestSupport.h"

#include "Arguments.h"
#include "Csv.h"
#include "EngineBinding.h"
#include "KeyInput.h"
#include "KeyState.h"
#include "MainScreen.h"
#include "OperationFile.h"
#include "Output.h"
#include "Preflight.h"
#include "ReportRun.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <pty.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vorlix::cli::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

using vorlix::test::Prose;
using vorlix::test::ReadAll;

// A key as typed, and the same key as a keyfile would hold it.
const char kTypedKey[] = "correct horse battery staple 42";
// The typed form in capitals and without its four spaces: 27 characters, the size that a later
// test expects in the report line for this file.
const char kKeyfileText[] = "CORRECTHORSEBATTERYSTAPLE42";

// status stays -1 when the command did not exit normally, a value that none of the expected
// statuses has, so a crash fails the comparison.
struct Result {
    int status = -1;
    QString out, err;
};

// Gives each test a temporary folder of its own and runs the built command in it. Tests lay out
// files with file(), run cli(), then compare tree() snapshots, so that an unexpected change
// anywhere under the folder shows.
class CliTest : public ::testing::Test {
protected:
    CliTest() : root(dir.path) {}

    // An empty rel gives the root itself, which is how tree("") takes a snapshot of everything.
    fs::path host(const std::string &rel) const { return root / rel; }
    // An absolute path. Tests that pass a bare name such as key.txt instead rely on cli() running
    // the command in root.
    QString arg(const std::string &rel) const { return QString::fromStdString(host(rel).string()); }
    // How the program shows a folder of the test: its host path.
    QString shown(const std::string &rel) const { return arg(rel) + QLatin1Char('/'); }
    // The program's own (drive) form of a folder, as operation files hold it.
    QString drive(const std::string &rel) const {
        return QStringLiteral("C:") + arg(rel).replace(QLatin1Char('/'), QLatin1Char('\\')) +
               QLatin1Char('\\');
    }
    // Makes missing parent folders and replaces an existing file. The stream is a temporary, so it
    // is closed, and the content written out, before the next statement starts a command.
    void file(const std::string &rel, const std::string &content) const {
        fs::create_directories(host(rel).parent_path());
        std::ofstream(host(rel), std::ios::binary) << content;
    }
    // Maps relative path to content for regular files. Folders leave no entry, so a test that must
    // prove that no folder was made has to ask fs::exists as well.
    Tree tree(const std::string &rel) const {
        Tree t;
        for (const auto &e : fs::recursive_directory_iterator(host(rel))) {
            if (e.is_regular_file()) {
                t[fs::relative(e.path(), host(rel)).string()] = ReadAll(e.path());
            }
        }
        return t;
    }
    // Plain digits without grouping, while reports write 3,000 with a comma. It therefore matches
    // a report line only for files under 1,000 bytes.
    QString sizeOf(const std::string &rel) const {
        return QString::number(qulonglong(fs::file_size(host(rel))));
    }

    // Standard input is a pipe here, not a terminal, so a question that no option answers cannot
    // be answered by typing; the Terminal class further down covers that case. An empty cwd means
    // root.
    Result cli(const QStringList &arguments, const QByteArray &input = QByteArray(),
               const fs::path &cwd = fs::path()) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Fixes the digit grouping and message language, on which the exact text comparisons
        // depend.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // The pipe keyfile's bounded wait, shortened for tests.
        env.insert(QStringLiteral("VORLIX_CLI_TEST_PIPE_WAIT_MS"), QStringLiteral("300"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString((cwd.empty() ? root : cwd).string()));
        p.start(QStringLiteral(VORLIX_CLI), arguments);
        EXPECT_TRUE(p.waitForStarted());
        p.write(input);
        // Closing the channel gives the command its end of input. Without it a command that reads
        // standard input to the end would wait until the time limit below.
        p.closeWriteChannel();
        // The limit turns a command that hangs into a failed expectation instead of a test run
        // that stands still.
        EXPECT_TRUE(p.waitForFinished(120000));
        Result r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Declared before root because members are initialised in this order and root is copied from
    // dir.path.
    vorlix::test::TempFolder dir;
    fs::path root;
};

// A text that ends with a line feed gives an empty last element; WithoutDate counts on it.
QStringList Lines(const QString &text) {
    return text.split(QLatin1Char('\n'));
}

// ------------------------------------------------------------ operations

TEST_F(CliTest, NewFiles_encryptThenDecrypt_roundTripWithReportLines) {
    // Two files match *.txt and one does not. Their sizes add up to 800 bytes, from which the
    // total in the report follows.
    file("in/a.txt", Prose(500));
    file("in/b.txt", Prose(300));
    file("in/notes.doc", Prose(400));
    file("key.txt", kKeyfileText);

    const Result enc = cli({"encrypt", "--files", "*.txt", "--output-files", "*.enc", "--keyfile",
                            "key.txt", "--yes", arg("in")});
    ASSERT_EQ(enc.status, kAllDone) << enc.err;
    // The heading, the blank lines and the totals stand at fixed places, but the two file lines
    // may come in either order, so those are searched for instead of indexed.
    const QStringList lines = Lines(enc.out);
    EXPECT_EQ(lines[0], QStringLiteral("Encrypting *.txt in ") + shown("in"));
    // The file system's order, not sorted.
    EXPECT_TRUE(lines.contains(QStringLiteral("a.txt         500 bytes   -> a.enc  ") +
                               sizeOf("in/a.enc") + QStringLiteral(" bytes")))
        << enc.out;
    EXPECT_TRUE(lines.contains(QStringLiteral("b.txt         300 bytes   -> b.enc  ") +
                               sizeOf("in/b.enc") + QStringLiteral(" bytes")))
        << enc.out;
    // Index 3 is the first line after the heading and the two file lines. The total is 800 / 1024
    // = 0.78 KB.
    EXPECT_EQ(lines.mid(3, 6),
              QStringList({"", "", "Number of files processed: 2", "Number of files encrypted: 2",
                           "Total KB encrypted: 0.78", ""}));
    // notes.doc lies outside the specification, so no output may exist for it.
    EXPECT_FALSE(fs::exists(host("in/notes.enc")));
    // The key's description and the confirmation belong on standard error; standard output is left
    // to the report.
    EXPECT_TRUE(enc.err.contains("Key: (text key in keyfile, checksum = ")) << enc.err;
    EXPECT_TRUE(enc.err.contains(QStringLiteral("Encrypting *.txt in the folder ") + shown("in") +
                                 " (2 files) .  The output files are specified as *.enc in the "
                                 "same folder\nPerform this encryption operation? Yes\n"))
        << enc.err;

    // The typed key, with other spacing and case, is the keyfile's key.
    fs::create_directories(host("out"));
    // Decrypts with the typed form into another folder, so the originals in the input folder
    // cannot be mistaken for restored files.
    const Result dec = cli({"decrypt", "--files", "*.enc", "--output-folder", arg("out"),
                            "--output-files", "*.txt", "--key-stdin", "--yes", arg("in")},
                           QByteArray(kTypedKey) + "\n");
    ASSERT_EQ(dec.status, kAllDone) << dec.err;
    // Comparing the whole tree proves both the contents and that nothing else was written to the
    // output folder.
    EXPECT_EQ(tree("out"), Tree({{"a.txt", Prose(500)}, {"b.txt", Prose(300)}}));
    EXPECT_TRUE(dec.err.contains("Key: (keyboard entry, checksum = ")) << dec.err;
    EXPECT_TRUE(dec.out.startsWith(QStringLiteral("Decrypting *.enc in ") + shown("in") + "\n"));
}

// Covers replacement in place over three folder levels, with one file that the specification
// leaves out.
TEST_F(CliTest, InPlaceWithSubfolders_encryptThenDecrypt_restoresTheTree) {
    file("top/a.txt", Prose(700));
    file("top/sub/b.txt", Prose(2000));
    file("top/sub/deeper/c.txt", "short one\n");
    file("top/sub/keep.dat", Prose(100));
    file("key.txt", kKeyfileText);
    // The snapshot that the decryption at the end has to reproduce byte for byte.
    const Tree original = tree("top");

    const Result enc = cli({"encrypt", "--files", "*.txt", "--in-place", "--subfolders",
                            "--keyfile", "key.txt", "--yes", arg("top")});
    ASSERT_EQ(enc.status, kAllDone) << enc.err << enc.out;
    const Tree encrypted = tree("top");
    // An equal number of files shows that outputs replaced the inputs and that no temporary file
    // stayed behind.
    ASSERT_EQ(encrypted.size(), original.size());
    for (const char *name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt"}) {
        EXPECT_NE(encrypted.at(name), original.at(name)) << name;
    }
    // keep.dat does not match *.txt and has to come through unchanged.
    EXPECT_EQ(encrypted.at("sub/keep.dat"), original.at("sub/keep.dat"));
    // Each folder that holds a matching file gets a heading of its own in the report.
    for (const char *folder : {"top", "top/sub", "top/sub/deeper"}) {
        EXPECT_TRUE(enc.out.contains(QStringLiteral("Encrypting *.txt in ") + shown(folder) + "\n"))
            << folder << "\n"
            << enc.out;
    }
    // In place there is no output name between the arrow and the size, unlike the line for a new
    // output file.
    EXPECT_TRUE(enc.out.contains(QStringLiteral("a.txt         700 bytes   -> ") +
                                 sizeOf("top/a.txt") + " bytes\n"))
        << enc.out;
    EXPECT_TRUE(enc.out.contains("Number of files encrypted: 3\n"));

    // Encrypted with the keyfile and decrypted with the typed key, so the round trip also shows
    // that the two forms give one key.
    const Result dec = cli({"decrypt", "--files", "*.txt", "--in-place", "--subfolders",
                            "--key-stdin", "--yes", arg("top")},
                           QByteArray(kTypedKey) + "\n");
    ASSERT_EQ(dec.status, kAllDone) << dec.err << dec.out;
    EXPECT_EQ(tree("top"), original);
}

// A wrong key has to leave three things as they were: the ciphertext, the original beside it, and
// the absence of an output file.
TEST_F(CliTest, WrongKey_failsTheFile_keepsTheCiphertext_exitsOne) {
    file("in/letter.txt", Prose(3000));
    file("key.txt", kKeyfileText);
    ASSERT_EQ(cli({"encrypt", "--files", "*.txt", "--output-files", "*.enc", "--keyfile", "key.txt",
                   "--yes", arg("in")})
                  .status,
              kAllDone);
    // Taken before the failing run, to be compared with the file afterwards.
    const std::string ciphertext = ReadAll(host("in/letter.enc"));

    // The wrong key has 22 characters without its spaces, inside the range of 16 to 64, so it is
    // accepted as a key and the failure comes from the file.
    const Result r =
        cli({"decrypt", "--output-files", "*.dec", "--key-stdin", "--yes", arg("in/letter.enc")},
            "an entirely different key\n");
    EXPECT_EQ(r.status, kNotAll);
    // Either wording is accepted, because the point at which the wrong key is noticed decides
    // which one appears.
    EXPECT_TRUE(r.out.contains("Decryption key is incorrect or ciphertext is corrupt.") ||
                r.out.contains("Ciphertext is corrupt or decryption key is incorrect."))
        << r.out;
    // The totals are still printed after a failure, with the failed file not counted as decrypted.
    EXPECT_TRUE(r.out.contains("Number of files decrypted: 0")) << r.out;
    EXPECT_EQ(ReadAll(host("in/letter.enc")), ciphertext);
    EXPECT_EQ(ReadAll(host("in/letter.txt")), Prose(3000));
    // A failed decryption may not leave a partial output under the final name.
    EXPECT_FALSE(fs::exists(host("in/letter.dec")));
}

// Plain prose under the name of an encrypted file brings up the Anomaly question, which
// --decrypt-anyway turns from No to Yes.
TEST_F(CliTest, FileThatLooksUnencrypted_isSkipped_unlessDecryptAnyway) {
    file("in/one.enc", Prose(600));
    file("in/two.enc", Prose(900));
    file("key.txt", kKeyfileText);
    const Tree before = tree("in");

    const Result skip = cli({"decrypt", "--files", "*.enc", "--output-files", "*.txt", "--keyfile",
                             "key.txt", "--yes", arg("in")});
    EXPECT_EQ(skip.status, kNotAll);
    // One question for each of the two files, and both are answered No without waiting for input.
    EXPECT_EQ(skip.err.count("Anomaly: This file appears NOT to be encrypted?\n"
                             "Attempt to decrypt it anyway? No\n"),
              2)
        << skip.err;
    // Asked after the first file only: the last one has nothing after it.
    EXPECT_EQ(skip.err.count("Abort?: Abort this decryption operation? No\n"), 1) << skip.err;
    // A skipped file keeps its size column and shows the reason in place of the output name.
    EXPECT_TRUE(skip.out.contains("one.enc       600 bytes   skipped (file seems not encrypted)\n"))
        << skip.out;
    EXPECT_TRUE(skip.out.contains("two.enc       900 bytes   skipped (file seems not encrypted)\n"))
        << skip.out;
    // Skipping writes nothing, not even an empty output file.
    EXPECT_EQ(tree("in"), before);

    // Names one file through --files, so the answer Yes is tested on its own and no Abort question
    // comes between.
    const Result anyway = cli({"decrypt", "--files", "one.enc", "--output-files", "*.txt",
                               "--keyfile", "key.txt", "--yes", "--decrypt-anyway", arg("in")});
    EXPECT_EQ(anyway.status, kNotAll); // it is not a ciphertext after all
    EXPECT_TRUE(anyway.err.contains("Attempt to decrypt it anyway? Yes\n")) << anyway.err;
    // With the answer Yes the file is really tried, so its line has to show a result of the engine
    // and not the skip.
    EXPECT_FALSE(anyway.out.contains("skipped")) << anyway.out;
}

// Several kinds of failure, each beside files that are handled normally: one failure decides the
// exit status but does not stop the others.
TEST_F(CliTest, OneFileFailing_amongGoodOnes_exitsOne) {
    file("in/good.txt", Prose(800));
    file("in/empty.txt", "");
    file("in/tool.exe", Prose(500));
    // The keyfile lies inside the folder being encrypted, so *.* matches it too.
    file("in/key.txt", kKeyfileText);
    // The keyfile, named relative to the current folder, is known as the
    // key's file and never encrypted in place.
    const Result r = cli(
        {"encrypt", "--files", "*.*", "--in-place", "--keyfile", "in/key.txt", "--yes", arg("in")});
    // Three of the four files are not encrypted, and any one of them is enough for this status.
    EXPECT_EQ(r.status, kNotAll) << r.err;
    EXPECT_TRUE(r.out.contains("key.txt       27 bytes   This is the current keyfile.  Encryption "
                               "not performed.\n"))
        << r.out;
    // Had the keyfile been encrypted in place, the key to the other files would have been lost
    // with it.
    EXPECT_EQ(ReadAll(host("in/key.txt")), kKeyfileText);
    // An empty file has no size column; the reason follows the name directly.
    EXPECT_TRUE(r.out.contains("empty.txt     This file is empty (0 bytes).\n")) << r.out;
    EXPECT_TRUE(r.out.contains("tool.exe      500 bytes   Vorlix does not encrypt-in-place files "
                               "with extension \"exe\".\n"))
        << r.out;
    // good.txt proves that the run carried on past the files that it could not encrypt.
    EXPECT_TRUE(r.out.contains(QStringLiteral("good.txt      800 bytes   -> ") +
                               sizeOf("in/good.txt") + " bytes\n"))
        << r.out;
    EXPECT_NE(ReadAll(host("in/good.txt")), Prose(800));
    EXPECT_EQ(ReadAll(host("in/tool.exe")), Prose(500));

    // Too small to be a ciphertext.
    file("small/x.enc", "ab");
    // Two bytes are below the limit of three that a ciphertext needs, so the line gives the reason
    // without a size.
    const Result small = cli({"decrypt", "--files", "*.enc", "--output-files", "*.txt", "--keyfile",
                              "in/key.txt", "--yes", arg("small")});
    EXPECT_EQ(small.status, kNotAll);
    EXPECT_TRUE(
        small.out.contains("x.enc         This file is too small to have been Vorlix-encrypted.\n"))
        << small.out;

    // A name that the program cannot handle is left as it is, and said.
    file("colon/10:30.txt", Prose(300));
    // A usable file beside the one with the colon, so that the folder has something to encrypt.
    file("colon/notes.txt", Prose(300));
    const Result colon = cli({"encrypt", "--files", "*.txt", "--in-place", "--keyfile",
                              "in/key.txt", "--yes", arg("colon")});
    EXPECT_EQ(colon.status, kNotAll);
    // A colon cannot be part of a name in the drive form that the program uses, so the file is
    // reported and not opened.
    EXPECT_TRUE(colon.out.contains("10:30.txt     Encryption not performed: ")) << colon.out;
    EXPECT_EQ(ReadAll(host("colon/10:30.txt")), Prose(300));

    // Named one by one: a name the program cannot handle, a missing file, a
    // link; each gets its line, the others are done, and the status is 1.
    file("named/ok.txt", Prose(300));
    // The link points to a file that is itself in the list, so following it would handle ok.txt
    // twice.
    std::filesystem::create_symlink(host("named/ok.txt"), host("named/link.txt"));
    // The three unusable names come before the good one, which shows that the list is worked
    // through to its end.
    const Result named =
        cli({"encrypt", "--in-place", "--keyfile", "in/key.txt", "--yes", arg("colon/10:30.txt"),
             arg("named/missing.txt"), arg("named/link.txt"), arg("named/ok.txt")});
    EXPECT_EQ(named.status, kNotAll) << named.err;
    EXPECT_TRUE(named.out.contains("10:30.txt     Encryption not performed: ")) << named.out;
    EXPECT_TRUE(named.out.contains("missing.txt   Input file not found.\n")) << named.out;
    // Standard error names the file by its full path, while the report line shows the bare name.
    EXPECT_TRUE(named.err.contains(QStringLiteral("vorlix-cli: ") + shown("named") +
                                   "missing.txt: Input file not found.\n"))
        << named.err;
    EXPECT_TRUE(named.out.contains("link.txt      A symbolic link, which Vorlix never follows.  "
                                   "Encryption not performed.\n"))
        << named.out;
    // The good file was encrypted although the PATHs before it failed.
    EXPECT_NE(ReadAll(host("named/ok.txt")), Prose(300));
    // The link must still be a link: writing an output over its name would have replaced it with a
    // regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(host("named/link.txt")));
    // Even when no file at all is left to handle, a missing file is a failure of the run with
    // status 1, not a refusal with status 2.
    const Result none = cli(
        {"encrypt", "--in-place", "--keyfile", "in/key.txt", "--yes", arg("named/missing.txt")});
    EXPECT_EQ(none.status, kNotAll) << none.err;
    EXPECT_TRUE(none.out.contains("missing.txt   Input file not found.\n")) << none.out;
}

// Every refusal: exit status 2, the message on standard error, no file
// touched, nothing on standard output.
TEST_F(CliTest, Refusals_beforeAnyFileIsTouched) {
    // The folder has two matching files and a subfolder, while empty/sub has neither matches nor
    // subfolders; the two "no matching files" messages differ by that.
    file("in/a.txt", Prose(500));
    file("in/b.txt", Prose(500));
    file("in/sub/c.txt", Prose(500));
    file("empty/sub/x.doc", "x");
    file("key.txt", kKeyfileText);
    // Fifteen characters with its spaces, one below the smallest keyfile allowed.
    file("short.key", "only 15 chars!!");
    file("op.opn", "not an operation file\n");
    // One refused command line. message has to occur in standard error; absent, when it is not
    // empty, must not occur there, which pins down which of two possible errors is reported first.
    struct Case {
        QStringList arguments;
        QByteArray input;
        QString message;
        QString absent; // a message that must not come
    };
    const QString in = arg("in");
    // Joined to most of the argument lists, so that a case fails for its own reason and not for a
    // missing key.
    const QStringList key = {"--keyfile", "key.txt"};
    // Some inputs sit right at a limit. "abc defgh ijklmno" is 17 characters long but has 15
    // without its spaces, which is too few; 65 letters are one too many. The Greek letter has no
    // Windows-1252 code. x.enc has no wildcard, so a.txt and b.txt would both become x.enc. The
    // case without key and without output has to name the key first.
    const QList<Case> cases = {
        {{"encrypt", "--files", "*.txt", "--output-files", "*.enc", "--yes", in},
         {},
         "Encryption key not specified: Please specify the encryption key.\n",
         {}},
        {{"decrypt", "--files", "*.txt", "--output-files", "*.enc", "--yes", in},
         {},
         "Decryption key not specified: Please specify the decryption key.\n",
         {}},
        // A missing key is reported before a missing output.
        {{"encrypt", "--files", "*.txt", "--yes", in},
         {},
         "Please specify the encryption key.",
         "Output file(s) not specified."},
        {QStringList{"encrypt", "--files", "*.txt", "--yes", in} + key,
         {},
         "Error: Output file(s) not specified.\n",
         {}},
        {QStringList{"encrypt", "--files", "*.txt", "--output-files", "*.enc", in} + key,
         {},
         "Perform this encryption operation? No\n",
         {}},
        {QStringList{"encrypt", "--files", "*.txt", "--output-files", "x.enc", "--yes", in} + key,
         {},
         "Error: Output file specification \"x.enc\" produces duplicate output filenames!\n",
         {}},
        {QStringList{"encrypt", "--files", "*.doc", "--in-place", "--yes", in} + key,
         {},
         "Nothing to do: The input folder contains no matching files.\n",
         {}},
        {QStringList{"encrypt", "--files", "*.txt", "--in-place", "--yes", arg("empty/sub")} + key,
         {},
         "Empty folder: The input folder contains no matching files and no subfolders.\n",
         {}},
        {{"encrypt", "--files", "*.txt", "--in-place", "--keyfile", "short.key", "--yes", in},
         {},
         " is not a suitable keyfile.\n",
         "Please specify"},
        {{"encrypt", "--files", "*.txt", "--in-place", "--keyfile", "nothere.key", "--yes", in},
         {},
         " does not exist.\n",
         {}},
        {{"encrypt", "--files", "*.txt", "--in-place", "--key-stdin", "--yes", in},
         "abc defgh ijklmno\n",
         "a key has 16 to 64 characters",
         {}},
        {{"encrypt", "--files", "*.txt", "--in-place", "--key-stdin", "--yes", in},
         QByteArray(65, 'k') + "\n",
         "a key has 16 to 64 characters",
         {}},
        {{"encrypt", "--files", "*.txt", "--in-place", "--key-stdin", "--yes", in},
         "sixteen characters and \xCE\xA9\n",
         "keys hold the characters of Windows-1252 only",
         {}},
        {QStringList{"run", "--yes", arg("op.opn")} + key,
         {},
         "Error: Error when attempting to load setup from file ",
         {}},
        {{"encrypt", "--key", "secret", in},
         {},
         "the key is never taken from the command line",
         {}},
        {{"encrypt", "--files", "*.txt", "--yes", "--bogus", in},
         {},
         "unknown option --bogus\n",
         {}},
        {{"encrypt", "--files", "*.txt", "--yes"}, {}, "encrypt takes one PATH", {}},
        {{"encrypt", in}, {}, "is a folder: name its files with --files", {}},
        {QStringList{"encrypt", "--files", "*.txt", "--key-stdin", in} + key,
         {},
         "--keyfile and --key-stdin cannot go together",
         {}},
        {QStringList{"encrypt", "--files", "*.txt", "--in-place", "--output-files", "*.x", in} +
             key,
         {},
         "--in-place replaces the input files",
         {}},
        {QStringList{"run", "--files", "*.txt", arg("op.opn")} + key,
         {},
         "run takes its files from the operation file",
         {}},
        {{"frobnicate", in}, {}, "unknown command 'frobnicate'", {}},
    };
    // A snapshot of the whole root, so that damage to the keyfiles or the operation file would
    // show as well.
    const Tree before = tree("");
    for (const Case &c : cases) {
        const Result r = cli(c.arguments, c.input);
        const QString name = c.arguments.join(QLatin1Char(' '));
        EXPECT_EQ(r.status, kRefused) << name << "\n" << r.err;
        EXPECT_TRUE(r.err.contains(c.message)) << name << "\n" << r.err;
        // Looked at only for the cases that name such a text, since an empty text is contained in
        // every string.
        if (!c.absent.isEmpty()) {
            EXPECT_FALSE(r.err.contains(c.absent)) << name << "\n" << r.err;
        }
        // Scripts may read standard output as the report, so a refusal leaves it empty.
        EXPECT_TRUE(r.out.isEmpty()) << name << "\n" << r.out;
    }
    // One comparison after the loop is enough, because no case is expected to change a file that a
    // later case would put back.
    EXPECT_EQ(tree(""), before);
}

// Builds the setup record as the program does and saves it with the program's own function, then
// runs it by name through the command.
TEST_F(CliTest, OperationFileSavedByTheProgram_runs) {
    file("set/a.txt", Prose(900));
    file("set/b.log", Prose(300));
    file("key.txt", kKeyfileText);
    operation::SetupRecord s;
    s.blnEncrypt = true;
    // The output gets names of its own; with this flag on, the input files themselves would be
    // replaced.
    s.blnOutputFilesSame = false;
    s.blnSubdirectories = false;
    // Operation files hold the drive form with backslashes, not the host path that the command
    // line takes.
    s.astrDirpath[operation::kInput] = s.astrDirpath[operation::kOutput] = drive("set");
    s.astrFilespec[operation::kInput] = QStringLiteral("*.txt");
    s.astrFilespec[operation::kOutput] = QStringLiteral("*.vx");
    ASSERT_TRUE(operation::SaveSetupFile(arg("enc.opn"), QStringLiteral("1.01"), s));

    // enc.opn is given as a relative name and found in root, while the folders inside it are
    // absolute.
    const Result r = cli({"run", "--keyfile", "key.txt", "--yes", "enc.opn"});
    ASSERT_EQ(r.status, kAllDone) << r.err;
    EXPECT_TRUE(r.out.contains(QStringLiteral("a.txt         900 bytes   -> a.vx  ") +
                               sizeOf("set/a.vx") + " bytes\n"))
        << r.out;
    // b.log does not match the *.txt of the saved setup, so it gets no output.
    EXPECT_FALSE(fs::exists(host("set/b.vx")));

    // And back, with a command of its own.
    fs::remove(host("set/a.txt"));
    // The operation file's output is read back by an ordinary decrypt, which shows that both ways
    // of starting use the same format and key.
    const Result back = cli({"decrypt", "--files", "*.vx", "--output-files", "*.txt", "--keyfile",
                             "key.txt", "--yes", arg("set")});
    ASSERT_EQ(back.status, kAllDone) << back.err;
    // The original was removed first, so this content can only come from the decryption.
    EXPECT_EQ(ReadAll(host("set/a.txt")), Prose(900));
}

// Sets up one plain file, one too short to be measured, one in a subfolder and one that is really
// encrypted, then checks the layout of the listing line by line.
TEST_F(CliTest, Randomness_listsTheSetWithTheMarkOfEncryptedFiles) {
    file("r/plain.txt", Prose(600));
    file("r/tiny.txt", "ten bytes!");
    file("r/sub/deep.txt", Prose(300));
    file("key.txt", kKeyfileText);
    // An output name without a wildcard is allowed here because a single file is encrypted.
    ASSERT_EQ(cli({"encrypt", "--output-files", "secret.enc", "--keyfile", "key.txt", "--yes",
                   arg("r/plain.txt")})
                  .status,
              kAllDone);
    // The size depends on the encryption, so it is read from the file and not written into the
    // pattern.
    const std::string secret = std::to_string(fs::file_size(host("r/secret.enc")));

    const Result r = cli({"randomness", "--subfolders", arg("r")});
    ASSERT_EQ(r.status, kAllDone) << r.err;
    // Matches whole lines: the pattern has to start at the beginning of the text or after a line
    // feed, and end with one. A text in the middle of a line does not count.
    const auto has = [&](const std::string &pattern) {
        return QRegularExpression(QString::fromStdString("(^|\n)" + pattern + "\n"))
            .match(r.out)
            .hasMatch();
    };
    // The folder's path is escaped because its dots and other signs would otherwise act as pattern
    // characters.
    EXPECT_TRUE(has(QRegularExpression::escape(shown("r")).toStdString())) << r.out;
    EXPECT_TRUE(has(QRegularExpression::escape(shown("r/sub")).toStdString())) << r.out;
    EXPECT_TRUE(has("0\\.\\d\\d\\d   plain\\.txt \\(600 bytes\\)   ")) << r.out;
    // The star marks the file as encrypted; plain.txt has spaces there. The first digit may be 0
    // or 1, since the measure can round up to 1.
    EXPECT_TRUE(has("[01]\\.\\d\\d\\d \\* secret\\.enc \\(" + secret + " bytes\\)   ")) << r.out;
    // Ten bytes are too few to measure, so blanks fill the columns of the number and the mark and
    // the names stay aligned.
    EXPECT_TRUE(has("        tiny\\.txt \\(10 bytes\\)   ")) << r.out;
    EXPECT_TRUE(has("0\\.\\d\\d\\d   deep\\.txt \\(300 bytes\\)   ")) << r.out;
    // plain.txt, secret.enc, tiny.txt and deep.txt make four; the file that was too short is
    // counted too.
    EXPECT_TRUE(r.out.contains("\nNumber of files processed: 4\n")) << r.out;

    // A specification that matches nothing is a refusal, with the message on standard error and an
    // empty report.
    const Result none = cli({"randomness", "--files", "*.doc", arg("r")});
    EXPECT_EQ(none.status, kRefused);
    EXPECT_EQ(none.err, QStringLiteral("Randomness report: There are no files in ") + shown("r") +
                            " matching *.doc.\n");
    EXPECT_TRUE(none.out.isEmpty());
}

// Writes to /dev/full fail for want of space, which gives a reliable write error on the chosen
// stream without filling a disk.
TEST_F(CliTest, WriteErrors_onEitherStream_failTheCommandWithOneLine) {
    file("w/a.txt", Prose(400));
    file("key.txt", kKeyfileText);
    // The command with standard output, or standard error, on a full device.
    const auto onFullDevice = [&](const QStringList &arguments, bool output) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(root.string()));
        // One stream goes to the full device while the other is still captured, so the test can
        // read what the command said about the loss.
        if (output) {
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
        } else {
            p.setStandardErrorFile(QStringLiteral("/dev/full"));
        }
        p.start(QStringLiteral(VORLIX_CLI), arguments);
        EXPECT_TRUE(p.waitForStarted());
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000));
        Result r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    };
    // The system's text for a full device. The comparisons below take it as the whole of standard
    // error, or as its end.
    const QString line = "vorlix-cli: cannot write to standard output: No space left on device\n";

    const Result list = onFullDevice({"randomness", arg("w")}, true);
    EXPECT_EQ(list.status, kNotAll);
    // Equality, not just containment: the error is said once, however many report lines were lost.
    EXPECT_EQ(list.err, line);
    // Even a command that reads no files has to fail when its one line of output is lost.
    const Result version = onFullDevice({"--version"}, true);
    EXPECT_EQ(version.status, kNotAll);
    EXPECT_EQ(version.err, line);
    // The files are done; the report that was lost makes it a failure.
    const Result enc = onFullDevice(
        {"encrypt", "--output-files", "*.enc", "--keyfile", "key.txt", "--yes", arg("w/a.txt")},
        true);
    EXPECT_EQ(enc.status, kNotAll);
    // Key and confirmation messages come before it, so here the line is looked for at the end.
    EXPECT_TRUE(enc.err.endsWith(line)) << enc.err;
    EXPECT_EQ(enc.err.count(line), 1) << enc.err;
    // The encrypted file stays: losing the report does not undo work already done.
    EXPECT_TRUE(fs::exists(host("w/a.enc")));
    // Messages that cannot be written: the report is there, the status fails.
    const Result messages = onFullDevice(
        {"encrypt", "--output-files", "*.vx", "--keyfile", "key.txt", "--yes", arg("w/a.txt")},
        false);
    // Nothing can be said about the loss when standard error itself is full, so the status is the
    // only sign of it.
    EXPECT_EQ(messages.status, kNotAll);
    EXPECT_TRUE(messages.out.contains("a.txt")) << messages.out;
    EXPECT_TRUE(fs::exists(host("w/a.vx")));
    // A refusal keeps its own status.
    EXPECT_EQ(onFullDevice({"encrypt", "--no-such-option", arg("w")}, false).status, kRefused);
}

// Needs a copy of the command in a folder of its own, because the texts are read from the
// program's folder and the built one has to stay intact for the other tests.
TEST_F(CliTest, DamagedProgramTexts_areNamedWithTheirLine) {
    // The command with its libraries, and program texts with a number out of
    // range, in a folder of their own.
    const fs::path built = fs::path(VORLIX_CLI).parent_path();
    fs::create_directories(host("program"));
    // The libraries have to lie beside the copy too, as start-up checks them before it comes to
    // the texts.
    for (const char *name :
         {"vorlix-cli", "libvorlixcore.so", "libfileutil.so", "libmd5util.so", "librandutil.so"}) {
        fs::copy_file(built / name, host("program") / name);
    }
    // The comment line and the blank line count as lines, so the entry with the number 40000 is
    // the fifth.
    file("program/vorlix.dat", "# texts\n2: Vorlix\n7: (not specified)\n\n40000: out of range\n");
    file("r/a.txt", Prose(300));
    QProcess p;
    // Started directly and not through cli(), which would run the built command with its good
    // texts.
    p.start(arg("program/vorlix-cli"), {"randomness", arg("r")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), kRefused);
    // The exact text, with the path of the copy, shows that the damaged file was the one read.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), "Fatal error: The program text file " +
                                                               arg("program/vorlix.dat") +
                                                               " is damaged at line 5.\n");
}

// ------------------------------------------------ trees, checks, paths

// The mode bits of a folder.
unsigned ModeOf(const fs::path &p) {
    // Zeroed, so that a failed stat gives mode 0 together with the failed expectation and not
    // leftover bytes.
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky.
    return st.st_mode & 07777;
}

// Mirrors a tree into a folder that does not exist yet and restores it into another one, with
// names, contents and folder modes checked on the way.
TEST_F(CliTest, TreeIntoAnotherFolder_andBack_sameBytesAndFolders) {
    file("docs/a.txt", Prose(700));
    file("docs/sub/b.txt", Prose(2000));
    file("docs/sub/deeper/c.txt", "short one\n");
    file("docs/sub/keep.dat", Prose(100));
    file("key.txt", kKeyfileText);
    const Tree original = tree("docs");

    // The output folder and its parent are missing: made, owner-only.
    const Result enc =
        cli({"encrypt", "--files", "*.txt", "--subfolders", "--output-folder", arg("usb/backup"),
             "--output-files", "*.enc", "--keyfile", "key.txt", "--yes", arg("docs")});
    ASSERT_EQ(enc.status, kAllDone) << enc.err << enc.out;
    // The confirmation has to tell the user that the subfolders are mirrored, not gathered in a
    // single folder.
    EXPECT_TRUE(enc.err.contains(QStringLiteral(" and in all lower subfolders, into the same "
                                                "folders under ") +
                                 shown("usb/backup")))
        << enc.err;
    const Tree encrypted = tree("usb/backup");
    // Compares the names alone, since the encrypted bytes are proved by the decryption further
    // down. keep.dat did not match and must be missing.
    EXPECT_EQ(std::set<std::string>({"a.enc", "sub/b.enc", "sub/deeper/c.enc"}), [&] {
        std::set<std::string> names;
        for (const auto &[name, bytes] : encrypted) {
            names.insert(name);
        }
        return names;
    }());
    // Both levels of the new output path were made by the command, and both have to be closed to
    // other users.
    for (const char *folder : {"usb", "usb/backup"}) {
        EXPECT_EQ(ModeOf(host(folder)), 0700u) << folder;
    }
    // Mirrored folders take their input folders' modes once they are filled.
    EXPECT_EQ(ModeOf(host("usb/backup/sub")), ModeOf(host("docs/sub")));
    EXPECT_EQ(ModeOf(host("usb/backup/sub/deeper")), ModeOf(host("docs/sub/deeper")));
    // Writing elsewhere must leave the input tree as it was.
    EXPECT_EQ(tree("docs"), original);

    const Result dec =
        cli({"decrypt", "--files", "*.enc", "--subfolders", "--output-folder", arg("restored"),
             "--output-files", "*.txt", "--key-stdin", "--yes", arg("usb/backup")},
            QByteArray(kTypedKey) + "\n");
    ASSERT_EQ(dec.status, kAllDone) << dec.err << dec.out;
    // keep.dat never went into the backup, so it cannot come back; everything else has to equal
    // the original.
    Tree expected = original;
    expected.erase("sub/keep.dat");
    EXPECT_EQ(tree("restored"), expected);
}

// Runs check three times, on good files, on a mixed folder and with a wrong key, and compares the
// whole tree after each run, since a check may not write anything.
TEST_F(CliTest, Check_goodDamagedAndWrongKey_printsEachResult_writesNothing) {
    file("b/good.txt", Prose(6000));
    file("b/sub/other.txt", Prose(3000));
    file("key.txt", kKeyfileText);
    // In place, so that the folder holds ciphertext alone and the check over all files finds
    // nothing else.
    ASSERT_EQ(cli({"encrypt", "--files", "*.txt", "--subfolders", "--in-place", "--keyfile",
                   "key.txt", "--yes", arg("b")})
                  .status,
              kAllDone);
    const Tree good = tree("");

    // Only good files, no --yes needed, all files of the folder by default.
    const Result ok = cli({"check", "--subfolders", "--keyfile", "key.txt", arg("b")});
    EXPECT_EQ(ok.status, kAllDone) << ok.err << ok.out;
    EXPECT_TRUE(ok.out.startsWith(QStringLiteral("Checking *.* in ") + shown("b") + "\n"))
        << ok.out;
    // OK, and the plaintext's length: what the check saw.
    EXPECT_TRUE(ok.out.contains(
        QRegularExpression("\ngood\\.txt      [0-9,]+ bytes   OK \\(decrypts to 6,000 bytes\\)\n")))
        << ok.out;
    EXPECT_TRUE(ok.out.contains(
        QRegularExpression("\nother\\.txt     [0-9,]+ bytes   OK \\(decrypts to 3,000 bytes\\)\n")))
        << ok.out;
    EXPECT_TRUE(ok.out.contains("\nNumber of files checked: 2\nNumber of files OK: 2\n")) << ok.out;
    // A check makes plaintext in order to test it, but its totals have to speak of files checked
    // and not of files decrypted.
    EXPECT_FALSE(ok.out.contains("decrypted")) << ok.out;
    EXPECT_FALSE(ok.err.contains("Perform this")) << ok.err;
    EXPECT_EQ(tree(""), good);

    // A damaged copy (cut short) and a file too small to be one.
    std::string cut = ReadAll(host("b/good.txt"));
    // Half a ciphertext keeps a valid beginning, so the damage has to be found by the engine and
    // not by the gates.
    cut.resize(cut.size() / 2);
    file("b/damaged.txt", cut);
    file("b/tiny.txt", "ab");
    file("b/plain.txt", Prose(3000)); // may "decrypt" without an error
    const Tree before = tree("");
    // No --subfolders here, so sub/other.txt is not among the files counted.
    const Result bad =
        cli({"check", "--files", "*.txt", "--key-stdin", arg("b")}, QByteArray(kTypedKey) + "\n");
    EXPECT_EQ(bad.status, kNotAll) << bad.err;
    const QRegularExpression damagedLine(QStringLiteral("\ndamaged\\.txt +[0-9,]+ bytes   (.+)\n"));
    // The name, the size and a reason have to stand on one line; the group catches the reason.
    const QRegularExpressionMatch m = damagedLine.match(bad.out);
    ASSERT_TRUE(m.hasMatch()) << bad.out;
    EXPECT_NE(m.captured(1), QStringLiteral("OK"));
    EXPECT_TRUE(bad.out.contains("tiny.txt      This file is too small to have been "
                                 "Vorlix-encrypted.\n"))
        << bad.out;
    // Three thousand bytes of prose are long enough to be measured, and they look unencrypted.
    EXPECT_TRUE(
        bad.out.contains("plain.txt     3,000 bytes   skipped (file seems not encrypted)\n"))
        << bad.out;
    EXPECT_FALSE(bad.err.contains("Anomaly")) << bad.err; // nothing is asked
    EXPECT_TRUE(bad.out.contains(" bytes   OK (decrypts to 6,000 bytes)\n")) << bad.out;
    // good.txt, damaged.txt, tiny.txt and plain.txt are checked, and good.txt alone is OK. The
    // skipped file counts as checked.
    EXPECT_TRUE(bad.out.contains("\nNumber of files checked: 4\nNumber of files OK: 1\n"))
        << bad.out;
    // Failed files are named on standard error too, with the full path, so that a script can find
    // them without reading the report.
    EXPECT_TRUE(bad.err.contains(QStringLiteral("vorlix-cli: ") + shown("b") + "damaged.txt: "))
        << bad.err;
    EXPECT_EQ(tree(""), before);

    // The wrong key: no file is OK.
    const Result wrong = cli({"check", "--files", "good.txt", "--key-stdin", arg("b")},
                             "an entirely different key\n");
    EXPECT_EQ(wrong.status, kNotAll) << wrong.err;
    EXPECT_FALSE(wrong.out.contains(" OK ")) << wrong.out;
    // How far the engine gets with a wrong key decides which message comes, so several are
    // accepted.
    EXPECT_TRUE(wrong.out.contains("Decryption key is incorrect or ciphertext is corrupt.") ||
                wrong.out.contains("block expansion error"))
        << wrong.out;
    EXPECT_EQ(tree(""), before);
}

// First counts the outputs that would be replaced, with none, one and two present, then repeats
// the command with --no-clobber.
TEST_F(CliTest, ReplacedFiles_areCountedBeforehand_andNoClobberLeavesThemAlone) {
    file("r/a.txt", Prose(500));
    file("r/b.txt", Prose(600));
    file("r/c.txt", Prose(700));
    file("key.txt", kKeyfileText);
    // Kept as a list, because the last part of the test puts an option into it right after the
    // command's name.
    const QStringList encrypt = {"encrypt",   "--files", "*.txt", "--output-files", "*.enc",
                                 "--keyfile", "key.txt", "--yes", arg("r")};
    struct Case {
        std::vector<std::string> existing;
        QString sentence; // empty: none
    };
    // One and two existing files need different wording, "file" and "files", so both are covered;
    // with none the sentence has to be missing altogether.
    const Case cases[] = {
        {{}, {}},
        {{"a.enc"}, "\n\n1 existing file will be replaced.\nPerform this encryption operation?"},
        {{"a.enc", "c.enc"},
         "\n\n2 existing files will be replaced.\nPerform this encryption operation?"},
    };
    for (const Case &c : cases) {
        // The round before has made all three outputs, so they are removed and only those of the
        // case are put back.
        for (const char *name : {"a.enc", "b.enc", "c.enc"}) {
            fs::remove(host(std::string("r/") + name));
        }
        for (const std::string &name : c.existing) {
            file("r/" + name, "old");
        }
        const Result r = cli(encrypt);
        EXPECT_EQ(r.status, kAllDone) << r.err;
        if (c.sentence.isEmpty()) {
            EXPECT_FALSE(r.err.contains("will be replaced")) << r.err;
        } else {
            // The sentence has to stand directly above the question, so that it is read before the
            // answer is given.
            EXPECT_TRUE(r.err.contains(c.sentence)) << r.err;
        }
        EXPECT_TRUE(r.out.isEmpty() || !r.out.contains("exists already")) << r.out;
    }

    // --no-clobber: the existing output stays, with its own line; the others
    // are made; the sentence is not said, since nothing is replaced.
    fs::remove(host("r/b.enc"));
    // Now a.enc and c.enc exist and b.enc does not, which leaves one file to encrypt.
    file("r/a.enc", "old");
    const std::string c = ReadAll(host("r/c.enc"));
    // mid(0, 1) is the word encrypt and mid(1) the rest, so the option lands straight after the
    // command.
    const Result kept = cli(QStringList(encrypt).mid(0, 1) + QStringList{"--no-clobber"} +
                            QStringList(encrypt).mid(1));
    // A file left alone on request is no failure, so the status is still kAllDone.
    EXPECT_EQ(kept.status, kAllDone) << kept.err << kept.out;
    EXPECT_FALSE(kept.err.contains("will be replaced")) << kept.err;
    EXPECT_TRUE(kept.out.contains("a.txt         500 bytes   The output file a.enc exists already "
                                  "and was left alone.  Encryption not performed.\n"))
        << kept.out;
    // The word "old" would be gone if the file had been written, even with the same name and a
    // good result.
    EXPECT_EQ(ReadAll(host("r/a.enc")), "old");
    EXPECT_EQ(ReadAll(host("r/c.enc")), c);
    ASSERT_TRUE(fs::exists(host("r/b.enc")));
    // b.txt alone was encrypted; the two that were left alone are not counted.
    EXPECT_TRUE(kept.out.contains("Number of files encrypted: 1\n")) << kept.out;
}

// Gives five PATHs from two folders, mixed, with one of them twice and one empty file, to show how
// they are gathered into one block per folder.
TEST_F(CliTest, SeveralPaths_oneKeyAndOneConfirmation_runsInOrder_worstStatus) {
    file("d1/a.txt", Prose(500));
    file("d1/b.txt", Prose(600));
    file("d1/c.txt", Prose(700));
    file("d2/x y.txt", Prose(800));
    file("d2/empty.txt", "");
    file("key.txt", kKeyfileText);
    const Tree original = tree("");

    // In the order given, d1 appears first through c.txt, so its block comes first and its heading
    // names c.txt before a.txt.
    const Result r =
        cli({"encrypt", "--in-place", "--keyfile", "key.txt", "--yes", arg("d1/c.txt"),
             arg("d2/x y.txt"), arg("d1/a.txt"), arg("d2/empty.txt"), arg("d1/a.txt")});
    EXPECT_EQ(r.status, kNotAll) << r.err; // the empty file
    // Both folders are confirmed by one question, so a user does not have to answer once for each.
    EXPECT_EQ(r.err.count("Perform this encryption operation? Yes\n"), 1) << r.err;
    // Two files, although three PATHs point into d1: the second a.txt is dropped.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Encrypting c.txt, a.txt in the folder ") +
                               shown("d1") + " (2 files) ."))
        << r.err;
    EXPECT_TRUE(r.err.contains(QStringLiteral("vorlix-cli: ") + shown("d2") +
                               "empty.txt: This file is empty (0 bytes).\n"))
        << r.err;
    // One block per folder, the folders in the order of the PATHs, each file once.
    const QStringList lines = Lines(r.out);
    // Guards the indexing below, which would otherwise reach past the end of a short report.
    ASSERT_GE(lines.size(), 8) << r.out;
    EXPECT_EQ(lines[0], QStringLiteral("Encrypting c.txt, a.txt in ") + shown("d1"));
    // The heading keeps the order of the PATHs, but the lines under it come with a.txt before
    // c.txt.
    EXPECT_TRUE(lines[1].startsWith("a.txt         500 bytes   -> ")) << r.out;
    EXPECT_TRUE(lines[2].startsWith("c.txt         700 bytes   -> ")) << r.out;
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], QStringLiteral("Encrypting x y.txt, empty.txt in ") + shown("d2"));
    // c.txt, a.txt and "x y.txt" make three; the empty file failed.
    EXPECT_TRUE(r.out.contains("Number of files encrypted: 3\n")) << r.out;
    // b.txt lies in the same folder but was not named, so it must not be touched.
    EXPECT_EQ(ReadAll(host("d1/b.txt")), Prose(600));
    EXPECT_NE(ReadAll(host("d1/a.txt")), Prose(500));

    // And back through find and xargs, as a shell user would.
    QProcess sh;
    sh.setWorkingDirectory(QString::fromStdString(root.string()));
    // -print0 with xargs -0 separates names by a zero byte, so the space in "x y.txt" does not
    // split it. b.txt and empty.txt are left out because they were never encrypted.
    sh.start(QStringLiteral("/bin/sh"),
             {"-c", QStringLiteral("find d1 d2 -name '*.txt' ! -name b.txt ! -name empty.txt "
                                   "-print0 | xargs -0 '%1' decrypt --in-place --keyfile key.txt "
                                   "--yes -q")
                        .arg(QStringLiteral(VORLIX_CLI))});
    ASSERT_TRUE(sh.waitForFinished(120000));
    EXPECT_EQ(sh.exitCode(), kAllDone) << sh.readAllStandardError().toStdString();
    // The whole tree is back, including the file whose name has a space.
    EXPECT_EQ(tree(""), original);
}

// Refused before anything is touched: exit status 2, the message, and no
// folder made.
TEST_F(CliTest, SeveralPaths_thatWouldMeet_areRefused) {
    // Both folders hold an a.txt, so one output folder would have to take two files called a.enc.
    file("d1/a.txt", Prose(500));
    file("d2/a.txt", Prose(600));
    file("d2/sub/s.txt", Prose(600));
    file("key.txt", kKeyfileText);
    const Tree before = tree("");
    // Put before the PATHs in the cases below; --yes makes sure that a refusal does not come from
    // an unanswered question.
    const QStringList key = {"--keyfile", "key.txt", "--yes"};
    // The first two cases meet in the output name, once with files and once with folders as PATHs,
    // and the message lists both inputs. In the third a folder with --subfolders already reaches
    // the file named after it. The others are combinations of options and PATHs that a command
    // does not take.
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {QStringList{"encrypt", "--output-folder", arg("out/new"), "--output-files", "*.enc"} +
             key + QStringList{arg("d1/a.txt"), arg("d2/a.txt")},
         "Error: Output file specification \"*.enc\" produces duplicate output filenames!\n\n" +
             shown("d1") + "a.txt\n" + shown("d2") + "a.txt\n"},
        {QStringList{"encrypt", "--files", "*.txt", "--output-folder", arg("out/new"),
                     "--output-files", "*.enc"} +
             key + QStringList{arg("d1"), arg("d2")},
         "Error: Output file specification \"*.enc\" produces duplicate output filenames!\n\n" +
             shown("d1") + "a.txt\n" + shown("d2") + "a.txt\n"},
        {QStringList{"check", "--subfolders", "--keyfile", "key.txt", arg("d2"),
                     arg("d2/sub/s.txt")},
         "vorlix-cli: " + arg("d2/sub/s.txt") + " and " + arg("d2") +
             " reach the same files: name each file once.\n"},
        {QStringList{"encrypt", "--files", "*.txt", "--subfolders", "--output-folder",
                     arg("out/new"), "--output-files", "*.enc"} +
             key + QStringList{arg("d1"), arg("d2")},
         "vorlix-cli: --subfolders into an output folder takes one folder PATH.\n"},
        {{"check", "--output-files", "*.x", "--keyfile", "key.txt", arg("d1")},
         "check writes nothing"},
        {{"encrypt", "--in-place", "--no-clobber", "--keyfile", "key.txt", arg("d1/a.txt")},
         "--no-clobber goes with new output files"},
        {{"randomness", arg("d1"), arg("d2")}, "randomness takes one PATH"},
        {{"randomness", "--in-place", arg("d1")},
         "randomness reads no key and writes nothing: no --in-place"},
    };
    for (const auto &c : cases) {
        const Result r = cli(c.arguments);
        const QString name = c.arguments.join(QLatin1Char(' '));
        EXPECT_EQ(r.status, kRefused) << name << "\n" << r.err;
        EXPECT_TRUE(r.err.contains(c.message)) << name << "\n" << r.err;
        EXPECT_TRUE(r.out.isEmpty()) << name << "\n" << r.out;
        // Compared inside the loop, so that a case that changes a file is named in the failure.
        EXPECT_EQ(tree(""), before) << name;
        // tree() lists files alone, so an output folder made too early and left empty would go
        // unnoticed without this.
        EXPECT_FALSE(fs::exists(host("out"))) << name;
    }
}

// Runs the same encryption loud and quiet and compares the two reports, then shows that -q still
// lets errors through.
TEST_F(CliTest, Quiet_reportLinesAndErrorsOnly_andVersionShort) {
    file("q/a.txt", Prose(500));
    file("q/empty.txt", "");
    file("key.txt", kKeyfileText);
    const Result loud = cli({"encrypt", "--files", "a.txt", "--output-files", "*.enc", "--keyfile",
                             "key.txt", "--yes", arg("q")});
    ASSERT_EQ(loud.status, kAllDone) << loud.err;
    // Without this the second run would find an existing output and would no longer be the same
    // operation.
    fs::remove(host("q/a.enc"));
    const Result quiet = cli({"encrypt", "-q", "--files", "a.txt", "--output-files", "*.enc",
                              "--keyfile", "key.txt", "--yes", arg("q")});
    EXPECT_EQ(quiet.status, kAllDone);
    // Exactly empty: neither the key's description nor the answered confirmation may come with -q.
    EXPECT_EQ(quiet.err, QString());
    // Makes sure that the loud run did say something, or the comparison with silence would prove
    // nothing.
    EXPECT_FALSE(loud.err.isEmpty());
    // The same report but for the time of the run.
    const auto withoutTimes = [](QString text) {
        // Takes out whole lines that speak of seconds, minutes or hours, or that hold a time such
        // as ", 14:05", since these differ from run to run.
        return text.remove(QRegularExpression(
            QStringLiteral("\n[^\n]*(second|minute|hour|, \\d\\d:\\d\\d)[^\n]*")));
    };
    EXPECT_EQ(withoutTimes(quiet.out), withoutTimes(loud.out));

    // Errors still come.
    const Result failing = cli({"encrypt", "--quiet", "--files", "*.txt", "--output-files", "*.x",
                                "--keyfile", "key.txt", "--yes", arg("q")});
    EXPECT_EQ(failing.status, kNotAll);
    // The failure line is the whole of standard error, so -q drops the messages around it but not
    // the error.
    EXPECT_EQ(failing.err, QStringLiteral("vorlix-cli: ") + shown("q") +
                               "empty.txt: This file is empty (0 bytes).\n");
    const Result refused = cli({"encrypt", "-q", "--files", "*.doc", "--in-place", "--keyfile",
                                "key.txt", "--yes", arg("q")});
    EXPECT_EQ(refused.status, kRefused);
    // A refusal has no report to show for itself, so its reason has to come through -q as well.
    EXPECT_TRUE(refused.err.contains("The input folder contains no matching files")) << refused.err;

    const Result v = cli({"-V"});
    EXPECT_EQ(v.status, kAllDone);
    EXPECT_EQ(v.out, cli({"--version"}).out);
    EXPECT_TRUE(v.out.startsWith("vorlix-cli ")) << v.out;
}

// Reads the keyfile through <(...) and a FIFO. A good pipe has to give the key of the same file,
// and a silent one has to end in a refusal in limited time.
TEST_F(CliTest, KeyfileFromAPipe_isRead_andAPipeThatGivesNothingIsRefusedInTime) {
    // Process substitution is a feature of bash and not of plain sh, so without bash the test is
    // skipped and not failed.
    if (!fs::exists("/bin/bash")) {
        GTEST_SKIP() << "no bash for <(...)";
    }
    file("p/a.txt", Prose(900));
    file("key.txt", kKeyfileText);
    const auto bash = [&](const QString &line) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Shortens the wait to 300 milliseconds; the message further down has to say 0.3 seconds.
        env.insert(QStringLiteral("VORLIX_CLI_TEST_PIPE_WAIT_MS"), QStringLiteral("300"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(root.string()));
        p.start(QStringLiteral("/bin/bash"), {"-c", line});
        EXPECT_TRUE(p.waitForFinished(120000));
        Result r;
        r.status = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    };
    // In quotes, because the path becomes part of a shell line and may hold spaces.
    const QString cliPath = QStringLiteral("'") + QStringLiteral(VORLIX_CLI) + QStringLiteral("'");
    const Result enc =
        bash(cliPath + " encrypt --output-files '*.enc' --yes --keyfile <(cat key.txt) p/a.txt");
    ASSERT_EQ(enc.status, kAllDone) << enc.err;
    // The same key as the keyfile's.
    const Result back = cli(
        {"decrypt", "--output-files", "*.dec", "--keyfile", "key.txt", "--yes", arg("p/a.enc")});
    ASSERT_EQ(back.status, kAllDone) << back.err;
    EXPECT_EQ(ReadAll(host("p/a.dec")), Prose(900));

    // A writer that never ends, and a FIFO with no writer: refused after
    // the bounded wait, the pipe named as given.
    ASSERT_EQ(::mkfifo(host("fifo").c_str(), 0600), 0);
    // sleep holds the pipe open but writes nothing, while the FIFO has no writer at all; opening
    // or reading either could block for good.
    for (const QString &keyfile : {QStringLiteral("<(sleep 60)"), QStringLiteral("fifo")}) {
        const auto t0 = std::chrono::steady_clock::now();
        const Result r = bash(cliPath + " check --keyfile " + keyfile + " p/a.enc");
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t0)
                .count();
        EXPECT_EQ(r.status, kRefused) << keyfile;
        // The wait set above appears in the message, which shows that the limit was reached and
        // not some other error.
        EXPECT_TRUE(r.err.contains(" is a pipe, and no key came from it within 0.3 seconds.\n"))
            << r.err;
        // The path in anonymous memory is an inner detail that would tell the user nothing.
        EXPECT_FALSE(r.err.contains("/proc/self/fd")) << r.err;
        // Well below the 60 seconds of the sleep, so the command cannot have waited for the writer
        // to end, with plenty of room for a slow machine.
        EXPECT_LT(seconds, 30) << keyfile;
    }
    // A pipe with too short a key gets the keyfile rules' message.
    const Result shortKey = bash(cliPath + " check --keyfile <(printf 'too short') p/a.enc");
    EXPECT_EQ(shortKey.status, kRefused);
    // bash passes the pipe as a path under /dev/fd, and the message has to show it in that form.
    EXPECT_TRUE(shortKey.err.contains("/dev/fd/")) << shortKey.err;
    EXPECT_TRUE(shortKey.err.contains(" is not a suitable keyfile.")) << shortKey.err;
    EXPECT_FALSE(shortKey.err.contains("/proc/self/fd")) << shortKey.err;
}

// ------------------------------------------------ the command line itself

// Argument vectors through the built command: options after "--", names
// that look like options, unknown and misplaced options, and "-" in each
// place. Each case runs in a folder of its own with the same files.
TEST_F(CliTest, ArgumentVectors_table) {
    // An empty out or err checks nothing, because every string contains the empty one. For
    // refusals the loop adds its own demand of an empty standard output.
    struct Case {
        QStringList arguments;
        QByteArray input;
        int status;
        QString out;                     // standard output holds it ({dir}: the case's folder)
        QString err;                     // standard error holds it
        std::vector<std::string> made;   // files there afterwards
        std::vector<std::string> absent; // files not there afterwards
    };
    // A complete command but for its PATH, so that a case adds just the arguments it is about.
    const QStringList encrypt = {"encrypt",   "--output-files", "*.enc",
                                 "--keyfile", "key.txt",        "--yes"};
    // Errors in the command line itself end with this hint.
    const QString tryHelp = "\nTry 'vorlix-cli --help'.\n";
    // The order is: arguments after "--", the same words before it, refusals of the command line,
    // then "-" as standard input and as a plain name. Where -V or --help is an option, status 0
    // comes with no file made, which absent checks. The files have different sizes, from 100 to
    // 500 bytes, so a report line shows which one was taken. Later code finds the case with the
    // keyfile on standard input by its contents, so a second case of that form would disturb it.
    const QList<Case> cases = {
        // After "--" every argument is a PATH, also -V and --help.
        {QStringList{"encrypt", "-q", "--output-files", "*.enc", "--keyfile", "key.txt", "--yes",
                     "--", "-V"},
         {},
         kAllDone,
         "-V            500 bytes   -> -V.enc  ",
         {},
         {"-V.enc"},
         {}},
        {encrypt + QStringList{"--", "--help", "-V"},
         {},
         kAllDone,
         "--help        400 bytes   -> --help.enc  ",
         {},
         {"--help.enc", "-V.enc"},
         {}},
        {encrypt + QStringList{"--", "--bogus"},
         {},
         kNotAll,
         "--bogus       Input file not found.\n",
         "vorlix-cli: {dir}/--bogus: Input file not found.\n",
         {},
         {}},
        // Before it they are options, and nothing is encrypted.
        {encrypt + QStringList{"-V", "a.txt"},
         {},
         kAllDone,
         "vorlix-cli 1.01\n",
         {},
         {},
         {"a.enc"}},
        {encrypt + QStringList{"a.txt", "--help"},
         {},
         kAllDone,
         "Usage: vorlix-cli encrypt [OPTIONS] PATH...\n",
         {},
         {},
         {"a.enc"}},
        {{"-h"}, {}, kAllDone, "       vorlix-cli -V|--version | -h|--help\n", {}, {}, {}},
        // Refused, exit status 2: a line that says why.
        {{}, {}, kRefused, {}, "vorlix-cli: no command given" + tryHelp, {}, {}},
        {encrypt + QStringList{"--bogus", "a.txt"},
         {},
         kRefused,
         {},
         "vorlix-cli: unknown option --bogus" + tryHelp,
         {},
         {"a.enc"}},
        {encrypt + QStringList{"-x", "a.txt"},
         {},
         kRefused,
         {},
         "vorlix-cli: unknown option -x" + tryHelp,
         {},
         {}},
        {{"--yes", "encrypt", "a.txt"},
         {},
         kRefused,
         {},
         "vorlix-cli: --yes goes after the command: vorlix-cli encrypt --yes ..." + tryHelp,
         {},
         {}},
        {{"encrypt", "a.txt", "--keyfile"},
         {},
         kRefused,
         {},
         "vorlix-cli: --keyfile needs a value" + tryHelp,
         {},
         {}},
        {{"encrypt", "--yes=no", "a.txt"},
         {},
         kRefused,
         {},
         "vorlix-cli: --yes takes no value" + tryHelp,
         {},
         {}},
        {encrypt + QStringList{"--files", "*.txt", "--files", "*.doc", "."},
         {},
         kRefused,
         {},
         "vorlix-cli: --files is given twice",
         {},
         {}},
        {encrypt + QStringList{"--format", "xml", "a.txt"},
         {},
         kRefused,
         {},
         "vorlix-cli: --format takes text or csv, not 'xml'",
         {},
         {}},
        {{"encrypt", "--password", "hunter2", "a.txt"},
         {},
         kRefused,
         {},
         "the key is never taken from the command line",
         {},
         {}},
        {{"randomness", "--yes", "."},
         {},
         kRefused,
         {},
         "vorlix-cli: randomness reads no key and writes nothing: no --yes" + tryHelp,
         {},
         {}},
        {{"check", "--in-place", "--keyfile", "key.txt", "."},
         {},
         kRefused,
         {},
         "vorlix-cli: check writes nothing: no --in-place",
         {},
         {}},
        {{"encrypt", "--decrypt-anyway", "--in-place", "--keyfile", "key.txt", "a.txt"},
         {},
         kRefused,
         {},
         "vorlix-cli: encrypt takes no --decrypt-anyway",
         {},
         {}},
        // "-": standard input, a PATH of its own; a file named - is ./-.
        {{"encrypt", "--keyfile", "key.txt", "-", "a.txt"},
         {},
         kRefused,
         {},
         "- (standard input) is a PATH of its own",
         {},
         {}},
        {{"encrypt", "--keyfile", "-", "-"},
         {},
         kRefused,
         {},
         "standard input cannot give both the key and the data",
         {},
         {}},
        {{"decrypt", "--key-stdin", "-"},
         {},
         kRefused,
         {},
         "standard input cannot give both the key and the data",
         {},
         {}},
        {{"encrypt", "--keyfile", "key.txt", "--in-place", "-"},
         {},
         kRefused,
         {},
         "vorlix-cli: - reads standard input and writes standard output: no --in-place",
         {},
         {}},
        {{"decrypt", "--keyfile", "key.txt", "--format", "csv", "-"},
         {},
         kRefused,
         {},
         "no --format csv",
         {},
         {}},
        {{"check", "--keyfile", "key.txt", "--files", "*.x", "-"},
         {},
         kRefused,
         {},
         "vorlix-cli: - checks standard input: no --files",
         {},
         {}},
        {{"randomness", "--subfolders", "-"},
         {},
         kRefused,
         {},
         "vorlix-cli: - measures standard input: no --subfolders",
         {},
         {}},
        {{"run", "--keyfile", "key.txt", "-"},
         {},
         kRefused,
         {},
         "vorlix-cli: run takes an operation file, not standard input",
         {},
         {}},
        {{"encrypt", "--keyfile", "key.txt", "-"},
         {},
         kNotAll,
         {},
         "vorlix-cli: standard input: This file is empty (0 bytes).\n",
         {},
         {}},
        {{"decrypt", "--keyfile", "key.txt", "-"},
         QByteArray::fromStdString(Prose(3000)),
         kNotAll,
         {},
         "vorlix-cli: standard input: skipped (file seems not encrypted)\n",
         {},
         {}},
        {{"randomness", "-"},
         QByteArray::fromStdString(Prose(600)),
         kAllDone,
         "   - (600 bytes)   \n",
         {},
         {},
         {}},
        {{"encrypt", "--keyfile", "-", "--output-files", "*.enc", "--yes", "a.txt"},
         kKeyfileText,
         kAllDone,
         "a.txt         300 bytes   -> a.enc  ",
         "Key: (text key in keyfile, checksum = ",
         {"a.enc"},
         {}},
        {encrypt + QStringList{"./-"},
         {},
         kAllDone,
         "-             200 bytes   -> -.enc  ",
         {},
         {"-.enc"},
         {}},
        // Elsewhere - is a name as any other.
        {{"encrypt", "--output-folder", "-", "--output-files", "*.enc", "--keyfile", "key.txt",
          "--yes", "a.txt"},
         {},
         kRefused,
         {},
         "cannot make the output folder {dir}/-: {dir}/- is not a folder.",
         {},
         {}},
        // A name with a line feed is shown escaped, in the lines and the messages.
        {encrypt + QStringList{"new\nline.txt"},
         {},
         kAllDone,
         "Encrypting new\\nline.txt in {dir}/\nnew\\nline.txt  100 bytes   -> new\\nline.enc  ",
         "Encrypting new\\nline.txt in the folder {dir}/ (1 file) .",
         {"new\nline.enc"},
         {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The number is the position in the table, which the comparison after the loop uses to
        // find a case's folder again.
        const std::string name = "case" + std::to_string(n++);
        file(name + "/-V", Prose(500));
        file(name + "/--help", Prose(400));
        file(name + "/a.txt", Prose(300));
        file(name + "/-", Prose(200));
        file(name + "/new\nline.txt", Prose(100));
        file(name + "/key.txt", kKeyfileText);
        const QString folder = arg(name);
        // The case's own folder is the current one, so that names such as -V and - can be given
        // bare, without a path in front.
        const Result r = cli(c.arguments, c.input, host(name));
        const QString at = QString::fromStdString(name) + ": " + c.arguments.join(QLatin1Char(' '));
        EXPECT_EQ(r.status, c.status) << at << "\n" << r.err << r.out;
        // {dir} is filled in here because the folder is not known when the table is built.
        EXPECT_TRUE(r.out.contains(QString(c.out).replace("{dir}", folder))) << at << "\n" << r.out;
        EXPECT_TRUE(r.err.contains(QString(c.err).replace("{dir}", folder))) << at << "\n" << r.err;
        // Whatever the case says about standard output, a refused command must leave it empty.
        if (c.status == kRefused) {
            EXPECT_TRUE(r.out.isEmpty()) << at << "\n" << r.out;
        }
        for (const std::string &f : c.made) {
            EXPECT_TRUE(fs::exists(host(name + "/" + f))) << at << ": " << f;
        }
        // Shows that an option that ends the command early, such as -V, kept the file from being
        // encrypted.
        for (const std::string &f : c.absent) {
            EXPECT_FALSE(fs::exists(host(name + "/" + f))) << at << ": " << f;
        }
    }
    // The keyfile from standard input is the keyfile's key: encryption is
    // deterministic, so the same key gives the same bytes.
    const Result again = cli(encrypt + QStringList{"a.txt"}, {}, host("case0"));
    ASSERT_EQ(again.status, kAllDone) << again.err;
    // Looks for the case with "-" and a.txt as separate arguments that succeeded. The other cases
    // with both are refused, so the search finds the one where "-" is the value of --keyfile.
    const int fromStdin = int(std::find_if(cases.begin(), cases.end(),
                                           [](const Case &c) {
                                               return c.arguments.contains("-") &&
                                                      c.arguments.contains("a.txt") &&
                                                      c.status == kAllDone;
                                           }) -
                              cases.begin());
    // Equal plaintext and equal bytes out mean an equal key.
    EXPECT_EQ(ReadAll(host("case0/a.enc")),
              ReadAll(host("case" + std::to_string(fromStdin) + "/a.enc")));
}

// A folder that cannot be read is a line of the listing and exit status 1,
// never skipped in silence. Root reads every folder, so there the command
// runs as the user nobody.
TEST_F(CliTest, Randomness_unreadableFolder_isALine_andStatusOne) {
    QStringList prefix;
    // Permissions do not hold root back, so under root the locked folder would be read and the
    // test would prove nothing.
    if (::geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv")) {
            GTEST_SKIP() << "root reads every folder, and there is no setpriv to run as nobody";
        }
        // The arguments of setpriv, with the command to run as the last one; the command's own
        // arguments are joined on behind it.
        prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", QStringLiteral(VORLIX_CLI)};
        // The temporary folder has to let other users in, or nobody would already fail at the root
        // and not at the locked folder.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    file("r/a.txt", Prose(600));
    file("r/locked/b.txt", Prose(600));
    file("r/z/c.txt", Prose(600));
    // Taken away after b.txt has been written, since afterwards the test itself could no longer
    // put a file there.
    fs::permissions(host("r/locked"), fs::perms::none);
    // The folder has to be reported in both formats, in each one's own form.
    for (const QString &format : {QStringLiteral("text"), QStringLiteral("csv")}) {
        const QStringList arguments = {"randomness", "--subfolders", "--format", format, arg("r")};
        QProcess p;
        p.setWorkingDirectory(arg("r"));
        p.start(prefix.isEmpty() ? QStringLiteral(VORLIX_CLI) : QStringLiteral("/usr/bin/setpriv"),
                prefix + arguments);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), kNotAll) << err.toStdString();
        const QString line = "Cannot read the folder " + shown("r/locked") + ": Permission denied.";
        // The message on standard error is the same for both formats, and it is the only one.
        EXPECT_EQ(err, "vorlix-cli: " + line + "\n");
        if (format == QLatin1String("text")) {
            EXPECT_TRUE(out.contains("\n" + line + "\n\n")) << out;
            EXPECT_TRUE(out.contains("c.txt (600 bytes)")) << out; // the walk goes on
        } else {
            // The columns that describe a file stay empty; the folder and the reason fill the last
            // two, and the row ends with a carriage return and a line feed.
            EXPECT_TRUE(
                out.contains(",,,," + shown("r/locked") + ",cannot be read: Permission denied\r\n"))
                << out;
        }
    }
    // Given back so that the temporary folder can be emptied and removed at the end.
    fs::permissions(host("r/locked"), fs::perms::owner_all);
}

// Quotes appear for a comma, a quote, a carriage return or a line feed, and a quote inside is
// doubled. Spaces at the ends and a leading hyphen do not call for quotes.
TEST(Csv, FieldsQuotedAsRfc4180Has) {
    const struct {
        const char *field, *written;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nend", "\"line\nend\""},
        {"cr\rhere", "\"cr\rhere\""},
        {" spaced ", " spaced "},
        {"-V", "-V"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CsvField(QString::fromUtf8(c.field)), QString::fromUtf8(c.written)) << c.field;
    }
    // The empty last field still needs its comma, or the row would have two fields and not three.
    EXPECT_EQ(CsvRecord({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

// ------------------------------------------- with the program's own runner

class WithProgramRunner : public CliTest {
protected:
    // Builds the program's main screen and report runner in the test process, with the key that
    // the command gets as typed. Files can then be made on one side and read on the other.
    WithProgramRunner() {
        // A static, so the engine is loaded and its buffers are allocated once for all tests of
        // this class.
        static const bool loaded = [] {
            return operation::LoadEngine().isEmpty() && operation::AllocateBuffers();
        }();
        EXPECT_TRUE(loaded);
        setup::MainScreen::Environment env;
        env.version = "1.01";
        env.notSpecified = "(not specified)";
        // A fixed value takes the place of a measurement, and erasing the key does nothing, so the
        // screen does not depend on services that these tests leave out.
        env.randomness = [](const QString &, int32_t) { return 0.5; };
        env.eraseKey = [] {};
        main = std::make_unique<setup::MainScreen>(env);
        main->InitialiseSetup();
        // The runner is given main's setup and a pointer to its file count, so main has to outlive
        // it.
        report = std::make_unique<runner::ReportRun>(main->setup, &main->intNumFiles);
        // The typed key, held as the typing dialog holds it.
        TypedText typed;
        // sizeof counts the terminating zero, which is not part of the key.
        typed.assign(reinterpret_cast<const uint8_t *>(kTypedKey), sizeof kTypedKey - 1);
        EXPECT_EQ(TakeTypedKey(typed), QString());
        operation::ExtendKeyTo64();
    }
    // The key state is shared by the whole process, so a key left there would be held in the next
    // test as well.
    ~WithProgramRunner() override { keys::ForgetKey(); }

    // The program's run of an operation, as "Do it!" starts it.
    QString Run(const std::string &folder, const QString &inSpec, const QString &outSpec,
                bool encrypt) {
        // A reference, so the assignments below change the setup that the runner was built with.
        operation::SetupRecord &s = main->setup;
        s.astrDirpath[operation::kInput] = s.astrDirpath[operation::kOutput] = drive(folder);
        s.astrFilespec[operation::kInput] = inSpec;
        s.astrFilespec[operation::kOutput] = outSpec;
        s.blnEncrypt = encrypt;
        s.blnOutputFilesSame = false;
        s.blnSubdirectories = false;
        // The runner has its own copies of folders and specifications, which have to agree with
        // the setup above.
        report->strInputDirpath = report->strOutputDirpath = drive(folder);
        report->strInputFilespec = inSpec;
        report->strOutputFilespec = outSpec;
        // These three flags choose a real operation over a randomness report or a pass that
        // collects sizes.
        report->blnPerformingOperation = true;
        report->blnRandomnessReport = false;
        report->blnGettingInputFilesizes = false;
        report->ProcessFiles();
        return report->text();
    }

    ui::ScriptedUi user;
    // Declared before report, so that it is destroyed after it; report holds a pointer into main.
    std::unique_ptr<setup::MainScreen> main;
    std::unique_ptr<runner::ReportRun> report;
};

// All but the last line (the date and time of the run).
QString WithoutDate(const QString &report) {
    // The report ends with a line feed, so the last element is empty and the date is the one
    // before it. "a\ndate\n" splits into three elements, and removing the second leaves "a\n".
    QStringList lines = Lines(report);
    if (lines.size() >= 2) {
        lines.remove(lines.size() - 2);
    }
    return lines.join(QLatin1Char('\n'));
}

// Encrypts with the program, decrypts with the command, then lets the program do the same
// decryption and compares the two reports.
TEST_F(WithProgramRunner, TheProgramsFiles_decryptedByTheCommand_withTheSameReport) {
    file("p/a.txt", Prose(1200));
    file("p/b.txt", Prose(5000));
    const QString program = Run("p", "*.txt", "*.enc", true);
    ASSERT_TRUE(program.contains("Number of files encrypted: 2")) << program;
    // Without the originals the contents checked below can come only from the decryption.
    fs::remove(host("p/a.txt"));
    fs::remove(host("p/b.txt"));

    const Result r = cli({"decrypt", "--files", "*.enc", "--output-files", "*.txt", "--key-stdin",
                          "--yes", arg("p")},
                         QByteArray(kTypedKey) + "\n");
    ASSERT_EQ(r.status, kAllDone) << r.err;
    EXPECT_EQ(ReadAll(host("p/a.txt")), Prose(1200));
    EXPECT_EQ(ReadAll(host("p/b.txt")), Prose(5000));

    // The program's report of the same decryption, line for line.
    fs::remove(host("p/a.txt"));
    // Removed again so that the program starts from the same folder as the command did, and the
    // reports can agree line for line.
    fs::remove(host("p/b.txt"));
    const QString same = Run("p", "*.enc", "*.txt", false);
    // The line left out is the one that depends on when the run took place.
    EXPECT_EQ(WithoutDate(r.out), WithoutDate(same));
    EXPECT_EQ(ReadAll(host("p/b.txt")), Prose(5000));
}

// The other direction: the command encrypts and the program decrypts, with a very short text as
// the second file.
TEST_F(WithProgramRunner, TheCommandsFiles_decryptedByTheProgram) {
    file("c/a.txt", Prose(2500));
    file("c/b.txt", "two lines\nof text\n");
    const Result r = cli({"encrypt", "--files", "*.txt", "--output-files", "*.enc", "--key-stdin",
                          "--yes", arg("c")},
                         QByteArray(kTypedKey) + "\n");
    ASSERT_EQ(r.status, kAllDone) << r.err;
    // Both originals go, so that the program has to make them anew.
    fs::remove(host("c/a.txt"));
    fs::remove(host("c/b.txt"));
    const QString program = Run("c", "*.enc", "*.txt", false);
    EXPECT_TRUE(program.contains("Number of files decrypted: 2")) << program;
    EXPECT_EQ(ReadAll(host("c/a.txt")), Prose(2500));
    EXPECT_EQ(ReadAll(host("c/b.txt")), "two lines\nof text\n");
}

// ------------------------------------------------------------ a terminal

// The command on a pseudo-terminal: standard input, output and error.
class Terminal {
public:
    // Starts the command as a child on its own pseudo-terminal, so that isatty is true for it and
    // typed answers are possible. The parent talks to it through master_.
    Terminal(const QStringList &arguments, const fs::path &folder) {
        // Owns the argument strings; the pointers collected in the child refer into this vector.
        std::vector<std::string> args = {VORLIX_CLI};
        for (const QString &a : arguments) {
            args.push_back(a.toStdString());
        }
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        // In the child. It may not return into the test, so it ends either by execv or, when a
        // step fails, by _exit with 127.
        if (pid_ == 0) {
            std::vector<char *> argv;
            for (std::string &a : args) {
                argv.push_back(a.data());
            }
            // execv finds the end of the list by this null pointer.
            argv.push_back(nullptr);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            if (::chdir(folder.c_str()) != 0) {
                ::_exit(127);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Terminal() {
        if (master_ >= 0) {
            ::close(master_);
        }
        // status_ is still negative when a failed assertion left the test before finish(). The
        // child is then killed and waited for, so that no process stays behind.
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Reads until the text has appeared (or the command ended, or a minute).
    bool waitFor(const std::string &text) {
        // The search covers everything seen so far, so a text that has appeared before is found at
        // once. Wait for a prompt that is new at that point.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (seen_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || !readSome()) {
                return false;
            }
        }
        return true;
    }
    void type(const std::string &line) {
        // The line feed stands for the Enter key; the terminal passes a line on when it is
        // complete.
        const std::string l = line + "\n";
        EXPECT_EQ(::write(master_, l.data(), l.size()), ssize_t(l.size()));
    }
    // Everything to the end; the exit status.
    int finish() {
        // Reads to the end before waiting, because a child that fills the terminal's buffer would
        // block on its output and never exit.
        while (readSome()) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // 128 stands for an end by a signal, which differs from the statuses that the tests
        // expect.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return status_;
    }
    const std::string &seen() const { return seen_; }

private:
    bool readSome() {
        pollfd p{master_, POLLIN, 0};
        // A timeout and an error both count as the end, so a silent child cannot hold up the test
        // for more than a minute at a time.
        if (::poll(&p, 1, 60000) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            return false; // EIO once the command has ended
        }
        // Appended, not replaced, so a prompt split over two reads is still found.
        seen_.append(buffer, size_t(n));
        return true;
    }
    int master_ = -1;
    pid_t pid_ = -1;
    // Negative until finish() has collected the child; the destructor goes by it.
    int status_ = -1;
    std::string seen_;
};

// Three sessions: a key entered twice and confirmed, a second entry that differs, and a question
// answered with just Enter.
TEST_F(CliTest, OnATerminal_theKeyIsAskedTwiceWithoutEcho_andYIsTyped) {
    file("in/a.txt", Prose(700));
    const QStringList arguments = {"encrypt", "--files",     "*.txt",  "--output-files",
                                   "*.enc",   "--key-stdin", arg("in")};
    {
        Terminal t(arguments, root);
        ASSERT_TRUE(t.waitFor("Enter the encryption key, 16-64 non-space characters (which will "
                              "not be displayed): "))
            << t.seen();
        // Sent only once the prompt has been seen, since text typed before echo is switched off
        // would show up on the screen.
        t.type(kTypedKey);
        ASSERT_TRUE(t.waitFor("Re-enter the key exactly as above: ")) << t.seen();
        t.type("CorrectHorseBatteryStaple42"); // other spacing and case
        ASSERT_TRUE(t.waitFor("Perform this encryption operation? [y/N] ")) << t.seen();
        t.type("y");
        EXPECT_EQ(t.finish(), kAllDone) << t.seen();
        // The two entries differ in case, so "horse" would betray the first and "Horse" the second
        // if the terminal echoed them.
        EXPECT_EQ(t.seen().find("horse"), std::string::npos) << t.seen();
        EXPECT_EQ(t.seen().find("Horse"), std::string::npos) << t.seen();
        EXPECT_NE(t.seen().find("-> a.enc"), std::string::npos) << t.seen();
    }
    // Puts the folder back as it was, so that the last check of this test sees what the refused
    // sessions left behind.
    fs::remove(host("in/a.enc"));
    {
        Terminal t(arguments, root);
        ASSERT_TRUE(t.waitFor("(which will not be displayed): ")) << t.seen();
        t.type(kTypedKey);
        ASSERT_TRUE(t.waitFor("Re-enter the key exactly as above: ")) << t.seen();
        // "stable" for "staple": one letter differs, and it is neither a space nor a matter of
        // case.
        t.type("correct horse battery stable 42");
        EXPECT_EQ(t.finish(), kRefused) << t.seen();
        EXPECT_NE(t.seen().find("Error: The key entries do not match!"), std::string::npos)
            << t.seen();
    }
    {
        // Anything but y refuses.
        Terminal t(
            {"decrypt", "--files", "*.txt", "--output-files", "*.x", "--key-stdin", arg("in")},
            root);
        ASSERT_TRUE(t.waitFor("(which will not be displayed): ")) << t.seen();
        t.type(kTypedKey);
        // A decryption asks for the key once, so the next prompt is already the confirmation.
        ASSERT_TRUE(t.waitFor("Perform this decryption operation? [y/N] ")) << t.seen();
        // Enter alone counts as No, the default that the capital N in the prompt stands for.
        t.type("");
        EXPECT_EQ(t.finish(), kRefused) << t.seen();
    }
    // Neither refused session may have made an output or changed the input.
    EXPECT_EQ(tree("in"), Tree({{"a.txt", Prose(700)}}));
}

// ------------------------------------------------------------ the pieces

TEST(KeyText, Utf8ToWindows1252) {
    // bytes holds the expected Windows-1252 text, or nothing when the input has to be refused.
    struct Case {
        const char *utf8;
        std::optional<std::string> bytes; // nothing: refused
    };
    // The euro sign takes three bytes in UTF-8 and one, 0x80, in Windows-1252, so a conversion can
    // shorten the text. The malformed inputs are refused as a whole and not converted up to the
    // bad byte.
    const Case cases[] = {
        {"plain ASCII ~", "plain ASCII ~"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xC5\x93", "caf\xE9 \x80 \x9C"}, // é € œ
        {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},
        {"omega \xCE\xA9", std::nullopt},   // no Windows-1252 byte
        {"\xC2\x81", std::nullopt},         // a code Windows-1252 leaves unused
        {"latin-1 \xE9", std::nullopt},     // not UTF-8
        {"\xC0\xA9", std::nullopt},         // overlong
        {"\xED\xA0\x80", std::nullopt},     // surrogate
        {"cut \xE2\x82", std::nullopt},     // truncated
        {"\x80 alone", std::nullopt},       // lone continuation byte
        {"\xF4\x90\x80\x80", std::nullopt}, // past Unicode
    };
    for (const Case &c : cases) {
        TypedText out;
        const std::string in = c.utf8;
        const bool ok =
            Utf8ToWindows1252(reinterpret_cast<const uint8_t *>(in.data()), in.size(), out);
        EXPECT_EQ(ok, c.bytes.has_value()) << c.utf8;
        const std::string got(reinterpret_cast<const char *>(out.data()), out.size());
        // A refusal has to leave the output empty, even when the text before the bad byte was
        // good, as in "omega ".
        EXPECT_EQ(got, c.bytes.value_or("")) << c.utf8;
    }
}

// Sends five lines through a pipe, the third one byte longer than is allowed, and reads them one
// at a time.
TEST(KeyText, ReadKeyLine_oneLineAtATime_andRefusesOverlongLines) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string input = "first key\r\nsecond\n" + std::string(kMaxTypedBytes + 1, 'x') +
                              "\nafter\nlast without end";
    // Writes from a second thread, so that a write larger than the pipe's buffer cannot block the
    // reader that has to empty it.
    std::thread writer([&] {
        EXPECT_EQ(::write(fds[1], input.data(), input.size()), ssize_t(input.size()));
        ::close(fds[1]);
    });
    // Reads one line, checks whether it was accepted and returns what was stored.
    const auto next = [&](bool expectOk) {
        TypedText line;
        EXPECT_EQ(ReadKeyLine(fds[0], line), expectOk);
        return std::string(reinterpret_cast<const char *>(line.data()), line.size());
    };
    // The carriage return before the line feed is not part of the key.
    EXPECT_EQ(next(true), "first key");
    EXPECT_EQ(next(true), "second");
    // A line that is too long gives nothing at all, not its first part, which would be a different
    // key from the one typed.
    EXPECT_EQ(next(false), "");
    EXPECT_EQ(next(true), "after"); // the long line was read to its end
    // The end of input ends a line as well, so a key sent without a line feed is accepted.
    EXPECT_EQ(next(true), "last without end");
    writer.join();
    ::close(fds[0]);
}

TEST(Progress, LineOfTheFileInTheEngine) {
    Progress p;
    // Without a file name there is nothing to show, so the line is empty.
    EXPECT_EQ(ProgressLine(p, true, 80), QString());
    p.file = QStringLiteral("letter.txt");
    p.fileDone = 450, p.fileTotal = 1000;
    // runDone covers the files before this one. The current file is added to it: (1000 + 450) /
    // 4000 = 36.25, shown as 36%.
    p.runDone = 1000, p.runTotal = 4000;
    EXPECT_EQ(ProgressLine(p, true, 80), "Encrypting letter.txt: 45%  (all files: 36%)");
    // With a width of 20 the line is cut and ends in three dots: 19 characters, one fewer than the
    // width.
    EXPECT_EQ(ProgressLine(p, false, 20), "Decrypting lette...");
}

// Keeps the built-in help and the manual page in step by comparing the sets of long options that
// each one mentions.
TEST(HelpText, NamesTheOptionsOfTheManualPage) {
    const QString help = HelpText();
    std::ifstream page(VORLIX_CLI_MANUAL);
    std::stringstream s;
    s << page.rdbuf();
    // Manual pages write a hyphen as a backslash and a hyphen; without this the pattern would find
    // no option in them.
    const QString manual = QString::fromStdString(s.str()).replace(QStringLiteral("\\-"), "-");
    const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
    // A set, so neither the order nor the number of mentions matters.
    const auto options = [&](const QString &text) {
        std::set<QString> found;
        for (const QRegularExpressionMatch &m : option.globalMatch(text)) {
            found.insert(m.captured());
        }
        return found;
    };
    // Equality works in both directions: an option missing from either text fails the test.
    EXPECT_EQ(options(help), options(manual));
    EXPECT_TRUE(help.contains("  2  the run was refused before any file was touched\n"));
}

} // namespace
} // namespace vorlix::cli::test
