// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli's command line.
#include "Arguments.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace vorlix::cli {
namespace {

// Turns the argument list into a checked Options or one line of error text, and builds the help
// from the same table. ParseArguments registers the rows of kOptions with Qt's parser, then walks
// them again to fill Options; HelpText prints those rows, filtered by what a command takes. The
// checks go from syntax and the command word to the options, the paths, their combinations and
// last the command's own check. The first refusal sets error and ends the parse, so their order
// decides which message the user sees.
struct OptionSpec {
    Opt id;
    const char *name;  // the long name
    const char *value; // the value's name; nullptr for a flag
    const char *help;  // lines of the help's second column
};

// The row order is both the order of the help and the order in which ParseArguments examines the
// options, so of two refused options the earlier row is reported. A new Opt needs a row here and a
// case in the switch of ParseArguments.
const OptionSpec kOptions[] = {
    {Opt::Files, "files", "SPEC",
     "the input files of a folder PATH: *.* for all,\n*.txt, or a pattern such as a*.e* (quote "
     "it)"},
    {Opt::OutputFolder, "output-folder", "DIR",
     "the folder of the output files (default: the input\nfolder); made, owner-only, when it is "
     "missing"},
    {Opt::OutputFiles, "output-files", "SPEC", "the names of the output files, such as *.enc"},
    {Opt::InPlace, "in-place", nullptr,
     "each output file replaces its input file, and the\ninput is purged"},
    {Opt::Subfolders, "subfolders", nullptr,
     "also the matching files of all lower subfolders; with\n--output-folder the output folder "
     "gets the same tree"},
    {Opt::NoClobber, "no-clobber", nullptr,
     "leave existing output files alone (each gets a line\nof its own and counts as done)"},
    {Opt::Keyfile, "keyfile", "FILE",
     "the key from a keyfile (its first 64 bytes); FILE may\nbe a pipe, such as <(command), read "
     "for 5 seconds at\nmost, or - for standard input"},
    {Opt::KeyStdin, "key-stdin", nullptr,
     "the key as one line of standard input; on a terminal\nit is asked without echo, twice when "
     "encrypting"},
    {Opt::Yes, "yes", nullptr,
     "answer the confirmation Yes; without it a \"y\" typed\non a terminal (standard input) is "
     "needed"},
    {Opt::DecryptAnyway, "decrypt-anyway", nullptr,
     "decrypt files that look unencrypted instead of\nskipping them"},
    {Opt::Format, "format", "FORMAT",
     "text: the report lines as the program writes them;\ncsv: one row per file, with a header "
     "row (RFC 4180)"},
};

const OptionSpec &Spec(Opt id) {
    for (const OptionSpec &s : kOptions) {
        if (s.id == id) {
            return s;
        }
    }
    // Reached only by an Opt that has no row; the reference returned must still refer to
    // something.
    return kOptions[0];
}

// "  --files SPEC         the input files ...", continuation lines under
// the second column.
QString HelpLines(const QString &names, const QString &help) {
    constexpr int kColumn = 23;
    const QString indent(kColumn, QLatin1Char(' '));
    QString out = QStringLiteral("  ") + names;
    const QStringList lines = help.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // At least two spaces must stay between the columns, so names of up to 21 characters share
        // their line with the first help line. "  --output-folder DIR" is exactly 21 and just
        // fits; at 22 the help text would start on the next line.
        if (i == 0 && out.size() <= kColumn - 2) {
            out = out.leftJustified(kColumn) + lines[i] + QLatin1Char('\n');
        } else {
            out +=
                (i == 0 ? QStringLiteral("\n") : QString()) + indent + lines[i] + QLatin1Char('\n');
        }
    }
    return out;
}

// The match is exact and case-sensitive. A nullptr means an unknown command to ParseArguments, but
// the whole usage to HelpText.
const Command *Find(const QString &name) {
    for (const Command *c : Commands()) {
        if (c->name == name) {
            return c;
        }
    }
    return nullptr;
}

