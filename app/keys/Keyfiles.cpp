// Vorlix - keyfiles.
#include "Keyfiles.h"

#include "DrivePaths.h"
#include "Folders.h"
#include "TextHelpers.h"
#include "UiCommon.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vorlix::keys {
namespace {

using ui::Answer;
using ui::Buttons;
using ui::Icon;

void KeyfileError(int error) {
    ui::MsgBox(QString::fromLocal8Bit(std::strerror(error)), QStringLiteral("Keyfile error"),
               Buttons::Ok, Answer::Ok, Icon::Critical);
    TheKey().Source = KeySource::None;
}

// Reads up to 64 bytes into bytes (the rest stays zero); 0 or an errno.
int ReadKeyfile(const QString &path, KeyText &bytes) {
    const std::optional<QString> host = files::ToHost(path);
    if (!host) {
        return ENOENT;
    }
    const int fd = ::open(files::HostBytes(*host).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    uint8_t buffer[kMaxKeyLength] = {};
    size_t got = 0;
    while (got < sizeof buffer) {
        const ssize_t r = ::read(fd, buffer + got, sizeof buffer - got);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            const int e = errno;
            ::close(fd);
            std::memset(buffer, 0, sizeof buffer);
            return e;
        }
        if (r == 0) {
            break;
        }
        got += size_t(r);
    }
    ::close(fd);
    bytes.assign(buffer, sizeof buffer); // missing bytes are zeros
    std::memset(buffer, 0, sizeof buffer);
    return 0;
}

// Writes the 64 key bytes as the whole file, owner-only; 0 or an errno.
int WriteKeyfile(const QString &path, const KeyText &bytes) {
    const std::optional<QString> host = files::ToHost(path);
    if (!host) {
        return ENOENT;
    }
    const int fd = ::open(files::HostBytes(*host).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return errno;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            const int e = w < 0 ? errno : ENOSPC;
            ::close(fd);
            return e;
        }
        done += size_t(w);
    }
    return ::close(fd) == 0 ? 0 : errno;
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

QString KindLine(const KeyState &k) {
    if (k.IsNewRandom) {
        return QStringLiteral("New random key in file");
    }
    if (k.IsApparentlyRandom) {
        return QStringLiteral("Apparently random key from file");
    }
    if (k.IsText) {
        return QStringLiteral("Text key from file");
    }
    return QStringLiteral("Non-random non-text key from file");
}

} // namespace

bool IsApparentlyRandomKey(const KeyText &bytes, const KeyfileServices &services) {
    return services.randomness(bytes.data(), int32_t(bytes.size())) >= 0.88;
}

void GetKeyFromKeyfile(int choice, const KeyfileServices &s) {
    KeyState &k = TheKey();
    k.IsNewRandom = false;
    k.ChoiceCancelled = false;
    KeyText bytes;
    const uint8_t zeros[kMaxKeyLength] = {};
    bytes.assign(zeros, sizeof zeros);

    const QString title = choice == kGetKeyFromKeyfile
                              ? QStringLiteral("Get ") +
                                    files::TxtEncDec(QStringLiteral("encryption"), s.encrypting) +
                                    QStringLiteral(" key from keyfile")
                              : QStringLiteral("Specify new keyfile");
    const QString host = ui::FileDialog(ui::FileDialogKind::Open, QStringLiteral("keyfile"), title,
                                        QStringLiteral("All files (*.*) | *.*"));
    const QString chosen = host.isEmpty() ? QString() : files::FromHost(host);
    if (chosen.isEmpty()) {
        k.ChoiceCancelled = true;
        return;
    }
    // The path as chosen opens the file; its display form is what is shown.
    const QString shown = files::DisplayForm(chosen);
    const bool exists = files::FileExists(chosen);
    bool makeNew = choice == kCreateRandomKey;
    if (choice == kGetKeyFromKeyfile && !exists) {
        if (ui::MsgBox(QStringLiteral("Do you wish to create ") + shown +
                           QStringLiteral(" as a new random keyfile?"),
                       QStringLiteral("Keyfile does not exist."), Buttons::YesNo,
                       Answer::Yes) != Answer::Yes) {
            k.ChoiceCancelled = true;
            return;
        }
        makeNew = true;
    } else if (choice == kCreateRandomKey && exists) {
        if (ui::MsgBox(QStringLiteral("Overwrite existing file ") + shown + QLatin1Char('?'),
                       QStringLiteral("File exists already."), Buttons::YesNo,
                       Answer::Yes) != Answer::Yes) {
            k.ChoiceCancelled = true;
            return;
        }
    }

    if (!makeNew) {
        if (const int e = ReadKeyfile(chosen, bytes)) {
            KeyfileError(e);
            return;
        }
        // Suitability counts before the zero bytes are replaced.
        if (!IsLongEnough(NormaliseKey(bytes.data(), bytes.size()))) {
            ui::MsgBox(shown + QStringLiteral(" is not a suitable keyfile."),
                       QStringLiteral("Unsuitable keyfile"));
            k.Source = KeySource::None;
            return;
        }
        SubstituteZeroBytes(bytes);
        k.IsText = s.keyIsText(bytes.data(), int32_t(bytes.size()));
        k.IsApparentlyRandom = !k.IsText && IsApparentlyRandomKey(bytes, s);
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
                    QStringLiteral("Attempt at creating random key unsuccessful.  Please repeat."),
                    QStringLiteral("Key not sufficiently random"), Buttons::RetryCancel,
                    Answer::Retry) != Answer::Retry) {
                k.Source = KeySource::None;
                return;
            }
        }
        k.IsApparentlyRandom = true;
        k.IsNewRandom = true;
        k.IsText = false;
    }

    k.KeyBytes = bytes;
    k.KeyfilePath.assign(reinterpret_cast<const uint8_t *>(chosen.toUtf8().constData()),
                         size_t(chosen.toUtf8().size()));
    const KeyText normalised = NormaliseKey(bytes.data(), bytes.size());
    const QString titlePath = shown.size() > 60 ? files::ShortenPath(shown, 60) : shown;
    if (ui::MsgBox(QStringLiteral("Inspect the key?"), titlePath, Buttons::YesNo, Answer::Yes) ==
        Answer::Yes) {
        const QString dialogPath = shown.size() >= 66 ? files::ShortenPath(shown, 66) : shown;
        if (!s.inspect(KindLine(k), dialogPath)) {
            k.Source = KeySource::None;
            return;
        }
    }
    k.Checksum = KeyChecksum(normalised.data(), normalised.size());
    if (makeNew) {
        if (const int e = WriteKeyfile(chosen, bytes)) {
            KeyfileError(e);
            return;
        }
    }
    k.Key = normalised;
    k.Source = KeySource::Keyfile;
}

} // namespace vorlix::keys
