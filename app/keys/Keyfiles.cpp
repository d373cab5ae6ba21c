// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - keyfiles.
#include "Keyfiles.h"

#include <QCoreApplication>

#include "DrivePaths.h"
#include "Folders.h"
#include "TextHelpers.h"
#include "UiCommon.h"

#include "safe_file.h"
#include "secure_wipe.h"

#include <cerrno>
#include <cstring>

namespace vorlix::keys {
namespace {

struct KeyfilesTr {
    Q_DECLARE_TR_FUNCTIONS(Keyfiles)
};

using ui::Answer;
using ui::Buttons;
using ui::Icon;

void KeyfileError(int error) {
    ui::MsgBox(QString::fromLocal8Bit(std::strerror(error)), KeyfilesTr::tr("Keyfile error"),
               Buttons::Ok, Answer::Ok, Icon::Critical);
    ForgetKey();
}

// Reads up to 64 bytes into bytes (the rest stays zero); 0 or an errno.
int ReadKeyfile(const QString &path, KeyText &bytes, KeyText &head) {
    const std::optional<QString> host = files::ToHost(path);
    if (!host) {
        return ENOENT;
    }
    // A link to a file is read as the file; a FIFO or device is refused.
    int fd = -1;
    if (const int e = safefile::open_input(files::HostBytes(*host).constData(), fd)) {
        return e;
    }
    uint8_t buffer[kMaxKeyLength] = {};
    size_t got = 0;
    const int e = safefile::read_up_to(fd, buffer, sizeof buffer, got);
    safefile::close_input(fd);
    if (e == 0) {
        bytes.assign(buffer, sizeof buffer); // missing bytes are zeros
        head.assign(buffer, got);            // the file's own first bytes
    }
    secure_wipe(buffer, sizeof buffer);
    return e;
}

// Writes the 64 key bytes as the whole file, owner-only, replacing an old
// file atomically and never through a link. On success the file and its
// folder are on the disk, so no file is ever encrypted with a key whose
// keyfile a crash could lose. 0 or an errno.
int WriteKeyfile(const QString &path, const KeyText &bytes) {
    const std::optional<QString> host = files::ToHost(path);
    if (!host) {
        return ENOENT;
    }
    return safefile::replace_whole(files::HostBytes(*host).constData(), bytes.data(), bytes.size());
}

// Zero bytes before the last non-zero byte become 128 - position (from 1).
void SubstituteZeroBytes(KeyText &bytes) {
    size_t last = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != 0) {
            last = i + 1;
        }
    }
    for (size_t i = 0; i + 1 < last; ++i) {
        if (bytes[i] == 0) {
            bytes.data()[i] = uint8_t(128 - (i + 1));
        }
    }
}

QString KindLine(const KeyCandidate &k) {
    if (k.IsNewRandom) {
        return KeyfilesTr::tr("New random key in file");
    }
    if (k.IsApparentlyRandom) {
        return KeyfilesTr::tr("Apparently random key from file");
    }
    if (k.IsText) {
        return KeyfilesTr::tr("Text key from file");
    }
    return KeyfilesTr::tr("Non-random non-text key from file");
}

} // namespace

bool IsApparentlyRandomKey(const KeyText &bytes, const KeyfileServices &services) {
    return services.randomness(bytes.data(), int32_t(bytes.size())) >= 0.88;
}

