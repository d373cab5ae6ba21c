// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - md5util: standard MD5 (RFC 1321) behind a plain C interface.
// The context is an opaque record of MD5Context bytes owned by the caller.
#include "md5.h"

#include <cstdint>
#include <cstring>

#define MD5UTIL_API extern "C" __attribute__((visibility("default")))

static_assert(sizeof(vorlix::md5::Context) <= 128, "callers reserve 128 bytes");

// Size in bytes of the context record the caller must provide.
MD5UTIL_API int32_t MD5ContextSize2() noexcept {
    return int32_t(sizeof(vorlix::md5::Context));
}

MD5UTIL_API void MD5Init2(void *context) noexcept {
    vorlix::md5::init(*static_cast<vorlix::md5::Context *>(context));
}

MD5UTIL_API void MD5Update2(void *context, const uint8_t *bytes, uint32_t length) noexcept {
    vorlix::md5::update(*static_cast<vorlix::md5::Context *>(context), bytes, length);
}

// Writes the 16-byte digest and wipes the context.
MD5UTIL_API void MD5Final2(uint8_t digest[16], void *context) noexcept {
    vorlix::md5::final(*static_cast<vorlix::md5::Context *>(context), digest);
}
