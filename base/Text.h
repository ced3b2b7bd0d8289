#pragma once
// Text inside the program is 8-bit in the locale's codeset (normally UTF-8); automation
// strings are UTF-16. These convert at the boundary. Bytes that do not decode become
// U+FFFD (and characters the codeset cannot hold become '?') rather than being dropped.

#include <cstddef>
#include <string>
#include <string_view>

std::u16string AnsiToUtf16(std::string_view text);
std::string Utf16ToAnsi(std::u16string_view text);

// UTF-8 <-> UTF-16 independent of the locale, for file formats that fix their encoding.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// The same conversion into a caller's buffer, so that an automation string is the only
// allocation: the UTF-16 units of `text` when it is UTF-8 throughout (npos when it is not,
// for Utf8ToUtf16 to decide), and the units themselves into `out`, which has room for them.
size_t Utf16UnitsOfUtf8(std::string_view text);
void WriteUtf16(std::string_view utf8, char16_t* out);
// The length of the UTF-8 sequence at text[i] (1 for an ASCII byte), or 0 where none starts:
// a stray continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a
// sequence cut short by the end of the text.
size_t Utf8SequenceAt(std::string_view text, size_t i);
// Where the first byte of `text` that starts no valid UTF-8 sequence is; npos when it is UTF-8
// throughout.
size_t FirstInvalidUtf8(std::string_view text);
// One code point (at most U+10FFFF) as UTF-8 into `out`, which has room for four bytes;
// returns the end of what it wrote. Inline: readers call it for every character reference.
inline char* WriteUtf8CodePoint(char32_t cp, char* out) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The codeset of the current process locale, as iconv names it ("UTF-8", "ISO-8859-1", ...).
std::string SystemCodeset();