void GetKeyFromKeyfile(int choice, const KeyfileServices &s) {
    KeyState &k = TheKey();
    k.ChoiceCancelled = false;
    KeyCandidate c;
    c.Source = KeySource::Keyfile;
    KeyText &bytes = c.KeyBytes;
    const uint8_t zeros[kMaxKeyLength] = {};
    bytes.assign(zeros, sizeof zeros);

    const QString title = choice == kGetKeyFromKeyfile
                              ? (s.encrypting ? KeyfilesTr::tr("Get encryption key from keyfile")
                                              : KeyfilesTr::tr("Get decryption key from keyfile"))
                              : KeyfilesTr::tr("Specify new keyfile");
    // A keyfile to read: the open dialog, which also takes a new name (a
    // keyfile to be made); a new keyfile: the save dialog.
    const QString host = ui::FileDialog(choice == kGetKeyFromKeyfile ? ui::FileDialogKind::OpenOrNew
                                                                     : ui::FileDialogKind::Save,
                                        QStringLiteral("keyfile"), title,
                                        KeyfilesTr::tr("All files (*.*) | *.*"));
    const QString chosen = host.isEmpty() ? QString() : files::FromHost(host);
    if (chosen.isEmpty()) {
        k.ChoiceCancelled = true;
        return;
    }
    // The path as chosen opens the file; messages show it as a host path,
    // escaped where it would print badly (shortened before it is escaped).
    const QString whole = files::ShownPath(chosen);
    const QString shown = files::PrintableName(whole);
    const bool exists = files::FileExists(chosen);
    bool makeNew = choice == kCreateRandomKey;
    // Something that is no file (a folder, a FIFO, a dangling link) is not
    // offered for creation: reading it fails with its reason.
    if (choice == kGetKeyFromKeyfile && !exists && !files::PathTaken(chosen)) {
        if (ui::MsgBox(KeyfilesTr::tr("Do you wish to create %1 as a new random keyfile?").arg(shown),
                       KeyfilesTr::tr("Keyfile does not exist."), Buttons::YesNo,
                       Answer::Yes) != Answer::Yes) {
            k.ChoiceCancelled = true;
            return;
        }
        makeNew = true;
    } else if (choice == kCreateRandomKey && exists) {
        if (ui::MsgBox(KeyfilesTr::tr("Overwrite existing file %1?").arg(shown),
                       KeyfilesTr::tr("File exists already."), Buttons::YesNo,
                       Answer::No) != Answer::Yes) {
            k.ChoiceCancelled = true;
            return;
        }
    }

    if (!makeNew) {
        if (const int e = ReadKeyfile(chosen, bytes, c.KeyfileHead)) {
            KeyfileError(e);
            return;
        }
        // Suitability counts before the zero bytes are replaced.
        if (!IsLongEnough(NormaliseKey(bytes.data(), bytes.size()))) {
            ui::MsgBox(KeyfilesTr::tr("%1 is not a suitable keyfile.").arg(shown),
                       KeyfilesTr::tr("Unsuitable keyfile"));
            ForgetKey();
            return;
        }
        SubstituteZeroBytes(bytes);
        c.IsText = s.keyIsText(bytes.data(), int32_t(bytes.size()));
        c.IsApparentlyRandom = !c.IsText && IsApparentlyRandomKey(bytes, s);
    } else {
        for (;;) {
            const std::optional<KeyText> made = s.randomKeyWindow();
            const bool ok = made && IsLongEnough(NormaliseKey(made->data(), made->size())) &&
                            !s.keyIsText(made->data(), int32_t(made->size())) &&
                            IsApparentlyRandomKey(*made, s);
            if (ok) {
                bytes = *made;
                break;
            }
            if (ui::MsgBox(
                    KeyfilesTr::tr("Attempt at creating random key unsuccessful.  Please repeat."),
                    KeyfilesTr::tr("Key not sufficiently random"), Buttons::RetryCancel,
                    Answer::Retry) != Answer::Retry) {
                ForgetKey();
                return;
            }
        }
        c.IsApparentlyRandom = true;
        c.IsNewRandom = true;
        c.IsText = false;
        c.KeyfileHead = bytes; // the whole file to be
    }

    const QByteArray path = chosen.toUtf8();
    c.KeyfilePath.assign(reinterpret_cast<const uint8_t *>(path.constData()), size_t(path.size()));
    // Shortened once: the title's shorter form elides the same folders and
    // more, so that the one path does not read two different ways.
    const QString shortened = whole.size() >= 66 ? files::ShortenPath(whole, 66) : whole;
    const QString titlePath =
        whole.size() > 60 ? files::PrintableName(files::ShortenPath(shortened, 60)) : shown;
    if (ui::MsgBox(shown + QStringLiteral("\n\n") + KeyfilesTr::tr("Inspect the key?"), titlePath,
                   Buttons::YesNo, Answer::Yes) == Answer::Yes) {
        const QString dialogPath = whole.size() >= 66 ? files::PrintableName(shortened) : shown;
        if (!s.inspect(c, KindLine(c), dialogPath)) {
            ForgetKey();
            return;
        }
    }
    // A new keyfile is on the disk before its key can be used.
    if (makeNew) {
        if (const int e = WriteKeyfile(chosen, bytes)) {
            KeyfileError(e);
            return;
        }
    }
    CommitKey(c);
}

} // namespace vorlix::keys
