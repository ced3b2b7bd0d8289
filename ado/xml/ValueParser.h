#pragma once
// Reads the XML format's value text into a column's native cell: integers, floats, currency,
// decimal and numeric text, True/False, the ISO-style date and time forms, braced GUIDs,
// hexadecimal binary, and text kept as written. What each type accepts is what ADO writes
// plus the leniency its reader shows (surrounding blanks on numbers, either case for hex and
// Boolean words, a date-time without its time).

#include <string>
#include <string_view>

#include "ado/model/CellTypes.h"
#include "ado/model/DataTypes.h"
#include "ado/model/FieldDef.h"
#include "ado/model/RowStore.h"

class ValueParser {
  public:
    // Parses `text` as a value of `field` and stores it in the cell; false (cell untouched)
    // when the text is not such a value, with `why` saying what was expected.
    [[nodiscard]] static bool Store(const FieldDef& field, std::string_view text,
                                    RowStore::RecordCells& cells, size_t column, std::string& why);
    // The same for a caller that looked up the field's cell form once for many rows.
    [[nodiscard]] static bool StoreAs(CellForm form, const FieldDef& field, std::string_view text,
                                      RowStore::RecordCells& cells, size_t column,
                                      std::string& why);
    // What StoreAs does for one form, for a caller that stores many cells of a column.
    using CellStorer = bool (*)(const FieldDef& field, std::string_view text,
                                RowStore::RecordCells& cells, size_t column, std::string& why);
    [[nodiscard]] static CellStorer StorerFor(CellForm form);

    [[nodiscard]] static bool ParseInt64(std::string_view text, int64_t& out);
    [[nodiscard]] static bool ParseUInt64(std::string_view text, uint64_t& out);
    [[nodiscard]] static bool ParseDouble(std::string_view text, double& out);
    [[nodiscard]] static bool ParseSingle(std::string_view text, float& out);
    [[nodiscard]] static bool ParseBoolean(std::string_view text, VARIANT_BOOL& out);
    [[nodiscard]] static bool ParseCurrency(std::string_view text, CY& out);
    // "yyyy-mm-ddThh:mm:ss" with an optional fraction of 1 to 9 digits; the time may be
    // left out. The year runs 0001..9999.
    [[nodiscard]] static bool ParseTimestamp(std::string_view text, DbTimestamp& out);
    [[nodiscard]] static bool ParseDate(std::string_view text, DbDate& out);
    [[nodiscard]] static bool ParseTime(std::string_view text, DbTime& out);
};
