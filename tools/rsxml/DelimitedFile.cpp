/*
 * Turns a CSV or TSV file into UTF-8 text with LF line ends before any cell is parsed.
 * ReadDelimitedFile reads the file through InputFile, which enforces the size limit, and rewrites
 * the reader's refusal so it begins with the bare file name. DecodeDelimitedText then refuses
 * UTF-32 and converts UTF-16 with a byte-order mark to strict UTF-8. Finally it turns CR-only line
 * ends into LF. UTF-8 checking itself is left to the cell-by-cell reader.
 */
#include "tools/rsxml/DelimitedFile.h"

#include <cstdint>
#include <string_view>

#include "ado/xml/RowsetReader.h"
#include "base/Exception.h"
#include "base/InputFile.h"
#include "base/Text.h"

namespace {

constexpr std::string_view kUtf16Le = "\xFF\xFE";
constexpr std::string_view kUtf16Be = "\xFE\xFF";
constexpr std::string_view kUtf32Le("\xFF\xFE\0\0", 4);
constexpr std::string_view kUtf32Be("\0\0\xFE\xFF", 4);

// Formats a 16-bit unit as four upper-case hex digits, so 0xDC00 becomes "0xDC00". This is used to
// name an unpaired surrogate.
std::string Hex4(unsigned unit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(unit >> shift) & 0xF];
    }
    return out;
}

// The UTF-8 of UTF-16 `units` (without the byte-order mark), each unit two bytes in the
// given order.
std::string Utf16ToUtf8Strict(std::string_view units, bool bigEndian, const std::string& file) {
    // The units must come in whole two-byte pairs, so an odd byte count means the last character
    // was cut short.
    if (units.size() % 2 != 0) {
        throw Exception(file + ": the UTF-16 text ends in the middle of a character");
    }
    const auto unitAt = [&](size_t i) {
        const auto first = static_cast<uint8_t>(units[i]);
        const auto second = static_cast<uint8_t>(units[i + 1]);
        return bigEndian ? static_cast<char32_t>(first << 8 | second)
                         : static_cast<char32_t>(second << 8 | first);
    };
    std::string out;
    // The reserve assumes about one and a half bytes of UTF-8 per unit. It is only a starting
    // size, not a limit.
    out.reserve(units.size() / 2 * 3 / 2);
    char buffer[4];
    for (size_t i = 0; i < units.size(); i += 2) {
        char32_t cp = unitAt(i);
        // A high surrogate (D800–DBFF) must be followed by a low one (DC00–DFFF). A lone low
        // surrogate, or a high one at the end of the text, where low is 0, is refused. The byte
        // offset given counts the two-byte mark.
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            const char32_t low = i + 2 < units.size() ? unitAt(i + 2) : 0;
            if (cp > 0xDBFF || low < 0xDC00 || low > 0xDFFF) {
                throw Exception(file + ": the UTF-16 text holds a surrogate without its pair (" +
                                Hex4(cp) + " at byte " + std::to_string(i + 2) + ")");
            }
            // Combines the pair into one code point. For D83D then DE00: 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra step of 2 then skips the low unit.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        out.append(buffer, WriteUtf8CodePoint(cp, buffer));
    }
    return out;
}

}  // namespace

void DecodeDelimitedText(std::string& bytes, const std::string& file) {
    const std::string_view text(bytes);
    // The UTF-32 little-endian mark begins with the same two bytes as the UTF-16 little-endian
    // one, so UTF-32 must be tested first or it would be decoded as UTF-16.
    if (text.starts_with(kUtf32Le) || text.starts_with(kUtf32Be)) {
        throw Exception(file +
                        ": the text is UTF-32, which is not read; save it as UTF-8 or UTF-16");
    }
    if (text.starts_with(kUtf16Le) || text.starts_with(kUtf16Be)) {
        std::string decoded = Utf16ToUtf8Strict(text.substr(2), text.starts_with(kUtf16Be), file);
        bytes = std::move(decoded);
    }
    // CRs are rewritten only when the text has no LF at all. A CR LF file is left unchanged, so
    // its CRs are never doubled into empty lines.
    if (bytes.find('\n') == std::string::npos) {
        for (char& c : bytes) {
            c = c == '\r' ? '\n' : c;
        }
    }
}

// Returns the decoded text or raises. No partial text is ever returned.
std::string ReadDelimitedFile(const std::string& file) {
    InputFile reader;
    std::optional<std::string> bytes =
        InputFile::ReadText(file, RowsetReader::kMaxInputBytes, reader);
    if (!bytes) {
        if (reader.LastFault() == InputFile::Fault::TooLarge) {
            throw Exception(file + ": the file is larger than " +
                            std::to_string(RowsetReader::kMaxInputBytes) +
                            " bytes, the most a data file may hold");
        }
        // The reader's words start with the name in quotes ("'f' is a pipe, not a file"); the
        // import's refusals name the file first, bare.
        const std::string quoted = "'" + file + "'";
        // Strips the quoted name the reader puts first, so "'f' is a pipe, not a file" becomes "f
        // is a pipe, not a file".
        std::string reason = reader.Describe();
        if (reason.starts_with(quoted)) {
            reason.erase(0, quoted.size());
        }
        throw Exception(file + reason);
    }
    DecodeDelimitedText(*bytes, file);
    return std::move(*bytes);
}
