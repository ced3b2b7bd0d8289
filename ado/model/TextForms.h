#pragma once
// Text forms of values shared by the cell conversions and the XML format: a GUID in braces,
// binary as hexadecimal digits, and the lengths of UTF-8 text in the units a column's
// defined size counts.

#include <cstddef>
#include <string>
#include <string_view>

#include "com/Guid.h"

class TextForms {
  public:
    // "{01234567-89AB-CDEF-0123-456789ABCDEF}", upper case, as ADO writes it.
    static std::string FormatGuid(const GUID& guid);
    // The braced form in either case; false for anything else (no braces, wrong groups,
    // non-hex digits, trailing text).
    [[nodiscard]] static bool ParseGuid(std::string_view text, GUID& out);

    // Lower-case hex, two digits per byte.
    static std::string FormatHex(std::string_view bytes);
    static void AppendHex(std::string_view bytes, std::string& out);
    // Hex digits of either case with any whitespace (the format's line wrapping) ignored;
    // false for any other character or an odd digit count.
    [[nodiscard]] static bool ParseHex(std::string_view text, std::string& out);
    // As ParseHex, but keeps the bytes before the first character that is not a hex digit
    // pair (ADO's reader accepts a malformed value); true when the whole text was hex.
    static bool ParseHexPrefix(std::string_view text, std::string& out);

    // UTF-16 code units the UTF-8 text takes (a 4-byte sequence counts 2; an invalid byte
    // counts 1, as its replacement character does).
    static size_t Utf16Length(std::string_view utf8);
};
