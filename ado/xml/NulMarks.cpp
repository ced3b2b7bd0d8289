#include "ado/xml/NulMarks.h"

namespace {

// The bits [from % 64, to % 64) of one word, `to` at most 64 past the word's start.
uint64_t Span(size_t from, size_t to) {
    const size_t count = to - from;
    const uint64_t ones = count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
    return ones << (from % 64);
}

}  // namespace

bool NulMarks::MarkRange(size_t from, size_t to, size_t textSize) {
    if (!bits_) {
        words_ = textSize / 64 + 1;
        bits_.reset(static_cast<uint64_t*>(std::calloc(words_, sizeof(uint64_t))));
        if (!bits_) {
            words_ = 0;
            return false;
        }
    }
    while (from < to) {
        const size_t word = from / 64;
        const size_t end = std::min(to, (word + 1) * 64);
        bits_[word] |= Span(from, end);
        from = end;
    }
    return true;
}

bool NulMarks::AnyIn(size_t from, size_t length) const {
    if (!bits_ || length == 0) {
        return false;
    }
    const size_t to = std::min(from + length, words_ * 64);
    while (from < to) {
        const size_t word = from / 64;
        const size_t end = std::min(to, (word + 1) * 64);
        if ((bits_[word] & Span(from, end)) != 0) {
            return true;
        }
        from = end;
    }
    return false;
}

void NulMarks::Merge(NulMarks& other) {
    if (!other.bits_) {
        return;
    }
    if (!bits_) {
        bits_ = std::move(other.bits_);
        words_ = other.words_;
    } else {
        for (size_t word = 0; word < std::min(words_, other.words_); ++word) {
            bits_[word] |= other.bits_[word];
        }
    }
    other.Clear();
}
