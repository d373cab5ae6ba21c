// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - wiping key text that Qt holds in its own strings.
#pragma once

#include "secure_wipe.h"

#include <QList>
#include <QString>

namespace vorlix::keys {

// Overwrites the whole buffer of s with zeros, in place: also every string
// that shares it (a widget's own text, whose copy text() returns shares its
// buffer). Its length stays; the owner is emptied next. Static text (a
// literal) has no buffer of its own and is left alone.
inline void WipeText(const QString &s) {
    const QString::DataPointer &d = s.data_ptr();
    if (!d.isMutable()) {
        return;
    }
    char16_t *start = const_cast<char16_t *>(d.data()) - d.freeSpaceAtBegin();
    secure_wipe(start, size_t(d.constAllocatedCapacity()) * sizeof(char16_t));
}

// The code points of a key text, as QString::toUcs4 makes them: wiped.
inline void WipeCodes(QList<uint> &codes) {
    if (!codes.isEmpty()) {
        secure_wipe(codes.data(), size_t(codes.size()) * sizeof(uint));
    }
}

} // namespace vorlix::keys
