// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the encrypted file format and the two file loops.
#pragma once

#include "state.h"

namespace vorlix::engine {

int32_t encrypt_file(EngineState &s, const char *input_path, const char *output_path) noexcept;
int32_t decrypt_file(EngineState &s, const char *input_path, const char *output_path) noexcept;

// Whether count bytes read as text; see vorlixcore.h.
int32_t key_is_text(const uint8_t *key, int32_t count) noexcept;

} // namespace vorlix::engine
