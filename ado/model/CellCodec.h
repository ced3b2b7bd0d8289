#pragma once
// Conversions between automation values and a column's native cells, with ADO's rules for
// what fits: the platform's VariantChangeType to the column's automation type, then the
// column's own limits (defined size of strings and binary, precision and scale of numerics,
// the date range of each date type, nullability), and fixed-length padding.

#include <cstdint>
#include <string>

#include "ado/model/AdoResult.h"
#include "ado/model/FieldDef.h"
#include "ado/model/RowStore.h"
#include "com/Variant.h"

class CellCodec {
  public:
    // A value converted for one column, ready to be stored.
    struct Prepared {
        bool Null = false;
        alignas(8) uint8_t Cell[16] = {};
        // Text (UTF-8) or binary bytes, for string and binary columns.
        std::string Bytes;
    };

    // Converts `value` for `field`:
    //  - fits after conversion but breaks a limit (overflow, too long, precision, date range,
    //    Null into a column that may not be null, text that is not a GUID or hex):
    //    AdoError::MultipleStepErrors;
    //  - the value's type cannot become the column's (objects, arrays, errors; text, binary
    //    and objects into adVariant): AdoError::UnsupportedConversion.
    // Detail names the column and the reason.
    static AdoResult Prepare(const FieldDef& field, const VARIANT& value, Prepared& out);

    // Stores a prepared value into a cell of a column of the same field.
    static void Store(const FieldDef& field, RowStore& store, RowId row, size_t column,
                      const Prepared& value);

    // The cell as an automation value (see Rowset::GetValue for the forms); E_OUTOFMEMORY
    // when a string cannot be allocated.
    static AdoResult Read(const FieldDef& field, const RowStore& store, RowId row, size_t column,
                          VARIANT* out);

    // Field.ActualSize of a cell.
    static LONG ActualSize(const FieldDef& field, const RowStore& store, RowId row, size_t column);

    // The value of an adVariant cell that holds no text (every subtype but VT_BSTR) as a
    // VARIANT; it owns nothing, so it needs no clearing.
    static VARIANT ScalarOf(const VariantCell& cell);
    // The arena place of the text an adVariant cell holds as VT_BSTR.
    static TextRef TextOf(const VariantCell& cell);

    // The automation type a column's values convert to first (VT_I4 for adInteger, VT_DATE for
    // every date type, VT_BSTR for text, GUID and binary, VT_EMPTY for adVariant).
    static VARTYPE AutomationType(DataTypeEnum type);
};
