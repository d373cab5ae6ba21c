// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the PATH "-".
#include "Streams.h"

#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "EngineBinding.h"
#include "Preflight.h"
#include "RunTexts.h"
#include "SetupRecord.h"
#include "StopSignals.h"
#include "TextHelpers.h"
#include "WorkSlot.h"

#include <unistd.h>

namespace vorlix::cli {

// Waits until standard input ends, so the length is known before a gate or the engine looks at the
// data. Ownership passes to the caller; a null return means the reason has already been said here,
// and callers add no line of their own.
std::unique_ptr<MemoryFile> ReadStandardInput(Session &s, MemoryFile::Holds holds, bool &stopped) {
    stopped = false;
    auto input = std::make_unique<MemoryFile>("vorlix-input", holds);
    if (input->valid() && input->fill(STDIN_FILENO, -1, Session::NotStopped)) {
        return input;
    }
    // A false fill() with an empty error() is the stop case, so the absence of a text is what
    // separates a signal from a real failure such as memory running out.
    if (input->error().isEmpty()) {
        stopped = true;
        s.output.message(QStringLiteral("Stopped"));
    } else {
        s.output.message(QStringLiteral("vorlix-cli: standard input cannot be held in memory (") +
                         input->error() + QStringLiteral(")."));
    }
    return nullptr;
}

// Walks the table in order and names the first option given. For encrypt --in-place --subfolders -
// the refusal ends in "no --in-place", and --subfolders is not mentioned.
QString StreamRefusal(const Options &o) {
    if (!o.stream()) {
        return QString();
    }
    const QString why = QStringLiteral("- reads standard input and writes standard output: no ");
    const struct {
        bool given;
        const char *option;
    } refused[] = {{bool(o.files), "--files"},
                   {bool(o.outputFolder), "--output-folder"},
                   {bool(o.outputFiles), "--output-files"},
                   {o.inPlace, "--in-place"},
                   {o.subfolders, "--subfolders"},
                   {o.noClobber, "--no-clobber"},
                   {o.format == Format::Csv, "--format csv"}};
    for (const auto &r : refused) {
        if (r.given) {
            return why + QLatin1String(r.option);
        }
    }
    return QString();
}

// Runs in a fixed order: start-up, key, input, gates, engine. The chained test stops at the first
// failure, so no byte of standard input is consumed when the key is refused, and the default
// status kRefused is returned.
StreamResult StreamThroughEngine(Session &s, Function function) {
    const bool encrypting = function == Function::Encrypt;
    StreamResult r;
    if (!s.start(true) || !s.takeKey(encrypting) || !s.keyHeld(encrypting)) {
        return r;
    }
    // Plaintext comes in to be encrypted, ciphertext to be decrypted.
    const std::unique_ptr<MemoryFile> input = ReadStandardInput(
        s, encrypting ? MemoryFile::Holds::Secret : MemoryFile::Holds::Public, r.stopped);
    if (!input) {
        r.status = r.stopped ? kNotAll : kRefused;
        return r;
    }
    // From here on the input has been read, so every early return means kNotAll; kAllDone is set
    // in one place, after the engine has reported kDone.
    r.status = kNotAll;
    r.length = input->size();
    const QByteArray inputHost = input->path();

    operation::ResultDetails d;
    d.encrypting = encrypting;
    d.newOutputFile = false; // no output name: it is standard output or nothing
    // The gates go from cheapest to dearest. Two bytes given to a decryption stop at kTooSmall,
    // while the same two bytes pass as the input of an encryption; the randomness measurement is
    // reached only by ciphertext long enough for it.
    if (r.length == 0) {
        r.code = operation::kEmptyFile;
    } else if (!encrypting && r.length < 3) {
        r.code = operation::kTooSmall;
    } else if (!encrypting && r.length >= operation::kMinFilesizeForRandomness &&
               files::FrHost(inputHost, operation::kMinFilesizeForRandomness) <
                   operation::kMinVorlixRandomness) {
        // The Anomaly question, answered by --decrypt-anyway; a check does
        // not try.
        const bool anyway = function == Function::Decrypt && s.options.decryptAnyway;
        if (function == Function::Decrypt) {
            s.output.info(QStringLiteral("Anomaly: This file appears NOT to be encrypted?\n"
                                         "Attempt to decrypt it anyway? ") +
                          (anyway ? QStringLiteral("Yes") : QStringLiteral("No")));
        }
        // A skipped stream keeps code 0, so callers have to look at skipped or status to know that
        // there is no result.
        if (!anyway) {
            r.skipped = true;
            r.text = QStringLiteral("skipped (file seems not encrypted)");
            return r;
        }
    }
    if (r.code != operation::kDone) {
        r.text = operation::ResultText(r.code, d);
        return r;
    }

    // Extends the key after the gates and before the engine is called.
    operation::ExtendKeyTo64();
    // A decryption or a check makes plaintext.
    auto result = std::make_unique<MemoryFile>(
        "vorlix-result", encrypting ? MemoryFile::Holds::Public : MemoryFile::Holds::Secret);
    if (!result->valid()) {
        s.output.message(QStringLiteral("vorlix-cli: ") + result->error());
        return r;
    }
    Progress progress;
    progress.file = kStreamShown;
    // Captures locals by reference, which holds because the engine call below returns before they
    // go out of scope.
    const auto shown = [&](int64_t done, int64_t total) {
        if (s.output.progressShown()) {
            progress.fileDone = done;
            progress.fileTotal = total;
            s.output.progress(ProgressLine(progress, encrypting, s.output.width()));
        }
    };
    {
        // The inner block ends the slot's life before ExitIfAsked is called.
        operation::WorkSlot slot(kStreamShown.toUtf8());
        slot.working();
        r.code = operation::process_file_with_engine(
            files::FromHost(QString::fromLatin1(inputHost)),
            files::FromHost(QString::fromLatin1(result->path())), encrypting, false, shown);
    }
    operation::ExitIfAsked();
    s.output.progress(QString());
    d.outputLength = result->size();
    r.text = operation::ResultText(r.code, d);
    // The result is handed over for kDone alone. For other codes the unique_ptr releases it on
    // return, so partial output cannot reach a caller.
    if (r.code == operation::kDone) {
        r.status = kAllDone;
        r.result = std::move(result);
    }
    return r;
}

// The terminal test comes first, before the key is asked for or input is read. It covers
// encryption alone, since decrypted text may be shown on a terminal.
int PassStream(Session &s, Function function) {
    if (function == Function::Encrypt && ::isatty(STDOUT_FILENO) != 0) {
        s.output.message(QStringLiteral("vorlix-cli: standard output is a terminal: send the "
                                        "encrypted data to a file or a pipe (> FILE)."));
        return kRefused;
    }
    const StreamResult r = StreamThroughEngine(s, function);
    // Both cases have had their message already, so a second line is avoided here.
    if (r.status == kRefused || r.stopped) {
        return r.status;
    }
    // simplified() folds line feeds and runs of spaces into single spaces, which keeps the failure
    // on one line.
    if (r.status != kAllDone) {
        // Nothing goes to standard output: a failed result is no result.
        s.fileFailed(kStreamShown, r.text.simplified());
        return kNotAll;
    }
    if (!r.result->copyTo(STDOUT_FILENO)) {
        s.output.message(QStringLiteral("vorlix-cli: cannot write to standard output (") +
                         r.result->error() + QStringLiteral(")."));
        return kNotAll;
    }
    // A signal that arrives while the result is being written still gives kNotAll, although the
    // copy itself succeeded.
    return operation::StopSignalled() ? kNotAll : kAllDone;
}

} // namespace vorlix::cli
