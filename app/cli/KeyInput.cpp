// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the typed key of vorlix-cli.
#include "KeyInput.h"

#include "KeyState.h"
#include "StopSignals.h"
#include "TextHelpers.h"
#include "Windows1252.h"
#include "secure_wipe.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vorlix::cli {
namespace {

// The terminal's settings while echo is off, for the signal handler that
// gives them back when the user interrupts the entry.
termios g_saved{};
// Set to 1 only after the terminal accepted the quiet settings, so a handler that sees it set
// finds g_saved already filled. The type is one that a signal handler may read while the main code
// writes it.
volatile sig_atomic_t g_echoOff = 0;

// The default action is put back before the signal is raised again, so the second delivery does
// not come back here and the signal has its usual effect, with echo already restored.
void RestoreAndRaise(int signal) {
    if (g_echoOff != 0) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Echo off on the terminal of standard input for the object's life; the
// line end is still echoed.
class NoEcho {
public:
    // When the terminal's settings cannot be read, the constructor leaves before it changes
    // anything: count_ stays 0 and the destructor has nothing to undo. Otherwise g_saved is filled
    // first, then the handlers go in, and only then does echo go off.
    NoEcho() {
        if (::tcgetattr(STDIN_FILENO, &g_saved) != 0) {
            return;
        }
        termios quiet = g_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
            previous_[count_++] = {s, std::signal(s, RestoreAndRaise)};
        }
        g_echoOff = ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0 ? 1 : 0;
    }
    // The terminal comes first and the handlers second: a signal that arrives between the two
    // steps still meets RestoreAndRaise.
    ~NoEcho() {
        if (g_echoOff != 0) {
            ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
            g_echoOff = 0;
        }
        for (int i = 0; i < count_; ++i) {
            std::signal(previous_[i].signal, previous_[i].handler);
        }
    }
    // A copy would give back the terminal and the handlers a second time, when its own life ends.
    NoEcho(const NoEcho &) = delete;
    NoEcho &operator=(const NoEcho &) = delete;

private:
    struct Saved {
        int signal;
        void (*handler)(int);
    };
    // One slot for each signal in the constructor's list; a signal added there needs a slot here
    // too.
    Saved previous_[5] = {};
    int count_ = 0;
};

// Leading and trailing spaces off, as the hidden typing dialog does.
TypedText Trimmed(const TypedText &t) {
    // For " ab " begin stops at 1 and end at 3, so two bytes are kept. A text of spaces only ends
    // with begin equal to end and gives an empty result.
    size_t begin = 0, end = t.size();
    while (begin < end && t[begin] == ' ') {
        ++begin;
    }
    while (end > begin && t[end - 1] == ' ') {
        --end;
    }
    TypedText out;
    out.assign(t.data() + begin, end - begin);
    return out;
}

// Characters that count in a key: codes above 32.
size_t Counted(const TypedText &t) {
    size_t n = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        n += t[i] > 32 ? 1 : 0;
    }
    return n;
}

const QString kKeyRule = QStringLiteral(
    "vorlix-cli: a key has 16 to 64 characters (spaces ignored, case not significant).");

// One line as Windows-1252 text; the refusal when it is not usable.
QString ReadOne(TypedText &text) {
    // An empty line is no refusal here; the length rule in TakeTypedKey turns it down.
    TypedText line;
    if (!ReadKeyLine(STDIN_FILENO, line)) {
        return QStringLiteral("vorlix-cli: the key line is longer than %1 bytes, or standard "
                              "input cannot be read.")
            .arg(kMaxTypedBytes);
    }
    if (!Utf8ToWindows1252(line.data(), line.size(), text)) {
        return QStringLiteral("vorlix-cli: the key is not UTF-8 text, or holds a character that "
                              "keys cannot hold: keys hold the characters of Windows-1252 only.");
    }
    return QString();
}

} // namespace

