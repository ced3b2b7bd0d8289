/*
 * Converts between binary values and their text forms: GUIDs as braced upper-case 8-4-4-4-12 hex,
 * and byte strings as lower-case hex pairs. It also counts how many UTF-16 code units a UTF-8
 * string needs. Fixed-width hex groups are read through ReadHex. On failure, ParseGuid and
 * ParseHex leave their output untouched, while ParseHexPrefix clears it first and fills it as it
 * goes.
 */
#include "ado/model/TextForms.h"
#include "base/TextScan.h"

namespace {

constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Writes exactly `digits` nibbles, the most significant first and zero-padded: 0x1A with 4 digits
// gives "001A".
void AppendUpperHex(uint64_t value, int digits, std::string& out) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out.push_back(kHexUpper[(value >> shift) & 0xF]);
    }
}

// Consumes exactly `digits` characters and advances pos. It fails if the text ends early or a
// character is not a hex digit.
bool ReadHex(std::string_view text, size_t& pos, int digits, uint64_t& value) {
    value = 0;
    for (int k = 0; k < digits; ++k, ++pos) {
        const int d = pos < text.size() ? HexDigitValue(text[pos]) : -1;
        if (d < 0) {
            return false;
        }
        value = value << 4 | static_cast<unsigned>(d);
    }
    return true;
}

}  // namespace

std::string TextForms::FormatGuid(const GUID& guid) {
    std::string out;
    // 38 characters: two braces, 32 hex digits and four dashes.
    out.reserve(38);
    out.push_back('{');
    AppendUpperHex(guid.Data1, 8, out);
    out.push_back('-');
    AppendUpperHex(guid.Data2, 4, out);
    out.push_back('-');
    AppendUpperHex(guid.Data3, 4, out);
    out.push_back('-');
    // The first two bytes of Data4 form the fourth group, and the other six form the last.
    AppendUpperHex(guid.Data4[0], 2, out);
    AppendUpperHex(guid.Data4[1], 2, out);
    out.push_back('-');
    for (int k = 2; k < 8; ++k) {
        AppendUpperHex(guid.Data4[k], 2, out);
    }
    out.push_back('}');
    return out;
}

bool TextForms::ParseGuid(std::string_view text, GUID& out) {
    size_t pos = 0;
    uint64_t a, b, c, d;
    GUID g{};
    // The fourth group is read as one 16-bit value, then split below into Data4[0] (high byte) and
    // Data4[1].
    if (!Expect(text, pos, '{') || !ReadHex(text, pos, 8, a) || !Expect(text, pos, '-') ||
        !ReadHex(text, pos, 4, b) || !Expect(text, pos, '-') || !ReadHex(text, pos, 4, c) ||
        !Expect(text, pos, '-') || !ReadHex(text, pos, 4, d) || !Expect(text, pos, '-')) {
        return false;
    }
    g.Data1 = static_cast<uint32_t>(a);
    g.Data2 = static_cast<uint16_t>(b);
    g.Data3 = static_cast<uint16_t>(c);
    g.Data4[0] = static_cast<uint8_t>(d >> 8);
    g.Data4[1] = static_cast<uint8_t>(d);
    for (int k = 2; k < 8; ++k) {
        uint64_t byte;
        if (!ReadHex(text, pos, 2, byte)) {
            return false;
        }
        g.Data4[k] = static_cast<uint8_t>(byte);
    }
    // Text after the closing brace is rejected, so the whole string must be exactly one GUID.
    if (!Expect(text, pos, '}') || pos != text.size()) {
        return false;
    }
    // The GUID is built in g, so out changes only on success.
    out = g;
    return true;
}

std::string TextForms::FormatHex(std::string_view bytes) {
    std::string out;
    AppendHex(bytes, out);
    return out;
}

void TextForms::AppendHex(std::string_view bytes, std::string& out) {
    out.reserve(out.size() + bytes.size() * 2);
    for (char c : bytes) {
        // Taken as unsigned so bytes above 0x7F index the table correctly: byte 0xA5 gives "a5".
        const auto b = static_cast<unsigned char>(c);
        out.push_back(kHexLower[b >> 4]);
        out.push_back(kHexLower[b & 0xF]);
    }
}

bool TextForms::ParseHexPrefix(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size() / 2);
    int high = -1;
    for (char c : text) {
        // Whitespace is skipped anywhere, even between the two digits of a byte: "0a 1 f" gives
        // bytes 0x0a and 0x1f.
        if (IsSpace(c)) {
            continue;
        }
        const int d = HexDigitValue(c);
        if (d < 0) {
            return false;
        }
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<char>(high << 4 | d));
            high = -1;
        }
    }
    // An odd number of digits leaves a high nibble unpaired, and the parse fails.
    return high < 0;
}

bool TextForms::ParseHex(std::string_view text, std::string& out) {
    // Parsing into a local leaves out unchanged when the text is rejected.
    std::string bytes;
    if (!ParseHexPrefix(text, bytes)) {
        return false;
    }
    out = std::move(bytes);
    return true;
}

size_t TextForms::Utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        size_t length = 1;
        // The lead byte gives the sequence length: F0 to F7 four bytes, E0 and up three, C0 to DF
        // two, and anything else one.
        if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        // A stray continuation byte (80 to BF), a lead byte from F8 up, a truncated sequence or a
        // bad continuation byte counts as one unit and advances one byte.
        bool valid = i + length <= utf8.size() && lead < 0xF8 && (lead < 0x80 || lead >= 0xC0);
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        }
        if (!valid) {
            ++units;
            ++i;
            continue;
        }
        // Four-byte sequences need a surrogate pair: F0 9F 98 80 counts 2, and C3 A9 counts 1.
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}
