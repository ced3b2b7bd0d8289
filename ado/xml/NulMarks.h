#pragma once
// Which bytes of the reader's text held a NUL before it was masked: one bit per byte of the
// text, allocated at the first NUL only. The bits come from calloc, whose pages the system
// hands out already zeroed and maps only when a bit on them is set, so a file without NULs
// costs nothing and one made of NULs an eighth of its size.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

class NulMarks {
  public:
    // Marks the bytes [from, to) of a text `textSize` bytes long. false when the bits cannot
    // be allocated.
    bool MarkRange(size_t from, size_t to, size_t textSize);
    // Whether any byte was marked.
    bool Any() const { return bits_ != nullptr; }
    // Whether any byte in [from, from + length) is marked.
    bool AnyIn(size_t from, size_t length) const;
    // Calls `run(first, end)` for each run of marked bytes inside [from, from + length), in
    // order; whole words of marks are taken at once.
    template <class Run>
    void ForEachRun(size_t from, size_t length, Run run) const {
        const size_t to = std::min(from + length, words_ * 64);
        size_t start = to;
        for (size_t at = from; at < to;) {
            const uint64_t word = bits_[at / 64] >> (at % 64);
            const size_t left = std::min<size_t>(64 - at % 64, to - at);
            if (word == 0 && start == to) {
                at += left;
                continue;
            }
            if (left == 64 && word == ~uint64_t{0}) {
                start = start == to ? at : start;
                at += 64;
                continue;
            }
            const bool marked = (word & 1) != 0;
            if (marked && start == to) {
                start = at;
            } else if (!marked && start != to) {
                run(start, at);
                start = to;
            }
            ++at;
        }
        if (start != to) {
            run(start, to);
        }
    }
    bool Test(size_t offset) const {
        return bits_ && offset / 64 < words_ && (bits_[offset / 64] >> (offset % 64) & 1) != 0;
    }
    void Clear() {
        bits_.reset();
        words_ = 0;
    }
    // Adds the marks of `other` (of the same text), which is left empty.
    void Merge(NulMarks& other);

  private:
    struct Free {
        void operator()(uint64_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint64_t[], Free> bits_;
    size_t words_ = 0;
};
