/*
 * Locate brackets the data section by the first start tag and the last end tag. Find then walks
 * its content with SkipMarkup, keeping the element depth, and records a cut after a top-level
 * markup once the run since the previous cut reaches targetBytes. Close uses the same stepping to
 * finish the markup that begins at a given depth. Each walk fails, with nullopt or npos, on depth
 * going below zero, unbalanced content or markup SkipMarkup does not expect.
 */
#include "ado/xml/DataChunks.h"

#include <cstring>

namespace {

constexpr std::string_view kStart = "<rs:data>";
constexpr std::string_view kEnd = "</rs:data>";

// Steps over the markup that starts at text[pos] == '<'; returns the position after it and
// the change of depth, or npos for markup that is not expected inside the data section.
size_t SkipMarkup(std::string_view text, size_t pos, int& depthChange) {
    depthChange = 0;
    auto after = [&](std::string_view terminator, size_t from) {
        const size_t at = text.find(terminator, from);
        return at == std::string_view::npos ? at : at + terminator.size();
    };
    // A '<' as the text's last character has no markup after it.
    if (pos + 1 >= text.size()) {
        return std::string_view::npos;
    }
    const char next = text[pos + 1];
    // An end tag closes one element; its name up to '>' is not checked.
    if (next == '/') {
        depthChange = -1;
        return after(">", pos + 2);
    }
    if (next == '?') {
        return after("?>", pos + 2);
    }
    if (next == '!') {
        // Prefix checks: a text that ends inside the prefix compares shorter and does not match.
        if (text.compare(pos, 4, "<!--") == 0) {
            return after("-->", pos + 4);
        }
        if (text.compare(pos, 9, "<![CDATA[") == 0) {
            return after("]]>", pos + 9);
        }
        // A DOCTYPE or another declaration has no place here.
        return std::string_view::npos;
    }
    // A start tag: attribute values may hold '>' and '/', so step over them whole.
    for (size_t i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        // memchr looks for the closing quote from the next character, and the loop's ++i then
        // moves past it; for <r a="x>y"/> the quoted '>' is stepped over and the tag ends at the
        // last '>'.
        if (c == '"' || c == '\'') {
            const void* close = std::memchr(text.data() + i + 1, c, text.size() - i - 1);
            if (!close) {
                return std::string_view::npos;
            }
            i = static_cast<size_t>(static_cast<const char*>(close) - text.data());
        } else if (c == '>') {
            // '/' just before '>' marks a self-closing tag, so <z:row a='1'/> changes depth by 0
            // and <rs:insert> by +1; i - 1 is at least pos here.
            depthChange = text[i - 1] == '/' ? 0 : 1;
            return i + 1;
        } else if (c == '<') {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<DataChunks::Split> DataChunks::Locate(std::string_view text) {
    return Locate(text, text.size(), 0);
}

std::optional<DataChunks::Split> DataChunks::Locate(std::string_view text, size_t headEnd,
                                                    size_t tailFrom) {
    // The start tag is sought only in [0, headEnd) and the end tag from tailFrom on; rfind's
    // offset is relative to the substring and is shifted back.
    const size_t start = text.substr(0, headEnd).find(kStart);
    size_t end = text.substr(tailFrom).rfind(kEnd);
    if (end != std::string_view::npos) {
        end += tailFrom;
    }
    // An end tag found before the start tag ends gives no section.
    if (start == std::string_view::npos || end == std::string_view::npos ||
        end < start + kStart.size()) {
        return std::nullopt;
    }
    Split split;
    split.ContentBegin = start + kStart.size();
    split.ContentEnd = end;
    return split;
}

// Only markup is visited, since memchr skips the text between tags, and the walk stops when depth
// reaches 0. From depth 1, a sibling <a/> keeps it at 1 and the end tag brings it to 0; from depth
// 0, the first whole element or comment does.
size_t DataChunks::Close(std::string_view text, size_t pos, int depth, size_t& lastStart) {
    while (true) {
        const void* open = std::memchr(text.data() + pos, '<', text.size() - pos);
        if (!open) {
            return std::string_view::npos;
        }
        int change;
        const size_t at = static_cast<size_t>(static_cast<const char*>(open) - text.data());
        pos = SkipMarkup(text, at, change);
        if (pos == std::string_view::npos) {
            return pos;
        }
        depth += change;
        // More end tags than start tags.
        if (depth < 0) {
            return std::string_view::npos;
        }
        if (depth == 0) {
            lastStart = at;
            return pos;
        }
    }
}

std::optional<DataChunks::Split> DataChunks::Find(std::string_view text, size_t targetBytes) {
    std::optional<Split> located = Locate(text);
    if (!located) {
        return std::nullopt;
    }
    Split& split = *located;
    const size_t end = split.ContentEnd;
    // The walk is cut at ContentEnd so it never steps into "</rs:data>", which would take depth
    // below 0.
    const std::string_view content = text.substr(0, end);
    size_t pos = split.ContentBegin;
    size_t runStart = pos;
    int depth = 0;
    while (true) {
        const void* open = std::memchr(content.data() + pos, '<', content.size() - pos);
        if (!open) {
            break;
        }
        int change;
        const size_t at = static_cast<size_t>(static_cast<const char*>(open) - content.data());
        pos = SkipMarkup(content, at, change);
        if (pos == std::string_view::npos) {
            return std::nullopt;
        }
        depth += change;
        if (depth < 0) {
            return std::nullopt;
        }
        // Cuts fall only between top-level markups: with targetBytes 100 and rows taking 40 bytes
        // with their spacing, a cut comes after every third row, at 120 bytes each.
        if (depth == 0 && pos - runStart >= targetBytes) {
            split.Ends.push_back(pos);
            runStart = pos;
        }
    }
    // An element is still open at ContentEnd, so the content is not balanced.
    if (depth != 0) {
        return std::nullopt;
    }
    // The last run ends at ContentEnd, which is not added twice when the final cut already fell
    // there; empty content gives Ends = {ContentEnd}.
    if (split.Ends.empty() || split.Ends.back() != split.ContentEnd) {
        split.Ends.push_back(split.ContentEnd);
    }
    return located;
}
