/*
 * Converts between the locale's 8-bit text and UTF-16, and between UTF-8 and UTF-16 regardless of
 * locale. ASCII is widened or narrowed byte for byte. Well-formed UTF-8 or UTF-16 is sized in one
 * pass and written in a second, with no descriptor. Only the rest goes through Convert, which runs
 * iconv with a per-thread cached descriptor and writes a replacement where input does not decode.
 * Utf8SequenceAt is the single UTF-8 validity rule shared by the sizing pass and FirstInvalidUtf8.
 */
#include "Text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Opening a descriptor costs far more than converting a short text, and the program converts
// at every automation call, so each thread keeps the few it has used.
class DescriptorCache {
  public:
    // Runs at thread exit, since each cache is thread_local, and closes every descriptor that
    // thread opened.
    ~DescriptorCache() {
        for (auto& e : entries_) {
            iconv_close(e.cd);
        }
    }

    // Looks entries up by codeset names compared as strings. A reused descriptor is reset, because
    // the last conversion may have left shift state. Throws std::runtime_error when iconv cannot
    // convert between the two codesets.
    iconv_t Get(const char* to, const char* from) {
        for (auto& e : entries_) {
            if (e.to == to && e.from == from) {
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
                return e.cd;
            }
        }
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("Text conversion from ") + from + " to " + to +
                                     " is not available: " + std::strerror(errno));
        }
        entries_.push_back({to, from, cd});
        return cd;
    }

  private:
    struct Entry {
        std::string to;
        std::string from;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

iconv_t Descriptor(const char* to, const char* from) {
    thread_local DescriptorCache cache;
    return cache.Get(to, from);
}

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool IsAscii(std::u16string_view text) {
    for (char16_t c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// One iconv run over the whole input. Undecodable input bytes are skipped and replaced by
// `replacement` (already in the target encoding), so a conversion never loses the rest.
std::string Convert(const char* to, const char* from, const char* data, size_t size,
                    std::string_view replacement, size_t unitSize) {
    iconv_t cd = Descriptor(to, from);
    std::string out;
    // Four output bytes per input byte, plus 16, is a first guess; E2BIG doubles it without losing
    // what was written.
    out.resize(size * 4 + 16);
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // A return other than -1 means iconv consumed all the input.
        if (r != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            // The offset is kept because resize may move the buffer.
            size_t used = static_cast<size_t>(outPtr - out.data());
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: skip one input unit and write the replacement.
        size_t used = static_cast<size_t>(outPtr - out.data());
        // One doubling suffices: the buffer is at least 16 bytes, so doubling it leaves more room
        // than a replacement of at most a few bytes needs.
        if (outLeft < replacement.size()) {
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
        }
        std::memcpy(outPtr, replacement.data(), replacement.size());
        outPtr += replacement.size();
        outLeft -= replacement.size();
        // unitSize is 1 for UTF-8 or locale input and 2 for UTF-16. At the end of the input only
        // what remains is skipped, so a truncated sequence (EINVAL) gets one replacement.
        size_t skip = unitSize < inLeft ? unitSize : inLeft;
        in += skip;
        inLeft -= skip;
    }
    // Flush any shift state.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.resize(static_cast<size_t>(outPtr - out.data()));
    return out;
}

// Other spellings of UTF-8 take the iconv path.
bool IsUtf8(const std::string& codeset) {
    return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

}  // namespace

// Asks the current locale, so the result follows setlocale; an empty or missing answer is taken as
// UTF-8.
std::string SystemCodeset() {
    const char* cs = nl_langinfo(CODESET);
    if (cs == nullptr || *cs == '\0') {
        return "UTF-8";
    }
    // The C locale reports ASCII; the program treats it as UTF-8 so no text is lost.
    if (std::strcmp(cs, "ANSI_X3.4-1968") == 0 || std::strcmp(cs, "ASCII") == 0) {
        return "UTF-8";
    }
    return cs;
}

// Requires i < text.size(). Leads C0, C1 and F5 and above give 0, because they could only start
// overlong or out-of-range forms. The length is checked against the text before any continuation
// byte is read, so a sequence cut off by the end is never read past it.
size_t Utf8SequenceAt(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // The second byte's range where the lead alone does not rule out what is not allowed.
    const unsigned char second = byte(1);
    // Closes the gaps the lead leaves open: E0 80 80 is an overlong U+0000, ED A0 80 is the
    // surrogate U+D800, F0 80 80 80 is overlong, and F4 90 80 80 is U+110000.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return length;
}

size_t FirstInvalidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        // ASCII runs are the common case; they need no decoding.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceAt(text, i);
        if (length == 0) {
            return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

namespace {

// The UTF-8 bytes of `text` when it is UTF-16 throughout (every surrogate in a pair), else
// npos; and the bytes themselves into `out`, which has room for them.
size_t Utf8BytesOfUtf16(std::u16string_view text) {
    // Counts the UTF-8 length of each code point. A high surrogate counts 4 only when a low one
    // follows, and it consumes both; a lone or reversed surrogate gives npos.
    size_t bytes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            bytes += 3;
        } else if (unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            bytes += 4;
            ++i;
        } else {
            return std::string_view::npos;
        }
    }
    return bytes;
}

// Relies on Utf8BytesOfUtf16 having accepted the text, so every high surrogate has a low one after
// it: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
void WriteUtf8(std::u16string_view utf16, char* out) {
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00u);
        }
        out = WriteUtf8CodePoint(cp, out);
    }
}

}  // namespace

