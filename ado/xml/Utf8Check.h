#pragma once
// UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above U+10FFFF, no
// sequence cut short.

#include <cstddef>
#include <cstdint>

// The length of the valid sequence that starts at `p`, of at most `left` bytes (1 for an
// ASCII byte); 0 when no valid sequence starts there.
size_t Utf8SequenceLength(const uint8_t* p, size_t left);
