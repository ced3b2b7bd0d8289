#include "base/HugePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
}  // namespace

void AdviseHugePages(void* data, size_t size) {
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (begin + size) & ~(kHuge - 1);
    if (last > first) {
        // Advice only: a refusal leaves ordinary pages, which are correct, only slower.
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

void* AllocateFillable(size_t size) {
    // From a megabyte on, whole huge pages: the tail of the last is never touched unless the
    // buffer fills it, and a huge page costs one fault where 512 small ones cost 512.
    const bool huge = size >= kHugePage / 2;
    const size_t alignment = huge ? kHugePage : alignof(std::max_align_t);
    const size_t bytes = huge ? (size + kHugePage - 1) & ~(kHugePage - 1) : (size == 0 ? 1 : size);
    void* p = nullptr;
    if (posix_memalign(&p, alignment, bytes) != 0) {
        throw std::bad_alloc();
    }
    if (huge) {
        AdviseHugePages(p, bytes);
    }
    return p;
}

void FillableFree::operator()(void* p) const noexcept {
    std::free(p);
}
