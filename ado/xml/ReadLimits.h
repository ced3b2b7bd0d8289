#pragma once
// The bounds of what the reader accepts, for every stage of the reading.

#include <cstddef>

struct ReadLimits {
    // Largest input accepted, in bytes.
    static constexpr size_t kMaxInputBytes = size_t{1} << 31;
    // Deepest element nesting accepted (a three-level shape needs about ten).
    static constexpr int kMaxDepth = 64;
    // Most threads one load reads with (past this, the rows' joining and the memory's
    // clearing, not the reading, set the pace), as many as the shared pool has.
    static constexpr size_t kMaxThreads = 16;
};
