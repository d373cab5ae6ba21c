// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the held key and module VorlixKeyFrom.
#include "KeyState.h"

#include <QCoreApplication>

#include "CompanionLibraries.h"
#include "UiCommon.h"
#include "Windows1252.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace vorlix::keys {

namespace {
// Holds the process's single key in one static object and does the work around it. A candidate
// enters through CommitKey, which wipes the old key, normalises the new bytes and takes the
// checksum of the normalised form; DescribeKey later turns Source and the flags into a caption.
// Wiping keeps the field lengths, so Source, not an empty Key, tells whether a key is held.
struct KeyStateTr {
    Q_DECLARE_TR_FUNCTIONS(KeyState)
};
} // namespace

KeyState &TheKey() {
    static KeyState state;
    return state;
}

QString ProtectKeyMemory() {
    QStringList failed;
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        failed
            << QStringLiteral("not dumpable: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    const struct rlimit none = {0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0) {
        failed
            << QStringLiteral("core limit: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // The SecretBytes fields keep their bytes inside the object, so locking its one address range
    // covers them; a heap-backed field would escape the lock.
    if (::mlock(&TheKey(), sizeof(KeyState)) != 0) {
        failed << QStringLiteral("key memory not locked: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    return failed.join(QStringLiteral("; "));
}

KeyText NormaliseKey(const uint8_t *text, size_t length) {
    KeyText out;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] > 32) {
            // Once 64 bytes are kept, push_back refuses more, so a longer text is cut without
            // notice.
            out.push_back(UpperWindows1252(text[i]));
        }
    }
    return out;
}

bool IsLongEnough(const KeyText &normalised) {
    return normalised.size() >= kMinKeyLength;
}

int16_t KeyChecksum(const uint8_t *key, size_t length, SecretBytes<16> *digest) {
    uint8_t d[16];
    files::Md5Digest(key, length, d);
    uint32_t s = 0;
    for (int i = 0; i < 8; ++i) {
        // The sum is at most 8 * 255 * 65537 = 133695480, so it cannot overflow 32 bits.
        s += uint32_t(d[2 * i]) * 65536u + d[2 * i + 1];
    }
    if (digest != nullptr) {
        digest->assign(d, sizeof d);
    }
    secure_wipe(d, sizeof d);
    // The remainder is 0 to 8998, so the result has four digits, 1001 to 9999, and fits int16_t.
    return int16_t(s % 8999 + 1001);
}

void CommitKey(const KeyCandidate &c) {
    EraseKey();
    KeyState &k = TheKey();
    k.Key = NormaliseKey(c.KeyBytes.data(), c.KeyBytes.size());
    k.Checksum = KeyChecksum(k.Key.data(), k.Key.size(), &k.Digest);
    k.KeyBytes = c.KeyBytes;
    k.LastRawText.assign(c.KeyBytes.data(), c.KeyBytes.size());
    k.KeyfilePath = c.KeyfilePath;
    k.KeyfileHead = c.KeyfileHead;
    k.IsNewRandom = c.IsNewRandom;
    k.IsApparentlyRandom = c.IsApparentlyRandom;
    k.IsText = c.IsText;
    k.Source = c.Source;
}

void ForgetKey() {
    EraseKey();
    TheKey().Source = KeySource::None;
}

void EraseKey() {
    KeyState &k = TheKey();
    // zeroFill overwrites the full capacity but leaves size() as it was; Checksum and the flags
    // are not touched here.
    k.Key.zeroFill();
    k.Digest.zeroFill();
    k.KeyBytes.zeroFill();
    k.KeyfilePath.zeroFill();
    k.KeyfileHead.zeroFill();
    k.LastRawText.zeroFill();
}

QString DescribeKey(const QString &previousCaption, const QString &keyLabel, const QString &noKey) {
    KeyState &k = TheKey();
    if (k.ChoiceCancelled) {
        return previousCaption;
    }
    if (k.Source == KeySource::None) {
        return noKey;
    }
    if (k.Key.empty()) {
        ui::MsgBox(KeyStateTr::tr("Error processing key!"), KeyStateTr::tr("Error"),
                   ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Critical);
        // Dropped here so that the next call returns noKey instead of showing the box again.
        k.Source = KeySource::None;
        return noKey;
    }
    QString kind;
    // The order matters: a new random key has IsApparentlyRandom set too, so IsNewRandom is tested
    // before it.
    if (k.Source == KeySource::Keyboard) {
        kind = KeyStateTr::tr("keyboard entry");
    } else if (k.IsNewRandom) {
        kind = KeyStateTr::tr("new random key in keyfile");
    } else if (k.IsApparentlyRandom) {
        kind = KeyStateTr::tr("apparently random key in keyfile");
    } else if (k.IsText) {
        kind = KeyStateTr::tr("text key in keyfile");
    } else {
        kind = KeyStateTr::tr("non-random non-text key in keyfile");
    }
    return KeyStateTr::tr("%1 (%2, checksum = %3)").arg(keyLabel, kind).arg(k.Checksum);
}

} // namespace vorlix::keys
