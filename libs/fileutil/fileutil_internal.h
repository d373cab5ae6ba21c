// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - fileutil internals that tests reach.
#pragma once

namespace vorlix::fileutil {

// Called by purge_file after each overwrite pass has been flushed, with the
// pass number from 1; tests use it to look at the file between passes.
using PurgeObserver = void (*)(void *context, int pass);
void set_purge_observer(PurgeObserver observer, void *context) noexcept;

} // namespace vorlix::fileutil
