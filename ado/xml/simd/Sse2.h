/*
 * SSE2 forms of the kernels, inline so that the AVX2 table can finish its tails with them and
 * FirstLook.h can inline them into callers. The scanning loops take whole 16-byte blocks with
 * unaligned loads. What is left goes to the word kernels or a byte loop, except in SkipPlainBytes,
 * which leaves it to its caller. Lowest is called only on a non-zero mask, as __builtin_ctz
 * requires.
 */
#pragma once
// The kernels sixteen bytes a step, for the SSE2 table and for what the AVX2 one leaves past
// its last whole vector; every x86-64 processor has SSE2.

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ado/xml/simd/WordKernels.h"

namespace sse2 {

inline int Mask(__m128i block) {
    return _mm_movemask_epi8(block);
}

inline size_t Lowest(int mask) {
    return static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
}

inline __m128i LoadAt(const void* at) {
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

// With the next block's bytes one further for the 'm' after an 'x'.
inline size_t SkipPlainBytes(const uint8_t* text, size_t i, size_t to) {
    const __m128i zeros = _mm_setzero_si128();
    const __m128i exes = _mm_set1_epi8('x');
    const __m128i ems = _mm_set1_epi8('m');
    // i + 17 rather than i + 16, because `next` reads the byte after the block to catch an 'm'
    // after an 'x' in the last lane.
    while (i + 17 <= to) {
        const __m128i block = LoadAt(text + i);
        const __m128i next = LoadAt(text + i + 1);
        const __m128i xm = _mm_and_si128(_mm_cmpeq_epi8(block, exes), _mm_cmpeq_epi8(next, ems));
        // A byte's high bit is set where it is not ASCII.
        const int stops = Mask(_mm_or_si128(block, _mm_or_si128(_mm_cmpeq_epi8(block, zeros), xm)));
        if (stops != 0) {
            return i + Lowest(stops);
        }
        i += 16;
    }
    // Fewer than 17 bytes remain, and the caller checks them one by one.
    return i;
}

// 64 bytes a step, the matches summed as bytes and added up every 63 steps, before a byte
// could overflow (each takes at most 4 x 63 = 252).
inline size_t CountLineBreaks(const char* text, size_t n) {
    size_t count = 0;
    size_t i = 0;
    const __m128i breaks = _mm_set1_epi8('\n');
    auto matches = [&](size_t at) { return _mm_cmpeq_epi8(LoadAt(text + at), breaks); };
    while (n - i >= 64) {
        __m128i sums = _mm_setzero_si128();
        const size_t steps = std::min<size_t>((n - i) / 64, 63);
        for (size_t k = 0; k < steps; ++k, i += 64) {
            const __m128i pair = _mm_add_epi8(matches(i), matches(i + 16));
            sums = _mm_sub_epi8(sums,
                                _mm_add_epi8(pair, _mm_add_epi8(matches(i + 32), matches(i + 48))));
        }
        // For each half, the eight byte counts are added into its low 16 bits. At most 8 × 252 =
        // 2016, so lanes 0 and 4 hold the whole sum.
        const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
        count += static_cast<size_t>(_mm_cvtsi128_si32(total)) +
                 static_cast<size_t>(_mm_extract_epi16(total, 4));
    }
    for (; i < n; ++i) {
        count += text[i] == '\n' ? 1 : 0;
    }
    return count;
}

inline size_t FindQuoteOrAmpersand(const char* text, size_t i, size_t n, char quote) {
    const __m128i quotes = _mm_set1_epi8(quote);
    const __m128i ampersands = _mm_set1_epi8('&');
    for (; i + 16 <= n; i += 16) {
        const __m128i block = LoadAt(text + i);
        const int found =
            Mask(_mm_or_si128(_mm_cmpeq_epi8(block, quotes), _mm_cmpeq_epi8(block, ampersands)));
        if (found != 0) {
            return i + Lowest(found);
        }
    }
    return words::FindQuoteOrAmpersand(text, i, n, quote);
}

inline char* CopyToAmpersand(const char* text, size_t& i, size_t n, char* out) {
    const __m128i ampersands = _mm_set1_epi8('&');
    while (i + 16 <= n) {
        const __m128i block = LoadAt(text + i);
        // The block is stored before the '&' is looked for. Bytes after the '&' land in `out` but
        // are not counted, which is why `out` may lie no further into its buffer than i. Example:
        // an '&' at block offset 5 moves i by 5 and returns out + 5.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const int found = Mask(_mm_cmpeq_epi8(block, ampersands));
        if (found != 0) {
            const size_t k = Lowest(found);
            i += k;
            return out + k;
        }
        i += 16;
        out += 16;
    }
    while (i < n && text[i] != '&') {
        *out++ = text[i++];
    }
    return out;
}

inline char* CopyUnescaped(const char*& in, const char* end, char* out) {
    const __m128i quote = _mm_set1_epi8('\'');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i dquote = _mm_set1_epi8('"');
    while (end - in >= 16) {
        const __m128i block = LoadAt(in);
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, amp)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, lt), _mm_cmpeq_epi8(block, gt)),
                         _mm_cmpeq_epi8(block, dquote)));
        const int mask = Mask(hits);
        // Stored whole; only the bytes before the first hit count, and `in` stops on the hit for
        // the caller to escape.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        if (mask != 0) {
            const size_t clean = Lowest(mask);
            in += clean;
            return out + clean;
        }
        in += 16;
        out += 16;
    }
    return words::CopyUnescaped(in, end, out);
}

// The first sixteen bytes at once: digits but for the four separators there; then the last
// three bytes, ':' and two digits.
inline bool TimestampShape(const char* text) {
    const __m128i block = LoadAt(text);
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i values = _mm_sub_epi8(block, _mm_set1_epi8('0'));
    // Subtracting '0' maps '0' to '9' onto 0 to 9 and every other byte above 9 as unsigned (for
    // example '/' becomes 0xFF), so max with 9 equals 9 only for digits.
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_max_epu8(values, nine), nine);
    const __m128i separators =
        _mm_setr_epi8(0, 0, 0, 0, '-', 0, 0, '-', 0, 0, 'T', 0, 0, ':', 0, 0);
    const __m128i atSeparator = _mm_setr_epi8(0, 0, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);
    // Lanes 4, 7, 10 and 13 must equal their separator and every other lane must be a digit; the
    // mask is 0xFFFF only when all sixteen pass.
    const __m128i fits =
        _mm_or_si128(_mm_andnot_si128(atSeparator, isDigit),
                     _mm_and_si128(atSeparator, _mm_cmpeq_epi8(block, separators)));
    return Mask(fits) == 0xFFFF && text[16] == ':' && text[17] >= '0' && text[17] <= '9' &&
           text[18] >= '0' && text[18] <= '9';
}

}  // namespace sse2
