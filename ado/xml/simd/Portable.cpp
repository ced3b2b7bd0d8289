// The kernels in plain C++, for any processor.

#include <cstddef>
#include <cstdint>

#include "ado/xml/simd/KernelTables.h"
#include "ado/xml/simd/WordKernels.h"

namespace {

// Eight bytes a step, stopping at the start of the word that holds a byte to look at ('x'
// stopping by itself: the caller tells whether an 'm' follows).
size_t SkipPlainBytes(const uint8_t* text, size_t i, size_t to) {
    if constexpr (words::kLittle) {
        while (i + 8 <= to) {
            const uint64_t word = words::Load(text + i);
            if (((word & words::kHighBits) | words::ZeroBytes(word) | words::Matches(word, 'x')) !=
                0) {
                return i;
            }
            i += 8;
        }
    }
    return i;
}

size_t CountLineBreaks(const char* text, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        count += text[i] == '\n' ? 1 : 0;
    }
    return count;
}

char* CopyToAmpersand(const char* text, size_t& i, size_t n, char* out) {
    while (i < n && text[i] != '&') {
        *out++ = text[i++];
    }
    return out;
}

bool TimestampShape(const char* text) {
    for (int k = 0; k < 19; ++k) {
        const char c = text[k];
        const char separator = k == 4 || k == 7     ? '-'
                               : k == 10            ? 'T'
                               : k == 13 || k == 16 ? ':'
                                                    : 0;
        if (separator != 0 ? c != separator : (c < '0' || c > '9')) {
            return false;
        }
    }
    return true;
}

}  // namespace

const SimdKernels kPortableKernels{
    .Level = SimdLevel::Portable,
    .Name = "portable",
    .SkipPlainBytes = &SkipPlainBytes,
    .CountLineBreaks = &CountLineBreaks,
    .FindQuoteOrAmpersand = &words::FindQuoteOrAmpersand,
    .CopyToAmpersand = &CopyToAmpersand,
    .CopyUnescaped = &words::CopyUnescaped,
    .TimestampShape = &TimestampShape,
};
