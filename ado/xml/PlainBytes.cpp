/*
 * Finds where a text stops being plain ASCII, and counts its line breaks, choosing on x86-64
 * between AVX2 and SSE2 loops at the first call and using eight-byte words elsewhere. Each vector
 * loop stops short of the end and leaves the tail to a narrower loop or, for the skip, to the
 * caller. The count loops add their matches up in bytes and flush the sums before a byte can
 * overflow.
 */
#include "ado/xml/PlainBytes.h"

#include <algorithm>
#include <cstring>

#ifdef __x86_64__
#include <immintrin.h>
#define PEDIDOS_PLAIN_BYTES_X86 1
#endif

namespace {

#ifdef PEDIDOS_PLAIN_BYTES_X86

// Sixteen bytes a step, with the next block's bytes one further for the 'm' after an 'x';
// every processor of the kind has SSE2.
size_t SkipPlainSse2(const uint8_t* text, size_t i, size_t to) {
    const __m128i zeros = _mm_setzero_si128();
    const __m128i exes = _mm_set1_epi8('x');
    const __m128i ems = _mm_set1_epi8('m');
    // The second load reads text[i + 1, i + 17), so a step needs 17 bytes; with 20 left, one step
    // runs and the last 4 go back to the caller.
    while (i + 17 <= to) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1));
        const __m128i xm = _mm_and_si128(_mm_cmpeq_epi8(block, exes), _mm_cmpeq_epi8(next, ems));
        // A byte's high bit is set where it is not ASCII.
        const int stops =
            _mm_movemask_epi8(_mm_or_si128(block, _mm_or_si128(_mm_cmpeq_epi8(block, zeros), xm)));
        // The lowest set bit is the first stop: a mask of 0b1000 gives i + 3.
        if (stops != 0) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(stops)));
        }
        i += 16;
    }
    return i;
}

__attribute__((target("avx2"))) size_t SkipPlainAvx2(const uint8_t* text, size_t i, size_t to) {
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
    // Fewer than 33 bytes remain here; the SSE2 loop can still take 16 of them.
    return SkipPlainSse2(text, i, to);
}

// 64 bytes a step, the matches summed as bytes and added up every 63 steps, before a byte
// could overflow (each takes at most 4 x 63 = 252).
size_t CountLineBreaksSse2(const char* text, size_t n) {
    size_t count = 0;
    size_t i = 0;
    const __m128i breaks = _mm_set1_epi8('\n');
    auto matches = [&](size_t at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), breaks);
    };
    while (n - i >= 64) {
        __m128i sums = _mm_setzero_si128();
        // With n - i = 200, three steps run and the scalar loop counts the last 8 bytes.
        const size_t steps = std::min<size_t>((n - i) / 64, 63);
        for (size_t k = 0; k < steps; ++k, i += 64) {
            const __m128i pair = _mm_add_epi8(matches(i), matches(i + 16));
            // A match compares as -1, so subtracting the four blocks' sum adds 0 to 4 to each byte
            // of `sums`.
            sums = _mm_sub_epi8(sums,
                                _mm_add_epi8(pair, _mm_add_epi8(matches(i + 32), matches(i + 48))));
        }
        // Summing against zero adds each half's eight bytes into a 64-bit lane; that is at most 8
        // x 252 = 2016, so the low 16 bits of the upper lane hold it whole.
        const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
        count += static_cast<size_t>(_mm_cvtsi128_si32(total)) +
                 static_cast<size_t>(_mm_extract_epi16(total, 4));
    }
    for (; i < n; ++i) {
        count += text[i] == '\n' ? 1 : 0;
    }
    return count;
}

__attribute__((target("avx2"))) __m256i BreaksAt(const char* at, __m256i breaks) {
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), breaks);
}

// The same, 128 bytes a step.
__attribute__((target("avx2"))) size_t CountLineBreaksAvx2(const char* text, size_t n) {
    size_t count = 0;
    size_t i = 0;
    const __m256i breaks = _mm256_set1_epi8('\n');
    while (n - i >= 128) {
        __m256i sums = _mm256_setzero_si256();
        const size_t steps = std::min<size_t>((n - i) / 128, 63);
        for (size_t k = 0; k < steps; ++k, i += 128) {
            const __m256i pair =
                _mm256_add_epi8(BreaksAt(text + i, breaks), BreaksAt(text + i + 32, breaks));
            sums = _mm256_sub_epi8(
                sums, _mm256_add_epi8(pair, _mm256_add_epi8(BreaksAt(text + i + 64, breaks),
                                                            BreaksAt(text + i + 96, breaks))));
        }
        const __m256i total = _mm256_sad_epu8(sums, _mm256_setzero_si256());
        count += static_cast<size_t>(_mm256_extract_epi64(total, 0)) +
                 static_cast<size_t>(_mm256_extract_epi64(total, 1)) +
                 static_cast<size_t>(_mm256_extract_epi64(total, 2)) +
                 static_cast<size_t>(_mm256_extract_epi64(total, 3));
    }
    // Under 128 bytes remain, which the SSE2 count takes in at most one 64-byte step and then byte
    // by byte.
    return count + CountLineBreaksSse2(text + i, n - i);
}

using SkipFunction = size_t (*)(const uint8_t*, size_t, size_t);
using CountFunction = size_t (*)(const char*, size_t);

bool HasAvx2() {
    // Fills in the processor data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

SkipFunction ChooseSkip() {
    return HasAvx2() ? &SkipPlainAvx2 : &SkipPlainSse2;
}

CountFunction ChooseCount() {
    return HasAvx2() ? &CountLineBreaksAvx2 : &CountLineBreaksSse2;
}

#else

// Eight bytes a step, 'x' stopping by itself.
size_t SkipPlainWords(const uint8_t* text, size_t i, size_t to) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighBits = 0x8080808080808080;
    constexpr uint64_t kExes = kOnes * 'x';
    while (i + 8 <= to) {
        uint64_t word;
        // memcpy reads the eight bytes whatever their alignment.
        std::memcpy(&word, text + i, 8);
        // Nonzero exactly when some byte of the word is zero.
        const uint64_t zeroBytes = (word - kOnes) & ~word & kHighBits;
        // XOR with 'x' in each byte turns every 'x' into a zero byte for the same test.
        const uint64_t exes = word ^ kExes;
        const uint64_t exBytes = (exes - kOnes) & ~exes & kHighBits;
        if (((word & kHighBits) | zeroBytes | exBytes) != 0) {
            // The start of the word, not the stop itself: the caller looks at its bytes one by
            // one.
            return i;
        }
        i += 8;
    }
    return i;
}

#endif

}  // namespace

size_t SkipPlainBytes(const uint8_t* text, size_t i, size_t to) {
#ifdef PEDIDOS_PLAIN_BYTES_X86
    // Chosen once, at the first call; a function-local static is initialised once even when
    // threads race to it.
    static const SkipFunction skip = ChooseSkip();
    return skip(text, i, to);
#else
    return SkipPlainWords(text, i, to);
#endif
}

size_t CountLineBreaks(const char* text, size_t n) {
#ifdef PEDIDOS_PLAIN_BYTES_X86
    static const CountFunction count = ChooseCount();
    return count(text, n);
#else
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        count += text[i] == '\n' ? 1 : 0;
    }
    return count;
#endif
}
