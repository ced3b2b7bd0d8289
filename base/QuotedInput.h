#pragma once
// Input shown inside a message. A message names the value it refuses, but the value comes from
// a file or the clipboard: it may be megabytes long, hold escape sequences that would retitle
// or clear the terminal showing the message, or bytes that are not text at all. The message
// shows it in single quotes, as messages quoted values before, but bounded and harmless:
//   - at most kQuotedInputLimit characters of it, then "…" when there is more;
//   - control characters (C0, DEL and C1) as escapes: \t \n \r by name, others as \x1b or,
//     for C1 characters, as \u009b;
//   - every byte that does not start a valid UTF-8 sequence as \xff;
//   - everything else, accented letters and CJK included, as it is, so a short plain value
//     reads exactly as it stands in the file.
// Only the shown part of the text is ever looked at, so quoting a huge value costs nothing.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kQuotedInputLimit = 60;

std::string QuotedInput(std::string_view text);