// How an unknown option was written: "--bogus" or "-x".
QString Written(const QString &name, const QStringList &arguments) {
    // Qt reports an unknown name without its dashes, so the arguments are searched for the
    // spelling. The search stops at "--", after which everything is a PATH.
    for (const QString &a : arguments) {
        if (a == QLatin1String("--")) {
            break;
        }
        if (a == QLatin1String("--") + name || a.startsWith(QLatin1String("--") + name + '=')) {
            return QLatin1String("--") + name;
        }
    }
    // No long spelling was found, so a single letter must come from a group of short options:
    // "-qx" gives "-x".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Qt's own text of a value error, in the words of the other messages.
QString ValueError(const QString &qtText) {
    // These patterns follow Qt's English wording. If it differs, the text falls through unchanged
    // at the end: the refusal stands and just its phrasing varies.
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(
        QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    if (const QRegularExpressionMatch m = missing.match(qtText); m.hasMatch()) {
        return m.captured(1) + QStringLiteral(" needs a value");
    }
    if (const QRegularExpressionMatch m = unexpected.match(qtText); m.hasMatch()) {
        // Cuts a value off the quoted part, so "--yes=1" would be named as "--yes".
        return m.captured(1).section(QLatin1Char('='), 0, 0) + QStringLiteral(" takes no value");
    }
    return qtText;
}

// The first option written before the command word, but -q; else empty.
QString OptionBeforeCommand(const QStringList &arguments, const QString &command) {
    for (const QString &a : arguments) {
        if (a == QLatin1String("-q") || a == QLatin1String("--quiet")) {
            continue;
        }
        // The search ends at the command word, at "--" or at anything that is not an option. A
        // lone "-" starts with a dash too, but is a PATH.
        if (a == command || a == QLatin1String("--") || !a.startsWith(QLatin1Char('-')) ||
            a == kStream) {
            return QString();
        }
        // Only the name is reported: "--files=*.txt" gives "--files".
        return a.section(QLatin1Char('='), 0, 0);
    }
    return QString();
}

} // namespace

QString OptionText(Opt option) {
    const OptionSpec &s = Spec(option);
    return QStringLiteral("--") + QLatin1String(s.name) +
           (s.value != nullptr ? QLatin1Char(' ') + QLatin1String(s.value) : QString());
}

std::optional<Options> ParseArguments(const QStringList &arguments, QString &error) {
    QCommandLineParser p;
    // Makes "-qh" mean -q and -h, not one long option named "qh".
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // The command word is itself a positional argument, so without this mode each option after it
    // would be taken for a PATH.
    p.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
    const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    p.addOptions({quiet, version, help});
    for (const OptionSpec &s : kOptions) {
        QCommandLineOption option(QLatin1String(s.name));
        // A value name is what makes Qt expect a value; an option without one is a flag, and
        // "--yes=1" is then a parse error.
        if (s.value != nullptr) {
            option.setValueName(QLatin1String(s.value));
        }
        p.addOption(option);
    }
    // parse() skips the first entry as the program's name, hence the one put in front. Unlike
    // process(), it reports errors to the caller and does not exit, which leaves the messages to
    // this function.
    const bool parsed = p.parse(QStringList{QStringLiteral("vorlix-cli")} + arguments);
    const QStringList positional = p.positionalArguments();

    Options o;
    o.quiet = p.isSet(quiet);
    // This has to come before the test of parsed: Qt keeps the options it recognised even when
    // others fail, so "--bogus --help" still gets the help.
    if (p.isSet(help) || p.isSet(version)) {
        o.help = p.isSet(help);
        // Help wins when both are given.
        o.version = !o.help;
        // May stay nullptr, also for a word that names no command; callers must look at help and
        // version before they use command.
        o.command = positional.isEmpty() ? nullptr : Find(positional.first());
        return o;
    }
    if (!parsed) {
        const QStringList unknown = p.unknownOptionNames();
        // Parsing failed though each name is known, so the fault lies in a value. When both kinds
        // of error occur, the unknown option is reported.
        if (unknown.isEmpty()) {
            error = ValueError(p.errorText());
        } else if (unknown.first().startsWith(QLatin1String("key")) ||
                   unknown.first() == QLatin1String("password")) {
            // Written gives back the name without its value, so "--key=abc" is answered with
            // "--key" and the key is not echoed. The real --keyfile and --key-stdin are registered
            // and never get here.
            error = Written(unknown.first(), arguments) +
                    QStringLiteral(": the key is never taken from the command line, where the "
                                   "process list shows it; use --keyfile FILE or --key-stdin");
        } else {
            error = QStringLiteral("unknown option ") + Written(unknown.first(), arguments);
        }
        return std::nullopt;
    }
    if (positional.isEmpty()) {
        error = QStringLiteral("no command given");
        return std::nullopt;
    }
    o.command = Find(positional.first());
    if (o.command == nullptr) {
        error = QStringLiteral("unknown command '%1'").arg(positional.first());
        return std::nullopt;
    }
    if (const QString before = OptionBeforeCommand(arguments, positional.first());
        !before.isEmpty()) {
        // For "--files *.txt encrypt docs" this reads "--files goes after the command: vorlix-cli
        // encrypt --files ...".
        error = before + QStringLiteral(" goes after the command: vorlix-cli ") + o.command->name +
                QLatin1Char(' ') + before + QStringLiteral(" ...");
        return std::nullopt;
    }
    const Command &c = *o.command;

    for (const OptionSpec &s : kOptions) {
        const QString name = QLatin1String(s.name);
        if (!p.isSet(name)) {
            continue;
        }
        if (!c.takes.contains(s.id)) {
            // A command with a general reason gives it, as in "check writes nothing: no
            // --in-place"; the others read like "encrypt takes no --decrypt-anyway".
            error = c.othersRefused.isEmpty() ? c.name + QStringLiteral(" takes no --") + name
                                              : c.othersRefused + QStringLiteral(": no --") + name;
            return std::nullopt;
        }
        const QStringList values = p.values(name);
        // Of two values one would be dropped silently, so the second is refused. A repeated flag
        // changes nothing and passes.
        if (s.value != nullptr && values.size() > 1) {
            error = QStringLiteral("--") + name + QStringLiteral(" is given twice");
            return std::nullopt;
        }
        // A flag has no values, and value(0) then gives an empty string instead of reading past
        // the end of the list.
        const QString value = values.value(0);
        switch (s.id) {
        case Opt::Files:
            // The optional is set even by "--files=", so an empty value stays distinct from an
            // option that was not given.
            o.files = value;
            break;
        case Opt::OutputFolder:
            o.outputFolder = value;
            break;
        case Opt::OutputFiles:
            o.outputFiles = value;
            break;
        case Opt::Keyfile:
            o.keyfile = value;
            break;
        case Opt::InPlace:
            o.inPlace = true;
            break;
        case Opt::Subfolders:
            o.subfolders = true;
            break;
        case Opt::NoClobber:
            o.noClobber = true;
            break;
        case Opt::KeyStdin:
            o.keyStdin = true;
            break;
        case Opt::Yes:
            o.yes = true;
            break;
        case Opt::DecryptAnyway:
            o.decryptAnyway = true;
            break;
        case Opt::Format:
            // Text is already the default of Options, so "text" needs no assignment. The
            // comparison is case-sensitive: "CSV" is refused.
            if (value == QLatin1String("csv")) {
                o.format = Format::Csv;
            } else if (value != QLatin1String("text")) {
                error = QStringLiteral("--format takes text or csv, not '%1'").arg(value);
                return std::nullopt;
            }
            break;
        }
    }

    o.paths = positional.mid(1);
    // The first positional was the command word. An empty PATH, such as a quoted shell variable
    // that is unset, gets the same refusal as a wrong count.
    if (o.paths.isEmpty() || (c.onePath && o.paths.size() != 1) || o.paths.contains(QString())) {
        error = c.pathRule;
        return std::nullopt;
    }
    if (o.keyfile && o.keyStdin) {
        error = QStringLiteral("--keyfile and --key-stdin cannot go together");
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
    // Only the exact string "-" means standard input, which is why "./-" reaches a file of that
    // name.
    if (o.paths.contains(kStream) && o.paths.size() > 1) {
        error = QStringLiteral("- (standard input) is a PATH of its own: no other PATH with it "
                               "(a file named - is ./-)");
        return std::nullopt;
    }
    // Both would read the same descriptor, as in "encrypt --key-stdin -" or "encrypt --keyfile -
    // -".
    if (o.stream() && o.keyFromStandardInput()) {
        error = QStringLiteral("standard input cannot give both the key and the data: give the "
                               "key with --keyfile FILE");
        return std::nullopt;
    }
    // Runs last, so a command's check may rely on the rules above. A nullptr means no further
    // rules, an empty result no objection.
    if (c.check != nullptr) {
        if (const QString refused = c.check(o); !refused.isEmpty()) {
            error = refused;
            return std::nullopt;
        }
    }
    return o;
}

QString HelpText(const Command *command) {
    const QString exitStatus =
        QStringLiteral("Exit status:\n"
                       "  0  every matching file ended with result 0 (check: every file is OK;\n"
                       "     randomness: the list is complete)\n"
                       "  1  a file failed or was skipped, or the run was stopped\n"
                       "  2  the run was refused before any file was touched\n");
    // These three are written out by hand because they have no Opt and so no row in kOptions.
    const QString global =
        HelpLines(QStringLiteral("-q, --quiet"),
                  QStringLiteral("report lines only: no messages but errors")) +
        HelpLines(QStringLiteral("-V, --version"), QStringLiteral("print the version")) +
        HelpLines(QStringLiteral("-h, --help"),
                  QStringLiteral("print this text (after a command: its own)"));
    if (command != nullptr) {
        QString options;
        for (const OptionSpec &s : kOptions) {
            if (command->takes.contains(s.id)) {
                options += HelpLines(OptionText(s.id), QLatin1String(s.help));
            }
        }
        return QStringLiteral("Usage: vorlix-cli ") + command->name + QLatin1Char(' ') +
               command->synopsis + QStringLiteral("\n\n") + command->summary +
               QStringLiteral("\nOptions:\n") + options + global + QLatin1Char('\n') + exitStatus;
    }
    QString usage;
    for (const Command *c : Commands()) {
        // An empty usage marks the first command; the seven spaces are as wide as "Usage: " and
        // line up the rest.
        usage += (usage.isEmpty() ? QStringLiteral("Usage: ") : QStringLiteral("       ")) +
                 QStringLiteral("vorlix-cli ") + c->name + QLatin1Char(' ') + c->synopsis +
                 QLatin1Char('\n');
    }
    usage += QStringLiteral("       vorlix-cli -V|--version | -h|--help\n");
    QString options;
    for (const OptionSpec &s : kOptions) {
        options += HelpLines(OptionText(s.id), QLatin1String(s.help));
    }
    return usage +
           QStringLiteral(
               "\n"
               "Encrypts or decrypts files as the program vorlix does, without a screen.\n"
               "Each PATH is a file, or a folder with --files; several PATHs share one key\n"
               "and one confirmation. The PATH - reads standard input and writes standard\n"
               "output, both held in memory. Options go after the command; after -- every\n"
               "argument is a PATH. 'vorlix-cli COMMAND --help' tells more of each.\n"
               "\n") +
           [] {
               QString list;
               for (const Command *c : Commands()) {
                   // Nothing is put between the summaries, so each must end with its own line
                   // feed.
                   list += c->summary;
               }
               return list;
           }() +
           QStringLiteral("\nOptions:\n") + options + global +
           QStringLiteral(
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
               "\n") +
           exitStatus;
}

} // namespace vorlix::cli
