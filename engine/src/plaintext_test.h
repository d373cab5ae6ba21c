// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - does a partial decryption look like plaintext worth keeping?
#pragma once

namespace vorlix::engine {

// Randomness value of the file at path from randutil's file_randomness (with
// a minimum length of 256); -21.0 when randutil cannot be loaded, -22.0 when
// it lacks the function. randutil is looked up beside this library.
double randutil_value(const char *path) noexcept;

// Closes the output of a failed decryption (output_fd may be -1 when it is
// closed already) and keeps it only when it is not
// empty and its randomness value lies strictly between 0 and 0.8 (ordinary
// data rather than garbage). Returns true when the file was kept.
bool keep_partial_plaintext(int &output_fd, const char *output_path) noexcept;

} // namespace vorlix::engine
