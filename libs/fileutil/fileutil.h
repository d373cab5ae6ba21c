// SPDX-License-Identifier: GPL-3.0-or-later
/* Vorlix - fileutil: the program's utility library.
 * Paths are zero-terminated UTF-8 byte strings of the host. */
#ifndef VORLIX_FILEUTIL_H
#define VORLIX_FILEUTIL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Randomness value 0..1 of the file's bytes (above 0.89: encrypted or
 * compressed; below 0.8: not); -11 not found, -12 unreadable, -14 empty,
 * -15 shorter than min_length bytes. */
double fr(const char *path, int32_t min_length);

/* Randomness value of count bytes (count16 is the same count as a 16-bit
 * number, kept for the callers' interface; count rules). */
double randomness_measure(const uint8_t *bytes, int32_t count, int16_t count16);

/* -1 identical; 0 or more: offset of the first differing byte (the shorter
 * file's length when one is a prefix of the other); -11/-12 first/second
 * cannot be opened; -21/-22 cannot be read; -31/-32 is empty. */
int64_t compare_files(const char *first, const char *second);

/* Overwrites the file's content in place (purge_value 1000: random bytes then
 * zeros; 0: zeros once), each pass flushed to disk, then truncates it,
 * renames it to a random name in its folder and removes it. Returns 0 when
 * purged, -1 when there was no such file (nothing remains either), and below
 * -3 on failure: -4 cannot be opened (also a link, a folder or a device),
 * -5 a write failed, -6 a flush failed, -7 truncating, renaming or removing
 * failed. reserved0 and reserved1 are 0 and -1. */
int16_t purge_file(const char *path, int32_t purge_value, int32_t reserved0, int32_t reserved1);

/* Purges count files as purge_file purges each, every step taken by all of
 * them before the next: a pass is written to every file, then every file is
 * flushed (all their writes started before the first flush, so that the
 * disk takes them together); then all are truncated and flushed, and each
 * is renamed and removed. results[i] gets purge_file's result for paths[i];
 * a file that fails leaves the group there, the others go on. */
void purge_files(const char *const *paths, int32_t count, int32_t purge_value, int16_t *results);

/* 1 when a new file can be created under path (nothing is there and the
 * folder takes new files), else 0. */
int32_t new_file_creatable(const char *path);

/* The smallest n > 0 such that path followed by n in decimal names no
 * existing file; 0 when there is none below 1000000. */
int32_t new_filepath_extension(const char *path);

/* Loads the program texts from the program-text file at path. Returns the
 * number of texts (> 0), or 0 (none), -1 cannot open, -3 too much text (more
 * than 490 lines or 1 MiB), -6 empty file, -7 read error, -8 out of memory,
 * -10 - L a damaged line L (neither a text, a comment nor blank, or a text
 * number above 32767), -500 - L missing text at line L, -1000 - L text too
 * long at line L, -1500 - L duplicate number at line L. */
int32_t lt(const char *path, int32_t reserved0);

/* Copies program text number into buffer (UTF-8, zero-terminated) and
 * returns its length; 0 or less when there is no such text. */
int32_t gt(int32_t number, int32_t language, char *buffer, int32_t size, int32_t started);

#ifdef __cplusplus
}
#endif

#endif
