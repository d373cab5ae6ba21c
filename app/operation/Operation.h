// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - an operation and what its run tells: the words in which a front
// end (the report window, the command line, the reliability test) and the
// operation core speak.
#pragma once

#include "EngineWorker.h"
#include "RunTexts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace vorlix::operation {

struct Operation {
    bool encrypting = true;
    QString inputFolder, inputSpec;   // drive form
    QString outputFolder, outputSpec; // drive form; ignored in place
    bool inPlace = false;
    bool subfolders = false;
    // With subfolders into another folder: each file's output goes into the
    // folder under outputFolder that mirrors its own (made as needed, its
    // parents too).
    bool mirrorTree = false;
    // New output files: an existing file under an output name is left alone
    // (and the input gets a line saying so) instead of being replaced.
    bool noClobber = false;
    // Decrypt into nothing: each file is decrypted into anonymous memory
    // and only its result is told (a backup check).
    bool checkOnly = false;
    // When not empty: exactly these names of inputFolder (no subfolders),
    // matched by their exact letters; inputSpec then only names them in the
    // report's folder line.
    QStringList inputNames;
    // When not empty: exactly these files (drive-form paths, in any
    // folders), and nothing else; inputFolder and inputNames are not read.
    // Each folder of them is a block of the report of its own.
    QStringList inputFiles;
    // New output files go beside each input, into its own folder, whatever
    // outputFolder says (a selection across folders).
    bool outputBeside = false;
    EngineKey key; // exactly 64 bytes
};

// Questions the core asks; the front end answers Yes (true) or No. They are
// asked only from the thread that called run(), never from an engine lane.
enum class Question {
    Anomaly,     // decrypting a file that does not look encrypted: go on?
    Abort,       // after an Anomaly No: abort the whole operation?
    PurgeAdvice, // before plaintext of a watched type is purged (Yes: go on)
};

struct FileStart {
    QString name;           // as listed, printable
    int64_t length = -1;    // -1 when there is no size column
};

struct FileResult {
    int code = kDone;
    QString text;           // after the size column, continuation lines included
    bool skipped = false;   // left alone after the Anomaly question
    bool done = false;      // counts as processed
    int64_t length = 0;     // input bytes
    QString outputName;     // printable; empty when no output was made
    int64_t outputLength = -1; // -1 when there is no output; a check: the plaintext's bytes
};

class OperationEvents {
public:
    virtual ~OperationEvents() = default;
    // A folder with something to report begins; header is its first line.
    virtual void folderStarted(const QString &header) { (void)header; }
    virtual void fileStarted(const FileStart &file) { (void)file; }
    // The engine works on the file (the report shows a marker meanwhile).
    virtual void working(bool on) { (void)on; }
    virtual void progress(int64_t fileDone, int64_t fileTotal) { (void)fileDone, (void)fileTotal; }
    virtual void fileFinished(const FileResult &result) { (void)result; }
    // A line of its own, not a file's: an unreadable folder (a failure), or
    // a warning, or what was put right after an interrupted run.
    virtual void note(const QString &line, bool failure) { (void)line, (void)failure; }
    // The end of a folder's block; the names of its matching files and
    // their outputs, in order.
    virtual void folderFinished(const QStringList &inputs, const QStringList &outputs) {
        (void)inputs, (void)outputs;
    }
    // The question q about the file at shownPath (as the report shows it).
    virtual bool ask(Question q, const QString &shownPath) = 0;
    // The pause/stop point after every file: true to stop.
    virtual bool stopRequested() = 0;
    // Asked without waiting before another file is begun while others are
    // in work: true when a stop or a pause is pending.
    virtual bool stopPending();
};

// What a plan found before anything is touched.
struct PlanFacts {
    int64_t totalBytes = 0;    // all matching files
    int64_t largestFile = 0;
    int64_t matchingFiles = 0;
    int64_t replacedFiles = 0; // new output files that would replace existing ones
    QString duplicateA, duplicateB; // two inputs that give one output name
    QString inputError;             // the input folder cannot be read
    // The output tree overlaps the input tree: the refusal's text, naming
    // both folders.
    QString overlap;
    // In place: numbered files beside (or instead of) names the run works
    // on, which may be what an interrupted run left (Recovery.h).
    int64_t numberedFiles = 0;
};

// The result of a whole run.
struct RunSummary {
    bool refused = false;   // nothing was touched; message says why
    QString message;
    bool duplicates = false; // refused for duplicate output names
    int64_t filesListed = 0, filesDone = 0, bytesDone = 0, notDone = 0;
    bool stopped = false;
};

// Test seams: the file operations the core asks of the outside world.
struct CoreSeams {
    // The randomness value of a file (host path), for the Anomaly gate.
    std::function<double(const QByteArray &hostPath, int32_t minLength)> fr;
    // Purges the file at hostPath; false when it failed.
    std::function<bool(const QByteArray &hostPath, int32_t purgeValue)> purge;
    // Purges the originals of a group committed together, each pass written
    // to all of them before they are flushed; for each, whether it went.
    // Unset: purge, file by file, where a test sets that.
    std::function<std::vector<bool>(const QList<QByteArray> &hostPaths, int32_t purgeValue)>
        purgeFiles;
    // Just before the in-place proof (tests damage the result here).
    std::function<void(const QByteArray &resultHostPath)> beforeCheck;
    // Just before the purge (tests change the input here).
    std::function<void(const QByteArray &inputHostPath)> beforePurge;
    // In place, after the last look at the input, just before the original
    // is set aside (tests save another file under its name here).
    std::function<void(const QByteArray &inputHostPath)> beforeSetAside;
    // In place, just before the result is renamed to the input's name.
    std::function<void(const QByteArray &inputHostPath)> beforeRename;
    // Just before the calling thread waits for the engine lanes; finished()
    // tells whether every file on them is done (tests let them finish here,
    // so that the wait begins after the last finish).
    std::function<void(const std::function<bool()> &finished)> beforeLaneWait;
};

} // namespace vorlix::operation
