// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the main screen edits the setup record of the operation core.
#pragma once

#include "SetupRecord.h"

namespace vorlix::setup {

using operation::kInput;
using operation::kOutput;
using operation::SetupRecord;

} // namespace vorlix::setup
