// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli.
#include "Cli.h"

#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "EraseMedium.h"
#include "EngineBinding.h"
#include "FileSpec.h"
#include "Folders.h"
#include "KeyInput.h"
#include "KeyState.h"
#include "Keyfiles.h"
#include "OperationFile.h"
#include "TextHelpers.h"
#include "UiCommon.h"
#include "Preflight.h"
#include "Output.h"
#include "ReportRun.h"
#include "SetReport.h"
#include "StopSignals.h"
#include "TextUi.h"

#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix::cli {
namespace {

using operation::kInput;
using operation::kOutput;

QString Version() {
    // Major, ".", minor, then the digit 1 (1.0 gives 1.01), as the program.
    return QStringLiteral("%1.%2").arg(VORLIX_VERSION_MAJOR).arg(VORLIX_VERSION_MINOR) +
           QLatin1Char('1');
}

// ------------------------------------------------------------ the command

// A host path made absolute against the current folder.
QString Absolute(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The drive form of a host folder, with its trailing backslash; empty when
// the program cannot name it.
QString DriveFolder(const QString &hostFolder) {
    const QString drive = files::FromHost(hostFolder);
    return drive.isEmpty() ? QString() : files::AddTrailingBackslash(drive);
}

QString Unusable(const QString &hostPath) {
    return QStringLiteral("vorlix-cli: ") + hostPath +
           QStringLiteral(" holds a name that the program cannot use (not UTF-8, or with \\ or "
                          ":).");
}

// The folder (host form) and specification of PATH: a folder with the
// specification of --files (or allFiles when there is none), or one file.
// The refusal, else empty.
QString InputOf(const Options &o, const QString &given, const QString &allFiles, QString &folder,
                QString &spec) {
    const QString path = Absolute(given);
    const QFileInfo info(path);
    if (info.isDir()) {
        if (!o.files && allFiles.isEmpty()) {
            return QStringLiteral("vorlix-cli: ") + path +
                   QStringLiteral(" is a folder: name its files with --files SPEC (*.* for all).");
        }
        folder = path;
        spec = o.files ? o.files->trimmed() : allFiles;
    } else {
        if (o.files) {
            return QStringLiteral("vorlix-cli: --files goes with a folder, and ") + path +
                   QStringLiteral(" is not a folder.");
        }
        folder = info.absolutePath();
        spec = info.fileName();
    }
    if (spec.contains(QLatin1Char('/')) || spec.contains(QLatin1Char('\\'))) {
        return QStringLiteral("vorlix-cli: a file specification names files, not folders: ") + spec;
    }
    return QString();
}

// One run of an operation: a folder PATH with the files of --files, or the
// file PATHs of one folder.
struct Group {
    QString given;     // the first PATH of the group, as given
    QString folder;    // absolute host form
    QString canonical; // the folder with links resolved, to compare groups
    QString spec;      // a folder PATH's specification
    QStringList names; // file PATHs: their exact names, each once
};

bool Exists(const QString &hostPath) {
    struct stat st;
    return ::lstat(QFile::encodeName(hostPath).constData(), &st) == 0;
}

// The report's name for the named files of a folder.
QString NamesShown(const QStringList &names) {
    if (names.size() <= 3) {
        return names.join(QStringLiteral(", "));
    }
    return names.mid(0, 3).join(QStringLiteral(", ")) +
           QStringLiteral(" and %1 other files").arg(names.size() - 3);
}

// The report line of a named file that cannot be processed at all.
QString UnhandledLine(const QString &name, int result, bool encrypting) {
    operation::ResultDetails d;
    d.encrypting = encrypting;
    return files::PrintableName(name).leftJustified(operation::kNameColumn, QLatin1Char(' '), false) +
           QStringLiteral("  ") + operation::ResultText(result, d) + operation::kLineEnd;
}

// The PATHs as groups, in the order given; the refusal, else empty. A file
// PATH that is missing or whose name the program cannot handle gets its
// report line in unhandled instead (and the run goes on without it).
QString GroupPaths(const Options &o, std::vector<Group> &groups, QStringList &unhandled) {
    const bool encrypting = o.command == Command::Encrypt;
    for (const QString &given : o.paths) {
        const QString path = Absolute(given);
        const QString fileName = QFileInfo(path).fileName();
        const bool folderPath = QFileInfo(path).isDir();
        if (!Exists(path) && !given.endsWith(QLatin1Char('/')) &&
            QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
            unhandled << UnhandledLine(fileName, -3, encrypting); // "Input file not found."
            continue;
        }
        if (!Exists(path)) {
            return QStringLiteral("vorlix-cli: ") + path + QStringLiteral(" does not exist.");
        }
        struct stat st;
        if (!folderPath && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
            !S_ISREG(st.st_mode)) {
            // Named, but never followed nor read: a link, a FIFO, a device.
            unhandled << UnhandledLine(fileName,
                                       S_ISLNK(st.st_mode) ? operation::kLinkNotFollowed
                                                           : operation::kSpecialFile,
                                       encrypting);
            continue;
        }
        if (!folderPath && (!files::IsDriveFormName(QFile::encodeName(fileName)) ||
                            files::HasWildcards(fileName))) {
            unhandled << UnhandledLine(fileName, operation::kUnusableName, encrypting);
            continue;
        }
        Group g;
        g.given = given;
        QString name;
        const QString allFiles = o.command == Command::Check ? QStringLiteral("*.*") : QString();
        if (const QString refused = InputOf(o, given, allFiles, g.folder, name);
            !refused.isEmpty()) {
            return refused;
        }
        g.canonical = QFileInfo(g.folder).canonicalFilePath();
        if (QFileInfo(path).isDir()) {
            g.spec = name;
            groups.push_back(g);
            continue;
        }
        const auto same = std::find_if(groups.begin(), groups.end(), [&](const Group &other) {
            return !other.names.isEmpty() && other.canonical == g.canonical;
        });
        if (same == groups.end()) {
            g.names << name;
            groups.push_back(g);
        } else if (!same->names.contains(name)) {
            same->names << name;
        }
    }
    // A file that two groups reach would be processed twice (encrypted
    // twice, in place).
    const auto within = [&](const Group &inner, const Group &outer) {
        return inner.canonical == outer.canonical ||
               (o.subfolders && inner.canonical.startsWith(outer.canonical + QLatin1Char('/')));
    };
    for (size_t i = 0; i < groups.size(); ++i) {
        for (size_t j = 0; j < groups.size(); ++j) {
            if (i != j && groups[j].names.isEmpty() && within(groups[i], groups[j])) {
                return QStringLiteral("vorlix-cli: ") + groups[i].given + QStringLiteral(" and ") +
                       groups[j].given +
                       QStringLiteral(" reach the same files: name each file once.");
            }
        }
    }
    if (groups.size() > 1 && o.subfolders && o.outputFolder && !o.inPlace) {
        return QStringLiteral("vorlix-cli: --subfolders into an output folder takes one folder "
                              "PATH.");
    }
    return QString();
}

// The setup of encrypt, decrypt and check for one group; the refusal, else
// empty.
QString SetUp(const Options &o, const Group &g, operation::SetupRecord &s) {
    const bool check = o.command == Command::Check;
    const QString outputFolder = o.outputFolder ? Absolute(*o.outputFolder) : g.folder;
    s.astrDirpath[kInput] = DriveFolder(g.folder);
    if (s.astrDirpath[kInput].isEmpty()) {
        return Unusable(g.folder);
    }
    s.astrDirpath[kOutput] = DriveFolder(outputFolder);
    if (s.astrDirpath[kOutput].isEmpty()) {
        return Unusable(outputFolder);
    }
    // The named files are checked by the first one's name; the run takes
    // them all by their exact names.
    const QString spec = g.names.isEmpty() ? g.spec : g.names.first();
    // A check writes nothing: its setup is the in-place one, which needs no
    // output folder and no space.
    const bool same = o.inPlace || check;
    s.blnEncrypt = o.command == Command::Encrypt;
    s.astrFilespec[kInput] = spec;
    s.astrFilespec[kOutput] = same ? spec : o.outputFiles.value_or(QString()).trimmed();
    s.blnOutputFilesSame = same;
    s.blnSubdirectories = o.subfolders && g.names.isEmpty();
    return QString();
}

// The output folder and its missing parents, made as mkdir -p makes them,
// but owner-only (0700). made gets the folders made, outermost first. The
// refusal, else empty.
QString MakeOutputFolder(const QString &host, QStringList &made) {
    QStringList missing;
    QString path = QDir::cleanPath(host);
    for (;;) {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                return QStringLiteral("vorlix-cli: cannot make the output folder ") + host +
                       QStringLiteral(": ") + path + QStringLiteral(" is not a folder.");
            }
            break;
        }
        if (errno != ENOENT) {
            return QStringLiteral("vorlix-cli: cannot make the output folder ") + host +
                   QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)) +
                   QLatin1Char('.');
        }
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path) {
            break;
        }
        path = parent;
    }
    for (const QString &folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
            return QStringLiteral("vorlix-cli: cannot make the output folder ") + host +
                   QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)) +
                   QLatin1Char('.');
        }
        made << folder;
    }
    return QString();
}

