#include "Text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Opening a descriptor costs far more than converting a short text, and the program converts
// at every automation call, so each thread keeps the few it has used.
class DescriptorCache {
  public:
    ~DescriptorCache() {
        for (auto& e : entries_) {
            iconv_close(e.cd);
        }
    }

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
    out.resize(size * 4 + 16);
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        if (r != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            size_t used = static_cast<size_t>(outPtr - out.data());
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: skip one input unit and write the replacement.
        size_t used = static_cast<size_t>(outPtr - out.data());
        if (outLeft < replacement.size()) {
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
        }
        std::memcpy(outPtr, replacement.data(), replacement.size());
        outPtr += replacement.size();
        outLeft -= replacement.size();
        size_t skip = unitSize < inLeft ? unitSize : inLeft;
        in += skip;
        inLeft -= skip;
    }
    // Flush any shift state.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.resize(static_cast<size_t>(outPtr - out.data()));
    return out;
}

bool IsUtf8(const std::string& codeset) {
    return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

}  // namespace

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

std::u16string Utf8ToUtf16(std::string_view text) {
    if (IsAscii(text)) {
        return std::u16string(text.begin(), text.end());
    }
    static const char16_t kReplacement = u'\uFFFD';
    std::string bytes =
        Convert("UTF-16LE", "UTF-8", text.data(), text.size(),
                std::string_view(reinterpret_cast<const char*>(&kReplacement), 2), 1);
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
    return Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(text.data()), text.size() * 2,
                   "\xEF\xBF\xBD", 2);
}

std::u16string AnsiToUtf16(std::string_view text) {
    std::string cs = SystemCodeset();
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
    return Convert(cs.c_str(), "UTF-16LE", reinterpret_cast<const char*>(text.data()),
                   text.size() * 2, "?", 2);
}
