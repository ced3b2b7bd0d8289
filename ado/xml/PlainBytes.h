#pragma once
// The passes over a whole text a vector at a time, with the widest vectors the processor
// has: the check of its bytes (UTF-8, no NUL, where "xmlns" stands), which looks at one byte
// at a time only where it must, as nearly all of a file is plain ASCII; and the count of its
// lines, kept for the places of errors in text already given back.

#include <cstddef>
#include <cstdint>

// The first offset at or after i in text[0, to) whose byte is not ASCII, is a NUL or is an
// 'x' before an 'm'; or one among the last few bytes before `to`, which the caller then looks
// at one by one. Never more than `to`.
size_t SkipPlainBytes(const uint8_t* text, size_t i, size_t to);

// The '\n' in text[0, n).
size_t CountLineBreaks(const char* text, size_t n);
