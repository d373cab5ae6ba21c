// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix engine - the stages of a file on one thread or on two.
//
// Every record goes through three stages: reading (with generator B's
// draws), cipher work (with generator A's), and writing with its flush.
// Reading and writing go strictly in file order, one record at a time; the
// cipher work of one record depends on nothing outside it, so records may
// be worked side by side. On one thread the stages run one after the other
// per record. With a pipeline, the calling thread and one worker share the
// stages: each takes the first it can of reading the next record (the one
// stage that no second thread can help with), writing the next records
// (which frees their slots), and the cipher work of the oldest record read,
// so that both cores stay busy whichever stage is the longer, and a thread
// sleeps only when none of them can go on. A thread with nothing else to do
// draws generator B's next bytes ahead for the reading stage. The first
// record that ends the file (its end, a read or length error, a failed
// write or flush, the ninth bad block) ends it: nothing after it is written,
// or what was is cut off again, so the output and the result are those of
// the one-thread run.
//
// The writing thread writes the records that are ready (a few at most)
// before it flushes each of them in turn: every record still has its own
// flush after its own write, but the first flush of such a run finds the
// later records' bytes already written and takes them to the disk with its
// own, so the disk sees fewer, larger flushes.
#pragma once

#include "state.h"

#include <cstdint>

namespace vorlix::engine {

// What the writing stage keeps of a written record until its flush.
struct Written {
    bool ends;            // the file ends with this record, without a flush
    bool last;            // the file ends with this record, after its flush
    bool failure_ignored; // a failed flush of this record does not end the file
    int64_t end;          // the output's length after this record's writes
};

struct FileStages {
    // In file order, one record at a time: fills the record and sets its kind.
    virtual void read(Record &r) noexcept = 0;
    // Called for Block records only, on two records at once with a pipeline,
    // each with the key tables of the thread that runs it.
    virtual void cipher(Record &r, KeyTables &keys) noexcept = 0;
    // In file order, one record at a time: writes the record.
    virtual Written write(Record &r) noexcept = 0;
    // The flush after a record that did not end the file unflushed; true
    // when it failed and so ends the file there. It may come after later
    // records were written: a failure then decides the result over theirs,
    // and the output is cut back to w.end (see cut_after_failed_flush).
    virtual bool flush(const Written &w) noexcept = 0;

protected:
    ~FileStages() = default;
};

// Runs the stages over the whole file: on the pipeline of s when parallel
// is set and s has one, else on the calling thread.
void run_stages(EngineState &s, FileStages &stages, bool parallel) noexcept;

// The worker thread of an instance; nullptr when it cannot be started.
Pipeline *start_pipeline(EngineState &s) noexcept;
// Stops and joins it (nullptr: nothing to do).
void stop_pipeline(Pipeline *p) noexcept;

// For tests: with reads false, the calling thread leaves the reading stage
// to the worker of s (and so writes while the worker reads, the case that
// is otherwise rare); true again by default. Nothing when s has no pipeline.
void let_caller_read(EngineState &s, bool reads) noexcept;

} // namespace vorlix::engine