// Removes the folders made for a run that was then refused (only while
// they are still empty).
void RemoveMade(const QStringList &made) {
    for (qsizetype i = made.size() - 1; i >= 0; --i) {
        (void)::rmdir(QFile::encodeName(made[i]).constData());
    }
}

// The bytes of a keyfile that is a pipe, in anonymous memory for the
// keyfile rules to read by a path. The descriptor stays open, emptied, to
// the end, so that its path never names another file that the run opens.
class PipeKeyfile {
public:
    // The path of the held bytes; empty (errno set) when they cannot be held.
    static QString hold(const keys::KeyText &bytes) {
        fd_ = ::memfd_create("vorlix-keyfile", MFD_CLOEXEC);
        if (fd_ < 0) {
            return QString();
        }
        if (::write(fd_, bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
            ::lseek(fd_, 0, SEEK_SET) != 0) {
            return QString();
        }
        size_ = bytes.size();
        return QStringLiteral("/proc/self/fd/") + QString::number(fd_);
    }
    // Overwrites the bytes with zeros and empties the file.
    static void wipe() {
        if (fd_ < 0) {
            return;
        }
        const uint8_t zeros[keys::kMaxKeyLength] = {};
        (void)!::pwrite(fd_, zeros, size_, 0);
        (void)!::ftruncate(fd_, 0);
    }

private:
    static inline int fd_ = -1;
    static inline size_t size_ = 0;
};

// The key of --keyfile or --key-stdin, held in the key state; the refusal
// (already written when the program's own box said it), else empty.
QString GetKey(const Options &o, bool encrypting, Output &output, TextUi &textUi,
               bool &alreadySaid) {
    alreadySaid = false;
    if (o.keyfile) {
        const QString host = Absolute(*o.keyfile);
        QString readFrom = host;
        if (IsPipe(QFile::encodeName(host))) {
            // --keyfile <(...): read here with a bounded wait; the keyfile
            // rules then read the bytes from anonymous memory.
            keys::KeyText bytes;
            if (const QString failed =
                    ReadPipeKeyfile(QFile::encodeName(host), kPipeKeyfileWaitMs, bytes);
                !failed.isEmpty()) {
                return QStringLiteral("vorlix-cli: the keyfile ") + host +
                       QStringLiteral(" is a pipe, and ") + failed + QLatin1Char('.');
            }
            readFrom = PipeKeyfile::hold(bytes);
            if (readFrom.isEmpty()) {
                return QStringLiteral("vorlix-cli: the keyfile ") + host +
                       QStringLiteral(" is a pipe, and its bytes could not be held: ") +
                       QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.');
            }
            textUi.setPathShownAs(readFrom, host);
        } else if (!QFileInfo::exists(host)) {
            // The program would offer to make a new random keyfile from mouse
            // movement there.
            return QStringLiteral("vorlix-cli: the keyfile ") + host +
                   QStringLiteral(" does not exist.");
        }
        textUi.setKeyfile(readFrom);
        keys::KeyfileServices k;
        k.encrypting = encrypting;
        k.keyIsText = [](const uint8_t *b, int32_t n) { return operation::KeyIsText(b, n); };
        k.randomness = [](const uint8_t *b, int32_t n) { return files::RandomnessMeasure(b, n); };
        k.randomKeyWindow = [] { return std::optional<keys::KeyText>(); };
        k.inspect = [](const keys::KeyCandidate &, const QString &, const QString &) {
            return true;
        };
        keys::GetKeyFromKeyfile(keys::kGetKeyFromKeyfile, k);
        PipeKeyfile::wipe();
        if (keys::TheKey().Source != keys::KeySource::Keyfile) {
            alreadySaid = !keys::TheKey().ChoiceCancelled;
            return QStringLiteral("vorlix-cli: ") + host +
                   QStringLiteral(" cannot be read as a keyfile.");
        }
        return QString();
    }
    if (o.keyStdin) {
        return ReadTypedKey(encrypting, output);
    }
    return QString(); // no key: "Do it!" asks for one
}

// The libraries, the program texts and (for an operation) the engine, as
// the program loads them at start; false after the "Fatal error".
bool Start(bool engine, Output &output) {
    QString fatal = files::CheckCompanionLibraries();
    if (fatal.isEmpty() && engine) {
        fatal = operation::LoadEngine();
    }
    const QString texts = files::ProgramFolder() + QStringLiteral("/vorlix.dat");
    if (const int32_t n = fatal.isEmpty() ? files::LoadProgramTexts(texts) : 1; n <= 0) {
        fatal = files::ProgramTextLoadError(n, texts);
    }
    if (fatal.isEmpty() && engine && !operation::AllocateBuffers()) {
        fatal = QStringLiteral("Attempt to allocate buffers was unsuccessful!");
    }
    if (!fatal.isEmpty()) {
        output.message(QStringLiteral("Fatal error: ") + fatal);
    }
    return fatal.isEmpty();
}

// The report window's status after a run stopped by a signal.
void SayIfStopped(const runner::ReportRun &report, Output &output) {
    if (report.buttons.lblPausedDone == QLatin1String("Stopped")) {
        output.message(report.buttons.lblPausedDone);
    }
}

// randomness: the set report of the program's randomness report.
int RunRandomness(const Options &o, Output &output, TextUi &textUi) {
    if (!Start(false, output)) {
        return kRefused;
    }
    QString hostFolder, spec;
    if (const QString refused =
            InputOf(o, o.paths.first(), QStringLiteral("*.*"), hostFolder, spec);
        !refused.isEmpty()) {
        output.message(refused);
        return kRefused;
    }
    const QString folder = DriveFolder(hostFolder);
    if (folder.isEmpty()) {
        output.message(Unusable(hostFolder));
        return kRefused;
    }
    const QString title = QStringLiteral("Randomness report");
    if (!o.subfolders) {
        QString error;
        int64_t total = 0;
        if (files::CountFiles(folder, spec, true, error, total) < 1) {
            ui::MsgBox(files::HasWildcards(spec)
                           ? QStringLiteral("There are no files in ") + files::ShownPath(folder) +
                                 QStringLiteral(" matching ") + spec + QLatin1Char('.')
                           : QStringLiteral("File ") + spec + QStringLiteral(" not found."),
                       title, ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Exclamation);
            return kRefused;
        }
    }
    operation::SetupRecord setup;
    runner::ReportRun report(setup);
    report.setCapacity(100'000'000);
    ReportPrinter printer(report, output, true);
    report.setObserver(&printer);
    report.services.listRandomness = [&report, &o](const QString &f, const QString &s) {
        randomness::ListRandomness(report, o.subfolders, f, s, files::Fr);
    };
    report.services.onYield = [&report] {
        if (operation::StopSignalled() && !report.blnStop) {
            report.StopClicked();
        }
    };
    report.strNextDirPath = folder;
    report.strCurrentFileSpec = spec;
    report.caption = title + QStringLiteral(" for input files ") + spec;
    report.blnGettingInputFilesizes = false;
    report.blnPerformingOperation = false;
    report.blnRandomnessReport = true;
    const int errorsBefore = textUi.errorsShown();
    {
        report.ProcessFiles();
    }
    printer.finish();
    report.setObserver(nullptr);
    SayIfStopped(report, output);
    return report.blnStop || textUi.errorsShown() > errorsBefore ? kNotAll : kAllDone;
}

// The command line as a front end of the operation core: every report line
// goes out as soon as it is complete, the questions get the fixed answers
// of the options, and each failure is told on standard error as well.
class CliEvents final : public operation::OperationEvents {
public:
    CliEvents(Output &output, const Options &o, bool encrypting)
        : output_(output), options_(o), encrypting_(encrypting) {}

