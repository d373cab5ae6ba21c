// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli.
#include "Cli.h"

#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "EngineBinding.h"
#include "FileSpec.h"
#include "Folders.h"
#include "KeyInput.h"
#include "KeyState.h"
#include "Keyfiles.h"
#include "OperationFile.h"
#include "TextHelpers.h"
#include "UiCommon.h"
#include "Operation.h"
#include "Output.h"
#include "ReportRun.h"
#include "SetReport.h"
#include "StopSignals.h"
#include "TextUi.h"

#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace vorlix::cli {
namespace {

using setup::kInput;
using setup::kOutput;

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
QString InputOf(const Options &o, const QString &allFiles, QString &folder, QString &spec) {
    const QString path = Absolute(o.path);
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

// The setup of encrypt and decrypt from the options; the refusal, else empty.
QString SetUp(const Options &o, setup::SetupRecord &s) {
    QString folder, spec;
    if (const QString refused = InputOf(o, QString(), folder, spec); !refused.isEmpty()) {
        return refused;
    }
    QString outputFolder = folder;
    if (o.outputFolder) {
        outputFolder = Absolute(*o.outputFolder);
        if (!QFileInfo(outputFolder).isDir()) {
            return QStringLiteral("vorlix-cli: the output folder ") + outputFolder +
                   QStringLiteral(" does not exist.");
        }
    }
    s.astrDirpath[kInput] = DriveFolder(folder);
    if (s.astrDirpath[kInput].isEmpty()) {
        return Unusable(folder);
    }
    s.astrDirpath[kOutput] = DriveFolder(outputFolder);
    if (s.astrDirpath[kOutput].isEmpty()) {
        return Unusable(outputFolder);
    }
    s.blnEncrypt = o.command == Command::Encrypt;
    s.astrFilespec[kInput] = spec;
    s.astrFilespec[kOutput] = o.inPlace ? spec : o.outputFiles.value_or(QString()).trimmed();
    s.blnOutputFilesSame = o.inPlace;
    s.blnSubdirectories = o.subfolders;
    return QString();
}

// The key of --keyfile or --key-stdin, held in the key state; the refusal
// (already written when the program's own box said it), else empty.
QString GetKey(const Options &o, bool encrypting, Output &output, TextUi &textUi,
               bool &alreadySaid) {
    alreadySaid = false;
    if (o.keyfile) {
        const QString host = Absolute(*o.keyfile);
        if (!QFileInfo::exists(host)) {
            // The program would offer to make a new random keyfile from mouse
            // movement there.
            return QStringLiteral("vorlix-cli: the keyfile ") + host +
                   QStringLiteral(" does not exist.");
        }
        textUi.setKeyfile(host);
        keys::KeyfileServices k;
        k.encrypting = encrypting;
        k.keyIsText = [](const uint8_t *b, int32_t n) { return runner::KeyIsText(b, n); };
        k.randomness = [](const uint8_t *b, int32_t n) { return files::RandomnessMeasure(b, n); };
        k.randomKeyWindow = [] { return std::optional<keys::KeyText>(); };
        k.inspect = [](const keys::KeyCandidate &, const QString &, const QString &) {
            return true;
        };
        keys::GetKeyFromKeyfile(keys::kGetKeyFromKeyfile, k);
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
        fatal = runner::LoadEngine();
    }
    const QString texts = files::ProgramFolder() + QStringLiteral("/vorlix.dat");
    if (const int32_t n = fatal.isEmpty() ? files::LoadProgramTexts(texts) : 1; n <= 0) {
        fatal = files::ProgramTextLoadError(n, texts);
    }
    if (fatal.isEmpty() && engine && !runner::AllocateBuffers()) {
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
    if (const QString refused = InputOf(o, QStringLiteral("*.*"), hostFolder, spec);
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
    setup::SetupRecord setup;
    runner::ReportRun report(setup);
    report.setCapacity(100'000'000);
    ReportPrinter printer(report, output, true);
    report.setObserver(&printer);
    report.services.listRandomness = [&report, &o](const QString &f, const QString &s) {
        randomness::ListRandomness(report, o.subfolders, f, s, files::Fr);
    };
    report.services.onYield = [&report] {
        if (runner::StopSignalled() && !report.blnStop) {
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
class CliEvents final : public runner::OperationEvents {
public:
    CliEvents(Output &output, const Options &o, bool encrypting, const QString &quietFolder)
        : output_(output), options_(o), encrypting_(encrypting) {
        (void)quietFolder;
    }

    void folderStarted(const QString &header) override {
        output_.reportLines(header + runner::kLineEnd);
        folder_ = header.mid(header.indexOf(QStringLiteral(" in ")) + 4);
    }
    void fileStarted(const runner::FileStart &file) override {
        name_ = file.name;
        pending_ = file.name.leftJustified(runner::kNameColumn, QLatin1Char(' '), false) +
                   QStringLiteral("  ");
        length_ = std::max<int64_t>(0, file.length);
        if (file.length >= 0) {
            pending_ += runner::BytesText(file.length) + QStringLiteral("   ");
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
    void progress(int64_t done, int64_t total) override {
        progress_.fileDone = done;
        progress_.fileTotal = total;
        ShowProgress();
    }
    void fileFinished(const runner::FileResult &r) override {
        ++listed;
        if (r.done) {
            ++done;
            bytes += r.length;
        } else {
            ++failures;
            output_.message(QStringLiteral("vorlix-cli: ") + folder_ + name_ + QStringLiteral(": ") +
                            r.text.section(QLatin1Char('\n'), 0, 0));
        }
        output_.reportLines(pending_ + r.text + runner::kLineEnd);
        pending_.clear();
    }
    void note(const QString &line, bool failure) override {
        failures += failure ? 1 : 0;
        output_.message(QStringLiteral("vorlix-cli: ") + line);
        output_.reportLines(line + runner::kLineEnd + runner::kLineEnd);
    }
    void folderFinished(const QStringList &, const QStringList &) override {
        output_.reportLines(runner::kLineEnd);
    }
    bool ask(runner::Question q, const QString &) override {
        switch (q) {
        case runner::Question::Anomaly: {
            const bool yes = options_.decryptAnyway;
            output_.message(QStringLiteral("Anomaly: This file appears NOT to be encrypted?\n"
                                           "Attempt to decrypt it anyway? ") +
                            (yes ? QStringLiteral("Yes") : QStringLiteral("No")));
            return yes;
        }
        case runner::Question::Abort:
            output_.message(QStringLiteral("Abort?: Abort this ") +
                            files::TxtEncDec(QStringLiteral("encryption"), encrypting_) +
                            QStringLiteral(" operation? No"));
            return false;
        case runner::Question::PurgeAdvice:
            return false; // no advice on a command line; the purge goes on
        }
        return false;
    }
    bool stopRequested() override {
        QCoreApplication::processEvents();
        return runner::StopSignalled();
    }

    int64_t listed = 0, done = 0, bytes = 0, failures = 0;

private:
    void ShowProgress() {
        if (output_.progressShown()) {
            output_.progress(ProgressLine(progress_, encrypting_, output_.width()));
        }
    }

    Output &output_;
    const Options &options_;
    bool encrypting_;
    QString folder_, name_, pending_;
    int64_t length_ = 0;
    runner::RunProgress progress_;
};

// The setup of an operation file, as the program loads it; the refusal
// (already said) is false.
bool LoadOperationFile(const QString &hostPath, setup::SetupRecord &s) {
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
    const std::optional<setup::OperationFile> file = setup::ReadSetupFile(absolute);
    if (!file) {
        ui::ErrorBox(QStringLiteral("Error when attempting to load setup from file ") +
                     files::ShownPath(path) + QLatin1Char('!'));
        return false;
    }
    s.blnEncrypt = file->flags[0] == 1;
    s.blnOutputFilesSame = file->flags[2] == 1;
    s.blnSubdirectories = file->flags[3] == 1;
    for (int side = 0; side < 2; ++side) {
        s.astrDirpath[side] = file->folder[side];
        s.astrFilespec[side] = file->spec[side];
    }
    if (s.blnOutputFilesSame) {
        s.astrDirpath[kOutput] = s.astrDirpath[kInput];
        s.astrFilespec[kOutput] = s.astrFilespec[kInput];
    }
    return true;
}

int RunOperation(const Options &o, Output &output, TextUi &textUi) {
    if (!Start(true, output)) {
        return kRefused;
    }
    // The setup of this command only: no setup saved for the next run.
    setup::SetupRecord s;
    if (o.command == Command::Run) {
        if (!LoadOperationFile(o.path, s)) {
            return kRefused; // the program's message said why
        }
    } else if (const QString refused = SetUp(o, s); !refused.isEmpty()) {
        output.message(refused);
        return kRefused;
    }
    const bool encrypting = s.blnEncrypt;

    bool alreadySaid = false;
    if (const QString refused = GetKey(o, encrypting, output, textUi, alreadySaid);
        !refused.isEmpty()) {
        if (!alreadySaid) {
            output.message(refused);
        }
        return kRefused;
    }
    if (keys::TheKey().Source != keys::KeySource::None) {
        output.message(
            keys::DescribeKey(QString(), files::ProgramText(6, true), files::ProgramText(7, true)));
    }

    runner::PreflightEnvironment preflight;
    preflight.setup = &s;
    runner::Operation op;
    runner::PlanFacts facts;
    if (runner::CheckOperation(preflight, op, facts) != runner::Preflight::Run) {
        return kRefused;
    }
    CliEvents events(output, o, encrypting, QString());
    const int errorsBefore = textUi.errorsShown();
    runner::RunSummary summary;
    const double t0 = ui::current().monotonicSeconds();
    {
        const runner::ProtectedFilesScope protectedFiles;
        runner::OperationCore core(op);
        summary = core.run(events);
    }
    output.progress(QString());
    if (summary.refused) {
        output.message(summary.message);
        return kRefused;
    }
    int lines = 0;
    output.reportLines(runner::SummaryText({true, encrypting, events.listed, events.done,
                                            events.bytes,
                                            ui::current().monotonicSeconds() - t0},
                                           &lines));
    const QDateTime now = ui::current().now();
    output.reportLines(runner::kLineEnd + QLocale().toString(now.date(), QLocale::ShortFormat) +
                       QStringLiteral(", ") + now.time().toString(QStringLiteral("hh:mm")) +
                       runner::kLineEnd);
    if (summary.stopped || runner::StopSignalled()) {
        output.message(QStringLiteral("Stopped"));
        return kNotAll;
    }
    if (events.failures > 0 || textUi.errorsShown() > errorsBefore) {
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
    if (arguments.contains(QLatin1String("--version"))) {
        o.command = Command::Version;
        return o;
    }
    if (arguments.isEmpty()) {
        error = QStringLiteral("no command given");
        return std::nullopt;
    }
    const QString &command = arguments.first();
    if (command == QLatin1String("encrypt")) {
        o.command = Command::Encrypt;
    } else if (command == QLatin1String("decrypt")) {
        o.command = Command::Decrypt;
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
                 {"--decrypt-anyway", &Options::decryptAnyway}};

    QStringList positional;
    bool optionsEnd = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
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
            } else if (i + 1 < arguments.size()) {
                slot = arguments[++i];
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
    if (positional.size() != 1 || positional.first().isEmpty()) {
        error = o.command == Command::Run ? QStringLiteral("run takes one operation file")
                                          : QStringLiteral("%1 takes one PATH").arg(command);
        return std::nullopt;
    }
    o.path = positional.first();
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
    if (o.command == Command::Randomness && (o.outputFolder || o.outputFiles || o.inPlace ||
                                             o.keyfile || o.keyStdin || o.yes || o.decryptAnyway)) {
        error = QStringLiteral("randomness takes only --subfolders and --files");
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
        "Usage: vorlix-cli encrypt [OPTIONS] PATH\n"
        "       vorlix-cli decrypt [OPTIONS] PATH\n"
        "       vorlix-cli run [--keyfile FILE | --key-stdin] [--yes] [--decrypt-anyway] "
        "SETUP.opn\n"
        "       vorlix-cli randomness [--subfolders] [--files SPEC] PATH\n"
        "       vorlix-cli --version | --help\n"
        "\n"
        "Encrypts or decrypts files as the program vorlix does, without a screen.\n"
        "PATH is a file, or a folder with --files. SETUP.opn is an operation file\n"
        "saved by the program; it holds the files and the function. randomness\n"
        "lists the randomness value of every matching file (all files of a folder\n"
        "without --files), with a * for files that look encrypted.\n"
        "\n"
        "Options:\n"
        "  --files SPEC         the input files of the folder PATH: *.* for all,\n"
        "                       *.txt, or a pattern such as a*.e* (quote it)\n"
        "  --output-folder DIR  the folder of the output files (default: the input\n"
        "                       folder)\n"
        "  --output-files SPEC  the names of the output files, such as *.enc\n"
        "  --in-place           each output file replaces its input file, and the\n"
        "                       input is purged\n"
        "  --subfolders         also the matching files of all lower subfolders\n"
        "                       (only with --in-place)\n"
        "  --keyfile FILE       the key from a keyfile (its first 64 bytes)\n"
        "  --key-stdin          the key as one line of standard input; on a terminal\n"
        "                       it is asked without echo, twice when encrypting\n"
        "  --yes                answer the confirmation Yes; without it a \"y\" typed\n"
        "                       on a terminal (standard input) is needed\n"
        "  --decrypt-anyway     decrypt files that look unencrypted instead of\n"
        "                       skipping them\n"
        "  --version            print the version\n"
        "  --help               print this text\n"
        "\n"
        "With neither --in-place nor --output-files the run is refused. The key is\n"
        "never taken from the command line; without --keyfile or --key-stdin the\n"
        "run is refused. The checks and their messages are the program's.\n"
        "\n"
        "Report lines go to standard output as the program's report window writes\n"
        "them; messages, questions and their answers, and (on a terminal) a\n"
        "progress line go to standard error. An interrupt stops the run after the\n"
        "file in work; a second one ends it at once.\n"
        "\n"
        "Exit status:\n"
        "  0  every matching file ended with result 0 (randomness: the list is\n"
        "     complete)\n"
        "  1  a file failed or was skipped, or the run was stopped\n"
        "  2  the run was refused before any file was touched\n");
}

int Main(int argc, char **argv) {
    runner::InstallStopSignals("vorlix-cli");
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
    runner::ForgetKeyAndReleaseEngine(); // as the program quits
    ui::setCurrent(nullptr);
    return status;
}

} // namespace vorlix::cli
