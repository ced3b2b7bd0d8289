#include "base/HugePages.h"

#include <sys/mman.h>

#include <unistd.h>

#include <atomic>
#include <cstddef>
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

namespace {

// Before every fillable block: how to give it back. A block of a megabyte or more is a
// mapping of its own, so that freeing it gives its memory back to the system at once (the
// C library keeps large freed blocks once it has seen a few, and its heap per thread cannot
// lend one thread's freed blocks to another); a smaller one comes from the heap.
struct FillableHeader {
    void* Mapping;
    size_t Length;
};
constexpr size_t kHeaderBytes = 16;
static_assert(sizeof(FillableHeader) <= kHeaderBytes &&
              kHeaderBytes % alignof(std::max_align_t) == 0);

std::atomic<size_t> mappedBytes{0};
std::atomic<size_t> pagesMoved{0};

FillableHeader* HeaderOf(void* p) {
    return reinterpret_cast<FillableHeader*>(static_cast<char*>(p) - kHeaderBytes);
}

}  // namespace

void* AllocateFillable(size_t size) {
    if (size < kHugePageBytes / 2) {
        void* p = std::malloc(size + kHeaderBytes);
        if (!p) {
            throw std::bad_alloc();
        }
        *static_cast<FillableHeader*>(p) = FillableHeader{p, 0};
        return static_cast<char*>(p) + kHeaderBytes;
    }
    // Whole huge pages, aligned, with one small page before them for the header: the tail of
    // the last is never touched unless the buffer fills it, and a huge page costs one fault
    // where 512 small ones cost 512.
    const size_t bytes = (size + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t reserved = bytes + kHugePageBytes;
    void* mapped =
        mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    char* const begin = static_cast<char*>(mapped);
    char* const block = const_cast<char*>(HugePageUp(begin + page));
    char* const first = block - page;
    char* const end = block + bytes;
    // What lies outside [first, end) is not needed.
    if (first > begin) {
        munmap(begin, static_cast<size_t>(first - begin));
    }
    if (begin + reserved > end) {
        munmap(end, static_cast<size_t>(begin + reserved - end));
    }
    AdviseHugePages(block, bytes);
    *HeaderOf(block) = FillableHeader{first, static_cast<size_t>(end - first)};
    mappedBytes.fetch_add(static_cast<size_t>(end - first), std::memory_order_relaxed);
    return block;
}

void FillableFree::operator()(void* p) const noexcept {
    if (!p) {
        return;
    }
    const FillableHeader header = *HeaderOf(p);
    if (header.Length == 0) {
        std::free(header.Mapping);
        return;
    }
    mappedBytes.fetch_sub(header.Length, std::memory_order_relaxed);
    munmap(header.Mapping, header.Length);
}

bool MoveHugePage(char* from, char* to) {
    // The page tables move (one entry for a huge page) and `from` stays mapped, empty.
    if (mremap(from, kHugePageBytes, kHugePageBytes,
               MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, to) != MAP_FAILED) {
        pagesMoved.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    // The system may have dropped the mapping at `to` before it failed.
    if (mmap(to, kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
             -1, 0) == MAP_FAILED) {
        throw std::bad_alloc();
    }
    AdviseHugePages(to, kHugePageBytes);
    return false;
}

size_t HugePagesMoved() {
    return pagesMoved.load(std::memory_order_relaxed);
}

size_t FillableBytesMapped() {
    return mappedBytes.load(std::memory_order_relaxed);
}
