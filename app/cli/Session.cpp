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
#include "secure_wipe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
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

// The keyfile's bytes held in memory: its path, or empty with the reason.
QString Hold(const keys::KeyText &bytes, QString &reason) {
    g_heldKeyfile = std::make_unique<MemoryFile>("vorlix-keyfile", MemoryFile::Holds::Secret);
    if (!g_heldKeyfile->append(bytes.data(), bytes.size())) {
        reason = g_heldKeyfile->error();
        return QString();
    }
    return QString::fromLatin1(g_heldKeyfile->path());
}

} // namespace

bool Session::takeKey(bool encrypting) {
    const auto refuse = [this](const QString &text) {
        output.message(QStringLiteral("vorlix-cli: ") + text);
        return false;
    };
    if (options.keyfile) {
        QString readFrom, shownAs;
        if (*options.keyfile == kStream) {
            if (::isatty(STDIN_FILENO) != 0) {
                return refuse(QStringLiteral("--keyfile - reads a keyfile's bytes from standard "
                                             "input, which is a terminal: type a key with "
                                             "--key-stdin instead."));
            }
            // The first 64 bytes are the key; the rest is not read.
            MemoryFile bytes("vorlix-keyfile", MemoryFile::Holds::Secret);
            keys::KeyText key;
            uint8_t buffer[keys::kMaxKeyLength] = {};
            if (bytes.fill(STDIN_FILENO, keys::kMaxKeyLength, NotStopped)) {
                const ssize_t n = ::pread(bytes.fd(), buffer, sizeof buffer, 0);
                key.assign(buffer, n > 0 ? size_t(n) : 0);
            } else {
                return refuse(
                    QStringLiteral("the keyfile could not be read from standard input") +
                    (bytes.error().isEmpty() ? QString() : QStringLiteral(": ") + bytes.error()) +
                    QLatin1Char('.'));
            }
            secure_wipe(buffer, sizeof buffer);
            QString reason;
            readFrom = Hold(key, reason);
            if (readFrom.isEmpty()) {
                return refuse(
                    QStringLiteral("the keyfile from standard input could not be held: ") + reason +
                    QLatin1Char('.'));
            }
            shownAs = QStringLiteral("standard input");
        } else {
            const QString host = Absolute(*options.keyfile);
            readFrom = host;
            if (IsPipe(QFile::encodeName(host))) {
                // --keyfile <(...): read here with a bounded wait; the keyfile
                // rules then read the bytes from anonymous memory.
                keys::KeyText bytes;
                if (const QString failed =
                        ReadPipeKeyfile(QFile::encodeName(host), PipeKeyfileWaitMs(), bytes);
                    !failed.isEmpty()) {
                    return refuse(QStringLiteral("the keyfile ") + files::PrintableName(host) +
                                  QStringLiteral(" is a pipe, and ") + failed + QLatin1Char('.'));
                }
                QString reason;
                readFrom = Hold(bytes, reason);
                if (readFrom.isEmpty()) {
                    return refuse(QStringLiteral("the keyfile ") + files::PrintableName(host) +
                                  QStringLiteral(" is a pipe, and its bytes could not be held: ") +
                                  reason + QLatin1Char('.'));
                }
                shownAs = host;
            } else if (!QFileInfo::exists(host)) {
                // The program would offer to make a new random keyfile from
                // mouse movement there.
                return refuse(QStringLiteral("the keyfile ") + files::PrintableName(host) +
                              QStringLiteral(" does not exist."));
            }
        }
        if (!shownAs.isEmpty()) {
            ui.setPathShownAs(readFrom, shownAs);
        }
        ui.setKeyfile(readFrom);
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
                refuse((shownAs.isEmpty() ? files::PrintableName(readFrom) : shownAs) +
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
