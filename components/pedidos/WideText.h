#pragma once
// UTF-8 <-> UTF-16 for the hot paths of a submission, where tens of thousands of cells are
// read and written. ASCII text (nearly every code, key and reference) is copied unit by unit;
// other text goes through one iconv descriptor per direction kept for the thread, since
// opening a descriptor for every call costs more than the conversion itself. Text iconv
// refuses (a lone surrogate, a broken UTF-8 sequence) takes base's conversion, which puts
// U+FFFD in place of what does not decode.

#include <string>
#include <string_view>

namespace order_service {

class WideText {
  public:
    static std::u16string FromUtf8(std::string_view text);
    static std::string ToUtf8(std::u16string_view text);
};

}  // namespace order_service
