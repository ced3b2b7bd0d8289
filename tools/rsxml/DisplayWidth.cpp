/*
 * Counts terminal columns of UTF-8 text. WidthIn decodes the sequence at a position into a code
 * point and asks wcwidth for its width. The two public functions wrap that call in an InUtf8Locale
 * guard, so wcwidth runs in C.UTF-8 and the thread's earlier locale comes back when they return.
 * Stray bytes, ASCII and characters wcwidth rejects count one column each.
 */
#include "tools/rsxml/DisplayWidth.h"

#include <locale.h>

#include <cwchar>

#include "base/Text.h"

namespace {

// The UTF-8 locale the widths are taken in; (locale_t)0 when the system has none.
locale_t Utf8Locale() {
    // Created once, on first use; when newlocale fails it stays (locale_t)0 and the guard leaves
    // the thread's locale alone.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return utf8;
}

// Makes the UTF-8 locale the thread's for as long as it lives.
class InUtf8Locale {
  public:
    // uselocale returns the locale it replaces, which the destructor puts back; it is never called
    // with (locale_t)0, which would only query.
    InUtf8Locale()
        : earlier_(Utf8Locale() != static_cast<locale_t>(0) ? uselocale(Utf8Locale())
                                                            : static_cast<locale_t>(0)) {}
    ~InUtf8Locale() {
        if (earlier_ != static_cast<locale_t>(0)) {
            uselocale(earlier_);
        }
    }
    InUtf8Locale(const InUtf8Locale&) = delete;
    InUtf8Locale& operator=(const InUtf8Locale&) = delete;

  private:
    locale_t earlier_;
};

// Expects `length` from Utf8SequenceAt (1 to 4) and keeps only each byte's payload bits: C3 A9
// gives (0x03 << 6) | 0x29 = 0xE9.
char32_t CodePoint(std::string_view text, std::size_t i, std::size_t length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    switch (length) {
        case 1:
            return byte(0);
        case 2:
            return (char32_t{byte(0)} & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3:
            return (char32_t{byte(0)} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 |
                   (byte(2) & 0x3F);
        default:
            return (char32_t{byte(0)} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 |
                   (char32_t{byte(2)} & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

// A zero length, a byte that starts no sequence, becomes one byte of one column so callers still
// advance; ASCII, controls included, never reaches wcwidth.
std::size_t WidthIn(std::string_view text, std::size_t i, std::size_t& length) {
    length = Utf8SequenceAt(text, i);
    if (length == 0) {
        length = 1;
        return 1;
    }
    if (length == 1) {
        return 1;
    }
    const int width = wcwidth(static_cast<wchar_t>(CodePoint(text, i, length)));
    return width < 0 ? 1 : static_cast<std::size_t>(width);
}

}  // namespace

std::size_t CharacterWidth(std::string_view text, std::size_t i, std::size_t& length) {
    const InUtf8Locale utf8;
    return WidthIn(text, i, length);
}

std::size_t DisplayWidth(std::string_view text) {
    const InUtf8Locale utf8;
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        width += WidthIn(text, i, length);
        i += length;
    }
    return width;
}
