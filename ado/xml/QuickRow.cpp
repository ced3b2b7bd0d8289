// The common row in one pass: <z:row A='1' B='x'/> with its attributes in the schema's order
// (null columns left out), values plain or with references, and no rs: attributes. Most rows of
// most files are like this, and reading them without an attribute list halves their cost.

#include <cstddef>
#include <cstdint>
#include <span>

#include "ado/xml/RowReader.h"
#include "ado/xml/ValueParser.h"

namespace row_reader {

namespace {

// How far past the last column found the next is looked for, as the scanner looks.
constexpr std::ptrdiff_t kLookAhead = 4;

}  // namespace

// The tag's shape from text[i] (just past the row's name), storing nothing, so that
// declining leaves no trace: its values' places into `values` (one a column at most, as
// columns come in the schema's order), and where the tag ends; 0 to decline. Apart from
// QuickRow, so that the little it keeps at hand stays in registers; `Wide` as
// firstlook::Wide(), fixed for the whole tag.
template <bool Wide>
size_t RowReader::QuickTag(const char* text, size_t n, size_t i, QuickValue* values,
                           size_t& count) const {
    const ExpectedName* const names = quickNames_.data();
    const ExpectedName* const namesEnd = names + quickNames_.size();
    const char* const stop = text + n;
    const char* p = text + i;
    QuickValue* found = values;
    const ExpectedName* next = names;
    while (true) {
        if (p >= stop) {
            return 0;
        }
        if (*p == '/') {
            if (p + 1 >= stop || p[1] != '>') {
                return 0;
            }
            count = static_cast<size_t>(found - values);
            return static_cast<size_t>(p + 2 - text);
        }
        if (!TagScanner::IsSpace(*p)) {
            return 0;
        }
        ++p;
        // One space between attributes, as ADO writes them, or a line break and TABs.
        while (p < stop && TagScanner::IsSpace(*p)) {
            ++p;
        }
        if (p < stop && *p == '/') {
            continue;
        }
        const ExpectedName* name = next;
        const ExpectedName* const last =
            namesEnd - next > kLookAhead ? next + kLookAhead : namesEnd;
        const auto available = static_cast<size_t>(stop - p);
        while (name < last && !name->At(p, available)) {
            ++name;
        }
        // A name spelled otherwise, or a value in double quotes, is the general path's.
        if (name == last || name->Size() == 0) {
            return 0;
        }
        const size_t begin = static_cast<size_t>(p - text) + name->Length();
        bool reference = false;
        const size_t valueEnd = TagScanner::ValueClose(Wide, text, begin, n, '\'', reference);
        if (valueEnd >= n) {
            return 0;
        }
        *found++ = {static_cast<size_t>(name - names), begin, valueEnd, reference};
        next = name + 1;
        p = text + valueEnd + 1;
    }
}

bool RowReader::QuickRow(std::string_view content, size_t& pos, const RowsetLayout& layout,
                         RowStatus status, AdoResult& result) {
    const size_t n = content.size();
    const std::string_view name = rowName_;
    if (!expected_ || name.empty() || content.compare(pos + 1, name.size(), name) != 0) {
        return false;
    }
    const char* const text = content.data();
    const size_t columns = quickNames_.size();
    QuickValue* const values = quick_.data();
    size_t count = 0;
    const size_t from = pos + 1 + name.size();
    const size_t end = firstlook::Wide() ? QuickTag<true>(text, n, from, values, count)
                                         : QuickTag<false>(text, n, from, values, count);
    if (end == 0) {
        return false;
    }

    // The row's name as written here, for the place of an error.
    const char* const element = text + pos + 1;
    Rowset& rowset = *layout.Target;
    const RowId row = rowset.AppendStoredRow(status);
    RowStore::RecordCells cells = rowset.Current().Cells(row);
    pos = end;
    uint64_t present = 0;
    // NULs this row holds were marked before it was read (by this thread's check of its text).
    const bool nuls = input_.HasNuls();
    for (const QuickValue& v : std::span(values, count)) {
        const std::string_view written(text + v.Begin, v.End - v.Begin);
        std::string_view value = written;
        if ((v.Reference || nuls) &&
            !input_.Value(written, scratch_, value, refused_, v.Reference)) {
            result = refused_;
            return true;
        }
        present |= uint64_t{1} << (v.Column % 64);
        const QuickColumn& column = quickColumns_[v.Column];
        if (!column.Store(*column.Field, value, cells, v.Column, why_)) {
            result = BadValue(layout, v.Column, written, value, why_);
            return true;
        }
    }
    // A row with every column that may not be null stored has none but where a value stores
    // as one (the mask tells only for the first 64 columns).
    if ((count == columns ||
         (columns <= 64 && (present & quickRequiredMask_) == quickRequiredMask_)) &&
        !quickMayStoreNull_) {
        result = AdoResult::Success();
        return true;
    }
    const RowStore& store = rowset.Current();
    for (const size_t column : quickRequired_) {
        if (store.IsNull(row, column)) {
            result = MissingValue(layout, column, element);
            return true;
        }
    }
    result = AdoResult::Success();
    return true;
}

}  // namespace row_reader
