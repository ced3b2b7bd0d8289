#pragma once
// Which bytes of the reader's text held a NUL before it was masked: one bit per byte of the
// text, allocated at the first NUL only. The bits come from calloc, whose pages the system
// hands out already zeroed and maps only when a bit on them is set, so a file without NULs
// costs nothing and one made of NULs an eighth of its size.
//
// Threads that check text as they read it mark its NULs here at once: each reads only the
// marks of text it checked itself (or that was checked before it started), so marks and reads
// meet in whole words of their own, taken atomically where several threads may share one.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>

class NulMarks {
  public:
    NulMarks() = default;
    NulMarks(const NulMarks&) = delete;
    NulMarks& operator=(const NulMarks&) = delete;
    ~NulMarks() { Clear(); }

    // Marks the bytes [from, to) of a text `textSize` bytes long. false when the bits cannot
    // be allocated. Safe beside other threads marking and reading.
    bool MarkRange(size_t from, size_t to, size_t textSize);
    // Whether any byte was marked.
    bool Any() const { return bits_.load(std::memory_order_acquire) != nullptr; }
    // Whether any byte in [from, from + length) is marked.
    bool AnyIn(size_t from, size_t length) const;
    // Calls `run(first, end)` for each run of marked bytes inside [from, from + length), in
    // order; whole words of marks are taken at once.
    template <class Run>
    void ForEachRun(size_t from, size_t length, Run run) const {
        const uint64_t* const bits = bits_.load(std::memory_order_acquire);
        if (!bits) {
            return;
        }
        const size_t to = std::min(from + length, words_ * 64);
        // Where the run being followed started, or `to` while none is.
        size_t start = to;
        for (size_t at = from; at < to;) {
            const size_t left = std::min<size_t>(64 - at % 64, to - at);
            const uint64_t inside = left == 64 ? ~uint64_t{0} : (uint64_t{1} << left) - 1;
            const uint64_t word = (Word(bits, at / 64) >> (at % 64)) & inside;
            // The bits that end what is being looked for: a mark outside a run, a byte
            // without one inside.
            const uint64_t ends = start == to ? word : ~word & inside;
            if (ends == 0) {
                at += left;
                continue;
            }
            at += static_cast<size_t>(std::countr_zero(ends));
            if (start == to) {
                start = at;
            } else {
                run(start, at);
                start = to;
            }
        }
        if (start != to) {
            run(start, to);
        }
    }
    bool Test(size_t offset) const {
        const uint64_t* const bits = bits_.load(std::memory_order_acquire);
        return bits && offset / 64 < words_ && (Word(bits, offset / 64) >> (offset % 64) & 1) != 0;
    }
    // Frees the marks; not beside other threads.
    void Clear();
    // Adds the marks of `other` (of the same text), which is left empty; not beside other
    // threads.
    void Merge(NulMarks& other);

  private:
    static uint64_t Word(const uint64_t* bits, size_t word) {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(bits[word]))
            .load(std::memory_order_relaxed);
    }

    std::atomic<uint64_t*> bits_{nullptr};
    size_t words_ = 0;
    // Held while the bits are allocated, so that threads marking at once allocate them once.
    std::mutex allocating_;
};
