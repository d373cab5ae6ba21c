// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the run of encrypt, decrypt and check over PATHs, and of run.
#include "FileRun.h"

#include "DrivePaths.h"
#include "EraseMedium.h"
#include "FileSpec.h"
#include "Folders.h"
#include "KeyState.h"
#include "OperationFile.h"
#include "Preflight.h"
#include "ProtectedFiles.h"
#include "StopSignals.h"
#include "TextHelpers.h"
#include "UiCommon.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorlix::cli {
namespace {

using operation::kInput;
using operation::kOutput;

// One run of an operation: a folder PATH with the files of --files, or the
// file PATHs of one folder.
struct Group {
    QString given;     // the first PATH of the group, as given
    QString folder;    // absolute host form
    QString canonical; // the folder with links resolved, to compare groups
    QString spec;      // a folder PATH's specification
    QStringList names; // file PATHs: their exact names, each once
};

// A file PATH that never reaches the core, with its result code.
struct Unhandled {
    QString hostPath;
    int code;
};

bool Exists(const QString &hostPath) {
    struct stat st;
    return ::lstat(QFile::encodeName(hostPath).constData(), &st) == 0;
}

// The report's name for the named files of a folder.
QString NamesShown(const QStringList &names) {
    QStringList shown;
    for (const QString &name : names.mid(0, 3)) {
        shown << files::PrintableName(name);
    }
    return shown.join(QStringLiteral(", ")) +
           (names.size() > 3 ? QStringLiteral(" and %1 other files").arg(names.size() - 3)
                             : QString());
}

// The PATHs as groups, in the order given; the refusal, else empty. A file
// PATH that is missing or whose name the program cannot handle goes to
// unhandled instead (and the run goes on without it).
QString GroupPaths(const Options &o, bool check, std::vector<Group> &groups,
                   std::vector<Unhandled> &unhandled) {
    for (const QString &given : o.paths) {
        const QString path = Absolute(given);
        const QString fileName = QFileInfo(path).fileName();
        const bool folderPath = QFileInfo(path).isDir();
        if (!Exists(path) && !given.endsWith(QLatin1Char('/')) &&
            QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
            unhandled.push_back({path, -3}); // "Input file not found."
            continue;
        }
        if (!Exists(path)) {
            return QStringLiteral("vorlix-cli: ") + files::PrintableName(path) +
                   QStringLiteral(" does not exist.");
        }
        struct stat st;
        if (!folderPath && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
            !S_ISREG(st.st_mode)) {
            // Named, but never followed nor read: a link, a FIFO, a device.
            unhandled.push_back({path, S_ISLNK(st.st_mode) ? operation::kLinkNotFollowed
                                                           : operation::kSpecialFile});
            continue;
        }
        if (!folderPath && (!files::IsDriveFormName(QFile::encodeName(fileName)) ||
                            files::HasWildcards(fileName))) {
            unhandled.push_back({path, operation::kUnusableName});
            continue;
        }
        Group g;
        g.given = given;
        QString name;
        const QString allFiles = check ? QStringLiteral("*.*") : QString();
        if (const QString refused = InputOf(o, given, allFiles, g.folder, name);
            !refused.isEmpty()) {
            return refused;
        }
        g.canonical = QFileInfo(g.folder).canonicalFilePath();
        if (folderPath) {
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
                return QStringLiteral("vorlix-cli: ") + files::PrintableName(groups[i].given) +
                       QStringLiteral(" and ") + files::PrintableName(groups[j].given) +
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
QString SetUp(const Options &o, Function function, const Group &g, operation::SetupRecord &s) {
    const bool check = function == Function::Check;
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
    s.blnEncrypt = function == Function::Encrypt;
    s.astrFilespec[kInput] = spec;
    s.astrFilespec[kOutput] = same ? spec : o.outputFiles.value_or(QString()).trimmed();
    s.blnOutputFilesSame = same;
    s.blnSubdirectories = o.subfolders && g.names.isEmpty();
    return QString();
}

QString CannotMake(const QString &host, const QString &reason) {
    return QStringLiteral("vorlix-cli: cannot make the output folder ") +
           files::PrintableName(host) + QStringLiteral(": ") + reason;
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
                return CannotMake(host,
                                  files::PrintableName(path) + QStringLiteral(" is not a folder."));
            }
            break;
        }
        if (errno != ENOENT) {
            return CannotMake(host,
                              QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.'));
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
            return CannotMake(host,
                              QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.'));
        }
        made << folder;
    }
    return QString();
}

// The folders made for a run, removed again when it is refused (only while
// they are still empty).
class MadeFolders {
public:
    QStringList list;
    bool keep = false;
    ~MadeFolders() {
        for (qsizetype i = list.size() - 1; i >= 0 && !keep; --i) {
            (void)::rmdir(QFile::encodeName(list[i]).constData());
        }
    }
};

// The setup of an operation file, as the program loads it; false once the
// program's message said why not.
bool LoadOperationFile(const QString &hostPath, operation::SetupRecord &s) {
    const QString absolute = Absolute(hostPath);
    const QString path = files::FromHost(absolute);
    if (path.isEmpty()) {
        ui::ErrorBox(QStringLiteral("Error when attempting to load setup from file ") +
                     files::PrintableName(absolute) + QLatin1Char('!'));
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
            const QString shown = files::PrintableName(
                folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                name);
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

// The checks of "Do it!" for each setup, then one confirmation for all: the
// operations to run, or nothing once the refusal has been said.
std::optional<std::vector<operation::Operation>> Plan(Session &s, Function function,
                                                      std::vector<operation::SetupRecord> &setups,
                                                      const std::vector<Group> &groups) {
    const bool check = function == Function::Check;
    std::vector<operation::Operation> ops;
    QStringList descriptions;
    s.ui.deferConfirmations(true);
    struct Undefer {
        TextUi &ui;
        ~Undefer() { ui.deferConfirmations(false); }
    } undefer{s.ui};
    for (size_t i = 0; i < setups.size(); ++i) {
        operation::PreflightEnvironment preflight;
        preflight.setup = &setups[i];
        preflight.noClobber = s.options.noClobber;
        operation::Operation op;
        operation::PlanFacts facts;
        if (operation::CheckOperation(preflight, op, facts) != operation::Preflight::Run) {
            return std::nullopt;
        }
        QStringList said = s.ui.takeConfirmations();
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
                    s.ui.deferConfirmations(false);
                    ui::ErrorBox(QStringLiteral("Output file specification \"") + op.outputSpec +
                                 QStringLiteral("\" produces duplicate output filenames!\n\n") +
                                 facts.duplicateA + QStringLiteral("\n") + facts.duplicateB);
                    return std::nullopt;
                }
                operation::OperationArgs args;
                args.inputFolder = files::PrintableName(files::ShownPath(op.inputFolder));
                args.inputSpec = op.inputSpec;
                args.outputFolder = files::PrintableName(files::ShownPath(op.outputFolder));
                args.outputSpec = op.outputSpec;
                args.encrypting = op.encrypting;
                args.inPlace = op.inPlace;
                QString text = operation::DescribeOperation(args, int64_t(names.size()));
                if (facts.replacedFiles > 0 && !op.inPlace && !op.noClobber) {
                    text +=
                        QStringLiteral("\n\n") + operation::ReplacedFilesText(facts.replacedFiles);
                }
                // Where an overwrite may not reach the old blocks, as the
                // program's own description says.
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
    s.ui.deferConfirmations(false);
    if (!check && !ops.front().inPlace && ops.size() > 1) {
        if (const QString shared = SharedOutput(ops); !shared.isEmpty()) {
            ui::ErrorBox(shared);
            return std::nullopt;
        }
    }
    if (!check) {
        // A check writes nothing, and needs no confirmation.
        ui::MessageBoxRequest r;
        r.form = QStringLiteral("frmConfirmOperation");
        r.title = QStringLiteral("Confirm operation");
        r.text = descriptions.join(QLatin1Char('\n'));
        r.informative = operation::PerformQuestion(function == Function::Encrypt);
        r.buttons = ui::Buttons::YesNo;
        r.defaultButton = ui::Answer::Yes;
        if (ui::current().form(r, nullptr) != ui::Answer::Yes) {
            return std::nullopt;
        }
    }
    return ops;
}

// The operations one after the other, their lines as they come.
RunOutcome Execute(Session &s, Function function, const std::vector<operation::Operation> &ops,
                   const std::vector<Unhandled> &unhandled) {
    ReportEvents events(s, function);
    const int errorsBefore = s.ui.errorsShown();
    RunOutcome out;
    bool refusedLater = false;
    const double t0 = ui::current().monotonicSeconds();
    for (const Unhandled &u : unhandled) {
        events.unhandled(u.hostPath, u.code);
    }
    {
        const operation::ProtectedFilesScope protectedFiles;
        for (size_t i = 0; i < ops.size() && !out.stopped; ++i) {
            events.setSpec(ops[i].inputSpec);
            operation::OperationCore core(ops[i]);
            const operation::RunSummary summary = core.run(events);
            if (summary.refused) {
                s.output.message(summary.message);
                if (i == 0 && unhandled.empty()) {
                    s.output.progress(QString());
                    return out; // nothing was touched
                }
                refusedLater = true;
            }
            out.stopped = summary.stopped || operation::StopSignalled();
        }
    }
    s.output.progress(QString());
    out.listed = events.listed;
    out.done = events.done;
    out.bytes = events.bytes;
    out.seconds = ui::current().monotonicSeconds() - t0;
    out.status =
        out.stopped || refusedLater || events.failures > 0 || s.ui.errorsShown() > errorsBefore
            ? kNotAll
            : kAllDone;
    return out;
}

RunOutcome RunSetups(Session &s, Function function, std::vector<operation::SetupRecord> &setups,
                     const std::vector<Group> &groups, const std::vector<Unhandled> &unhandled,
                     MadeFolders &made) {
    const std::optional<std::vector<operation::Operation>> ops = Plan(s, function, setups, groups);
    if (!ops) {
        return RunOutcome();
    }
    RunOutcome out = Execute(s, function, *ops, unhandled);
    made.keep = out.status != kRefused;
    out.encrypting = function == Function::Encrypt;
    return out;
}

} // namespace

RunOutcome RunOnPaths(Session &s, Function function) {
    const Options &o = s.options;
    if (!s.start(true)) {
        return RunOutcome();
    }
    std::vector<Group> groups;
    std::vector<Unhandled> unhandled;
    if (const QString refused = GroupPaths(o, function == Function::Check, groups, unhandled);
        !refused.isEmpty()) {
        s.output.message(refused);
        return RunOutcome();
    }
    if (groups.empty()) {
        // Only files that cannot be processed: their lines, and no key.
        return Execute(s, function, {}, unhandled);
    }
    if (!s.takeKey(function == Function::Encrypt)) {
        return RunOutcome();
    }
    // A missing output folder is made (and removed again when the run is
    // refused after all).
    MadeFolders made;
    if (o.outputFolder && function != Function::Check) {
        if (const QString refused = MakeOutputFolder(Absolute(*o.outputFolder), made.list);
            !refused.isEmpty()) {
            s.output.message(refused);
            return RunOutcome();
        }
    }
    std::vector<operation::SetupRecord> setups(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        if (const QString refused = SetUp(o, function, groups[i], setups[i]); !refused.isEmpty()) {
            s.output.message(refused);
            return RunOutcome();
        }
    }
    return RunSetups(s, function, setups, groups, unhandled, made);
}

RunOutcome RunOperationFile(Session &s, const QString &path) {
    if (!s.start(true)) {
        return RunOutcome();
    }
    std::vector<operation::SetupRecord> setups(1);
    if (!LoadOperationFile(path, setups[0])) {
        return RunOutcome(); // the program's message said why
    }
    const Function function = setups[0].blnEncrypt ? Function::Encrypt : Function::Decrypt;
    if (s.options.noClobber && setups[0].blnOutputFilesSame) {
        s.output.message(QStringLiteral("vorlix-cli: --no-clobber goes with new output files, and "
                                        "this operation works in place."));
        return RunOutcome();
    }
    if (!s.takeKey(function == Function::Encrypt)) {
        return RunOutcome();
    }
    MadeFolders made;
    return RunSetups(s, function, setups, {}, {}, made);
}

QString OperationSummary(const RunOutcome &o) {
    return operation::SummaryText({true, o.encrypting, o.listed, o.done, o.bytes, o.seconds},
                                  nullptr);
}

int FinishReport(Session &s, const RunOutcome &outcome, const QString &summary) {
    if (outcome.status == kRefused) {
        return kRefused;
    }
    if (s.options.format == Format::Text) {
        s.output.reportLines(summary);
        const QDateTime now = ui::current().now();
        s.output.reportLines(operation::kLineEnd +
                             QLocale().toString(now.date(), QLocale::ShortFormat) +
                             QStringLiteral(", ") + now.time().toString(QStringLiteral("hh:mm")) +
                             operation::kLineEnd);
    }
    if (outcome.stopped) {
        s.output.message(QStringLiteral("Stopped"));
    }
    return outcome.status;
}

} // namespace vorlix::cli
