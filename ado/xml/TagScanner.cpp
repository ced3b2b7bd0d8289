/*
 * Reads one tag at a time from raw text, using a 256-entry byte-class table for XML names. Scan
 * takes the name after '<' or '</', then loops over white space and name='value' pairs until '>'
 * or '/>'. It returns false at the first byte that does not fit, and `attributes` may then be
 * partly filled. Expected attribute names are tried in order through ExpectedName::At, whose
 * padded words and masks the constructor here prepares; the index `next` carries the expected
 * position from one attribute to the following one.
 */
#include "ado/xml/TagScanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint8_t kNameStart = 2;
constexpr uint8_t kName = 4;

// The parser's classes: a name starts with a letter, '_', ':' or any byte above 127, and
// goes on with those, digits, '-' and '.'.
constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || c == '_' || c == ':' || c >= 128) {
            classes[static_cast<size_t>(c)] = kNameStart | kName;
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            classes[static_cast<size_t>(c)] = kName;
        }
    }
    return classes;
}();

// The cast to uint8_t sends a negative char, a byte above 127, to entries 128 to 255 instead of
// before the table.
bool Is(char c, uint8_t cls) {
    return (kClasses[static_cast<uint8_t>(c)] & cls) != 0;
}

// The end of the name that starts at text[pos], or pos when none starts there.
size_t NameEnd(std::string_view text, size_t pos) {
    if (pos >= text.size() || !Is(text[pos], kNameStart)) {
        return pos;
    }
    ++pos;
    while (pos < text.size() && Is(text[pos], kName)) {
        ++pos;
    }
    return pos;
}

}  // namespace

// Pads the name and what follows to whole eight-byte words, and to at least 16 bytes, so the
// second word at offset 8 can always be read. For "ID" with "=", size_ is 3 and padded_ is 16
// bytes. firstMask_ keeps the low three bytes and secondMask_ is zero, so At checks only "ID=".
ExpectedName::ExpectedName(std::string_view name, std::string_view follows)
    : padded_(name), nameSize_(name.size()), size_(name.size() + follows.size()) {
    padded_ += follows;
    padded_.resize(std::max<size_t>((size_ + 7) / 8 * 8, 16), '\0');
    const auto maskOf = [](size_t bytes) {
        // Eight or more bytes keep the whole word; the branch avoids shifting a 64-bit value by
        // 64.
        return bytes >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1;
    };
    first_ = Word(padded_.data());
    firstMask_ = maskOf(size_);
    second_ = Word(padded_.data() + 8);
    secondMask_ = size_ > 8 ? maskOf(size_ - 8) : 0;
}

bool TagScanner::IsName(std::string_view name) {
    return !name.empty() && NameEnd(name, 0) == name.size();
}

size_t TagScanner::SkipSpace(std::string_view text, size_t pos) {
    while (pos < text.size() && IsSpace(text[pos])) {
        ++pos;
    }
    return pos;
}

bool TagScanner::Scan(std::string_view text, size_t pos, ScannedTag& tag,
                      std::vector<TagAttribute>& attributes,
                      const std::vector<ExpectedName>* expected) {
    attributes.clear();
    const size_t n = text.size();
    const bool wide = firstlook::Wide();
    size_t i = pos + 1;
    const bool closing = i < n && text[i] == '/';
    if (closing) {
        ++i;
    }
    const size_t nameEnd = NameEnd(text, i);
    // No name start after '<' or '</': this is how '!', '?' and the like are declined.
    if (nameEnd == i) {
        return false;
    }
    tag.Name = text.substr(i, nameEnd - i);
    i = nameEnd;
    if (closing) {
        // An end tag takes white space after its name but no attributes.
        i = SkipSpace(text, i);
        if (i >= n || text[i] != '>') {
            return false;
        }
        tag.Type = ScannedTag::Kind::End;
        tag.End = i + 1;
        return true;
    }
    // The index of the expected name the next attribute is first compared with.
    size_t next = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '>') {
            tag.Type = ScannedTag::Kind::Start;
            tag.End = i + 1;
            return true;
        }
        if (c == '/') {
            if (i + 1 < n && text[i + 1] == '>') {
                tag.Type = ScannedTag::Kind::Empty;
                tag.End = i + 2;
                return true;
            }
            return false;
        }
        // Attributes are separated from the name and from each other by white space.
        if (!IsSpace(c)) {
            return false;
        }
        ++i;
        if (i < n && IsSpace(text[i])) {
            i = SkipSpace(text, i);
        }
        // White space before '>' or '/>': the loop's next pass ends the tag there.
        if (i < n && (text[i] == '>' || text[i] == '/')) {
            continue;
        }
        TagAttribute attribute;
        size_t attributeEnd;
        // The expected spelling includes the '=', so a longer name that only begins with the
        // expected one does not match, and attributeEnd lands on the '='.
        if (expected && next < expected->size() && (*expected)[next].At(text.data() + i, n - i)) {
            attributeEnd = i + (*expected)[next].Size();
            attribute.Expected = next++;
        } else {
            attributeEnd = NameEnd(text, i);
        }
        // The plain spelling only: name='value' or name="value".
        if (attributeEnd == i || attributeEnd + 1 >= n || text[attributeEnd] != '=') {
            return false;
        }
        const char quote = text[attributeEnd + 1];
        if (quote != '\'' && quote != '"') {
            return false;
        }
        attribute.Name = std::string_view(text.data() + i, attributeEnd - i);
        if (expected && attribute.Expected == TagAttribute::kUnexpected) {
            // Rows leave out their null columns: the name is often one of the next few.
            for (size_t k = next; k < expected->size() && k < next + 4; ++k) {
                if ((*expected)[k].Size() == attribute.Name.size() &&
                    (*expected)[k].At(attribute.Name.data(), n - i)) {
                    attribute.Expected = k;
                    // Expected names skipped over stay behind and are not tried again for this
                    // tag.
                    next = k + 1;
                    break;
                }
            }
        }
        const size_t valueBegin = attributeEnd + 2;
        const size_t valueEnd =
            ValueClose(wide, text.data(), valueBegin, n, quote, attribute.Reference);
        // No closing quote before the end of the text declines the tag.
        if (valueEnd >= n) {
            return false;
        }
        attribute.Value = std::string_view(text.data() + valueBegin, valueEnd - valueBegin);
        attributes.push_back(attribute);
        i = valueEnd + 1;
    }
    return false;
}
