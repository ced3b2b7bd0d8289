#include "components/pedidos/FieldText.h"

#include <cstdio>

namespace order_service {

namespace {

// The length of the UTF-8 sequence at `p`, or 0 when none starts there: overlong forms,
// surrogates and code points past U+10FFFF are not UTF-8.
size_t SequenceLength(const unsigned char* p, const unsigned char* end) {
    unsigned char c = p[0];
    size_t length = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (length == 0 || static_cast<size_t>(end - p) < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90) ||
        (c == 0xF4 && p[1] > 0x8F)) {
        return 0;
    }
    return length;
}

std::string Escaped(unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", c);
    return text;
}

}  // namespace

size_t FieldText::Utf16Length(std::string_view text) {
    size_t units = 0;
    for (unsigned char c : text) {
        // Every lead byte starts a unit; a four-byte sequence needs a second one.
        units += (c & 0xC0) != 0x80;
        units += c >= 0xF0;
    }
    return units;
}

std::optional<std::string> FieldText::Problem(std::string_view text, size_t size, Kind kind) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // Blanks around a code, tabs among them, are dropped where it is matched and stored.
    const size_t first = text.find_first_not_of(" \t");
    const auto* inner = first == std::string_view::npos ? end : p + first;
    const auto* innerEnd =
        first == std::string_view::npos ? end : p + text.find_last_not_of(" \t") + 1;
    while (p < end) {
        size_t length = SequenceLength(p, end);
        if (length == 0) {
            return std::string("no es UTF-8 válido (el byte ") + Escaped(*p) + ")";
        }
        unsigned char c = *p;
        if (c == 0) {
            return std::string("contiene un carácter nulo");
        }
        bool lineBreakOrTab = c == '\t' || c == '\n' || c == '\r';
        bool surroundingTab = c == '\t' && (p < inner || p >= innerEnd);
        bool allowed = kind == Kind::FreeText ? lineBreakOrTab : surroundingTab;
        bool c1 = length == 2 && c == 0xC2 && p[1] < 0xA0;  // U+0080 to U+009F
        if ((c < 0x20 && !allowed) || c == 0x7F || c1) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", c1 ? p[1] : c);
            return std::string("contiene un carácter de control (") + code + ")";
        }
        p += length;
    }
    if (size_t units = Utf16Length(text); units > size) {
        return "tiene " + std::to_string(units) + " caracteres y admite " + std::to_string(size);
    }
    return std::nullopt;
}

}  // namespace order_service
