// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the stages of a file on one thread or on three.
//
// Every record goes through three stages in file order: reading (which also
// draws all of the record's generator bytes), cipher work, and writing with
// its flush. On one thread they run one after the other per record. With a
// pipeline, the calling thread reads and draws, one worker does the cipher
// work and another writes, so that the cipher work of one record overlaps
// the reading, compression and draws of the next and the flush of the one
// before. The writer handles the records strictly in order and the first
// record that ends the file (its end, a read or length error, a failed
// write, the ninth bad block) ends it: nothing after it is written, so the
// output and the result are those of the one-thread run.
#pragma once

#include "state.h"

namespace vorlix::engine {

struct FileStages {
    // Calling thread: fills the record and sets its kind.
    virtual void read(Record &r) noexcept = 0;
    // Cipher stage: called for Block records only, in file order.
    virtual void cipher(Record &r) noexcept = 0;
    // Writing stage, in file order: true when this record ends the file.
    virtual bool write(Record &r) noexcept = 0;

protected:
    ~FileStages() = default;
};

// Runs the stages over the whole file: on the pipeline of s when parallel
// is set and s has one, else on the calling thread.
void run_stages(EngineState &s, FileStages &stages, bool parallel) noexcept;

// The worker threads of an instance; nullptr when they cannot be started.
Pipeline *start_pipeline(EngineState &s) noexcept;
// Stops and joins them (nullptr: nothing to do).
void stop_pipeline(Pipeline *p) noexcept;

} // namespace vorlix::engine
