#pragma once
// Text inside the program is 8-bit in the locale's codeset (normally UTF-8); automation
// strings are UTF-16. These convert at the boundary. Bytes that do not decode become
// U+FFFD (and characters the codeset cannot hold become '?') rather than being dropped.

#include <string>
#include <string_view>

std::u16string AnsiToUtf16(std::string_view text);
std::string Utf16ToAnsi(std::u16string_view text);

// UTF-8 <-> UTF-16 independent of the locale, for file formats that fix their encoding.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The codeset of the current process locale, as iconv names it ("UTF-8", "ISO-8859-1", ...).
std::string SystemCodeset();