// A four-byte sequence is above U+FFFF and needs a surrogate pair, hence 2 units.
size_t Utf16UnitsOfUtf8(std::string_view text) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceAt(text, i);
        if (length == 0) {
            return std::string_view::npos;
        }
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

// Decodes without checks, relying on Utf16UnitsOfUtf8 having accepted the text: C3 A9 gives 0xC0 |
// 0x29 = U+00E9, and F0 9F 98 80 gives U+1F600, written as D83D DE00.
void WriteUtf16(std::string_view utf8, char16_t* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = in + utf8.size();
    while (in < end) {
        const unsigned char lead = *in;
        if (lead < 0x80) {
            *out++ = lead;
            ++in;
        } else if (lead < 0xE0) {
            *out++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (in[1] & 0x3F));
            in += 2;
        } else if (lead < 0xF0) {
            *out++ = static_cast<char16_t>(((lead & 0x0F) << 12) | ((in[1] & 0x3F) << 6) |
                                           (in[2] & 0x3F));
            in += 3;
        } else {
            const uint32_t cp = ((lead & 0x07u) << 18) | ((in[1] & 0x3Fu) << 12) |
                                ((in[2] & 0x3Fu) << 6) | (in[3] & 0x3Fu);
            *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            in += 4;
        }
    }
}

// Each ASCII byte is its own UTF-16 unit, so widening needs no decoding.
std::u16string Utf8ToUtf16(std::string_view text) {
    if (IsAscii(text)) {
        return std::u16string(text.begin(), text.end());
    }
    // Well-formed text (nearly all of it) without a conversion descriptor; iconv decides
    // about the rest, as it always has.
    if (const size_t units = Utf16UnitsOfUtf8(text); units != std::string_view::npos) {
        std::u16string out(units, u'\0');
        WriteUtf16(text, out.data());
        return out;
    }
    // The replacement's two bytes are copied as they lie in memory, one copy per undecodable byte
    // skipped.
    static const char16_t kReplacement = u'\uFFFD';
    std::string bytes =
        Convert("UTF-16LE", "UTF-8", text.data(), text.size(),
                std::string_view(reinterpret_cast<const char*>(&kReplacement), 2), 1);
    // Two bytes per unit; the bytes are copied straight into the units.
    std::u16string out(bytes.size() / 2, u'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    if (IsAscii(text)) {
        std::string out(text.size(), '\0');
        for (size_t i = 0; i < text.size(); ++i) {
            out[i] = static_cast<char>(text[i]);
        }
        return out;
    }
    // Any lone surrogate sends the whole text to iconv, which writes U+FFFD for each unit it
    // cannot decode.
    if (const size_t bytes = Utf8BytesOfUtf16(text); bytes != std::string_view::npos) {
        std::string out(bytes, '\0');
        WriteUtf8(text, out.data());
        return out;
    }
    return Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(text.data()), text.size() * 2,
                   "\xEF\xBF\xBD", 2);
}

std::u16string AnsiToUtf16(std::string_view text) {
    std::string cs = SystemCodeset();
    // Empty text returns at once, so no descriptor is opened when there is nothing to convert.
    if (IsUtf8(cs) || text.empty()) {
        return Utf8ToUtf16(text);
    }
    static const char16_t kReplacement = u'\uFFFD';
    std::string bytes =
        Convert("UTF-16LE", cs.c_str(), text.data(), text.size(),
                std::string_view(reinterpret_cast<const char*>(&kReplacement), 2), 1);
    std::u16string out(bytes.size() / 2, u'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::string Utf16ToAnsi(std::u16string_view text) {
    std::string cs = SystemCodeset();
    if (IsUtf8(cs) || text.empty()) {
        return Utf16ToUtf8(text);
    }
    // A character the codeset lacks raises EILSEQ; Convert then writes '?' and skips one UTF-16
    // unit.
    return Convert(cs.c_str(), "UTF-16LE", reinterpret_cast<const char*>(text.data()),
                   text.size() * 2, "?", 2);
}
