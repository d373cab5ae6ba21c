// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - one file through the engine and its commit.
#include "Commit.h"

#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "EngineBinding.h"
#include "Folders.h"
#include "InPlaceCheck.h"
#include "ProtectedFiles.h"
#include "Purge.h"
#include "TextHelpers.h"

#include "vorlixcore.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix::operation {
namespace {

// The engine on the input open at inputFd (never its name again) into the
// temporary at outputHost, its progress told by how far it has read.
int32_t RunEngine(const Operation &op, int inputFd, const struct stat &input,
                  const QByteArray &outputHost, OperationEvents &events) {
    EngineJob job;
    job.encrypt = op.encrypting;
    job.input = ProcPath(inputFd);
    job.output = outputHost;
    job.key = op.key;
    job.inputLength = int64_t(input.st_size);
    InputPosition position(job.input, inputFd);
    return RunEngineJob(job, [&] {
        if (const int64_t done = position.read(); done >= 0) {
            events.progress(done, job.inputLength);
        }
    });
}

// Whether the result at resultHost restores the input open at inputFd (as
// it was when read: before).
CheckOutcome Prove(bool encrypting, const QByteArray &resultHost, int inputFd,
                   const struct stat &before, const EngineKey &key, QString &reason) {
    CheckRequest check;
    check.encrypting = encrypting;
    check.result = resultHost;
    check.inputFd = inputFd;
    check.inputLength = int64_t(before.st_size);
    return ProveInPlace(check, key, reason);
}

// The input open at fd is no longer what was read: another length or
// modification time (written to, or grown, while it was read), or, byName,
// its name no longer reaches it.
bool Changed(int folderFd, const QByteArray &name, int fd, const struct stat &before,
             bool byName) {
    struct stat after, named;
    return ::fstat(fd, &after) != 0 || after.st_size != before.st_size ||
           after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
           after.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
           (byName && (::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                       !SameFile(named, before)));
}

QString Joined(const QString &a, const QString &b) {
    if (a.isEmpty()) {
        return b;
    }
    return b.isEmpty() ? a : a + kLineEnd + kContinuation + b;
}

// Why a name could not be taken: the error, and the file system that gave it.
QString RenameReason(int error, int folderFd) {
    return files::ErrorDescription(error) + QStringLiteral(" on a file system of type ") +
           FileSystemName(folderFd);
}

// What a wrong key or a failed check made is purged as plaintext would be
// after a decryption; ciphertext is simply removed.
void Discard(const Operation &op, const CoreSeams &seams, int dir, const QByteArray &temporary,
             int made) {
    if (NamesFile(dir, temporary, made)) {
        if (!op.encrypting) {
            (void)seams.purge(ProcPath(dir, temporary), 1000);
        }
        RemoveIfSame(dir, temporary, made);
    }
}

// Flushes the folder's entries to the disk: 0, or the error. A folder that
// its file system cannot flush (EINVAL, EROFS) counts as flushed.
int FlushFolder(int dir) {
    if (::fsync(dir) == 0 || errno == EINVAL || errno == EROFS) {
        return 0;
    }
    return errno;
}

} // namespace

bool FileWork::prepare() {
    prepared = Prepared{};
    if (op.checkOnly) {
        if (const int refused = OpenInput(folder.fd.get(), entry.host, prepared.input,
                                          prepared.before)) {
            prepared.outcome.code = refused;
            return false;
        }
        prepared.ready = true;
        return true;
    }
    prepared.ready = op.inPlace ? prepareInPlace() : prepareNewFile();
    return prepared.ready;
}

FileOutcome FileWork::run(OperationEvents &events, std::unique_ptr<ProvenResult> &proven) {
    proven.reset();
    if (!prepared.ready) {
        return prepared.outcome;
    }
    if (op.checkOnly) {
        return checkOnly();
    }
    return op.inPlace ? inPlace(events, proven) : newFile(events);
}

