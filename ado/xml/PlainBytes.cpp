#include "ado/xml/PlainBytes.h"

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
    while (i + 17 <= to) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1));
        const __m128i xm = _mm_and_si128(_mm_cmpeq_epi8(block, exes), _mm_cmpeq_epi8(next, ems));
        // A byte's high bit is set where it is not ASCII.
        const int stops =
            _mm_movemask_epi8(_mm_or_si128(block, _mm_or_si128(_mm_cmpeq_epi8(block, zeros), xm)));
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
    return SkipPlainSse2(text, i, to);
}

using SkipFunction = size_t (*)(const uint8_t*, size_t, size_t);

SkipFunction ChooseSkip() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &SkipPlainAvx2 : &SkipPlainSse2;
}

#else

// Eight bytes a step, 'x' stopping by itself.
size_t SkipPlainWords(const uint8_t* text, size_t i, size_t to) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighBits = 0x8080808080808080;
    constexpr uint64_t kExes = kOnes * 'x';
    while (i + 8 <= to) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        const uint64_t zeroBytes = (word - kOnes) & ~word & kHighBits;
        const uint64_t exes = word ^ kExes;
        const uint64_t exBytes = (exes - kOnes) & ~exes & kHighBits;
        if (((word & kHighBits) | zeroBytes | exBytes) != 0) {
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
    static const SkipFunction skip = ChooseSkip();
    return skip(text, i, to);
#else
    return SkipPlainWords(text, i, to);
#endif
}