    // The input specification of the operation about to run, which its
    // folder lines hold.
    void setSpec(const QString &spec) { spec_ = spec; }

    void folderStarted(const QString &header) override {
        // "Decrypting SPEC in FOLDER": the verb is one word.
        const qsizetype verb = header.indexOf(QLatin1Char(' '));
        folder_ = header.mid(verb + 1 + spec_.size() + 4);
        output_.reportLines((options_.command == Command::Check
                                 ? QStringLiteral("Checking") + header.mid(verb)
                                 : header) +
                            operation::kLineEnd);
    }
    void fileStarted(const operation::FileStart &file) override {
        name_ = file.name;
        pending_ = file.name.leftJustified(operation::kNameColumn, QLatin1Char(' '), false) +
                   QStringLiteral("  ");
        length_ = std::max<int64_t>(0, file.length);
        if (file.length >= 0) {
            pending_ += operation::BytesText(file.length) + QStringLiteral("   ");
        }
    }
    void working(bool on) override {
        progress_.file = on ? name_ : QString();
        progress_.fileDone = 0;
        progress_.fileTotal = length_;
        if (!on) {
            progress_.runDone += length_;
        }
        ShowProgress();
    }
    void progress(int64_t fileDone, int64_t total) override {
        progress_.fileDone = fileDone;
        progress_.fileTotal = total;
        ShowProgress();
    }
    void fileFinished(const operation::FileResult &r) override {
        ++listed;
        if (r.done) {
            ++done;
            bytes += r.length;
        } else if (r.code == operation::kOutputExists) {
            ++leftAlone; // asked for with --no-clobber: its line says so
        } else {
            ++failures;
            output_.message(QStringLiteral("vorlix-cli: ") + folder_ + name_ +
                            QStringLiteral(": ") + r.text.section(QLatin1Char('\n'), 0, 0));
        }
        output_.reportLines(pending_ + r.text + operation::kLineEnd);
        pending_.clear();
    }
    void note(const QString &line, bool failure) override {
        failures += failure ? 1 : 0;
        output_.message(QStringLiteral("vorlix-cli: ") + line);
        output_.reportLines(line + operation::kLineEnd + operation::kLineEnd);
    }
    void folderFinished(const QStringList &, const QStringList &) override {
        output_.reportLines(operation::kLineEnd);
    }
    bool ask(operation::Question q, const QString &) override {
        if (options_.command == Command::Check) {
            // Nothing to ask: a file that does not look encrypted fails the
            // check, with its line.
            return false;
        }
        switch (q) {
        case operation::Question::Anomaly: {
            const bool yes = options_.decryptAnyway;
            output_.info(QStringLiteral("Anomaly: This file appears NOT to be encrypted?\n"
                                        "Attempt to decrypt it anyway? ") +
                         (yes ? QStringLiteral("Yes") : QStringLiteral("No")));
            return yes;
        }
        case operation::Question::Abort:
            output_.info(QStringLiteral("Abort?: Abort this ") +
                         files::TxtEncDec(QStringLiteral("encryption"), encrypting_) +
                         QStringLiteral(" operation? No"));
            return false;
        case operation::Question::PurgeAdvice:
            return false; // no advice on a command line; the purge goes on
        }
        return false;
    }
    bool stopRequested() override {
        QCoreApplication::processEvents();
        return operation::StopSignalled();
    }

