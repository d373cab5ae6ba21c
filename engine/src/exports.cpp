// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the six exports of libvorlixcore.so.
#include "vorlixcore.h"

#include "file_loops.h"
#include "keyschedule.h"
#include "state.h"

using namespace vorlix::engine;

extern "C" {

int32_t allocate_buffers(void) {
    return allocate_for_thread() ? 1 : 0;
}

void deallocate_buffers(void) {
    release_for_thread();
}

void operation_initialization(const uint8_t *key, int32_t input_length) {
    // state() is looked up anew in each call, so the set-up and the file call after it must reach
    // the same instance.
    key_setup(state(), key, input_length);
}

int32_t encrypt_file(const char *input_path, const char *output_path) {
    return vorlix::engine::encrypt_file(state(), input_path, output_path);
}

int32_t decrypt_file(const char *input_path, const char *output_path) {
    return vorlix::engine::decrypt_file(state(), input_path, output_path);
}

int32_t key_is_text(const uint8_t *key, int32_t count) {
    // The engine's function takes the same parameters, so with the using directive above, an
    // unqualified call would be ambiguous.
    return vorlix::engine::key_is_text(key, count);
}

} // extern "C"
