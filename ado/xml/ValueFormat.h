#pragma once
// ADO's text for each native value in the XML format: plain integers; doubles with 17 and
// singles with 8 significant digits, trailing zeros trimmed, the exponent form past the
// plain range ("1.7976931348623157E+308"); currency with up to four decimals; numeric with
// exactly its scale's decimals and no leading zero; decimal and varnumeric without trailing
// zeros; True/False; "yyyy-mm-ddThh:mm:ss" with a nine-digit fraction when one is kept.
//
// Each function writes into a caller's buffer of at least kBufferSize bytes and returns the
// text's length (0 for a value that has no text: NaN, an infinity, a date out of range).

#include <cstddef>
#include <string>

#include "ado/model/CellTypes.h"
#include "ado/model/FieldDef.h"
#include "ado/model/RowStore.h"
#include "com/Types.h"

class ValueFormat {
  public:
    static constexpr size_t kBufferSize = 64;

    static size_t Int64(int64_t value, char* out);
    static size_t UInt64(uint64_t value, char* out);
    static size_t Double(double value, char* out);
    static size_t Single(float value, char* out);
    static size_t Currency(CY value, char* out);
    static size_t Boolean(VARIANT_BOOL value, char* out);
    // adDate: rounded to whole seconds.
    static size_t Date(DATE value, char* out);
    static size_t Timestamp(const DbTimestamp& value, char* out);
    static size_t FileTime(FileTimeTicks value, char* out);
    static size_t DbDateText(const DbDate& value, char* out);
    static size_t DbTimeText(const DbTime& value, char* out);

    // numeric: rescaled to `scale` (when the value allows), exactly that many decimals, no
    // leading zero below one.
    static std::string Numeric(const DECIMAL& value, int scale);
    // decimal and varnumeric: trailing zeros removed, leading zero kept.
    static std::string Decimal(const DECIMAL& value);

    // The text of a non-null cell of a fixed-size number, date or Boolean form into `out`
    // (kBufferSize bytes); 0 when the value has no text (NaN, an infinity, a date out of
    // range) or the form is not one of those. Nothing in it needs escaping.
    static size_t Fixed(CellForm form, const RowStore::RecordView& record, size_t column,
                        char* out);

    // A non-null cell's text as the format writes it (before escaping): the forms above,
    // text as stored, binary as lower-case hex, a GUID in braces, an adVariant as its text
    // under the user's locale. false when the value has no text form (NaN, an infinity, a
    // date out of range, a variant that does not convert).
    static bool Cell(const FieldDef& field, const RowStore& store, RowId row, size_t column,
                     std::string& out);
};
