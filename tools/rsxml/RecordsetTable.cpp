/*
 * Renders a Rowset as schema lines, an aligned table or CSV. CellText gives each cell's text (a
 * chapter's row count, "NULL" or the formatted value) to both WriteRows and WriteCsv. WriteRows
 * sizes each column from its name and the first kRowsMeasured rows that are not discarded, capped
 * at kMaxWidth. It then prints those rows through Cut, padding by display width rather than by
 * bytes. WriteCsv lists only the visible rows, quoted through Quoted.
 */
#include "tools/rsxml/RecordsetTable.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "ado/xml/ValueFormat.h"
#include "tools/rsxml/DisplayWidth.h"

namespace {

// At most `width` columns of the text, ending in '~' when it was cut; a wide character that
// would pass the edge is left out whole.
std::string Cut(const std::string& text, size_t width) {
    // One column is reserved for '~' only when the text does not fit: at width 5, "abcdefg" gives
    // room 4 and "abcd~".
    const bool cut = DisplayWidth(text) > width;
    const size_t room = cut ? width - 1 : width;
    std::string out;
    size_t shown = 0;
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        const size_t columns = CharacterWidth(text, i, length);
        // Stops at the first character that would pass the room, so a two-column character at the
        // edge is dropped whole and nothing after it is shown.
        if (shown + columns > room) {
            break;
        }
        // Each replaced byte is a control character that already counted as one column, so the
        // space keeps the width that was measured.
        for (size_t k = i; k < i + length; ++k) {
            const char c = text[k];
            // Line breaks and TABs inside a value would break the table.
            out.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
        }
        shown += columns;
        i += length;
    }
    if (cut) {
        out.push_back('~');
    }
    return out;
}

// An unchanged row shows a blank state so that pending rows stand out; WriteRows leaves out
// discarded rows before this is called.
const char* StatusName(RowStatus status) {
    switch (status) {
        case RowStatus::Unchanged:
            return "";
        case RowStatus::Modified:
            return "modified";
        case RowStatus::Inserted:
            return "inserted";
        case RowStatus::Deleted:
            return "deleted";
        case RowStatus::Discarded:
            return "gone";
    }
    return "";
}

// Quotes only a field holding a comma, quote, CR or LF, and doubles inner quotes: a"b becomes
// "a""b".
std::string Quoted(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

constexpr size_t kMaxWidth = 40;
// Widths come from the first rows only, so a million-row table starts printing at once.
constexpr size_t kRowsMeasured = 1000;

}  // namespace

std::string_view RecordsetTable::TypeName(DataTypeEnum type) {
    const DataTypeInfo* info = FindDataType(type);
    return info != nullptr ? info->Name : std::string_view("unknown");
}

// A chapter is shown as its row count, such as "(3 rows)", and is never tested for null.
std::string RecordsetTable::CellText(RowId row, size_t column) const {
    const FieldDef& field = rowset_.Field(column);
    if (field.Type == adChapter) {
        std::string shown(1, '(');
        shown += std::to_string(rowset_.ChapterRows(row, column).size());
        shown += " rows)";
        return shown;
    }
    const RowStore& store = rowset_.Current();
    if (store.IsNull(row, column)) {
        return "NULL";
    }
    std::string text;
    if (!ValueFormat::Cell(field, store, row, column, text)) {
        return "(no text form)";
    }
    return text;
}

// std::dec after the attributes restores decimal output for the next field's ordinal.
void RecordsetTable::WriteSchema(std::ostream& out) const {
    for (size_t i = 0; i < rowset_.FieldCount(); ++i) {
        const FieldDef& field = rowset_.Field(i);
        out << (i + 1) << "  " << field.Name << "  " << TypeName(field.Type) << "  size "
            << field.DefinedSize() << "  precision " << static_cast<int>(field.Precision)
            << "  scale " << static_cast<int>(field.NumericScale) << "  attributes 0x" << std::hex
            << field.Attributes << std::dec;
        if (field.Child) {
            out << "  child rowset of " << field.Child->FieldCount() << " columns, "
                << field.Child->StoredCount() << " rows";
        }
        out << '\n';
    }
}

void RecordsetTable::WriteRows(std::ostream& out) const {
    const size_t columns = rowset_.FieldCount();
    // Slot 0 is the state column; a width of 8 fits its longest values, "modified" and "inserted".
    std::vector<size_t> width(columns + 1, 0);
    width[0] = 8;
    for (size_t i = 0; i < columns; ++i) {
        width[i + 1] = std::min(kMaxWidth, DisplayWidth(rowset_.Field(i).Name));
    }
    // Deleted rows stay in the table, marked; discarded ones are left out.
    std::vector<RowId> rows;
    for (RowId row = 0; row < rowset_.StoredCount(); ++row) {
        if (rowset_.Status(row) != RowStatus::Discarded) {
            rows.push_back(row);
        }
    }
    for (size_t k = 0; k < rows.size() && k < kRowsMeasured; ++k) {
        for (size_t i = 0; i < columns; ++i) {
            width[i + 1] =
                std::max(width[i + 1], std::min(kMaxWidth, DisplayWidth(CellText(rows[k], i))));
        }
    }
    // Pads each cell to `w` plus two spaces by display width: at w 6, "abc" gets 5 spaces. Rows
    // past the measured ones may be longer than w, and Cut shortens them.
    auto cell = [&](const std::string& text, size_t w) {
        const std::string shown = Cut(text, w);
        out << shown << std::string(w - std::min(w, DisplayWidth(shown)) + 2, ' ');
    };
    cell("state", width[0]);
    for (size_t i = 0; i < columns; ++i) {
        cell(rowset_.Field(i).Name, width[i + 1]);
    }
    out << '\n';
    for (RowId row : rows) {
        cell(StatusName(rowset_.Status(row)), width[0]);
        for (size_t i = 0; i < columns; ++i) {
            cell(CellText(row, i), width[i + 1]);
        }
        out << '\n';
    }
    out << rowset_.VisibleCount() << " rows\n";
}

void RecordsetTable::WriteCsv(std::ostream& out) const {
    const size_t columns = rowset_.FieldCount();
    for (size_t i = 0; i < columns; ++i) {
        out << (i ? "," : "") << Quoted(rowset_.Field(i).Name);
    }
    out << "\r\n";
    for (size_t k = 0; k < rowset_.VisibleCount(); ++k) {
        const RowId row = rowset_.VisibleRow(k);
        for (size_t i = 0; i < columns; ++i) {
            if (i) {
                out << ',';
            }
            const FieldDef& field = rowset_.Field(i);
            // A chapter is written as its bare row count and a null as an empty field.
            if (field.Type == adChapter) {
                out << rowset_.ChapterRows(row, i).size();
            } else if (!rowset_.Current().IsNull(row, i)) {
                out << Quoted(CellText(row, i));
            }
        }
        out << "\r\n";
    }
}
