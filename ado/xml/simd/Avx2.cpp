// The AVX2 table (x86-64 only): 32 bytes a step where a text is long (the check of a whole
// input, its line count); the kernels that mostly meet short values keep SSE2's sixteen.

#ifdef __x86_64__

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ado/xml/simd/KernelTables.h"
#include "ado/xml/simd/Sse2.h"

namespace {

// Stops at a byte with its high bit set (non-ASCII), a NUL, or an 'x' followed by 'm', 32 bytes a
// step. The loop needs i + 33 <= to because `next` reads one byte past the block; the SSE2 kernel
// takes what is left.
__attribute__((target("avx2"))) size_t SkipPlainBytes(const uint8_t* text, size_t i, size_t to) {
    const __m256i zeros = _mm256_setzero_si256();
    const __m256i exes = _mm256_set1_epi8('x');
    const __m256i ems = _mm256_set1_epi8('m');
    while (i + 33 <= to) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + 1));
        const __m256i xm =
            _mm256_and_si256(_mm256_cmpeq_epi8(block, exes), _mm256_cmpeq_epi8(next, ems));
        const int stops = _mm256_movemask_epi8(
            _mm256_or_si256(block, _mm256_or_si256(_mm256_cmpeq_epi8(block, zeros), xm)));
        if (stops != 0) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(stops)));
        }
        i += 32;
    }
    return sse2::SkipPlainBytes(text, i, to);
}

__attribute__((target("avx2"))) __m256i BreaksAt(const char* at, __m256i breaks) {
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), breaks);
}

// As SSE2's, 128 bytes a step.
__attribute__((target("avx2"))) size_t CountLineBreaks(const char* text, size_t n) {
    size_t count = 0;
    size_t i = 0;
    const __m256i breaks = _mm256_set1_epi8('\n');
    while (n - i >= 128) {
        __m256i sums = _mm256_setzero_si256();
        // Each step adds at most 4 to a byte lane, so 63 steps reach at most 252 and no lane
        // overflows before the sum.
        const size_t steps = std::min<size_t>((n - i) / 128, 63);
        for (size_t k = 0; k < steps; ++k, i += 128) {
            const __m256i pair =
                _mm256_add_epi8(BreaksAt(text + i, breaks), BreaksAt(text + i + 32, breaks));
            // A match compares as -1, so subtracting the sum of the four compares adds one per
            // '\n'.
            sums = _mm256_sub_epi8(
                sums, _mm256_add_epi8(pair, _mm256_add_epi8(BreaksAt(text + i + 64, breaks),
                                                            BreaksAt(text + i + 96, breaks))));
        }
        // Summing against zero adds each group of eight bytes into one of four 64-bit lanes, and
        // the four are then added together.
        const __m256i total = _mm256_sad_epu8(sums, _mm256_setzero_si256());
        count += static_cast<size_t>(_mm256_extract_epi64(total, 0)) +
                 static_cast<size_t>(_mm256_extract_epi64(total, 1)) +
                 static_cast<size_t>(_mm256_extract_epi64(total, 2)) +
                 static_cast<size_t>(_mm256_extract_epi64(total, 3));
    }
    // The remaining bytes, fewer than 128, are counted by the SSE2 kernel.
    return count + sse2::CountLineBreaks(text + i, n - i);
}

}  // namespace

// Only the two kernels that scan whole inputs are AVX2; the others are the SSE2 ones that
// kSse2Kernels also uses.
const SimdKernels kAvx2Kernels{
    .Level = SimdLevel::Avx2,
    .Name = "avx2",
    .SkipPlainBytes = &SkipPlainBytes,
    .CountLineBreaks = &CountLineBreaks,
    .FindQuoteOrAmpersand = &sse2::FindQuoteOrAmpersand,
    .CopyToAmpersand = &sse2::CopyToAmpersand,
    .CopyUnescaped = &sse2::CopyUnescaped,
    .TimestampShape = &sse2::TimestampShape,
};

#endif
