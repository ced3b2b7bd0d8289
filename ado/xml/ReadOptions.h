#pragma once
// How RowsetReader reads: every knob of a load in one value. The defaults are what a caller
// wants; the tests set the others to try the threads and the reading ahead on small inputs.

#include <cstddef>

struct ReadTrace;

struct ReadOptions {
    // Data sections of this many bytes or more are cut into runs, one a thread, read at once
    // (with the result one thread gives; the load returns when all are done).
    size_t ThreadsFrom = size_t{4} << 20;
    // How many threads read such a section, the caller's among them: 0 for as many as the
    // process may run on (WorkerPool::Cores; ReadLimits::kMaxThreads at most).
    size_t Threads = 0;

    // A large input is taken into memory as it is read, about this much ahead of each
    // reading thread, and given back behind it, so a load does not hold the whole input
    // beside the rows it builds.
    size_t ReadAhead = size_t{2} << 20;

    // Where the load tells how it went (for the tests, see ReadTrace.h); null for nowhere.
    ReadTrace* Trace = nullptr;
};