FileOutcome FileWork::checkOnly() {
    FileOutcome out;
    slot.working();
    // A wrong key decrypts a file of a few records "cleanly" now and then:
    // those are decrypted into memory and encrypted back, as in place. A
    // longer file that decrypts without an error under a wrong key is not
    // to be expected, and is checked as it streams.
    constexpr int64_t kProvenUpTo = 1 << 20;
    const Descriptor &input = prepared.input;
    const int64_t length = int64_t(prepared.before.st_size);
    out.code = length <= kProvenUpTo
                   ? CheckDecryption(ProcPath(input.get()), input.get(), length, op.key,
                                     &out.outputLength)
                   : DecryptIntoNothing(ProcPath(input.get()), length, op.key, {},
                                        &out.outputLength);
    return out;
}

bool FileWork::prepareInPlace() {
    FileOutcome &out = prepared.outcome;
    const int dir = folder.fd.get();
    if ((out.code = OpenInput(dir, entry.host, prepared.input, prepared.before)) != 0) {
        return false;
    }
    if ((out.code = check_in_place_input(folder.drivePath + entry.name, prepared.before.st_dev,
                                         prepared.before.st_ino)) != 0 ||
        (out.code = check_keyfile_content(prepared.input.get())) != 0) {
        return false;
    }
    int error = 0;
    prepared.made.reset(slot.createTemporary(dir, entry.host, prepared.temporary, error));
    if (!prepared.made.valid()) {
        out.code = error == ENAMETOOLONG ? kPathTooLong : kNoTemporaryName;
        return false;
    }
    return true;
}

FileOutcome FileWork::inPlace(OperationEvents &events, std::unique_ptr<ProvenResult> &proven) {
    FileOutcome out;
    const bool encrypting = op.encrypting;
    const int dir = folder.fd.get();
    Descriptor &input = prepared.input;
    const struct stat &before = prepared.before;
    Descriptor &made = prepared.made;
    const QByteArray &temporary = prepared.temporary;
    const QString temporaryShown = folder.shown + files::PrintableName(temporary);
    const QByteArray resultHost = ProcPath(dir, temporary);
    // The engine writes into the temporary through its descriptor, the file
    // prepare made, and leaves its name to the commit: a descriptor has no
    // folder for the engine to flush, and the commit flushes the folder once
    // for all the files it takes together.
    const int32_t code = RunEngine(op, input.get(), before, ProcPath(made.get()), events);
    if (code != VORLIX_OK) {
        out.code = code;
        if (code <= -16 && code >= -99) {
            out.leftover = temporaryShown; // the partial plaintext stays
            return out;
        }
        RemoveIfSame(dir, temporary, made.get());
        return out;
    }
    if (!NamesFile(dir, temporary, made.get())) {
        out.code = encrypting ? kVerificationFailed : kDecryptionUnproven;
        return out;
    }
    if (seams.beforeCheck) {
        seams.beforeCheck(resultHost);
    }
    // A file written to or grown while it was read is told as such, not as
    // a failed proof.
    if (Changed(dir, entry.host, input.get(), before, false)) {
        Discard(op, seams, dir, temporary, made.get());
        out.code = kChangedWhileRead;
        return out;
    }
    // Nothing is destroyed before its replacement is proven.
    QString reason;
    switch (Prove(encrypting, ProcPath(made.get()), input.get(), before, op.key, reason)) {
    case CheckOutcome::Proven:
        break;
    case CheckOutcome::Failed:
        Discard(op, seams, dir, temporary, made.get());
        out.code = Changed(dir, entry.host, input.get(), before, false)
                       ? int(kChangedWhileRead)
                       : int(encrypting ? kVerificationFailed : kDecryptionUnproven);
        return out;
    case CheckOutcome::NotChecked:
        Discard(op, seams, dir, temporary, made.get());
        out.code = kNotChecked;
        out.note = reason;
        return out;
    }
    if (before.st_nlink <= 1 && encrypting && purgeAdvice != nullptr && *purgeAdvice &&
        IsAntivirusWatchedType(entry.name)) {
        // Asked before the last look at the input: an edit made while the
        // advice is open is seen.
        *purgeAdvice = events.ask(Question::PurgeAdvice, folder.shown + entry.shown);
    }
    if (seams.beforePurge) {
        seams.beforePurge(ProcPath(dir, entry.host));
    }
    // An input that changed while it was read (or since) is not the one the
    // result restores.
    if (Changed(dir, entry.host, input.get(), before, true)) {
        Discard(op, seams, dir, temporary, made.get());
        out.code = kChangedWhileRead;
        return out;
    }
    // The result is the input's in everything but its bytes before it takes
    // the name: nobody gains access to it meanwhile, not even for a moment.
    out.note = MetadataNote(TakeMetadata(input.get(), before, made.get()));
    proven = std::make_unique<ProvenResult>(folder, entry);
    proven->input = std::move(input);
    proven->before = before;
    proven->made = std::move(made);
    proven->temporary = temporary;
    proven->outcome = out;
    return out;
}