// Strict decoding, one character at a time: the first byte gives the length and the top bits, each
// further byte adds six bits. C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9. On every
// failure out is left empty, so no part of a key remains in it.
bool Utf8ToWindows1252(const uint8_t *s, size_t n, TypedText &out) {
    out.clear();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = s[i];
        char32_t c = 0;
        size_t extra = 0;
        // The smallest code that needs a sequence of this length. C0 80 decodes to 0, which is
        // below 0x80, and is refused as overlong.
        char32_t least = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, extra = 1, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, extra = 2, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07, extra = 3, least = 0x10000;
        } else {
            out.clear();
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            // The bound is tested before the byte is read, so a sequence cut off by the end of the
            // text is refused without reading past it.
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                out.clear();
                return false;
            }
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not text.
        if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            out.clear();
            return false;
        }
        const std::optional<uint8_t> byte = keys::ToWindows1252(c);
        if (!byte || !out.push_back(*byte)) {
            out.clear();
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// Reads one byte per call, so that nothing after the line end is taken from fd and the next read
// starts at the next line. End of input ends the line as well: a last line without a line end is
// accepted, and no input at all gives an empty line and true.
bool ReadKeyLine(int fd, TypedText &line) {
    line.clear();
    bool tooLong = false;
    for (;;) {
        uint8_t c = 0;
        const ssize_t r = ::read(fd, &c, 1);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            line.clear();
            return false;
        }
        if (r == 0 || c == '\n') {
            break;
        }
        // The rest of a line too long is read and dropped, so that it does
        // not become the answer to a later question.
        if (!tooLong && !line.push_back(c)) {
            tooLong = true;
        }
        c = 0;
    }
    if (tooLong) {
        line.clear();
        return false;
    }
    // Lines that end in CR LF lose the CR, which would otherwise stay in the text as an extra
    // byte.
    if (!line.empty() && line[line.size() - 1] == '\r') {
        TypedText cut;
        cut.assign(line.data(), line.size() - 1);
        line = cut;
    }
    return true;
}

// The limits apply to the characters that count, not to the size of the line. A key within them is
// committed at once; a refused one never reaches CommitKey.
QString TakeTypedKey(const TypedText &typed) {
    const size_t counted = Counted(typed);
    if (counted < keys::kMinKeyLength || counted > keys::kMaxKeyLength) {
        return kKeyRule;
    }
    keys::KeyCandidate c;
    c.Source = keys::KeySource::Keyboard;
    c.IsText = true;
    // A line that fits is passed on as typed, spaces included. With a limit of 64, a key of 64
    // characters typed with 10 spaces has 74 bytes and takes the other branch, which passes on
    // just the 64.
    if (typed.size() <= keys::kMaxKeyLength) {
        c.KeyBytes.assign(typed.data(), typed.size());
    } else {
        // A line longer than a key box holds: its characters that count,
        // which give the same key.
        for (size_t i = 0; i < typed.size(); ++i) {
            if (typed[i] > 32) {
                c.KeyBytes.push_back(typed[i]);
            }
        }
    }
    keys::CommitKey(c);
    return QString();
}

QString ReadTypedKey(bool encrypting, Output &output) {
    // Input that is not a terminal gives a single line, with no prompt and no second entry, even
    // for encryption.
    if (::isatty(STDIN_FILENO) == 0) {
        TypedText text;
        const QString refused = ReadOne(text);
        return refused.isEmpty() ? TakeTypedKey(text) : refused;
    }
    TypedText first, second;
    {
        // Lives through both entries; echo is back before the comparison below.
        const NoEcho quiet;
        output.prompt(QStringLiteral("Enter the ") +
                      files::TxtEncDec(QStringLiteral("encryption"), encrypting) +
                      QStringLiteral(" key, 16-64 non-space characters (which will not be "
                                     "displayed): "));
        if (const QString refused = ReadOne(first); !refused.isEmpty()) {
            return refused;
        }
        // The first entry is checked and committed before the second is asked for, so a key of
        // unusable length is refused without a re-entry.
        if (const QString refused = TakeTypedKey(first); !refused.isEmpty()) {
            return refused;
        }
        if (encrypting) {
            output.prompt(QStringLiteral("Re-enter the key exactly as above: "));
            if (const QString refused = ReadOne(second); !refused.isEmpty()) {
                return refused;
            }
        }
    }
    if (encrypting) {
        // The entries are compared after trimming and normalising, not byte for byte as typed.
        const TypedText a = Trimmed(first), b = Trimmed(second);
        const keys::KeyText x = keys::NormaliseKey(a.data(), a.size());
        const keys::KeyText y = keys::NormaliseKey(b.data(), b.size());
        if (!x.equals(y.data(), y.size()) || Counted(b) > keys::kMaxKeyLength) {
            // The first entry was already committed above, so a mismatch has to take it back.
            keys::ForgetKey();
            return QStringLiteral("Error: The key entries do not match!");
        }
    }
    return QString();
}

