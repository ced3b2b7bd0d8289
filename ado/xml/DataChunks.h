#pragma once
// Finds the data section of a persisted recordset and cuts its content into runs of whole
// top-level elements of about a megabyte, so the reader can parse and consume one run at a
// time: the parse structures then stay small and their memory is reused, instead of one
// document tree several times the file's size. The cut follows the markup exactly (quoted
// attribute values, comments, CDATA and processing instructions are stepped over); anything
// it does not expect makes Find give up, and the reader parses the whole document instead.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

class DataChunks {
  public:
    struct Split {
        // The content between "<rs:data>" and "</rs:data>".
        size_t ContentBegin = 0;
        size_t ContentEnd = 0;
        // Where each run ends; the first starts at ContentBegin, the last ends at ContentEnd.
        std::vector<size_t> Ends;
    };

    static constexpr size_t kTargetBytes = size_t{1} << 20;

    // nullopt when the text has no data section spelled as ADO spells it, or its content
    // is not a balanced run of elements.
    static std::optional<Split> Find(std::string_view text, size_t targetBytes = kTargetBytes);

    // The content between the first "<rs:data>" and the last "</rs:data>" (no Ends); nullopt
    // when there is none.
    static std::optional<Split> Locate(std::string_view text);
    // The same for a text of which only [0, headEnd) and [tailFrom, ...) are known: the start
    // tag is looked for in the first, the end tag in the second.
    static std::optional<Split> Locate(std::string_view text, size_t headEnd, size_t tailFrom);

    // Steps over the markup from text[pos] on, with `depth` elements open there, to the
    // markup that leaves none open: at depth 0 one whole element (or comment, CDATA or
    // processing instruction), at depth 1 the rest of the enclosing element's content up to
    // its end tag. Returns the offset after that markup and sets `lastStart` to where it
    // starts; npos when the text ends first or holds markup not expected in a data section.
    static size_t Close(std::string_view text, size_t pos, int depth, size_t& lastStart);
};