void CommitTogether(const std::vector<ProvenResult *> &group, const Operation &op,
                    const CoreSeams &seams) {
    if (group.empty()) {
        return;
    }
    // From here on a second signal waits for the end of the whole group:
    // abandoning any of them now could leave a name empty.
    std::vector<int> slotOf;
    for (const ProvenResult *f : group) {
        slotOf.push_back(f->slot ? f->slot->slot() : -1);
    }
    std::unique_ptr<bool[]> taken(new bool[group.size()]);
    CommittingFiles(slotOf.data(), taken.get(), int(group.size()));
    std::vector<ProvenResult *> files;
    for (size_t i = 0; i < group.size(); ++i) {
        if (taken[i]) {
            files.push_back(group[i]);
        } else {
            group[i]->abandoned = true; // its temporary is gone: the process is ending
        }
    }
    if (files.empty()) {
        return;
    }
    const bool encrypting = op.encrypting;
    Folder &folder = files.front()->folder;
    const int dir = folder.fd.get();
    // Every result's name on the disk before any original moves: one flush
    // of the folder for all their temporaries' entries (their bytes the
    // engine flushed, record by record).
    if (const int failed = FlushFolder(dir)) {
        for (ProvenResult *f : files) {
            Discard(op, seams, dir, f->temporary, f->made.get());
            f->outcome.code = VORLIX_WRITE_FAILED;
            f->outcome.note = QStringLiteral("The folder could not be flushed to the disk (") +
                              files::ErrorDescription(failed) +
                              QStringLiteral("); the input file was kept.");
        }
        return;
    }
    // Each original moves aside under a name of its own (the name and the
    // lowest free number) before anything of it is destroyed: from then on
    // a writer who opens its name makes a new file, and the result takes
    // the name only where nothing stands.
    std::vector<ProvenResult *> renamed;
    for (ProvenResult *f : files) {
        FileOutcome &out = f->outcome;
        const QByteArray &name = f->entry.host;
        const QString temporaryShown = folder.shown + files::PrintableName(f->temporary);
        if (seams.beforeSetAside) {
            seams.beforeSetAside(ProcPath(dir, name));
        }
        RenameForm form = folder.rename.load();
        if (const int failed = MoveAside(dir, name, f->aside, form); failed != 0) {
            folder.rename.store(form);
            Discard(op, seams, dir, f->temporary, f->made.get());
            out.code = kSetAsideFailed;
            out.note = RenameReason(failed, dir);
            continue;
        }
        folder.rename.store(form);
        const QString asideShown = folder.shown + files::PrintableName(f->aside);
        if (!NamesFile(dir, f->aside, f->input.get())) {
            // Another program put a file under the name between the last look
            // and the move: that file goes back, untouched, and ours stays as
            // it is (it was replaced, not changed).
            out.note.clear();
            if (RenameNoReplace(dir, f->aside, name, form) != 0) {
                out.note =
                    QStringLiteral("The file saved under its name meanwhile is in the file ") +
                    asideShown + QLatin1Char('.');
            }
            Discard(op, seams, dir, f->temporary, f->made.get());
            out.code = kChangedWhileRead;
            continue;
        }
        if (Changed(dir, name, f->input.get(), f->before, false)) {
            // Written through a descriptor opened before the move.
            out.note.clear();
            if (RenameNoReplace(dir, f->aside, name, form) != 0) {
                out.note = QStringLiteral("The original is in the file ") + asideShown +
                           QLatin1Char('.');
            }
            Discard(op, seams, dir, f->temporary, f->made.get());
            out.code = kChangedWhileRead;
            continue;
        }
        if (seams.beforeRename) {
            seams.beforeRename(ProcPath(dir, name));
        }
        if (!NamesFile(dir, f->temporary, f->made.get())) {
            // The result's name no longer holds the result: nothing takes the
            // name, and the original goes back.
            out.note.clear();
            if (RenameNoReplace(dir, f->aside, name, form) != 0) {
                out.note = QStringLiteral("The original is in the file ") + asideShown +
                           QLatin1Char('.');
            }
            out.code = encrypting ? kVerificationFailed : kDecryptionUnproven;
            continue;
        }
        if (const int failed = RenameNoReplace(dir, f->temporary, name, form); failed != 0) {
            // Something took the name meanwhile: it stays, and so do both files.
            out.note =
                Joined(out.note, QStringLiteral("The original, not purged, is in the file ") +
                                     asideShown + QLatin1Char('.'));
            if (failed != EEXIST) {
                out.note = Joined(out.note, RenameReason(failed, dir) + QLatin1Char('.'));
            }
            out.leftover = temporaryShown;
            const bool floppy = !folder.drivePath.isEmpty() &&
                                folder.drivePath.at(0).toUpper() <= QLatin1Char('B');
            out.code = floppy ? kFloppyRenameFailed : kRenameFailed;
            continue;
        }
        struct stat result;
        if (::fstat(f->made.get(), &result) == 0) {
            out.outputLength = int64_t(result.st_size);
        }
        renamed.push_back(f);
    }
    if (renamed.empty()) {
        return;
    }
    // The new names on the disk before any original is overwritten: one
    // flush of the folder for all of them. Where it fails, the originals
    // stay beside their results, whole.
    if (const int failed = FlushFolder(dir)) {
        for (ProvenResult *f : renamed) {
            f->outcome.note = Joined(
                f->outcome.note,
                QStringLiteral("Warning: the folder could not be flushed to the disk (") +
                    files::ErrorDescription(failed) +
                    QStringLiteral("); the original, not purged, is in the file ") +
                    folder.shown + files::PrintableName(f->aside) + QLatin1Char('.'));
        }
        return;
    }
    // Now the originals go, together: each pass is written to all of them
    // before they are flushed.
    std::vector<ProvenResult *> purged;
    QList<QByteArray> paths;
    for (ProvenResult *f : renamed) {
        FileOutcome &out = f->outcome;
        // The original goes while the name it was set aside under still
        // holds it.
        if (!NamesFile(dir, f->aside, f->input.get())) {
            out.leftover = folder.shown + files::PrintableName(f->aside);
            out.note = Joined(out.note, QStringLiteral("The original was no longer under that "
                                                       "name: nothing was purged."));
            out.code = kPurgeFailed;
            continue;
        }
        struct stat now;
        if (f->before.st_nlink > 1 || (::fstat(f->input.get(), &now) == 0 && now.st_nlink > 1)) {
            // Overwriting would empty the other names of the file too: this
            // name alone goes.
            if (::unlinkat(dir, f->aside.constData(), 0) != 0) {
                out.leftover = folder.shown + files::PrintableName(f->aside);
                out.code = kPurgeFailed;
                continue;
            }
            out.note = Joined(out.note, QStringLiteral("Not purged: the file has other links, "
                                                       "which keep its original content."));
            continue;
        }
        if ((f->before.st_mode & S_IWUSR) == 0) {
            // The owner's write permission stands for the read-only attribute.
            (void)::fchmod(f->input.get(), (f->before.st_mode & 07777) | S_IWUSR);
        }
        purged.push_back(f);
        paths << ProcPath(dir, f->aside);
    }
    if (purged.empty()) {
        return;
    }
    const std::vector<bool> gone = seams.purgeFiles(paths, encrypting ? 1000 : 0);
    for (size_t i = 0; i < purged.size(); ++i) {
        ProvenResult *f = purged[i];
        if (i >= gone.size() || !gone[i] || !NameGone(dir, f->aside)) {
            f->outcome.leftover = folder.shown + files::PrintableName(f->aside);
            f->outcome.code = kPurgeFailed; // what is left of the original
        }
    }
}

