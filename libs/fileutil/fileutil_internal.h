// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - fileutil internals that tests reach.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix::fileutil {

// Called by purge_file after each overwrite pass has been flushed, with the
// pass number from 1; tests use it to look at the file between passes.
using PurgeObserver = void (*)(void *context, int pass);
void set_purge_observer(PurgeObserver observer, void *context) noexcept;

// What lt does with the bytes of a program-text file once they are read:
// the same result codes, and on success the texts kept for gt.
int32_t load_program_texts(const char *data, size_t size) noexcept;

} // namespace vorlix::fileutil