    int64_t listed = 0, done = 0, bytes = 0, failures = 0, leftAlone = 0;

private:
    void ShowProgress() {
        if (output_.progressShown()) {
            output_.progress(ProgressLine(progress_, encrypting_, output_.width()));
        }
    }

    Output &output_;
    const Options &options_;
    bool encrypting_;
    QString folder_, name_, pending_, spec_;
    int64_t length_ = 0;
    runner::RunProgress progress_;
};

// The setup of an operation file, as the program loads it; the refusal
// (already said) is false.
bool LoadOperationFile(const QString &hostPath, operation::SetupRecord &s) {
    const QString absolute = Absolute(hostPath);
    const QString path = files::FromHost(absolute);
    if (path.isEmpty()) {
        ui::ErrorBox(QStringLiteral("Error when attempting to load setup from file ") + absolute +
                     QLatin1Char('!'));
        return false;
    }
    if (!files::FileExists(path)) {
        ui::MsgBox(QStringLiteral("File ") + files::ShownPath(path) + QStringLiteral(" not found!"),
                   QStringLiteral("Error when attempting to load setup."), ui::Buttons::Ok,
                   ui::Answer::Ok, ui::Icon::Exclamation);
        return false;
    }
    const std::optional<operation::OperationFile> file = operation::ReadSetupFile(absolute);
    if (!file) {
        ui::ErrorBox(QStringLiteral("Error when attempting to load setup from file ") +
                     files::ShownPath(path) + QLatin1Char('!'));
        return false;
    }
    s = operation::SetupOf(*file);
    if (s.blnOutputFilesSame) {
        s.astrDirpath[kOutput] = s.astrDirpath[kInput];
        s.astrFilespec[kOutput] = s.astrFilespec[kInput];
    }
    return true;
}

// Where two operations would write one output file: the program's
// duplicate message, else empty. Only new files into one output folder can
// meet (each PATH reaches its own files).
QString SharedOutput(const std::vector<operation::Operation> &ops) {
    QMap<QString, QString> seen; // output name in lower case -> input shown
    for (const operation::Operation &op : ops) {
        QStringList names = op.inputNames;
        if (names.isEmpty()) {
            QStringList all, folders;
            QString error;
            (void)files::ListFolder(files::AddTrailingBackslash(op.inputFolder), all, folders,
                                    error);
            for (const QString &name : all) {
                if (files::MatchesSpec(name, op.inputSpec, false)) {
                    names << name;
                }
            }
        }
        const QString folder = files::ShownPath(files::AddTrailingBackslash(op.inputFolder));
        for (const QString &name : names) {
            const QString out = files::DeriveOutputName(name, op.outputSpec).name.toLower();
            const QString shown =
                folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                name;
            if (const auto it = seen.constFind(out); it != seen.constEnd()) {
                return QStringLiteral("Output file specification \"") + op.outputSpec +
                       QStringLiteral("\" produces duplicate output filenames!\n\n") + *it +
                       QStringLiteral("\n") + shown;
            }
            seen.insert(out, shown);
        }
    }
    return QString();
}

int RunOperation(const Options &o, Output &output, TextUi &textUi) {
    if (!Start(true, output)) {
        return kRefused;
    }
    const bool check = o.command == Command::Check;
    // The setups of this command only: no setup saved for the next run.
    std::vector<Group> groups;
    QStringList unhandled; // report lines of named files that cannot be processed
    std::vector<operation::SetupRecord> setups;
    if (o.command == Command::Run) {
        setups.resize(1);
        if (!LoadOperationFile(o.paths.first(), setups[0])) {
            return kRefused; // the program's message said why
        }
    } else if (const QString refused = GroupPaths(o, groups, unhandled); !refused.isEmpty()) {
        output.message(refused);
        return kRefused;
    }
    for (const QString &line : unhandled) {
        output.reportLines(line);
        output.message(QStringLiteral("vorlix-cli: ") + line.trimmed());
    }
    if (groups.empty() && o.command != Command::Run) {
        return unhandled.isEmpty() ? kRefused : kNotAll;
    }
    const bool encrypting =
        o.command == Command::Run ? setups[0].blnEncrypt : o.command == Command::Encrypt;

    bool alreadySaid = false;
    if (const QString refused = GetKey(o, encrypting, output, textUi, alreadySaid);
        !refused.isEmpty()) {
        if (!alreadySaid) {
            output.message(refused);
        }
        return kRefused;
    }
    if (keys::TheKey().Source != keys::KeySource::None) {
        output.info(
            keys::DescribeKey(QString(), files::ProgramText(6, true), files::ProgramText(7, true)));
    }

    // A missing output folder is made (and removed again when the run is
    // refused after all).
    QStringList made;
    const auto refuse = [&made] {
        RemoveMade(made);
        return kRefused;
    };
    if (o.outputFolder && !check) {
        if (const QString refused = MakeOutputFolder(Absolute(*o.outputFolder), made);
            !refused.isEmpty()) {
            output.message(refused);
            return kRefused;
        }
    }
    if (o.command != Command::Run) {
        setups.resize(groups.size());
        for (size_t i = 0; i < groups.size(); ++i) {
            if (const QString refused = SetUp(o, groups[i], setups[i]); !refused.isEmpty()) {
                output.message(refused);
                return refuse();
            }
        }
    }

    // The checks of "Do it!" for each, then one confirmation for all.
    std::vector<operation::Operation> ops;
    QStringList descriptions;
    textUi.deferConfirmations(true);
    for (size_t i = 0; i < setups.size(); ++i) {
        operation::PreflightEnvironment preflight;
        preflight.setup = &setups[i];
        preflight.noClobber = o.noClobber;
        operation::Operation op;
        operation::PlanFacts facts;
        if (operation::CheckOperation(preflight, op, facts) != operation::Preflight::Run) {
            textUi.deferConfirmations(false);
            return refuse();
        }
        QStringList said = textUi.takeConfirmations();
        if (i < groups.size() && !groups[i].names.isEmpty()) {
            const QStringList &names = groups[i].names;
            op.inputNames = names;
            op.inputSpec = NamesShown(names);
            if (names.size() > 1) {
                // Checked by the first name; planned, described and refused
                // for duplicates as the whole set.
                operation::OperationCore planner(op);
                facts = planner.plan();
                if (!facts.duplicateA.isEmpty()) {
                    textUi.deferConfirmations(false);
                    ui::ErrorBox(QStringLiteral("Output file specification \"") + op.outputSpec +
                                 QStringLiteral("\" produces duplicate output filenames!\n\n") +
                                 facts.duplicateA + QStringLiteral("\n") + facts.duplicateB);
                    return refuse();
                }
                operation::OperationArgs args;
                args.inputFolder = files::ShownPath(op.inputFolder);
                args.inputSpec = op.inputSpec;
                args.outputFolder = files::ShownPath(op.outputFolder);
                args.outputSpec = op.outputSpec;
                args.encrypting = op.encrypting;
                args.inPlace = op.inPlace;
                QString text = operation::DescribeOperation(args, int64_t(names.size()));
                if (facts.replacedFiles > 0 && !op.inPlace && !op.noClobber) {
                    text += QStringLiteral("\n\n") + operation::ReplacedFilesText(facts.replacedFiles);
                }
                if (op.inPlace) {
                    if (const QString w = files::OverwriteWarningForFolder(op.inputFolder);
                        !w.isEmpty()) {
                        text += QStringLiteral("\n\n") + w;
                    }
                }
                said = QStringList{text};
            }
        }
        if (check) {
            op.checkOnly = true;
            op.inPlace = false;
        }
        descriptions << said;
        ops.push_back(op);
    }
    textUi.deferConfirmations(false);
    if (!check && !ops.front().inPlace && ops.size() > 1) {
        if (const QString shared = SharedOutput(ops); !shared.isEmpty()) {
            ui::ErrorBox(shared);
            return refuse();
        }
    }
    if (!check) {
        // A check writes nothing, and needs no confirmation.
        ui::MessageBoxRequest r;
        r.form = QStringLiteral("frmConfirmOperation");
        r.title = QStringLiteral("Confirm operation");
        r.text = descriptions.join(QLatin1Char('\n'));
        r.informative = operation::PerformQuestion(encrypting);
        r.buttons = ui::Buttons::YesNo;
        r.defaultButton = ui::Answer::Yes;
        if (ui::current().form(r, nullptr) != ui::Answer::Yes) {
            return refuse();
        }
    }

    CliEvents events(output, o, encrypting);
    const int errorsBefore = textUi.errorsShown();
    bool stopped = false, refusedLater = false;
    const double t0 = ui::current().monotonicSeconds();
    {
        const operation::ProtectedFilesScope protectedFiles;
        for (size_t i = 0; i < ops.size() && !stopped; ++i) {
            events.setSpec(ops[i].inputSpec);
            operation::OperationCore core(ops[i]);
            const operation::RunSummary summary = core.run(events);
            if (summary.refused) {
                output.message(summary.message);
                if (i == 0) {
                    output.progress(QString());
                    return kRefused; // nothing was touched
                }
                refusedLater = true;
            }
            stopped = summary.stopped || operation::StopSignalled();
        }
    }
    output.progress(QString());
    int lines = 0;
    output.reportLines(operation::SummaryText({true, encrypting, events.listed, events.done,
                                            events.bytes, ui::current().monotonicSeconds() - t0},
                                           &lines));
    const QDateTime now = ui::current().now();
    output.reportLines(operation::kLineEnd + QLocale().toString(now.date(), QLocale::ShortFormat) +
                       QStringLiteral(", ") + now.time().toString(QStringLiteral("hh:mm")) +
                       operation::kLineEnd);
    if (stopped) {
        output.message(QStringLiteral("Stopped"));
        return kNotAll;
    }
    if (refusedLater || events.failures > 0 || !unhandled.isEmpty() ||
        textUi.errorsShown() > errorsBefore) {
        return kNotAll;
    }
    return kAllDone;
}

} // namespace

