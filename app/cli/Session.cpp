// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - what every command of vorlix-cli is given.
#include "Session.h"

#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "EngineBinding.h"
#include "Folders.h"
#include "KeyInput.h"
#include "KeyState.h"
#include "Keyfiles.h"
#include "MemoryFile.h"
#include "StopSignals.h"
#include "TextHelpers.h"
#include "UiCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <unistd.h>

namespace vorlix::cli {

QString Absolute(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString DriveFolder(const QString &hostFolder) {
    const QString drive = files::FromHost(hostFolder);
    return drive.isEmpty() ? QString() : files::AddTrailingBackslash(drive);
}

QString Unusable(const QString &hostPath) {
    return QStringLiteral("vorlix-cli: ") + files::PrintableName(hostPath) +
           QStringLiteral(" holds a name that the program cannot use (not UTF-8, or with \\ or "
                          ":).");
}

// The folder (host form) and specification of PATH: a folder with the
// specification of --files (or allFiles when there is none), or one file.
// The refusal, else empty.
QString InputOf(const Options &o, const QString &given, const QString &allFiles, QString &folder,
                QString &spec) {
    const QString path = Absolute(given);
    const QFileInfo info(path);
    if (info.isDir()) {
        if (!o.files && allFiles.isEmpty()) {
            return QStringLiteral("vorlix-cli: ") + files::PrintableName(path) +
                   QStringLiteral(" is a folder: name its files with --files SPEC (*.* for all).");
        }
        folder = path;
        spec = o.files ? o.files->trimmed() : allFiles;
    } else {
        if (o.files) {
            return QStringLiteral("vorlix-cli: --files goes with a folder, and ") +
                   files::PrintableName(path) + QStringLiteral(" is not a folder.");
        }
        folder = info.absolutePath();
        spec = info.fileName();
    }
    if (spec.contains(QLatin1Char('/')) || spec.contains(QLatin1Char('\\'))) {
        return QStringLiteral("vorlix-cli: a file specification names files, not folders: ") + spec;
    }
    return QString();
}

bool Session::NotStopped() {
    return !operation::StopSignalled();
}

bool Session::start(bool engine) {
    QString fatal = files::CheckCompanionLibraries();
    if (fatal.isEmpty() && engine) {
        fatal = operation::LoadEngine();
    }
    const QString texts = files::ProgramFolder() + QStringLiteral("/vorlix.dat");
    if (const int32_t n = fatal.isEmpty() ? files::LoadProgramTexts(texts) : 1; n <= 0) {
        fatal = files::ProgramTextLoadError(n, texts);
    }
    if (fatal.isEmpty() && engine && !operation::AllocateBuffers()) {
        fatal = QStringLiteral("Attempt to allocate buffers was unsuccessful!");
    }
    if (!fatal.isEmpty()) {
        output.message(QStringLiteral("Fatal error: ") + fatal);
    }
    return fatal.isEmpty();
}

void Session::fileFailed(const QString &file, const QString &reason) {
    output.message(QStringLiteral("vorlix-cli: ") + files::PrintableName(file) +
                   QStringLiteral(": ") + reason);
}

namespace {

// The bytes of a keyfile that is a pipe or standard input, in anonymous
// memory for the keyfile rules to read by a path. It stays open, emptied,
// to the end of the command, so that its path never names another file
// that the run opens.
std::unique_ptr<MemoryFile> g_heldKeyfile;

// Where the keyfile rules read the keyfile of --keyfile, and how messages
// name it.
struct KeyfileSource {
    QString readFrom; // a host path
    QString shownAs;  // empty: as readFrom
};

// The keyfile's bytes held in memory: their path, or empty with the reason.
QString Hold(const keys::KeyText &bytes, QString &reason) {
    g_heldKeyfile = std::make_unique<MemoryFile>("vorlix-keyfile", MemoryFile::Holds::Secret);
    if (!g_heldKeyfile->append(bytes.data(), bytes.size())) {
        reason = g_heldKeyfile->error();
        return QString();
    }
    return QString::fromLatin1(g_heldKeyfile->path());
}

// The source of --keyfile given: a file; a pipe (<(...)), read here with a
// bounded wait; or standard input. The refusal, else empty.
QString LocateKeyfile(const QString &given, KeyfileSource &source) {
    keys::KeyText bytes;
    QString named;
    if (given == kStream) {
        named = QStringLiteral("standard input");
        if (::isatty(STDIN_FILENO) != 0) {
            return QStringLiteral("--keyfile - reads a keyfile's bytes from standard input, "
                                  "which is a terminal: type a key with --key-stdin instead.");
        }
        if (const QString failed = ReadStandardInputKeyfile(bytes); !failed.isEmpty()) {
            return QStringLiteral("the keyfile could not be read from standard input: ") + failed +
                   QLatin1Char('.');
        }
    } else {
        const QString host = Absolute(given);
        source.readFrom = host;
        if (!IsPipe(QFile::encodeName(host))) {
            // A missing file: the program would offer to make a new random
            // keyfile there, from mouse movement.
            return QFileInfo::exists(host)
                       ? QString()
                       : QStringLiteral("the keyfile ") + files::PrintableName(host) +
                             QStringLiteral(" does not exist.");
        }
        named = host;
        if (const QString failed =
                ReadPipeKeyfile(QFile::encodeName(host), PipeKeyfileWaitMs(), bytes);
            !failed.isEmpty()) {
            return QStringLiteral("the keyfile ") + files::PrintableName(host) +
                   QStringLiteral(" is a pipe, and ") + failed + QLatin1Char('.');
        }
    }
    QString reason;
    source.readFrom = Hold(bytes, reason);
    source.shownAs = named;
    if (source.readFrom.isEmpty()) {
        return QStringLiteral("the keyfile's bytes from ") + files::PrintableName(named) +
               QStringLiteral(" could not be held in memory: ") + reason + QLatin1Char('.');
    }
    return QString();
}

} // namespace

bool Session::takeKey(bool encrypting) {
    if (options.keyfile) {
        KeyfileSource source;
        if (const QString refused = LocateKeyfile(*options.keyfile, source); !refused.isEmpty()) {
            output.message(QStringLiteral("vorlix-cli: ") + refused);
            return false;
        }
        if (!source.shownAs.isEmpty()) {
            ui.setPathShownAs(source.readFrom, source.shownAs);
        }
        ui.setKeyfile(source.readFrom);
        keys::KeyfileServices k;
        k.encrypting = encrypting;
        k.keyIsText = [](const uint8_t *b, int32_t n) { return operation::KeyIsText(b, n); };
        k.randomness = [](const uint8_t *b, int32_t n) { return files::RandomnessMeasure(b, n); };
        k.randomKeyWindow = [] { return std::optional<keys::KeyText>(); };
        k.inspect = [](const keys::KeyCandidate &, const QString &, const QString &) {
            return true;
        };
        keys::GetKeyFromKeyfile(keys::kGetKeyFromKeyfile, k);
        if (g_heldKeyfile) {
            g_heldKeyfile->wipe();
        }
        if (keys::TheKey().Source != keys::KeySource::Keyfile) {
            // The program's own box said why, unless the choice was cancelled.
            if (keys::TheKey().ChoiceCancelled) {
                output.message(QStringLiteral("vorlix-cli: ") +
                               files::PrintableName(source.shownAs.isEmpty() ? source.readFrom
                                                                             : source.shownAs) +
                               QStringLiteral(" cannot be read as a keyfile."));
            }
            return false;
        }
    } else if (options.keyStdin) {
        if (const QString refused = ReadTypedKey(encrypting, output); !refused.isEmpty()) {
            output.message(refused);
            return false;
        }
    }
    if (keys::TheKey().Source != keys::KeySource::None) {
        output.info(
            keys::DescribeKey(QString(), files::ProgramText(6, true), files::ProgramText(7, true)));
    }
    return true;
}

bool Session::keyHeld(bool encrypting) {
    if (keys::TheKey().Source != keys::KeySource::None) {
        return true;
    }
    const auto verb = [encrypting](const char *w) {
        return files::TxtEncDec(QLatin1String(w), encrypting);
    };
    ui::MsgBox(QStringLiteral("Please specify the ") + verb("encryption") + QStringLiteral(" key."),
               verb("Encryption") + QStringLiteral(" key not specified"));
    return false;
}

} // namespace vorlix::cli
