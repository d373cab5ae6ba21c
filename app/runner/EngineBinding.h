// Vorlix - the one place where the program calls the engine, vorlixcore.
#pragma once

#include <QString>

#include <cstdint>

namespace vorlix::runner {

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
// key_is_text of the engine.
bool KeyIsText(const uint8_t *key, int32_t count);

} // namespace vorlix::runner
