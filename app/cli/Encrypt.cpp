// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli encrypt [OPTIONS] PATH...
//
// Encrypts each PATH: a file, or the files of a folder that match --files
// (with --subfolders those of all lower folders too), into new files named
// by --output-files (in the input folder, or in --output-folder, which gets
// the same tree of folders) or in place (--in-place: each result replaces
// its input, which is purged). The checks of "Do it!" run first, then one
// confirmation for all PATHs (--yes, or "y" typed on a terminal). The PATH
// "-" encrypts standard input to standard output.
#include "Command.h"
#include "FileRun.h"
#include "Streams.h"

namespace vorlix::cli {
namespace {

int Encrypt(Session &session) {
    if (session.options.stream()) {
        return PassStream(session, Function::Encrypt);
    }
    const RunOutcome outcome = RunOnPaths(session, Function::Encrypt);
    return FinishReport(session, outcome, OperationSummary(outcome));
}

} // namespace

const Command &EncryptCommand() {
    static const Command command{
        QStringLiteral("encrypt"),
        QStringLiteral("[OPTIONS] PATH..."),
        QStringLiteral("  encrypt     encrypts each PATH into new files (--output-files) or in\n"
                       "              place (--in-place); - encrypts standard input to\n"
                       "              standard output\n"),
        {Opt::Files, Opt::OutputFolder, Opt::OutputFiles, Opt::InPlace, Opt::Subfolders,
         Opt::NoClobber, Opt::Keyfile, Opt::KeyStdin, Opt::Yes, Opt::Format},
        QString(),
        false,
        QStringLiteral("encrypt takes one PATH or more"),
        StreamRefusal,
        Encrypt,
    };
    return command;
}

} // namespace vorlix::cli
