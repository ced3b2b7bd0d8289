#pragma once
// How RowsetReader reads: every knob of a load in one value. The defaults are what a caller
// wants; the tests set the others to try the threads and the reading ahead on small inputs.

#include <cstddef>

struct ReadTrace;

struct ReadOptions {
    // Data sections of this many bytes or more are read by two threads (with the result one
    // thread gives; the load returns when both are done).
    size_t TwoThreadsFrom = size_t{4} << 20;

    // A large input is taken into memory as it is read, about this much ahead of each
    // reading thread, and given back behind it, so a load does not hold the whole input
    // beside the rows it builds.
    size_t ReadAhead = size_t{2} << 20;

    // Where the load tells how it went (for the tests, see ReadTrace.h); null for nowhere.
    ReadTrace* Trace = nullptr;
};
