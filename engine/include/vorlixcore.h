// SPDX-License-Identifier: GPL-3.0-or-later
/* Vorlix - vorlixcore, the cipher engine.
 *
 * Encrypts or decrypts one whole file per call into its own record format.
 *
 * Calling order:
 *   allocate_buffers() once;
 *   for each file: operation_initialization(key, length), then exactly one
 *   encrypt_file() or decrypt_file();
 *   deallocate_buffers() once at the end.
 * key_is_text() may be called at any time.
 *
 * Instances and threads. The engine's state (key, generators, buffers) is
 * one instance per thread that allocated one:
 *   - The first thread to call allocate_buffers while no instance is held
 *     gets the process-wide instance. Every thread that has not allocated an
 *     instance of its own uses it too, so a program may allocate on one
 *     thread and run files on another, one call at a time, as with a single
 *     state. A second allocate_buffers on that first thread keeps it.
 *   - Any other thread that calls allocate_buffers while the process-wide
 *     instance is held gets an instance of its own, used by that thread only,
 *     until it calls deallocate_buffers (which wipes and releases it). Two
 *     threads with instances of their own may work on two files at once.
 *   - deallocate_buffers on a thread without an instance of its own releases
 *     the process-wide instance.
 * Within one instance at most one call may run at a time, and the calls for
 * one file must not interleave with those of another.
 *
 * Code paths. Each instance reads two environment variables when it is
 * allocated; the output bytes and results are the same on every path:
 *   VORLIX_ENGINE_SIMD=0     portable code only (no AVX2); avx2: AVX2 but
 *                            not AVX-512; unset or 1: the widest the
 *                            processor has.
 *   VORLIX_ENGINE_THREADS=1  every file on the calling thread alone; unset:
 *                            files of more than two blocks are worked by
 *                            the calling thread together with one more
 *                            thread of the instance where the process
 *                            may use two processors (its affinity mask and
 *                            its cgroup's quota); 2: so even on one. While
 *                            another instance of the process is inside a
 *                            call, only files of more than 16 blocks take
 *                            it (the cores are busy already).
 * The worker thread lives from allocate_buffers to deallocate_buffers and
 * is idle between calls; no call returns while it holds any of its data.
 *
 * Paths are zero-terminated byte strings; the engine copies them and the key
 * at entry and keeps no pointer to caller memory.
 */
#ifndef VORLIXCORE_H
#define VORLIXCORE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VORLIXCORE_BUILD)
#define VORLIXCORE_API __attribute__((visibility("default")))
#else
#define VORLIXCORE_API
#endif

#define VORLIXCORE_WUR __attribute__((warn_unused_result))

/* Result codes of encrypt_file and decrypt_file. */
enum {
    VORLIX_OK = 0,                  /* completed (decryption: no bad block) */
    VORLIX_INPUT_NOT_FOUND = -3,    /* input does not exist; no output created */
    VORLIX_INPUT_OPEN_FAILED = -4,  /* input could not be opened (also: path too long) */
    VORLIX_OUTPUT_OPEN_FAILED = -5, /* output could not be created (also: path too long,
                                       or the output is the input itself) */
    VORLIX_READ_FAILED = -6,        /* read failed; output removed */
    VORLIX_WRITE_FAILED = -7,       /* write or flush failed; output removed */
    VORLIX_BAD_LENGTH = -8,         /* decrypt: record length above 10232 or 0; output removed */
    VORLIX_DISK_FULL = -9,          /* encrypt: write failed for lack of space; output removed */
    VORLIX_READ_FAILED_KEPT = -16,  /* decrypt: as -6, partial plaintext kept */
    VORLIX_WRITE_FAILED_KEPT = -17, /* decrypt: as -7, partial plaintext kept */
    VORLIX_BAD_LENGTH_KEPT = -18,   /* decrypt: as -8, partial plaintext kept */
    VORLIX_BAD_BLOCKS_1 = -21,      /* decrypt: 1 block did not decompress; -21 - k for k + 1 */
    VORLIX_BAD_BLOCKS_9 = -29       /* decrypt: 9 bad blocks; decryption stopped there */
};

/* Path limits: longer paths are refused with -4 (input) or -5 (output). */
#define VORLIX_MAX_INPUT_PATH 255
#define VORLIX_MAX_OUTPUT_PATH 259

/* Obtains the engine's buffers, zero-filled, for the calling thread's
 * instance (see above) and starts its worker threads. Returns 1 on success,
 * 0 when memory could not be had (then nothing is held). A second call while
 * the buffers are held returns 1 and keeps them. */
VORLIXCORE_API VORLIXCORE_WUR int32_t allocate_buffers(void);

/* Stops the instance's worker threads, wipes its buffers and key material
 * with zeros and releases them. Does nothing when no buffers are held. */
VORLIXCORE_API void deallocate_buffers(void);

/* Copies the 64 bytes at key and sets up the generators for one file whose
 * length in bytes is input_length (it only seeds the header filler). Must
 * precede every encrypt_file and decrypt_file. */
VORLIXCORE_API void operation_initialization(const uint8_t *key, int32_t input_length);

/* Encrypts input_path into output_path (created or truncated, mode 0600).
 * Returns 0, -3, -4, -5, -6, -7 or -9; on -6, -7 and -9 the output is removed. */
VORLIXCORE_API VORLIXCORE_WUR int32_t encrypt_file(const char *input_path, const char *output_path);

/* Decrypts input_path into output_path (created or truncated, mode 0600).
 * Returns 0, -3, -4, -5, -6, -7, -8 (output removed), -16, -17, -18 (partial
 * plaintext kept), or -21..-29 (that many bad blocks, written between marker
 * lines; the ninth stops the decryption). */
VORLIXCORE_API VORLIXCORE_WUR int32_t decrypt_file(const char *input_path, const char *output_path);

/* Returns 1 when the count bytes at key read as text (bytes 32..168, at most
 * three line breaks, possibly followed by zero padding), else 0. count 0
 * gives 1. Uses no engine state. */
VORLIXCORE_API VORLIXCORE_WUR int32_t key_is_text(const uint8_t *key, int32_t count);

#ifdef __cplusplus
}
#endif

#endif /* VORLIXCORE_H */