// ------------------------------------------------------------ arguments

std::optional<Options> ParseArguments(const QStringList &arguments, QString &error) {
    Options o;
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        o.command = Command::Help;
        return o;
    }
    if (arguments.contains(QLatin1String("--version")) || arguments.contains(QLatin1String("-V"))) {
        o.command = Command::Version;
        return o;
    }
    if (arguments.isEmpty()) {
        error = QStringLiteral("no command given");
        return std::nullopt;
    }
    // -q and -V may come before the command too, as with other tools.
    QStringList rest = arguments;
    while (!rest.isEmpty() &&
           (rest.first() == QLatin1String("-q") || rest.first() == QLatin1String("--quiet"))) {
        rest.removeFirst();
        o.quiet = true;
    }
    if (rest.isEmpty()) {
        error = QStringLiteral("no command given");
        return std::nullopt;
    }
    const QString command = rest.first();
    if (command == QLatin1String("encrypt")) {
        o.command = Command::Encrypt;
    } else if (command == QLatin1String("decrypt")) {
        o.command = Command::Decrypt;
    } else if (command == QLatin1String("check")) {
        o.command = Command::Check;
    } else if (command == QLatin1String("run")) {
        o.command = Command::Run;
    } else if (command == QLatin1String("randomness")) {
        o.command = Command::Randomness;
    } else {
        error = QStringLiteral("unknown command '%1'").arg(command);
        return std::nullopt;
    }

    const struct {
        const char *name;
        std::optional<QString> Options::*value;
    } valued[] = {{"--files", &Options::files},
                  {"--output-folder", &Options::outputFolder},
                  {"--output-files", &Options::outputFiles},
                  {"--keyfile", &Options::keyfile}};
    const struct {
        const char *name;
        bool Options::*flag;
    } flags[] = {{"--in-place", &Options::inPlace},
                 {"--subfolders", &Options::subfolders},
                 {"--key-stdin", &Options::keyStdin},
                 {"--yes", &Options::yes},
                 {"--decrypt-anyway", &Options::decryptAnyway},
                 {"--no-clobber", &Options::noClobber},
                 {"--quiet", &Options::quiet},
                 {"-q", &Options::quiet}};

    QStringList positional;
    bool optionsEnd = false;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        const QString &a = rest[i];
        if (optionsEnd || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            positional << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? a : a.left(eq);
        bool known = false;
        for (const auto &v : valued) {
            if (name != QLatin1String(v.name)) {
                continue;
            }
            known = true;
            std::optional<QString> &slot = o.*(v.value);
            if (slot) {
                error = QStringLiteral("%1 is given twice").arg(name);
                return std::nullopt;
            }
            if (eq >= 0) {
                slot = a.mid(eq + 1);
            } else if (i + 1 < rest.size()) {
                slot = rest[++i];
            } else {
                error = QStringLiteral("%1 needs a value").arg(name);
                return std::nullopt;
            }
        }
        for (const auto &f : flags) {
            if (a == QLatin1String(f.name)) {
                known = true;
                o.*(f.flag) = true;
            }
        }
        if (!known) {
            if (name.startsWith(QLatin1String("--key")) || name == QLatin1String("--password")) {
                error = QStringLiteral("%1: the key is never taken from the command line, where "
                                       "the process list shows it; use --keyfile FILE or "
                                       "--key-stdin")
                            .arg(name);
            } else {
                error = QStringLiteral("unknown option %1").arg(a);
            }
            return std::nullopt;
        }
    }
    const bool onePath = o.command == Command::Run || o.command == Command::Randomness;
    if (positional.isEmpty() || (onePath && positional.size() != 1) ||
        positional.contains(QString())) {
        error = o.command == Command::Run ? QStringLiteral("run takes one operation file")
                : onePath                 ? QStringLiteral("%1 takes one PATH").arg(command)
                          : QStringLiteral("%1 takes one PATH or more").arg(command);
        return std::nullopt;
    }
    o.paths = positional;
    if (o.keyfile && o.keyStdin) {
        error = QStringLiteral("--keyfile and --key-stdin cannot go together");
        return std::nullopt;
    }
    if (o.command == Command::Run &&
        (o.files || o.outputFolder || o.outputFiles || o.inPlace || o.subfolders)) {
        error = QStringLiteral("run takes its files from the operation file: no --files, "
                               "--output-folder, --output-files, --in-place or --subfolders");
        return std::nullopt;
    }
    if (o.command == Command::Randomness &&
        (o.outputFolder || o.outputFiles || o.inPlace || o.keyfile || o.keyStdin || o.yes ||
         o.decryptAnyway || o.noClobber)) {
        error = QStringLiteral("randomness takes only --subfolders, --files and -q");
        return std::nullopt;
    }
    if (o.command == Command::Check &&
        (o.outputFolder || o.outputFiles || o.inPlace || o.noClobber || o.decryptAnyway)) {
        error = QStringLiteral("check writes nothing: no --output-folder, --output-files, "
                               "--in-place, --no-clobber or --decrypt-anyway");
        return std::nullopt;
    }
    if (o.noClobber && o.inPlace) {
        error = QStringLiteral("--no-clobber goes with new output files, not --in-place");
        return std::nullopt;
    }
    if (o.inPlace && (o.outputFolder || o.outputFiles)) {
        error = QStringLiteral("--in-place replaces the input files: no --output-folder or "
                               "--output-files with it");
        return std::nullopt;
    }
    return o;
}

