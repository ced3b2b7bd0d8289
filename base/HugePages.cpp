#include "base/HugePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

void AdviseHugePages(void* data, size_t size) {
    const char* first = HugePageUp(static_cast<const char*>(data));
    const char* last = HugePageDown(static_cast<const char*>(data) + size);
    if (last > first) {
        // Advice only: a refusal leaves ordinary pages, which are correct, only slower.
        (void)madvise(const_cast<char*>(first), static_cast<size_t>(last - first), MADV_HUGEPAGE);
    }
}

void GiveBackHugePages(const char* begin, const char* end) {
    const char* first = HugePageUp(begin);
    const char* last = HugePageDown(end);
    if (last > first) {
        (void)madvise(const_cast<char*>(first), static_cast<size_t>(last - first), MADV_DONTNEED);
    }
}

void* AllocateFillable(size_t size) {
    // From a megabyte on, whole huge pages: the tail of the last is never touched unless the
    // buffer fills it, and a huge page costs one fault where 512 small ones cost 512.
    const bool huge = size >= kHugePageBytes / 2;
    const size_t alignment = huge ? kHugePageBytes : alignof(std::max_align_t);
    const size_t bytes =
        huge ? (size + kHugePageBytes - 1) & ~(kHugePageBytes - 1) : (size == 0 ? 1 : size);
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
