#pragma once
// What a load tells the tests about how it read, which no caller needs: whether the input was
// taken in as it was read, and how many rows other threads read. Given to a load through
// ReadOptions::Trace, which the load fills afresh.

#include <cstddef>

struct ReadTrace {
    // The input was taken in as it was read (ReadOptions::ReadAhead) rather than whole.
    bool AsItWent = false;
    // Runs of the data section other threads read, and the rows the caller's thread took
    // from them.
    size_t OtherRuns = 0;
    size_t RowsFromOtherThreads = 0;
};