QString HelpText() {
    return QStringLiteral(
        "Usage: vorlix-cli encrypt [OPTIONS] PATH...\n"
        "       vorlix-cli decrypt [OPTIONS] PATH...\n"
        "       vorlix-cli check [--files SPEC] [--subfolders] --keyfile FILE|--key-stdin "
        "PATH...\n"
        "       vorlix-cli run [--keyfile FILE | --key-stdin] [--yes] [--decrypt-anyway] "
        "SETUP.opn\n"
        "       vorlix-cli randomness [--subfolders] [--files SPEC] PATH\n"
        "       vorlix-cli -V|--version | --help\n"
        "\n"
        "Encrypts or decrypts files as the program vorlix does, without a screen.\n"
        "Each PATH is a file, or a folder with --files; several PATHs share one key\n"
        "and one confirmation. check decrypts every file into memory only, writes\n"
        "nothing, and prints OK or what is wrong for each (all files of a folder\n"
        "without --files). SETUP.opn is an operation file saved by the program; it\n"
        "holds the files and the function. randomness lists the randomness value of\n"
        "every matching file (all files of a folder without --files), with a * for\n"
        "files that look encrypted.\n"
        "\n"
        "Options:\n"
        "  --files SPEC         the input files of a folder PATH: *.* for all,\n"
        "                       *.txt, or a pattern such as a*.e* (quote it)\n"
        "  --output-folder DIR  the folder of the output files (default: the input\n"
        "                       folder); made, owner-only, when it is missing\n"
        "  --output-files SPEC  the names of the output files, such as *.enc\n"
        "  --in-place           each output file replaces its input file, and the\n"
        "                       input is purged\n"
        "  --subfolders         also the matching files of all lower subfolders; with\n"
        "                       --output-folder the output folder gets the same tree\n"
        "  --no-clobber         leave existing output files alone (each gets a line\n"
        "                       of its own and counts as done)\n"
        "  --keyfile FILE       the key from a keyfile (its first 64 bytes); FILE may\n"
        "                       be a pipe, such as <(command), read for 5 seconds at most\n"
        "  --key-stdin          the key as one line of standard input; on a terminal\n"
        "                       it is asked without echo, twice when encrypting\n"
        "  --yes                answer the confirmation Yes; without it a \"y\" typed\n"
        "                       on a terminal (standard input) is needed\n"
        "  --decrypt-anyway     decrypt files that look unencrypted instead of\n"
        "                       skipping them\n"
        "  -q, --quiet          report lines only: no messages but errors\n"
        "  -V, --version        print the version\n"
        "  --help               print this text\n"
        "\n"
        "With neither --in-place nor --output-files the run is refused. The key is\n"
        "never taken from the command line; without --keyfile or --key-stdin the\n"
        "run is refused. The checks and their messages are the program's; when new\n"
        "files would replace existing ones, the confirmation says how many.\n"
        "\n"
        "Report lines go to standard output as the program's report window writes\n"
        "them; messages, questions and their answers, each file that failed\n"
        "(vorlix-cli: FILE: reason), and (on a terminal) a progress line go to\n"
        "standard error. An interrupt stops the run after the file in work; a\n"
        "second one ends it at once.\n"
        "\n"
        "Exit status:\n"
        "  0  every matching file ended with result 0 (check: every file is OK;\n"
        "     randomness: the list is complete)\n"
        "  1  a file failed or was skipped, or the run was stopped\n"
        "  2  the run was refused before any file was touched\n");
}

