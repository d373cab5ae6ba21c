// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - random numbers from the kernel's generator.
#include "KernelRandom.h"

#include <QtGlobal>

#include <cerrno>
#include <sys/random.h>

namespace vorlix::keys {

// Fills buffers from getrandom, carrying on after short reads and interrupting signals, and
// reduces single bytes from a given source to unbiased numbers by rejection.
void KernelRandomBytes(uint8_t *out, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::getrandom(out + got, n - got, 0);
        if (r > 0) {
            got += size_t(r);
        } else if (r < 0 && errno != EINTR) {
            qFatal("The system's random source failed.");
        }
    }
}

uint32_t UniformBelow(uint32_t bound, const RandomSource &source) {
    Q_ASSERT(bound >= 1 && bound <= 256);
    // For bound 223 the limit is 223, so a byte of 230 is drawn again; bound 256 accepts every
    // byte.
    const uint32_t limit = 256 - 256 % bound;
    for (;;) {
        uint8_t byte = 0;
        source(&byte, 1);
        if (byte < limit) {
            return byte % bound;
        }
    }
}

} // namespace vorlix::keys
