#pragma once
// The vector kernels of the reader and the writer, as one table per instruction set. Each
// kernel gives exactly the result of the portable one; the wider ones only look at more bytes
// a step. Which table is in use is chosen once (see Simd.h).

#include <cstddef>
#include <cstdint>

enum class SimdLevel { Portable, Sse2, Avx2 };

struct SimdKernels {
    SimdLevel Level = SimdLevel::Portable;
    // The name PEDIDOS_SIMD takes for this table.
    const char* Name = "";

    // The first offset at or after i in text[0, to) whose byte is not ASCII, is a NUL or is
    // an 'x' before an 'm'; or one among the last few bytes before `to`, which the caller then
    // looks at one by one. Never more than `to`.
    size_t (*SkipPlainBytes)(const uint8_t* text, size_t i, size_t to) = nullptr;

    // The '\n' in text[0, n).
    size_t (*CountLineBreaks)(const char* text, size_t n) = nullptr;

    // The offset of the first `quote` or '&' at or after i in text[0, n), or n.
    size_t (*FindQuoteOrAmpersand)(const char* text, size_t i, size_t n, char quote) = nullptr;

    // Copies text[i, n) up to the next '&' to `out` and moves i to the '&' or n; returns the
    // end of what it copied. `out` lies at most i bytes into a buffer of n, so that a whole
    // block stored there, of which only the bytes before the '&' count, stays inside it.
    char* (*CopyToAmpersand)(const char* text, size_t& i, size_t n, char* out) = nullptr;

    // Copies [in, end) to `out` up to the first of the five characters ADO escapes (' & < > ")
    // and moves `in` to it or to `end`; returns the end of what it copied. `out` has room for
    // at least end - in bytes.
    char* (*CopyUnescaped)(const char*& in, const char* end, char* out) = nullptr;

    // Whether the 19 bytes at `text` have the shape "yyyy-mm-ddThh:mm:ss": digits, with '-',
    // '-', 'T', ':' and ':' at their places.
    bool (*TimestampShape)(const char* text) = nullptr;
};