bool FileWork::prepareNewFile() {
    FileOutcome &out = prepared.outcome;
    const int dir = folder.fd.get();
    const int outFolder = folder.outFd;
    if (outFolder < 0) {
        out.code = VORLIX_OUTPUT_OPEN_FAILED;
        if (!folder.outError.isEmpty()) {
            out.note = QStringLiteral("The output folder ") +
                       files::ShownPath(folder.outDrivePath) +
                       QStringLiteral(" could not be opened or made: ") + folder.outError +
                       QLatin1Char('.');
        }
        return false;
    }
    if ((out.code = OpenInput(dir, entry.host, prepared.input, prepared.before)) != 0) {
        return false;
    }
    const QByteArray outputName = entry.outputName.toUtf8();
    struct stat existing;
    const bool exists = prepared.exists =
        ::fstatat(outFolder, outputName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    // An output never replaces the held keyfile or the program.
    if ((out.code = check_program_or_keyfile(folder.outDrivePath + entry.outputName, exists,
                                             existing.st_dev, existing.st_ino)) != 0) {
        return false;
    }
    if (exists && (SameFile(existing, prepared.before) || S_ISDIR(existing.st_mode))) {
        out.code = VORLIX_OUTPUT_OPEN_FAILED; // the output would be the input itself
        return false;
    }
    if (exists && op.noClobber) {
        out.code = kOutputExists;
        return false;
    }
    int error = 0;
    prepared.made.reset(slot.createTemporary(outFolder, outputName, prepared.temporary, error));
    if (!prepared.made.valid()) {
        out.code = error == ENAMETOOLONG ? int(kPathTooLong) : int(VORLIX_OUTPUT_OPEN_FAILED);
        return false;
    }
    return true;
}

FileOutcome FileWork::newFile(OperationEvents &events) {
    FileOutcome out;
    const int outFolder = folder.outFd;
    const Descriptor &input = prepared.input;
    const struct stat &before = prepared.before;
    const Descriptor &made = prepared.made;
    const QByteArray &temporary = prepared.temporary;
    const bool exists = prepared.exists;
    const QByteArray outputName = entry.outputName.toUtf8();
    const auto shownTemporary = [&] {
        QString shown = files::ShownPath(folder.outDrivePath);
        if (!shown.endsWith(QLatin1Char('/'))) {
            shown += QLatin1Char('/');
        }
        return shown + files::PrintableName(temporary);
    };
    const QByteArray outputHost = ProcPath(outFolder, temporary);
    // Through the temporary's descriptor, as in place: the output folder is
    // flushed once after its last file (the core's flushOutput).
    const int32_t code = RunEngine(op, input.get(), before, ProcPath(made.get()), events);
    if (code != VORLIX_OK) {
        out.code = code;
        if (code <= -16 && code >= -99) {
            out.leftover = shownTemporary(); // partial plaintext, never under the final name
            return out;
        }
        RemoveIfSame(outFolder, temporary, made.get());
        return out;
    }
    if (!op.encrypting && exists) {
        // With no authentication, a wrong key can decrypt "cleanly" into
        // garbage: an existing file is replaced only by a proven result.
        QString reason;
        const CheckOutcome proof =
            Prove(false, ProcPath(made.get()), input.get(), before, op.key, reason);
        if (proof != CheckOutcome::Proven) {
            (void)seams.purge(outputHost, 1000);
            RemoveIfSame(outFolder, temporary, made.get());
            if (proof == CheckOutcome::NotChecked) {
                out.code = kNotChecked;
                out.note = reason;
                return out;
            }
            out.code = kDecryptionUnproven;
            out.note = QStringLiteral("The existing file ") +
                       files::PrintableName(entry.outputName) +
                       QStringLiteral(" was left as it was.");
            return out;
        }
    }
    // The copy keeps its input's permissions and times, as a tree copy does.
    TakeModeAndTimes(made.get(), before);
    struct stat result;
    if (::fstat(made.get(), &result) == 0) {
        out.outputLength = int64_t(result.st_size);
    }
    slot.committing();
    if (::renameat(outFolder, temporary.constData(), outFolder, outputName.constData()) != 0) {
        RemoveIfSame(outFolder, temporary, made.get());
        out.code = VORLIX_OUTPUT_OPEN_FAILED;
        out.outputLength = -1;
        return out;
    }
    // The output folder is flushed once after its last file (the core's
    // flushOutput): until then a crash could leave a result under its
    // temporary name, complete and flushed, never lose it.
    return out;
}

} // namespace vorlix::operation
