#pragma once
// What a load tells the tests about how it read, which no caller needs: whether the input was
// taken in as it was read, and how many rows a second thread read. Given to a load through
// ReadOptions::Trace, which the load fills afresh.

#include <cstddef>

struct ReadTrace {
    // The input was taken in as it was read (ReadOptions::ReadAhead) rather than whole.
    bool AsItWent = false;
    // Rows the first thread took from the second.
    size_t RowsFromSecondThread = 0;
};
