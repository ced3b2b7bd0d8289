#pragma once
// Where a text stops being UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.

#include <cstddef>
#include <string_view>

// The offset of the first byte that starts no valid sequence (or of the sequence cut short
// by the text's end); npos when the whole text is valid.
size_t FindInvalidUtf8(std::string_view text);
