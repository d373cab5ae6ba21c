// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli run [OPTIONS] SETUP.opn
//
// Runs the operation saved in an operation file by the program ("Save setup
// as operation file"): the file holds the function, the files and where the
// output goes, so run takes only the key and the answers.
#include "Command.h"
#include "FileRun.h"

namespace vorlix::cli {
namespace {

int Run(Session &session) {
    const RunOutcome outcome = RunOperationFile(session, session.options.paths.first());
    return FinishReport(session, outcome, OperationSummary(outcome));
}

QString RunRefusal(const Options &o) {
    return o.stream() ? QStringLiteral("run takes an operation file, not standard input")
                      : QString();
}

} // namespace

const Command &RunCommand() {
    static const Command command{
        QStringLiteral("run"),
        QStringLiteral("[--keyfile FILE | --key-stdin] [--yes] [--decrypt-anyway] SETUP.opn"),
        QStringLiteral("  run         runs an operation file saved by the program; it holds the\n"
                       "              files and the function\n"),
        {Opt::Keyfile, Opt::KeyStdin, Opt::Yes, Opt::DecryptAnyway, Opt::NoClobber, Opt::Format},
        QStringLiteral("run takes its files from the operation file"),
        true,
        QStringLiteral("run takes one operation file"),
        RunRefusal,
        Run,
    };
    return command;
}

} // namespace vorlix::cli
