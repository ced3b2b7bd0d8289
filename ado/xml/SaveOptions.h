#pragma once
// How RowsetWriter saves: every knob of a save in one value. The defaults are what a caller
// wants; the tests set the others to try the threads on small inputs, the benchmarks to
// measure each thread count.

#include <cstddef>

struct SaveOptions {
    // Threads that format the rows of a large save, the calling one included; 0 for as many
    // as the process has cores, up to kMaxThreads. The bytes are the same for every count.
    unsigned Threads = 0;
    static constexpr unsigned kMaxThreads = 8;

    // From this many stored rows a UTF-8 document without pending changes is formatted on
    // those threads, in chunks handed on in order; a smaller one takes no thread.
    size_t ThreadsFromRows = 16384;

    // Rows a chunk holds: about a megabyte of order rows, large enough that handing chunks
    // over costs nothing next to formatting them.
    size_t ChunkRows = 4096;
};
