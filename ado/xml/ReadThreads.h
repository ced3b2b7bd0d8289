#pragma once
// The threads that read the later runs of a large data section, made as loads first need them
// and kept for the next load (a load would otherwise pay for its threads each time). Work
// handed to them never waits for other work handed to them, so loads on several threads at
// once only queue.

#include <cstddef>
#include <functional>

class ReadThreads {
  public:
    // How many threads a load reads with when it is given `wanted` (0 for the processor's
    // cores), within ReadLimits::kMaxThreads; at least one, the caller's.
    static size_t For(size_t wanted);

    // Runs `work` on one of the threads, soon. false when no thread can be had at all (the
    // caller then does the work itself).
    static bool Run(std::function<void()> work);
};
