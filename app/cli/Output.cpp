// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - what vorlix-cli writes.
#include "Output.h"

#include "Command.h"

#include "TextHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vorlix::cli {
namespace {

// Writes the command's texts to two streams and remembers whether a write failed. Report lines go
// to out_; messages, prompts and the progress line go to err_. progress_ holds what the progress
// line shows, so that the other writers can wipe it first and reportLines can draw it again
// afterwards. Output's own writes pass through write, which gives a failure to NoteFailure, and
// FinishOutput must come last to turn a noted failure into the exit status.
int Percent(int64_t done, int64_t total) {
    return total <= 0 ? 0 : int(std::clamp<int64_t>(done * 100 / total, 0, 100));
}

// The reason of the first failed write to standard output and to standard
// error (errno; 0 while none failed, or when the reason was not seen).
int g_outError = 0;
int g_errError = 0;

// Keeps the first failure of each standard stream and ignores other streams. An error of 0 is
// stored as EIO, because a slot of 0 means that nothing failed.
void NoteFailure(std::FILE *f, int error) {
    int *slot = f == stdout ? &g_outError : f == stderr ? &g_errError : nullptr;
    if (slot != nullptr && *slot == 0) {
        *slot = error != 0 ? error : EIO;
    }
}

} // namespace

QString ProgressLine(const Progress &p, bool encrypting, int width) {
    if (p.file.isEmpty()) {
        return QString();
    }
    QString line = files::TxtEncDec(QStringLiteral("Encrypting"), encrypting) + QLatin1Char(' ') +
                   p.file + QStringLiteral(": ") +
                   QString::number(Percent(p.fileDone, p.fileTotal)) + QLatin1Char('%');
    if (p.runTotal > 0) {
        // runDone leaves out the file in work, so its bytes are added: 300 done before, 100 of
        // this file and 800 in all give 50%.
        line += QStringLiteral("  (all files: ") +
                QString::number(Percent(p.runDone + p.fileDone, p.runTotal)) + QStringLiteral("%)");
    }
    // A line that wraps could not be redrawn in place.
    if (width > 1 && line.size() >= width) {
        // At width 80, a line of 80 or more characters becomes 76 and three dots, 79 in all, which
        // leaves the last column free.
        line = line.left(width - 4) + QStringLiteral("...");
    }
    return line;
}

Output::Output(std::FILE *out, std::FILE *err, bool progressShown)
    : out_(out), err_(err), progressShown_(progressShown) {}

void Output::write(std::FILE *f, const QString &text) {
    const QByteArray bytes = text.toUtf8();
    // Cleared first, so that a stale value is not noted as the reason.
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) != size_t(bytes.size()) ||
        std::fflush(f) != 0) {
        NoteFailure(f, errno);
    }
}

int Output::width() const {
    winsize w{};
    if (::ioctl(::fileno(err_), TIOCGWINSZ, &w) == 0 && w.ws_col > 0) {
        return w.ws_col;
    }
    return 80;
}

void Output::wipeProgress() {
    if (!progress_.isEmpty()) {
        // Back to the first column, then erase to the end of the line.
        write(err_, QStringLiteral("\r\x1b[K"));
    }
}

void Output::reportLines(const QString &text) {
    wipeProgress();
    write(out_, text);
    if (!progress_.isEmpty()) {
        write(err_, progress_);
    }
}

void Output::message(const QString &text) {
    // Report text still in the buffer goes out first, which keeps the order on a shared terminal.
    std::fflush(out_);
    wipeProgress();
    progress_.clear();
    write(err_, text + QLatin1Char('\n'));
}

void Output::info(const QString &text) {
    if (!quiet_) {
        message(text);
    }
}

void Output::prompt(const QString &text) {
    std::fflush(out_);
    wipeProgress();
    progress_.clear();
    write(err_, text);
}

void Output::progress(const QString &text) {
    if (!progressShown()) {
        return;
    }
    // The same text is not drawn again, which spares the terminal needless writes.
    if (text == progress_) {
        return;
    }
    wipeProgress();
    progress_ = text;
    if (!progress_.isEmpty()) {
        write(err_, progress_);
    }
}

int FinishOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        NoteFailure(stdout, errno);
    }
    errno = 0;
    if (std::fflush(stderr) != 0 || std::ferror(stderr) != 0) {
        NoteFailure(stderr, errno);
    }
    if (g_outError == 0 && g_errError == 0) {
        return status;
    }
    const bool out = g_outError != 0;
    std::fprintf(stderr, "vorlix-cli: cannot write to standard %s: %s\n", out ? "output" : "error",
                 std::strerror(out ? g_outError : g_errError));
    std::fflush(stderr);
    return status == kAllDone ? kNotAll : status;
}

} // namespace vorlix::cli
