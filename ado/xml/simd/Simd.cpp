/*
 * Picks the kernel table once, during static initialization. Start reads PEDIDOS_SIMD, Choose maps
 * the name through Find, and the result goes into active_ and wide_. Until then active_ holds the
 * portable table, constant-initialized so that it is valid before any dynamic initializer runs.
 * Widest prefers AVX2, then SSE2, then the portable table.
 */
#include "ado/xml/simd/Simd.h"

#include <cstdio>
#include <cstdlib>

#include "ado/xml/simd/KernelTables.h"

namespace {

const SimdKernels* Widest() {
    for (const SimdLevel level : {SimdLevel::Avx2, SimdLevel::Sse2}) {
        if (const SimdKernels* kernels = Simd::Find(level)) {
            return kernels;
        }
    }
    return &kPortableKernels;
}

const char* NameOf(SimdLevel level) {
    switch (level) {
        case SimdLevel::Avx2:
            return "avx2";
        case SimdLevel::Sse2:
            return "sse2";
        default:
            return "portable";
    }
}

}  // namespace

constinit std::atomic<const SimdKernels*> Simd::active_{&kPortableKernels};
constinit std::atomic<bool> Simd::wide_{false};
// Initializing started_ is what runs Start, once, during the library's dynamic initialization.
const bool Simd::started_ = Simd::Start();

bool Simd::Start() {
    const char* name = std::getenv("PEDIDOS_SIMD");
    std::string note;
    const SimdKernels& chosen = Choose(name ? name : "", note);
    active_.store(&chosen, std::memory_order_relaxed);
    wide_.store(chosen.Level != SimdLevel::Portable, std::memory_order_relaxed);
    if (!note.empty()) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    return true;
}

const SimdKernels* Simd::Find(SimdLevel level) {
    switch (level) {
        case SimdLevel::Portable:
            return &kPortableKernels;
#ifdef __x86_64__
        case SimdLevel::Sse2:
            // Every processor of the kind has it.
            return &kSse2Kernels;
        case SimdLevel::Avx2:
            // The CPU data is set up first because Find may run from Start during static
            // initialization, before it would otherwise be ready.
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") ? &kAvx2Kernels : nullptr;
#endif
        default:
            return nullptr;
    }
}

const SimdKernels& Simd::Choose(std::string_view name, std::string& note) {
    const SimdKernels* widest = Widest();
    if (name.empty()) {
        return *widest;
    }
    for (const SimdLevel level : {SimdLevel::Avx2, SimdLevel::Sse2, SimdLevel::Portable}) {
        if (name != NameOf(level)) {
            continue;
        }
        if (const SimdKernels* kernels = Find(level)) {
            return *kernels;
        }
        // Example: PEDIDOS_SIMD=avx2 on an x86-64 processor without AVX2 gives the SSE2 table and
        // a note naming it.
        note = "PEDIDOS_SIMD=" + std::string(name) + ": this processor cannot run it; using " +
               widest->Name;
        return *widest;
    }
    note = "PEDIDOS_SIMD=" + std::string(name) + ": not one of avx2, sse2 and portable; using " +
           widest->Name;
    return *widest;
}
