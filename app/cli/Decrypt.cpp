// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli decrypt [OPTIONS] PATH...
//
// Decrypts each PATH: a file, or the files of a folder that match --files
// (with --subfolders those of all lower folders too), into new files named
// by --output-files (in the input folder, or in --output-folder, which gets
// the same tree of folders) or in place (--in-place, proven before the
// input is purged). A file that does not look encrypted is skipped unless
// --decrypt-anyway. The checks of "Do it!" run first, then one confirmation
// for all PATHs. The PATH "-" decrypts standard input to standard output.
#include "Command.h"
#include "FileRun.h"
#include "Streams.h"

namespace vorlix::cli {
namespace {

int Decrypt(Session &session) {
    if (session.options.stream()) {
        return PassStream(session, Function::Decrypt);
    }
    const RunOutcome outcome = RunOnPaths(session, Function::Decrypt);
    return FinishReport(session, outcome, OperationSummary(outcome));
}

} // namespace

const Command &DecryptCommand() {
    static const Command command{
        QStringLiteral("decrypt"),
        QStringLiteral("[OPTIONS] PATH..."),
        QStringLiteral("  decrypt     decrypts each PATH into new files (--output-files) or in\n"
                       "              place (--in-place); - decrypts standard input to\n"
                       "              standard output\n"),
        {Opt::Files, Opt::OutputFolder, Opt::OutputFiles, Opt::InPlace, Opt::Subfolders,
         Opt::NoClobber, Opt::Keyfile, Opt::KeyStdin, Opt::Yes, Opt::DecryptAnyway, Opt::Format},
        QString(),
        false,
        QStringLiteral("decrypt takes one PATH or more"),
        StreamRefusal,
        Decrypt,
    };
    return command;
}

} // namespace vorlix::cli
