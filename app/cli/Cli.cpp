// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli.
#include "Cli.h"

#include "Arguments.h"
#include "EngineBinding.h"
#include "KeyInput.h"
#include "KeyState.h"
#include "Output.h"
#include "Session.h"
#include "StopSignals.h"
#include "TextUi.h"
#include "UiCommon.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace vorlix::cli {

// Takes the program from its arguments to its exit status. Main answers a refusal, help or version
// at once; otherwise it builds the output, the text UI and the session on its stack and hands the
// session to the chosen command's run. Commands gives the one list that both the parser and the
// help walk through.
const QList<const Command *> &Commands() {
    static const QList<const Command *> commands = {
        &EncryptCommand(), &DecryptCommand(), &CheckCommand(), &RunCommand(), &RandomnessCommand()};
    return commands;
}

QString Version() {
    return QStringLiteral("%1.%2").arg(VORLIX_VERSION_MAJOR).arg(VORLIX_VERSION_MINOR) +
           QLatin1Char('1');
}

int Main(int argc, char **argv) {
    operation::InstallStopSignals("vorlix-cli");
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<Options> options =
        ParseArguments(QCoreApplication::arguments().mid(1), error);
    if (!options) {
        std::fprintf(stderr, "vorlix-cli: %s\nTry 'vorlix-cli --help'.\n",
                     error.toLocal8Bit().constData());
        return kRefused;
    }
    if (options->help) {
        std::fputs(HelpText(options->command).toUtf8().constData(), stdout);
        return kAllDone;
    }
    if (options->version) {
        std::printf("vorlix-cli %s\n", qPrintable(Version()));
        return kAllDone;
    }
    if (options->command != &RandomnessCommand()) {
        // The process will hold a key: no core dumps, key pages not swapped.
        if (const QString failed = keys::ProtectKeyMemory(); !failed.isEmpty()) {
            // A failure here is only reported; the run goes on without the protection.
            std::fprintf(stderr, "vorlix-cli: %s\n", failed.toLocal8Bit().constData());
        }
    }

    Output output(stdout, stderr, ::isatty(STDERR_FILENO) != 0);
    output.setQuiet(options->quiet);
    TextAnswers answers;
    answers.yes = options->yes;
    answers.decryptAnyway = options->decryptAnyway;
    // Without a terminal, or when standard input carries the data, readTerminalLine is left unset,
    // so no answer is read out of piped data.
    if (::isatty(STDIN_FILENO) != 0 && !options->stream()) {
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
    Session session(*options, output, textUi);
    // command cannot be nullptr here: ParseArguments leaves it so only with help or version, which
    // have returned above.
    const int status = options->command->run(session);
    operation::ForgetKeyAndReleaseEngine(); // as the program quits
    // textUi lives on this stack, so the global pointer is cleared before it is destroyed.
    ui::setCurrent(nullptr);
    return status;
}

} // namespace vorlix::cli
