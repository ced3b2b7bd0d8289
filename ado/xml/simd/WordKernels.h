#pragma once
// The kernels eight bytes a step in a plain 64-bit word, for every table: the portable one
// throughout, the wider ones for what is left past their last whole vector (most values are
// shorter than a vector). A byte equal to a character shows as a zero byte of the word xor
// that character; the lowest such byte of a little-endian word is found exactly, so
// big-endian processors take the byte loops alone.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace words {

constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;
constexpr bool kLittle = std::endian::native == std::endian::little;

inline uint64_t Load(const void* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// A high bit at each zero byte of `word` (the lowest one exact; above it, one may be false).
inline uint64_t ZeroBytes(uint64_t word) {
    return (word - kOnes) & ~word & kHighBits;
}

inline uint64_t Matches(uint64_t word, char c) {
    return ZeroBytes(word ^ (kOnes * static_cast<uint8_t>(c)));
}

inline bool IsEscaped(char c) {
    return c == '\'' || c == '&' || c == '<' || c == '>' || c == '"';
}

inline size_t FindQuoteOrAmpersand(const char* text, size_t i, size_t n, char quote) {
    if constexpr (kLittle) {
        for (; i + 8 <= n; i += 8) {
            const uint64_t word = Load(text + i);
            const uint64_t found = Matches(word, quote) | Matches(word, '&');
            if (found != 0) {
                return i + static_cast<size_t>(std::countr_zero(found)) / 8;
            }
        }
    }
    while (i < n && text[i] != quote && text[i] != '&') {
        ++i;
    }
    return i;
}

inline char* CopyUnescaped(const char*& in, const char* end, char* out) {
    if constexpr (kLittle) {
        while (end - in >= 8) {
            const uint64_t word = Load(in);
            const uint64_t hits = Matches(word, '\'') | Matches(word, '&') | Matches(word, '<') |
                                  Matches(word, '>') | Matches(word, '"');
            std::memcpy(out, &word, 8);
            if (hits != 0) {
                const auto clean = static_cast<size_t>(std::countr_zero(hits)) / 8;
                in += clean;
                return out + clean;
            }
            in += 8;
            out += 8;
        }
    }
    while (in != end && !IsEscaped(*in)) {
        *out++ = *in++;
    }
    return out;
}

}  // namespace words
