// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the operation core: one encryption or decryption run over a set
// of files, known to no window.
//
// An Operation is a value: what to do, on which files, with which key. The
// core lists every folder once, resolves each matching file once (its
// folder's descriptor and its exact name as listed) and carries that
// reference through the engine, the in-place proof, the purge and the
// rename. Letter case is ignored only where names are matched against a
// specification or compared for duplicate outputs; files are opened,
// created, renamed and removed by their exact names.
//
// Its promises: every result is written into a temporary file created
// exclusively beside its final name and renamed there only after success,
// so no partial output ever stands under a final name and a failure never
// touches a file that was there before; in place, nothing is destroyed
// before its replacement is proven (InPlaceCheck.h), nor when the input
// changed while it was read; every folder written in is locked against a
// second run (flock) before any file is touched; every matching name gets a
// report line, links and special files included (never followed, never
// processed).
//
// Where the machine has two cores, small files run two at a time on two
// engine lanes (EngineWorker.h); the report stays in file order, and a file
// that may ask a question, a large file and anything else runs alone.
//
// The core tells its front end what happens (OperationEvents) and asks it
// typed questions; the report window, the command line and the reliability
// test are such front ends.
#pragma once

#include "EngineWorker.h"
#include "RunTexts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorlix::operation {

struct Operation {
    bool encrypting = true;
    QString inputFolder, inputSpec;   // drive form
    QString outputFolder, outputSpec; // drive form; ignored in place
    bool inPlace = false;
    bool subfolders = false;
    // With subfolders into another folder: each file's output goes into the
    // folder under outputFolder that mirrors its own (created as needed).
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
    EngineKey key; // exactly 64 bytes
};

// Questions the core asks; the front end answers Yes (true) or No.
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
    QString outputName;     // printable; empty in place and for a check
    int64_t outputLength = -1; // bytes of the output (a check: of the plaintext); -1 when none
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
    // a warning.
    virtual void note(const QString &line, bool failure) { (void)line, (void)failure; }
    // The end of a folder's block; the names of its matching files and
    // their outputs, in order.
    virtual void folderFinished(const QStringList &inputs, const QStringList &outputs) {
        (void)inputs, (void)outputs;
    }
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
    // Just before the in-place proof (tests damage the result here).
    std::function<void(const QByteArray &resultHostPath)> beforeCheck;
    // Just before the purge (tests change the input here).
    std::function<void(const QByteArray &inputHostPath)> beforePurge;
    // In place, just before the result is renamed to the input's name.
    std::function<void(const QByteArray &inputHostPath)> beforeRename;
};

class OperationCore {
public:
    explicit OperationCore(const Operation &op, CoreSeams seams = {});
    ~OperationCore();
    OperationCore(const OperationCore &) = delete;
    OperationCore &operator=(const OperationCore &) = delete;

    // Lists the operation's folders (each once) without touching a file.
    PlanFacts plan();
    // Runs the operation (planning first when plan() was not called).
    RunSummary run(OperationEvents &events);

    // The shown form of a path (host form).
    static QString Shown(const QString &drivePath);

private:
    struct Folder;
    struct Entry;
    struct Work;
    // How the stop signals' messages name a file of folder.
    static QByteArray SignalName(const Folder &folder, const Entry &e);
    bool listFolder(Folder &folder);
    void planTree(const std::shared_ptr<Folder> &folder);
    bool lockFolders(QString &message);
    bool runFolder(Folder &folder, OperationEvents &events, RunSummary &summary);
    enum class Next { Go, Stop };
    Next runFile(Folder &folder, size_t index, OperationEvents &events, RunSummary &summary);
    Next runOneFile(Folder &folder, size_t index, OperationEvents &events, RunSummary &summary);
    bool onLane(const Folder &folder, const Entry &e);
    void work(const Folder &folder, const Entry &e, OperationEvents &events, Work &w);
    void finishFile(Folder &folder, const Work &w, OperationEvents &events, RunSummary &summary);
    void flushOutput(Folder &folder, OperationEvents &events);
    int inPlace(const Folder &folder, const Entry &e, OperationEvents &events, QString &note,
                QString &temporaryShown, bool &purgeAsked);
    int newFile(const Folder &folder, const Entry &e, OperationEvents &events, QString &note,
                QString &temporaryShown, int64_t &outputLength);
    int checkOnly(const Folder &folder, const Entry &e, int64_t &plainLength);

    Operation op_;
    CoreSeams seams_;
    std::vector<std::shared_ptr<Folder>> folders_; // in the order of the run
    bool planned_ = false;
    PlanFacts facts_;
    bool showPurgeAdvice_ = true;
    EngineLanes *lanes_ = nullptr; // during a run, where there are two
};

} // namespace vorlix::operation
