#include "base/QuotedInput.h"

#include "base/Text.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// How one character or stray byte is shown; `length` is how many bytes of the text it takes.
std::string Shown(std::string_view text, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    length = Utf8SequenceAt(text, i);
    std::string out;
    if (length == 0) {
        length = 1;
        AppendHexByte(out, lead);
    } else if (lead == '\t') {
        out = "\\t";
    } else if (lead == '\n') {
        out = "\\n";
    } else if (lead == '\r') {
        out = "\\r";
    } else if (lead < 0x20 || lead == 0x7F) {
        AppendHexByte(out, lead);
    } else if (lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
        // U+0080..U+009F: a terminal takes some of them (CSI, OSC) as the start of a command.
        const auto c1 = static_cast<unsigned char>(text[i + 1]);
        out = "\\u00";
        out += kHex[c1 >> 4];
        out += kHex[c1 & 0xF];
    } else {
        out = text.substr(i, length);
    }
    return out;
}

// Characters in a shown piece: an escape counts as many as it has, a UTF-8 sequence as one.
std::size_t Width(std::string_view shown) {
    std::size_t characters = 0;
    for (const char c : shown) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters;
}

}  // namespace

std::string QuotedInput(std::string_view text) {
    std::string out = "'";
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        const std::string piece = Shown(text, i, length);
        const std::size_t width = Width(piece);
        if (characters + width > kQuotedInputLimit) {
            out += "\xE2\x80\xA6";
            break;
        }
        out += piece;
        characters += width;
        i += length;
    }
    out += '\'';
    return out;
}
