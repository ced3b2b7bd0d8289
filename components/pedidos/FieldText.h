#pragma once
// The rules every text the service stores must meet, whichever store holds it: valid UTF-8,
// no NUL, no control characters (but where a field is free text, the tab and line breaks
// an operator types), and no longer than its field. A text that breaks one is refused with
// its own order or row, before any store sees it, so a store never fails a whole batch on
// it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace order_service {

class FieldText {
  public:
    enum class Kind {
        Code,      // a code or name: one line, no control character but tabs among the
                   // blanks around it
        FreeText,  // notes: tabs and line breaks allowed
    };

    // Why `text` may not be stored in a field of `size` characters (UTF-16 units, as the
    // structures count them), in words that complete "El campo X ...": "no es UTF-8
    // válido", "contiene un carácter nulo", "contiene un carácter de control
    // (U+001B)",
    // "tiene 31 caracteres y admite 30". None when it may.
    static std::optional<std::string> Problem(std::string_view text, size_t size, Kind kind);

    // The length in UTF-16 units of valid UTF-8 text.
    static size_t Utf16Length(std::string_view text);
};

}  // namespace order_service
