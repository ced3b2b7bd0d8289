#pragma once
// On these machines every new page of memory costs microseconds, so a large buffer that is
// about to be filled asks the kernel for transparent huge pages: one fault per 2 MiB instead
// of one per 4 KiB. Where the system does not allow it (or the buffer is small) nothing
// changes.

#include <cstddef>
#include <cstdint>
#include <memory>

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// The first huge-page boundary at or after `at`, and the last at or before it.
inline const char* HugePageUp(const char* at) {
    return reinterpret_cast<const char*>((reinterpret_cast<uintptr_t>(at) + kHugePageBytes - 1) &
                                         ~uintptr_t{kHugePageBytes - 1});
}
inline const char* HugePageDown(const char* at) {
    return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(at) &
                                         ~uintptr_t{kHugePageBytes - 1});
}

// Advises huge pages for the whole 2 MiB-aligned part of [data, data + size); call it before
// the memory is first written.
void AdviseHugePages(void* data, size_t size);

// Gives the memory of the whole huge pages inside [begin, end) back to the system; it reads
// as zeros afterwards (advice only: pages not given back stay, which is correct, only larger).
void GiveBackHugePages(const char* begin, const char* end);

// Moves the memory of the huge page at `from` to the one at `to`, both aligned and inside
// mappings (what `to` held is dropped), and leaves `from` as GiveBackHugePages leaves it:
// memory filled and read once serves again elsewhere without the system clearing a fresh
// page. false where the system cannot: `from` is then as it was and `to` fresh memory.
// Throws std::bad_alloc when not even that can be had.
bool MoveHugePage(char* from, char* to);
// How many pages MoveHugePage has moved (for the tests, which check that memory is reused).
size_t HugePagesMoved();

// Memory about to be filled, uninitialised: from 1 MiB on it is whole 2 MiB pages, aligned
// and advised, so every 2 MiB of it costs one fault, and given back to the system as soon as
// it is freed. Throws std::bad_alloc.
struct FillableFree {
    void operator()(void* p) const noexcept;
};
template <class T>
using FillablePtr = std::unique_ptr<T[], FillableFree>;
void* AllocateFillable(size_t size);
template <class T>
FillablePtr<T> MakeFillable(size_t count) {
    return FillablePtr<T>(static_cast<T*>(AllocateFillable(count * sizeof(T))));
}

// The bytes of the fillable blocks of 1 MiB or more now held (which the C library's counts
// leave out).
size_t FillableBytesMapped();
