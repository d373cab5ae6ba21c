// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the one place where the program calls the engine, vorlixcore.
//
// The engine works on one file at a time and keeps one state for the whole
// process: every call here comes from the user-interface thread, one after
// the other. While a file is in the engine, the call runs on a worker thread
// and the calling thread keeps serving its events.
#pragma once

#include "ProtectedFiles.h"

#include <QString>
#include <QByteArray>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <sys/types.h>
#include <functional>

namespace vorlix::operation {

// Loads libvorlixcore.so from the program's folder and binds its six
// exports. Empty on success; otherwise the text of the "Fatal error" box
// naming the missing library or export.
QString LoadEngine();
// The same from another folder (tests).
QString LoadEngineFrom(const QString &hostFolder);

// allocate_buffers: true when the engine holds its buffers.
bool AllocateBuffers();
// deallocate_buffers: the engine wipes and releases them.
void DeallocateBuffers();
// Quit: the held key and everything derived from it are wiped first, then
// the engine wipes its key material and buffers and releases them.
void ForgetKeyAndReleaseEngine();
// key_is_text of the engine.
bool KeyIsText(const uint8_t *key, int32_t count);

// Input bytes of the current file read by the engine so far, and its length.
using EngineProgress = std::function<void(int64_t done, int64_t total)>;

// One file through the engine with the held key (exactly 64 characters by
// now), input and output in drive form. inPlace runs the refusals first.
// The result: 0, 1, 2, 7, or the engine's negative code.
int16_t process_file_with_engine(const QString &input, const QString &output, bool encrypting,
                                 bool inPlace, const EngineProgress &progress = {});

} // namespace vorlix::operation
