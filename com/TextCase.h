#pragma once
// Case-insensitive comparison of automation names (member names, ProgIDs). The platform
// compares by the locale's case rules; the names this runtime meets are Latin, so folding
// covers ASCII and the Latin-1 letters, which gives the same answers for them.

#include <string_view>

char16_t FoldCase(char16_t c);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
