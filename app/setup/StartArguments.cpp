// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the program's command line.
#include "StartArguments.h"

#include <QCommandLineParser>

#include <algorithm>

namespace vorlix::setup {
namespace {

// The options of Qt's own that the application takes out of argv (its
// platform, X11 and style options), with one dash or two.
bool IsWindowSystemOption(const QString &name) {
    // The names stand without dashes, as unknownOptionNames() returns them, and the comparison is
    // exact, including upper and lower case.
    static const QStringList qt = {"platform",        "platformpluginpath",
                                   "platformtheme",   "plugin",
                                   "qwindowgeometry", "geometry",
                                   "qwindowicon",     "icon",
                                   "qwindowtitle",    "title",
                                   "reverse",         "session",
                                   "display",         "name",
                                   "style",           "stylesheet",
                                   "widgetcount",     "nograb",
                                   "dograb",          "sync",
                                   "qmljsdebugger",   "visual",
                                   "testability"};
    return qt.contains(name);
}

} // namespace

// The checks run in order of precedence: help, version, parse errors, conflicting functions, and
// then the paths. Each of the first four returns at once, so the operation file and the inputs are
// filled in for Action::Start alone.
StartArguments ParseStartArguments(const QStringList &arguments) {
    QCommandLineParser p;
    // One dash or two name one option, as Qt's own options are written.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options may follow a path, as in "folder --encrypt"; "--" ends them.
    p.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption encrypt(QStringLiteral("encrypt"));
    const QCommandLineOption decrypt(QStringLiteral("decrypt"));
    const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    p.addOptions({encrypt, decrypt, version, help});
    // parse() skips the first entry as the program's name, so a name is put in front; otherwise
    // the first real argument would be lost. Unlike process(), parse() returns false on an error
    // and does not end the program.
    const bool parsed = p.parse(QStringList{QStringLiteral("vorlix")} + arguments);

    StartArguments r;
    if (p.isSet(help)) {
        r.action = StartArguments::Action::Help;
        return r;
    }
    if (p.isSet(version)) {
        r.action = StartArguments::Action::Version;
        return r;
    }
    // Reached after help and version, so "--bogus --help" still prints the help.
    if (!parsed) {
        r.action = StartArguments::Action::Error;
        const QStringList unknown = p.unknownOptionNames();
        // Parsing can also fail without an unknown name, for example on "--encrypt=yes", where an
        // option that takes no value is given one. Then Qt's own text is used.
        if (unknown.isEmpty()) {
            r.error = p.errorText();
            return r;
        }
        const QString first = unknown.first();
        r.error = QStringLiteral("unknown option '%1%2'")
                      .arg(first.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), first);
        // One foreign name among them makes this false. The list is known not to be empty here,
        // which matters because all_of is true for an empty range.
        r.windowSystemOptions = std::all_of(unknown.begin(), unknown.end(), IsWindowSystemOption);
        return r;
    }
    if (p.isSet(encrypt) && p.isSet(decrypt)) {
        r.action = StartArguments::Action::Error;
        r.error = QStringLiteral("--encrypt and --decrypt exclude each other");
        return r;
    }
    // encrypt stays without a value when neither option is given. The test of !r.encrypt below
    // asks for that missing value, not for decryption: with --decrypt the optional holds false but
    // counts as set, so a FILE.opn becomes an input.
    if (p.isSet(encrypt) || p.isSet(decrypt)) {
        r.encrypt = p.isSet(encrypt);
    }
    const QStringList positional = p.positionalArguments();
    // Without a function, one operation file is loaded as it always was.
    if (!r.encrypt && positional.size() == 1 &&
        positional[0].endsWith(QLatin1String(".opn"), Qt::CaseInsensitive)) {
        r.operationFile = positional[0];
    } else {
        r.inputs = positional;
    }
    return r;
}

// Written by hand and not generated by the parser, so a change to the options above must be
// repeated here.
QString StartHelpText() {
    return QStringLiteral(
        "Usage: vorlix [FILE.opn]\n"
        "       vorlix [--encrypt | --decrypt] [--] [PATH...]\n"
        "Encrypts and decrypts files and folders with a key (the desktop program;\n"
        "vorlix-cli runs the same operations without a screen).\n"
        "\n"
        "  FILE.opn       start with the setup of this operation file loaded\n"
        "  PATH...        start with this file or folder as the input (a folder with\n"
        "                 all its files; several files or folders: their folder)\n"
        "  --encrypt      start with the function Encryption\n"
        "  --decrypt      start with the function Decryption\n"
        "  --             every argument after it is a PATH\n"
        "  -h, --help     print this help and exit\n"
        "  -V, --version  print the version and exit\n"
        "\n"
        "Exit status: 0 when the program was quit (or help or the version printed),\n"
        "1 when it could not start, 2 when the command line was not understood.\n");
}

} // namespace vorlix::setup
