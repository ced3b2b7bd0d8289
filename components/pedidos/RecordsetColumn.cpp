/*
 * Finds a recordset field once by name and, on each read, converts its value on the current row to
 * the type asked for. Every typed reader goes through Read, which fetches the cell into the one
 * shared variant and converts it there. When the value cannot be converted, Read adds a Spanish
 * problem naming the column and, if it can be shown as text, the value.
 */
#include "components/pedidos/RecordsetColumn.h"

#include "ado/RecordsetCalls.h"
#include "base/AsciiCase.h"
#include "base/Text.h"

namespace order_service {

// Names are compared ignoring ASCII case, and the search stops at the first match. With no match
// field_ stays empty, so every read returns nothing and adds no problem. name_ keeps the caller's
// pointer, so that text must outlive the column.
RecordsetColumn::RecordsetColumn(_Recordset* rs, const char* name) : name_(name) {
    LONG count = RecordsetFieldCount(rs);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<Field> field = RecordsetField(rs, i);
        if (EqualsIgnoringAsciiCase(FieldInfo(field.Get()).Name, name)) {
            field_ = field;
            break;
        }
    }
}

std::optional<int32_t> RecordsetColumn::Int(std::vector<std::string>& problems) {
    return Read(VT_I4, "un número entero", problems) ? std::optional(value_.Raw().lVal)
                                                     : std::nullopt;
}

std::optional<double> RecordsetColumn::Double(std::vector<std::string>& problems) {
    return Read(VT_R8, "un número", problems) ? std::optional(value_.Raw().dblVal) : std::nullopt;
}

// Money receives the raw CY integer, which counts ten-thousandths, so 12.5 arrives as 125000.
std::optional<Money> RecordsetColumn::Currency(std::vector<std::string>& problems) {
    return Read(VT_CY, "un importe", problems) ? std::optional(value_.Raw().cyVal.int64)
                                               : std::nullopt;
}

std::optional<double> RecordsetColumn::Date(std::vector<std::string>& problems) {
    return Read(VT_DATE, "una fecha", problems) ? std::optional(value_.Raw().date) : std::nullopt;
}

// Null, absent and unconvertible values all give an empty string; only `problems` tells the last
// case apart.
std::string RecordsetColumn::Text(std::vector<std::string>& problems) {
    return Read(VT_BSTR, "un texto", problems) ? Utf16ToUtf8(BstrView(value_.Raw().bstrVal))
                                               : std::string();
}

bool RecordsetColumn::Read(VARTYPE vt, const char* expected, std::vector<std::string>& problems) {
    if (!field_) {
        return false;
    }
    ReadFieldValue(field_.Get(), value_);
    if (value_.IsNull() || value_.IsEmpty()) {
        return false;
    }
    // The conversion overwrites value_ in place; for example, the text "12" read by Int becomes
    // VT_I4 12.
    if (value_.Type() == vt || SUCCEEDED(VariantChangeType(value_.Ptr(), value_.Ptr(), 0, vt))) {
        return true;
    }
    std::string problem = std::string(name_) + ": el valor";
    OleVariant shown;
    // The text shown is made in a separate variant, so value_ is left as read; a value that cannot
    // become text is reported without it.
    if (SUCCEEDED(VariantChangeType(shown.Ptr(), value_.Ptr(), 0, VT_BSTR))) {
        problem += " '" + Utf16ToUtf8(BstrView(shown.Raw().bstrVal)) + "'";
    }
    problems.push_back(problem + " no es " + expected);
    return false;
}

}  // namespace order_service
