// The common row in one pass: <z:row A='1' B='x'/> with its attributes in the schema's order
// (null columns left out), values plain or with references, and no rs: attributes. Most rows of
// most files are like this, and reading them without an attribute list halves their cost.

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "ado/xml/RowReader.h"
#include "ado/xml/ValueParser.h"

namespace row_reader {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// How far past the last column found the next is looked for, as the scanner looks.
constexpr size_t kLookAhead = 4;

// Where a value in single quotes that starts at `begin` ends, or its first '&': most values
// are shorter than sixteen bytes, so one look before the general search.
size_t ValueEnd(const char* text, size_t begin, size_t n) {
#ifdef __SSE2__
    if (begin + 16 <= n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + begin));
        const int found = _mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(block, _mm_set1_epi8('\'')), _mm_cmpeq_epi8(block, _mm_set1_epi8('&'))));
        if (found != 0) {
            return begin + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        }
        return TagScanner::ValueEnd(text, begin + 16, n, '\'');
    }
#endif
    return TagScanner::ValueEnd(text, begin, n, '\'');
}

}  // namespace

bool RowReader::QuickRow(std::string_view content, size_t& pos, const RowsetLayout& layout,
                         RowStatus status, AdoResult& result) {
    const size_t n = content.size();
    const std::string_view name = rowName_;
    if (!expected_ || name.empty() || input_.HasNuls() ||
        content.compare(pos + 1, name.size(), name) != 0) {
        return false;
    }
    const char* const text = content.data();
    const ExpectedName* const expected = quickNames_.data();
    const size_t columns = quickNames_.size();
    quick_.clear();
    size_t i = pos + 1 + name.size();
    size_t next = 0;
    size_t end = 0;
    // The tag's shape first, storing nothing, so that declining leaves no trace.
    while (true) {
        if (i >= n) {
            return false;
        }
        if (text[i] == '/') {
            if (i + 1 >= n || text[i + 1] != '>') {
                return false;
            }
            end = i + 2;
            break;
        }
        if (!IsSpace(text[i])) {
            return false;
        }
        ++i;
        // One space between attributes, as ADO writes them, or a line break and TABs.
        if (i < n && IsSpace(text[i])) {
            do {
                ++i;
            } while (i < n && IsSpace(text[i]));
        }
        if (i < n && text[i] == '/') {
            continue;
        }
        size_t column = columns;
        const size_t last = std::min(columns, next + kLookAhead);
        for (size_t k = next; k < last; ++k) {
            if (expected[k].At(text + i, n - i)) {
                column = k;
                break;
            }
        }
        // A name spelled otherwise, or a value in double quotes, is the general path's.
        if (column == columns || expected[column].Size() == 0) {
            return false;
        }
        const size_t begin = i + expected[column].Length();
        size_t valueEnd = ValueEnd(text, begin, n);
        const bool reference = valueEnd < n && text[valueEnd] == '&';
        if (reference) {
            const void* close = std::memchr(text + valueEnd, '\'', n - valueEnd);
            valueEnd = close ? static_cast<size_t>(static_cast<const char*>(close) - text) : n;
        }
        if (valueEnd >= n) {
            return false;
        }
        quick_.push_back({column, begin, valueEnd, reference});
        next = column + 1;
        i = valueEnd + 1;
    }

    // The row's name as written here, for the place of an error.
    const char* const element = text + pos + 1;
    Rowset& rowset = *layout.Target;
    const RowId row = rowset.AppendStoredRow(status);
    RowStore::RecordCells cells = rowset.Current().Cells(row);
    pos = end;
    for (const QuickValue& v : quick_) {
        const std::string_view written(text + v.Begin, v.End - v.Begin);
        std::string_view value = written;
        if (v.Reference && !input_.Value(written, scratch_, value, why_)) {
            result = AdoResult::Failure(AdoError::NotARecordset, why_);
            return true;
        }
        if (!ValueParser::StoreAs(quickForms_[v.Column], rowset.Field(v.Column), value, cells,
                                  v.Column, why_)) {
            TagAttribute a;
            a.Value = written;
            result = BadValue(layout, v.Column, a, value, why_);
            return true;
        }
    }
    const RowStore& store = rowset.Current();
    for (const size_t column : Required(layout)) {
        if (store.IsNull(row, column)) {
            result = AdoResult::Failure(AdoError::ProviderFailed,
                                        input_.Where(element) + ": the row has no value for " +
                                            "column '" + rowset.Field(column).Name +
                                            "', which may not be null");
            return true;
        }
    }
    result = AdoResult::Success();
    return true;
}

}  // namespace row_reader
