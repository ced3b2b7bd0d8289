// The braced text form of identifiers: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include "com/Guid.h"
#include "base/TextScan.h"

namespace {

// 32 hexadecimal digits, 4 dashes and the two braces.
constexpr int kGuidTextLength = 38;

// The positions of the hexadecimal digits within the braced form, most significant first:
// the group sizes are 8, 4, 4, 4 and 12 digits.
constexpr bool IsDashPosition(int i) {
    // Counted with '{' at index 0: digits 1–8, a dash at 9, and so on. The writer and the parser
    // both test positions with this, so the two layouts cannot drift apart.
    return i == 9 || i == 14 || i == 19 || i == 24;
}

// The 16 bytes in text order: Data1 (4, big-endian in the text), Data2 (2), Data3 (2),
// Data4 (8).
void ToBytes(const GUID& g, uint8_t bytes[16]) {
    // Data1 is split most significant byte first, so the text reads as the number whatever the
    // host's byte order.
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(g.Data1 >> (24 - 8 * i));
    }
    bytes[4] = static_cast<uint8_t>(g.Data2 >> 8);
    bytes[5] = static_cast<uint8_t>(g.Data2);
    bytes[6] = static_cast<uint8_t>(g.Data3 >> 8);
    bytes[7] = static_cast<uint8_t>(g.Data3);
    for (int i = 0; i < 8; ++i) {
        bytes[8 + i] = g.Data4[i];
    }
}

// The exact inverse of ToBytes.
GUID FromBytes(const uint8_t bytes[16]) {
    GUID g{};
    g.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
              bytes[3];
    g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) {
        g.Data4[i] = bytes[8 + i];
    }
    return g;
}

}  // namespace

// Nothing is written when the buffer is null or shorter than 39 units; on success the return is
// always 39.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity) {
    if (!text || capacity < kGuidTextLength + 1) {
        return 0;
    }
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    uint8_t bytes[16];
    ToBytes(guid, bytes);
    int pos = 0;
    text[pos++] = u'{';
    for (int b = 0; b < 16; ++b) {
        // Tested before each byte: after '{' and four bytes, pos is 9, so a dash goes in before
        // byte 4, and likewise at 14, 19 and 24.
        if (IsDashPosition(pos)) {
            text[pos++] = u'-';
        }
        text[pos++] = kDigits[bytes[b] >> 4];
        text[pos++] = kDigits[bytes[b] & 0xF];
    }
    text[pos++] = u'}';
    text[pos++] = u'\0';
    return pos;
}

// *clsid is assigned only after the whole text has matched, so every early return leaves it as it
// was.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    if (!text || !clsid) {
        return E_INVALIDARG;
    }
    if (text[0] != u'{') {
        return CO_E_CLASSSTRING;
    }
    uint8_t bytes[16] = {};
    int b = 0;
    int pos = 1;
    while (b < 16) {
        // A dash consumes no byte; `continue` re-tests the same byte at the next position.
        if (IsDashPosition(pos)) {
            if (text[pos] != u'-') {
                return CO_E_CLASSSTRING;
            }
            ++pos;
            continue;
        }
        int high = HexDigitValue(text[pos]);
        // The low digit is read only when the high one was valid, so the character after a
        // non-digit, which may be the terminator, is not read.
        int low = high < 0 ? -1 : HexDigitValue(text[pos + 1]);
        if (low < 0) {
            return CO_E_CLASSSTRING;
        }
        bytes[b++] = static_cast<uint8_t>((high << 4) | low);
        pos += 2;
    }
    // The text must end right after the closing brace, so trailing characters are refused.
    if (text[pos] != u'}' || text[pos + 1] != u'\0') {
        return CO_E_CLASSSTRING;
    }
    *clsid = FromBytes(bytes);
    return S_OK;
}
