// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the block transform and its inverse.
//
// Every generator byte a body's transform uses depends only on the body's
// length and on the generators, never on the body's bytes; only the key
// tables after the first depend on them (through the digests of a key
// change). So a record's draws are made in one go by the reading stage, and
// the cipher work on its bytes can follow on another thread while the next
// record is read and drawn.
#pragma once

#include "state.h"

namespace vorlix::engine {

// Encryption, reading stage: rotates the n plaintext bytes in r.data left by
// R (< n) and compresses them with width w if that makes them shorter; sets
// r.length (L) and r.compressed (F).
void rotate_and_compress(LzwTables &t, Record &r, uint32_t n, uint32_t R, int w) noexcept;

// Reading stage: draws the transform's generator bytes for a body of L
// bytes whose first key table (of length K0) is in r.block_key: the masks,
// then per sub-block its shuffle indexes and the draws of the key change
// after it. wide: AVX2 batches.
void draw_body(Generators &g, Record &r, uint32_t L, uint32_t K0, bool encrypting,
               bool wide) noexcept;

// draw_body in two parts. Generator B's draws decide how many A bytes the
// body takes (the lengths of the key tables), never A's draws B's, so the
// reading stage may make the B draws alone and pass A over by that count:
// draw_body_b keeps the B bytes in r (mask, shuffle_b, sub) and A's
// starting position in r.body_a. draw_body_a then draws the A bytes from
// there and completes the masks, shuffle indexes and pool positions, on
// whichever stage has the time.
void draw_body_b(Generators &g, Record &r, uint32_t L, uint32_t K0) noexcept;
void draw_body_a(Record &r, uint32_t L, bool encrypting, bool wide) noexcept;

// The same split for a whole record. draw_block_key_b: the block key's B
// draws for block k into r, A's position kept in r.key_a and passed over;
// returns K0. draw_record_a, after draw_body_b: the block key table and
// draw_body_a's work.
uint32_t draw_block_key_b(Generators &g, Record &r, uint32_t k) noexcept;
void draw_record_a(const EngineState &s, Record &r, bool encrypting) noexcept;

// Cipher stage of encryption: masks the body, then XORs and shuffles each
// sub-block, changing the key table (in k) between them.
void encrypt_body(KeyTables &k, md5::Lanes lanes, Record &r) noexcept;

// Cipher stage of decryption: the inverse of encrypt_body.
void decrypt_body(KeyTables &k, md5::Lanes lanes, Record &r) noexcept;

// Then the expansion (when F) and the rotation back. Sets r.ok (false: the
// body did not decompress) and r.n (the plaintext length, or the
// decompressor's partial count), the bytes in r.data. The decompressor's
// tables carry over from block to block (a damaged stream can reach entries
// an earlier block left), so the blocks of a file are expanded in file
// order with one set of tables.
void expand_body(LzwTables &t, Record &r) noexcept;

} // namespace vorlix::engine
