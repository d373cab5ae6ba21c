// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - what vorlix-cli writes: report lines on standard output, messages
// and a progress line on standard error.
//
// The progress line is drawn only when standard error is a terminal, and it
// is wiped before anything else is written, so that it never mixes with a
// report line or a message (both streams often share one terminal). A write
// that fails is noted, and the run goes on: FinishOutput makes it the
// command's failure at the end.
#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>

namespace vorlix::cli {

// Where a run stands, for the progress line.
struct Progress {
    QString file; // name of the file in the engine; empty between files
    int64_t fileDone = 0, fileTotal = 0;
    int64_t runDone = 0, runTotal = 0;
};

class Output {
public:
    Output(std::FILE *out, std::FILE *err, bool progressShown);

    // Complete report lines, written and flushed at once.
    void reportLines(const QString &text);
    // A message on standard error; a line end is added.
    void message(const QString &text);
    // A message that only informs (a description, an answer given by an
    // option): written unless the output is quiet.
    void info(const QString &text);
    // -q: report lines and error messages only, no progress line.
    void setQuiet(bool quiet) { quiet_ = quiet; }
    bool quiet() const { return quiet_; }
    // Text on standard error without a line end (a prompt).
    void prompt(const QString &text);
    // The progress line; an empty text removes it.
    void progress(const QString &text);
    bool progressShown() const { return progressShown_ && !quiet_; }
    // Columns of the terminal on standard error (80 when unknown).
    int width() const;

private:
    void wipeProgress();
    void write(std::FILE *f, const QString &text);

    std::FILE *out_;
    std::FILE *err_;
    bool progressShown_;
    bool quiet_ = false;
    QString progress_; // what the progress line shows now
};

// The exit status once all is written: status, or kNotAll (1) when a write
// to standard output or standard error failed (a full disk, a closed pipe)
// and status was 0; then one line on standard error says which stream
// failed and why. Standard output is flushed first.
int FinishOutput(int status);

// The progress line of a file in the engine: "Encrypting name: 45%  (all
// files: 12%)", cut to width characters; empty between files.
QString ProgressLine(const Progress &p, bool encrypting, int width);

} // namespace vorlix::cli
