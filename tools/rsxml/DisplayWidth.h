#pragma once
// How many terminal columns UTF-8 text takes, so that tables line up: a CJK character or an emoji
// takes two, a combining mark none, other characters one. The widths are the C library's
// (wcwidth) in its UTF-8 locale, whatever locale the process runs in.

#include <cstddef>
#include <string_view>

// The columns of `text`. A byte that starts no UTF-8 sequence, and a control character, count
// one each (the table shows them as one character).
std::size_t DisplayWidth(std::string_view text);

// The columns of the character (or stray byte) at text[i]; `length` is how many bytes it takes.
std::size_t CharacterWidth(std::string_view text, std::size_t i, std::size_t& length);
