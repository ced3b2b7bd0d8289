#include "ado/xml/Utf8Check.h"

#include <cstdint>
#include <cstring>

namespace {

bool Continuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// The length of the valid sequence at `p` (at most `left` bytes), 0 when it is not one.
// The second byte's range is what rules out overlong forms, surrogates and values past
// U+10FFFF (the Unicode Standard, table 3-7).
size_t SequenceLength(const uint8_t* p, size_t left) {
    const uint8_t lead = p[0];
    size_t length;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high) {
        return 0;
    }
    for (size_t k = 2; k < length; ++k) {
        if (!Continuation(p[k])) {
            return 0;
        }
    }
    return length;
}

}  // namespace

size_t FindInvalidUtf8(std::string_view text) {
    const auto* const begin = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    constexpr uint64_t kHighBits = 0x8080808080808080;
    size_t i = 0;
    while (i < size) {
        // Markup and most values are ASCII: step over eight such bytes at a time.
        if (i + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, begin + i, 8);
            if ((word & kHighBits) == 0) {
                i += 8;
                continue;
            }
        }
        if (begin[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t length = SequenceLength(begin + i, size - i);
        if (length == 0) {
            return i;
        }
        i += length;
    }
    return std::string_view::npos;
}
