// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - fuzz the operation-file reader with whole files, and the labels
// the main screen makes of what it accepts.
//
// Checked beyond the sanitizers: no accepted field is longer than a path can
// be; an accepted file written back and read again gives the same fields
// (unless a field holds a double quote, which the format cannot write);
// the labels of both sides are one line each.
#include "DrivePaths.h"
#include "OperationFile.h"
#include "StatusTexts.h"
#include "TextHelpers.h"

#include <cstddef>
#include <cstdint>

using namespace vorlix;

namespace {

bool OneLine(const QString &s) {
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar(0x2028) ||
            c == QChar(0x2029)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<operation::OperationFile> file = operation::ParseSetupFile(bytes);
    if (!file) {
        return 0;
    }
    operation::SetupRecord s;
    s.blnEncrypt = file->flags[0] == 1;
    s.blnConfirmFiles = file->flags[1] == 1;
    s.blnOutputFilesSame = file->flags[2] == 1;
    s.blnSubdirectories = file->flags[3] == 1;
    bool quoted = file->version.contains(QLatin1Char('"'));
    for (int side = 0; side < 2; ++side) {
        // 4,096 bytes of UTF-8 are never more characters than that.
        if (file->folder[side].size() > 4096 || file->spec[side].size() > 4096) {
            __builtin_trap();
        }
        s.astrDirpath[side] = file->folder[side];
        s.astrFilespec[side] = file->spec[side];
        quoted = quoted || file->folder[side].contains(QLatin1Char('"')) ||
                 file->spec[side].contains(QLatin1Char('"'));
    }
    if (!quoted) {
        const auto back = operation::ParseSetupFile(operation::SetupFileBytes(file->version, s));
        if (!back || back->version != file->version) {
            __builtin_trap();
        }
        for (int i = 0; i < 4; ++i) {
            if (back->flags[i] != file->flags[i]) {
                __builtin_trap();
            }
        }
        for (int side = 0; side < 2; ++side) {
            if (back->folder[side] != file->folder[side] || back->spec[side] != file->spec[side]) {
                __builtin_trap();
            }
        }
    }
    // The labels, as the main screen fills them; the file is never touched
    // (the randomness says "not found").
    const auto notFound = [](const QString &, int32_t) { return -11.0; };
    for (int side = 0; side < 2; ++side) {
        const setup::SideStatus st = setup::ComputeSideStatus(s, side, "(not specified)", notFound);
        if (!OneLine(st.directory) || !OneLine(st.files) || !OneLine(st.remark)) {
            __builtin_trap();
        }
        // A long folder of two components or more is shortened to 70
        // characters; only escapes may make its label longer.
        QString shown = files::ShownPath(s.astrDirpath[side]);
        const QChar separator = shown.size() >= 2 && shown[1] == QLatin1Char(':')
                                    ? QLatin1Char('\\')
                                    : QLatin1Char('/');
        const bool long_ = shown.size() > 70;
        if (shown.startsWith(separator)) {
            shown.remove(0, 1);
        }
        if (shown.endsWith(separator)) {
            shown.chop(1);
        }
        if (long_ && shown.contains(separator) && st.directory.size() > 70 &&
            !st.directory.contains(QLatin1Char('\\'))) {
            __builtin_trap();
        }
    }
    return 0;
}
