#pragma once
// Small steps of reading text by hand, shared by the parsers of numbers, GUIDs, dates and
// hex data: the value of a hex digit and taking an expected character.

#include <cstddef>
#include <string_view>

// 0..15 for a hex digit of either case; -1 for anything else. For 8-bit text and UTF-16 alike.
template <class Char>
constexpr int HexDigitValue(Char c) {
    if (c >= Char('0') && c <= Char('9')) {
        return static_cast<int>(c - Char('0'));
    }
    if (c >= Char('a') && c <= Char('f')) {
        return static_cast<int>(c - Char('a')) + 10;
    }
    if (c >= Char('A') && c <= Char('F')) {
        return static_cast<int>(c - Char('A')) + 10;
    }
    return -1;
}

// Steps over `c` when it is the next character; false, with `pos` unchanged, otherwise.
constexpr bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}
