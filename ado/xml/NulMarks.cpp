/*
 * Keeps a bitmap with one bit per text offset, allocated on the first MarkRange. Concurrent
 * markers take the mutex only to allocate, then set bits with atomic ORs, and readers reach the
 * array through an acquire load. Clear frees it, and Merge ORs in another instance's bits or takes
 * its array over.
 */
#include "ado/xml/NulMarks.h"

#include <cstdlib>

namespace {

// The bits [from % 64, to % 64) of one word, `to` at most 64 past the word's start.
uint64_t Span(size_t from, size_t to) {
    const size_t count = to - from;
    // A count of 64 would shift by the full word width, which is undefined, so a full word is
    // built directly; from 70 to 75 gives 0b11111 << 6.
    const uint64_t ones = count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
    return ones << (from % 64);
}

}  // namespace

bool NulMarks::MarkRange(size_t from, size_t to, size_t textSize) {
    uint64_t* bits = bits_.load(std::memory_order_acquire);
    if (!bits) {
        const std::lock_guard<std::mutex> held(allocating_);
        // Loaded again under the lock, since another thread may have allocated while this one
        // waited.
        bits = bits_.load(std::memory_order_acquire);
        if (!bits) {
            // textSize / 64 + 1 words cover offsets 0 through textSize; 128 bytes gives 3 words.
            const size_t words = textSize / 64 + 1;
            bits = static_cast<uint64_t*>(std::calloc(words, sizeof(uint64_t)));
            if (!bits) {
                return false;
            }
            words_ = words;
            bits_.store(bits, std::memory_order_release);
        }
    }
    while (from < to) {
        const size_t word = from / 64;
        const size_t end = std::min(to, (word + 1) * 64);
        // atomic_ref lets threads marking the same word keep each other's bits.
        std::atomic_ref<uint64_t>(bits[word]).fetch_or(Span(from, end), std::memory_order_relaxed);
        from = end;
    }
    return true;
}

bool NulMarks::AnyIn(size_t from, size_t length) const {
    const uint64_t* const bits = bits_.load(std::memory_order_acquire);
    if (!bits || length == 0) {
        return false;
    }
    // The range is clipped to the bits the array holds.
    const size_t to = std::min(from + length, words_ * 64);
    while (from < to) {
        const size_t word = from / 64;
        const size_t end = std::min(to, (word + 1) * 64);
        if ((Word(bits, word) & Span(from, end)) != 0) {
            return true;
        }
        from = end;
    }
    return false;
}

void NulMarks::Clear() {
    std::free(bits_.exchange(nullptr));
    words_ = 0;
}

void NulMarks::Merge(NulMarks& other) {
    uint64_t* const theirs = other.bits_.load();
    if (!theirs) {
        return;
    }
    uint64_t* const mine = bits_.load();
    if (!mine) {
        // With no array of its own, this one takes other's, leaving other empty.
        bits_.store(other.bits_.exchange(nullptr));
        words_ = other.words_;
        other.words_ = 0;
        return;
    }
    // Only words both arrays hold are merged; other's further words go when Clear frees its array.
    for (size_t word = 0; word < std::min(words_, other.words_); ++word) {
        mine[word] |= theirs[word];
    }
    other.Clear();
}