// Takes the bytes as they are, with no decoding and no line end removed, up to kMaxKeyLength;
// reading stops there and what follows stays unread. Short reads add up in buffer. Input that ends
// early gives fewer bytes, possibly none, without an error text.
QString ReadStandardInputKeyfile(keys::KeyText &bytes) {
    bytes.clear();
    uint8_t buffer[keys::kMaxKeyLength] = {};
    size_t got = 0;
    QString failed;
    while (got < sizeof buffer) {
        const ssize_t n = ::read(STDIN_FILENO, buffer + got, sizeof buffer - got);
        if (n > 0) {
            got += size_t(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            failed = QString::fromLocal8Bit(std::strerror(errno));
            // An interrupted read is tried again unless a stop was signalled.
            break;
        } else if (operation::StopSignalled()) {
            failed = QStringLiteral("stopped");
            break;
        }
    }
    if (failed.isEmpty()) {
        bytes.assign(buffer, got);
    }
    // Every way out of the loop passes here, so the key bytes do not stay on the stack after a
    // failure either.
    secure_wipe(buffer, sizeof buffer);
    return failed;
}

int PipeKeyfileWaitMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VORLIX_CLI_TEST_PIPE_WAIT_MS", &ok);
    // A variable that is unset, not a number, zero or negative gives the default wait.
    return ok && ms > 0 ? ms : kPipeKeyfileWaitMs;
}

// stat follows links, so a link to a FIFO counts as a pipe; a path that cannot be examined does
// not.
bool IsPipe(const QByteArray &hostPath) {
    struct stat st;
    return ::stat(hostPath.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

QString ReadPipeKeyfile(const QByteArray &hostPath, int waitMs, keys::KeyText &bytes) {
    bytes.clear();
    // Without O_NONBLOCK the open itself would wait for a writer.
    const int fd = ::open(hostPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    using Clock = std::chrono::steady_clock;
    // One deadline for the whole key, on a clock that changes of the system time do not move.
    // Bytes that arrive do not extend it.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
    uint8_t buffer[keys::kMaxKeyLength] = {};
    size_t got = 0;
    QString failed;
    while (got < sizeof buffer) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // Less than one millisecond left is cut to 0 and counts as expired. Bytes received by then
        // are dropped, since a failure leaves the result empty.
        if (left <= 0) {
            failed = QStringLiteral("no key came from it within %1 seconds").arg(waitMs / 1000.0);
            break;
        }
        // A FIFO opened for reading without a writer reports nothing until
        // a writer has come, so this waits for the writer as well.
        pollfd p{fd, POLLIN, 0};
        // left is above 0 here, so poll never gets a negative timeout, which would wait without
        // end.
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            failed = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (ready == 0) {
            continue; // the deadline is checked above
        }
        const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
        if (n > 0) {
            got += size_t(n);
        } else if (n == 0) {
            // Without a failure text, what has come so far is the key, even if it is shorter than
            // the buffer.
            break; // every writer has closed its end
        } else if (errno != EAGAIN && errno != EINTR) {
            failed = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
    }
    ::close(fd);
    if (failed.isEmpty()) {
        bytes.assign(buffer, got);
    }
    secure_wipe(buffer, sizeof buffer);
    return failed;
}

} // namespace vorlix::cli
