#pragma once
// Reads the simplest tags straight from the text: the rows of a data section as ADO writes
// them. It accepts a strict subset of what the XML parser accepts and reads it the same way
// (names as written, attribute values as stored); anything else it declines, and the caller
// hands that part of the text to the parser, which accepts or refuses it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ado/xml/simd/FirstLook.h"

struct TagAttribute {
    static constexpr size_t kUnexpected = static_cast<size_t>(-1);

    std::string_view Name;
    // As stored: character references not replaced, masked NULs still masked.
    std::string_view Value;
    // The place of Name among the expected names, or kUnexpected.
    size_t Expected = kUnexpected;
    // Whether Value may hold a character reference (false only when it is known to hold no
    // '&').
    bool Reference = true;
};

// An attribute name a tag is expected to have, kept with its '=' and padded to whole words
// so that finding it costs a comparison or two.
class ExpectedName {
  public:
    // `follows` is what must come after the name: "=" for the scanner, "='" for the row
    // read in one pass, which then knows the quote too.
    explicit ExpectedName(std::string_view name, std::string_view follows = "=");
    // The name's length (without what follows it).
    size_t Size() const { return nameSize_; }
    // The length of the name and what follows it.
    size_t Length() const { return size_; }
    // Whether text[0, available) starts with the name and what follows it. Inline: it runs
    // for every attribute of every row.
    bool At(const char* text, size_t available) const {
        if (available >= 16 && size_ <= 16) {
            // Most names: two words, compared without a branch between them.
            return (((Word(text) ^ first_) & firstMask_) |
                    ((Word(text + 8) ^ second_) & secondMask_)) == 0;
        }
        if (available < padded_.size()) {
            return available >= size_ && std::memcmp(text, padded_.data(), size_) == 0;
        }
        // The first word decides nearly always: a name of up to six letters is in it whole.
        if (((Word(text) ^ first_) & firstMask_) != 0) {
            return false;
        }
        for (size_t k = 8; k < size_; k += 8) {
            const uint64_t difference = Word(text + k) ^ Word(padded_.data() + k);
            // The last word's first few bytes only count (little-endian).
            const uint64_t mask =
                size_ - k >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * (size_ - k))) - 1;
            if ((difference & mask) != 0) {
                return false;
            }
        }
        return true;
    }

  private:
    static uint64_t Word(const char* bytes) {
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        return word;
    }

    std::string padded_;
    size_t nameSize_ = 0;
    size_t size_ = 0;
    // The first two words of padded_, and which of their bytes count.
    uint64_t first_ = 0;
    uint64_t firstMask_ = 0;
    uint64_t second_ = 0;
    uint64_t secondMask_ = 0;
};

struct ScannedTag {
    enum class Kind { Start, Empty, End };
    Kind Type = Kind::Start;
    std::string_view Name;
    // The offset just past the tag's '>'.
    size_t End = 0;
};

class TagScanner {
  public:
    // Reads the tag at text[pos] == '<' into `tag`, its attributes into `attributes` (cleared
    // first). false for a comment, CDATA, a declaration or a processing instruction, and for
    // any tag whose spelling is not plainly well formed.
    //
    // `expected` (every one a name, see IsName) are the attribute names the tag most likely
    // has, in their likely order: the attribute after the one found as expected[k] is first
    // looked for as expected[k + 1], by one comparison, and found there its Expected says so.
    static bool Scan(std::string_view text, size_t pos, ScannedTag& tag,
                     std::vector<TagAttribute>& attributes,
                     const std::vector<ExpectedName>* expected = nullptr);

    // The offset of the `quote` that closes the value starting at `pos`, or n when none does;
    // `reference` says whether the value may hold a character reference. `wide` is
    // firstlook::Wide(), asked once by the caller.
    static size_t ValueClose(bool wide, const char* text, size_t pos, size_t n, char quote,
                             bool& reference) {
        const size_t end = firstlook::FindQuoteOrAmpersand(wide, text, pos, n, quote);
        reference = end < n && text[end] == '&';
        if (!reference) {
            return end;
        }
        const void* close = std::memchr(text + end, quote, n - end);
        return close ? static_cast<size_t>(static_cast<const char*>(close) - text) : n;
    }

    // Whether `c` is XML white space.
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Whether `name` is one XML name.
    static bool IsName(std::string_view name);

    // The offset of the first byte at or after `pos` that is not XML white space.
    static size_t SkipSpace(std::string_view text, size_t pos);
};