int Main(int argc, char **argv) {
    operation::InstallStopSignals("vorlix-cli");
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<Options> options =
        ParseArguments(QCoreApplication::arguments().mid(1), error);
    if (!options) {
        std::fprintf(stderr, "vorlix-cli: %s\nTry 'vorlix-cli --help'.\n", qPrintable(error));
        return kRefused;
    }
    if (options->command == Command::Help) {
        std::fputs(HelpText().toUtf8().constData(), stdout);
        return kAllDone;
    }
    if (options->command == Command::Version) {
        std::printf("vorlix-cli %s\n", qPrintable(Version()));
        return kAllDone;
    }
    // A reader that went away must not end the run in the middle of a file.
    std::signal(SIGPIPE, SIG_IGN);
    if (options->command != Command::Randomness) {
        // The process will hold a key: no core dumps, key pages not swapped.
        if (const QString failed = keys::ProtectKeyMemory(); !failed.isEmpty()) {
            std::fprintf(stderr, "vorlix-cli: %s\n", failed.toLocal8Bit().constData());
        }
    }

    Output output(stdout, stderr, ::isatty(STDERR_FILENO) != 0);
    output.setQuiet(options->quiet);
    TextAnswers answers;
    answers.yes = options->yes;
    answers.decryptAnyway = options->decryptAnyway;
    if (::isatty(STDIN_FILENO) != 0) {
        answers.readTerminalLine = [] {
            TypedText line;
            return ReadKeyLine(STDIN_FILENO, line)
                       ? QString::fromUtf8(reinterpret_cast<const char *>(line.data()),
                                           qsizetype(line.size()))
                       : QString();
        };
    }
    TextUi textUi(output, answers);
    ui::setCurrent(&textUi);
    const int status = options->command == Command::Randomness
                           ? RunRandomness(*options, output, textUi)
                           : RunOperation(*options, output, textUi);
    operation::ForgetKeyAndReleaseEngine(); // as the program quits
    ui::setCurrent(nullptr);
    return status;
}

} // namespace vorlix::cli
