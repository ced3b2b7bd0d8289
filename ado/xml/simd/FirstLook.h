#pragma once
// The kernels that run once a value or more, where a call would cost more than the work:
// inlined in their SSE2 form whenever the table in use has vectors (its own entries for these
// are the same SSE2 code), the portable table's entry called otherwise. The caller asks once
// (Wide) for a run of values and passes the answer in, which keeps one flag at hand where a
// table's address would take a register.

#include <cstddef>

#include "ado/xml/simd/Simd.h"

#ifdef __SSE2__
#include "ado/xml/simd/Sse2.h"
#endif

namespace firstlook {

// The table's kernels, called out of line so that a caller's inlined first look stays small.
size_t FindQuoteOrAmpersandPast(const char* text, size_t pos, size_t n, char quote);
char* CopyToAmpersandPast(const char* text, size_t& i, size_t n, char* out);
bool TimestampShapePast(const char* text);

// Whether the table in use has vectors.
inline bool Wide() {
#ifdef __SSE2__
    return Simd::Wide();
#else
    return false;
#endif
}

// As SimdKernels::FindQuoteOrAmpersand, with a vector's first look at the value's start,
// as most values are shorter than one.
inline size_t FindQuoteOrAmpersand(bool wide, const char* text, size_t pos, size_t n, char quote) {
#ifdef __SSE2__
    if (wide && pos + 16 <= n) {
        // Each compare loads the block itself, which keeps the block out of the stack.
        const auto* at = reinterpret_cast<const __m128i*>(text + pos);
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_loadu_si128(at), _mm_set1_epi8(quote)),
                         _mm_cmpeq_epi8(_mm_loadu_si128(at), _mm_set1_epi8('&'))));
        if (found != 0) {
            return pos + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        }
        pos += 16;
    }
#endif
    return FindQuoteOrAmpersandPast(text, pos, n, quote);
}

// As SimdKernels::CopyToAmpersand.
inline char* CopyToAmpersand(bool wide, const char* text, size_t& i, size_t n, char* out) {
#ifdef __SSE2__
    if (wide) {
        return sse2::CopyToAmpersand(text, i, n, out);
    }
#endif
    return CopyToAmpersandPast(text, i, n, out);
}

// As SimdKernels::TimestampShape.
inline bool TimestampShape(bool wide, const char* text) {
#ifdef __SSE2__
    if (wide) {
        return sse2::TimestampShape(text);
    }
#endif
    return TimestampShapePast(text);
}

}  // namespace firstlook
