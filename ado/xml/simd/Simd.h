#pragma once
// The table of vector kernels in use, and the others the processor can run.
//
// The widest the processor has is chosen once, when the library loads; the environment
// variable PEDIDOS_SIMD (avx2, sse2 or portable) forces one instead, read at the same time, so
// the narrower forms are tested and measured on any machine. A forced table the processor
// cannot run, or a name that is none of those, gives the widest it can, with a note on the
// standard error.

#include <atomic>
#include <string>
#include <string_view>

#include "ado/xml/simd/SimdKernels.h"

class Simd {
  public:
    // The table in use.
    static const SimdKernels& Active() { return *active_.load(std::memory_order_relaxed); }
    // Whether it has vectors (any but the portable one), kept apart for the kernels inlined
    // once a value: one load of a flag of this library's own.
    static bool Wide() { return wide_.load(std::memory_order_relaxed); }

    // The table of `level`, or null when the processor cannot run it (or it is not built for
    // this processor's kind).
    static const SimdKernels* Find(SimdLevel level);

    // The table PEDIDOS_SIMD names by `name` (empty when it is not set), else the widest the
    // processor can run; `note` says why a named one was not taken, else is left empty.
    static const SimdKernels& Choose(std::string_view name, std::string& note);

  private:
    // Sets active_ from PEDIDOS_SIMD, once, as the library loads.
    static bool Start();

    // The portable table until the library's start chooses, so nothing ever reads a table
    // that is not there.
    static std::atomic<const SimdKernels*> active_;
    __attribute__((visibility("hidden"))) static std::atomic<bool> wide_;
    static const bool started_;
};
