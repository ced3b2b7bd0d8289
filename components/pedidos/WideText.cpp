/*
 * Converts text between UTF-8 and UTF-16 in both directions. Text made only of units below 0x80 is
 * copied unit by unit. Other text goes through a `Descriptor` kept per thread and per direction.
 * When that descriptor refuses the input or could not be opened, the work falls back to
 * `Utf8ToUtf16` or `Utf16ToUtf8` from base.
 */
#include "components/pedidos/WideText.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/Text.h"

namespace order_service {

namespace {

// One descriptor, opened on first use by its thread and closed when the thread ends.
class Descriptor {
  public:
    Descriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (Usable()) {
            iconv_close(cd_);
        }
    }

    // The converted bytes, or none when iconv refuses the input or cannot be opened.
    std::optional<std::string> Convert(const char* data, size_t size) {
        if (!Usable()) {
            return std::nullopt;
        }
        // A call with all null arguments resets the descriptor's shift state, so a call that
        // failed part way leaves nothing behind for the next one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        // The buffer is never too small in either direction: UTF-8 to UTF-16LE at most doubles the
        // byte count, and UTF-16LE to UTF-8 at most makes 3 bytes of 2. For example, the 3-byte
        // UTF-8 "€" becomes 2 bytes in a 20-byte buffer.
        std::string out(size * 4 + 8, '\0');
        char* in = const_cast<char*>(data);
        size_t inLeft = size;
        char* outPtr = out.data();
        size_t outLeft = out.size();
        // The second call, with no input, flushes whatever the descriptor still holds. A failure
        // in either call counts as a refusal.
        if (iconv(cd_, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
            iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            return std::nullopt;
        }
        // Trims the buffer to the bytes actually written, from the distance `outPtr` moved.
        out.resize(static_cast<size_t>(outPtr - out.data()));
        return out;
    }

  private:
    bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    iconv_t cd_;
};

template <class Char>
bool IsAscii(std::basic_string_view<Char> text) {
    return std::all_of(text.begin(), text.end(),
                       [](Char c) { return static_cast<unsigned>(c) < 0x80; });
}

}  // namespace

std::u16string WideText::FromUtf8(std::string_view text) {
    if (IsAscii(text)) {
        // Each byte below 0x80 becomes one UTF-16 unit of the same value.
        return std::u16string(text.begin(), text.end());
    }
    thread_local Descriptor toUtf16("UTF-16LE", "UTF-8");
    std::optional<std::string> bytes = toUtf16.Convert(text.data(), text.size());
    if (!bytes) {
        return Utf8ToUtf16(text);
    }
    // Each pair of UTF-16LE bytes fills one `char16_t`.
    std::u16string out(bytes->size() / 2, u'\0');
    std::memcpy(out.data(), bytes->data(), out.size() * 2);
    return out;
}

std::string WideText::ToUtf8(std::u16string_view text) {
    if (IsAscii(text)) {
        return std::string(text.begin(), text.end());
    }
    thread_local Descriptor toUtf8("UTF-8", "UTF-16LE");
    std::optional<std::string> bytes =
        toUtf8.Convert(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    return bytes ? std::move(*bytes) : Utf16ToUtf8(text);
}

}  // namespace order_service
