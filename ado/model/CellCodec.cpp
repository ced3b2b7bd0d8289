/*
 * Converts values between automation VARIANTs and the typed cells a RowStore keeps for one field.
 * Writing takes two steps. Prepare checks and converts a VARIANT into a Prepared (a null flag,
 * fixed-size bytes in Cell, or text and binary in Bytes) without touching any row. Store then
 * writes that Prepared by the field's type, so a value that fails leaves the row as it was. Read
 * builds a VARIANT back from a cell by the field's CellForm, and ActualSize gives a stored value's
 * length.
 */
#include "ado/model/CellCodec.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "ado/model/DateParts.h"
#include "ado/model/DecimalValue.h"
#include "ado/model/FieldRules.h"
#include "ado/model/TextForms.h"
#include "base/Text.h"
#include "com/Bstr.h"
#include "com/OleVariant.h"
#include "com/VarTypes.h"

namespace {

std::string Quoted(const FieldDef& field) {
    return "column '" + field.Name + "'";
}

AdoResult DoesNotFit(const FieldDef& field, const std::string& why) {
    return AdoResult::Failure(AdoError::MultipleStepErrors, Quoted(field) + ": " + why);
}

// The VARTYPE is printed as its number, so a VT_DISPATCH value reads as variant type 9.
AdoResult CannotConvert(const FieldDef& field, VARTYPE vt) {
    return AdoResult::Failure(AdoError::UnsupportedConversion,
                              Quoted(field) + ": a value of variant type " + std::to_string(vt) +
                                  " cannot be stored in it");
}

// Copies only sizeof(T) bytes into the front of Cell. The static_assert stops any type larger than
// Cell at compile time, and memcpy avoids reading the buffer through another type.
template <class T>
void PutCell(CellCodec::Prepared& out, const T& value) {
    static_assert(sizeof(T) <= sizeof(out.Cell));
    std::memcpy(out.Cell, &value, sizeof(T));
}

// Store picks T from the field's cell size, so T must have the width Prepare wrote for that field;
// bytes beyond sizeof(T) are ignored.
template <class T>
T CellAs(const CellCodec::Prepared& in) {
    T value;
    std::memcpy(&value, in.Cell, sizeof(T));
    return value;
}

// Either flag lets a column take null. A column with neither refuses VT_NULL, and outside
// adVariant it also refuses VT_EMPTY.
bool AcceptsNull(const FieldDef& field) {
    return field.Has(adFldIsNullable) || field.Has(adFldMayBeNull);
}

// Variant subtypes an adVariant column keeps: numbers, dates, Booleans.
bool IsVariantScalar(VARTYPE vt) {
    // A VARTYPE with no entry is not kept.
    const VarTypeInfo* info = FindVarType(vt);
    return info != nullptr && info->IsScalar();
}

// A DECIMAL fills the whole VARIANT, with its reserved word where vt sits, so its four parts are
// stored one by one. VT_INT and VT_UINT are stored as VT_I4 and VT_UI4, which ScalarOf gives back
// on read.
VariantCell PackVariant(const VARIANT& v) {
    VariantCell cell{};
    cell.Vt = v.vt;
    switch (v.vt) {
        case VT_DECIMAL:
            cell.DecScale = v.decVal.scale;
            cell.DecSign = v.decVal.sign;
            cell.DecHi32 = v.decVal.Hi32;
            cell.Payload = v.decVal.Lo64;
            break;
        case VT_INT:
            cell.Vt = VT_I4;
            std::memcpy(&cell.Payload, &v.intVal, sizeof v.intVal);
            break;
        case VT_UINT:
            cell.Vt = VT_UI4;
            std::memcpy(&cell.Payload, &v.uintVal, sizeof v.uintVal);
            break;
        default:
            // Every other kept subtype lives in the first 8 bytes of the value union.
            std::memcpy(&cell.Payload, &v.llVal, sizeof cell.Payload);
            break;
    }
    return cell;
}

// Strings the text needs converting from UTF-16; returns the UTF-8 form.
std::string BstrToUtf8(BSTR b) {
    return Utf16ToUtf8(BstrView(b));
}

// out is written only on success. A failed allocation, including a length beyond UINT's range,
// gives E_OUTOFMEMORY and leaves out as it was.
AdoResult AllocString(std::string_view utf8, VARIANT* out) {
    // Written straight into the string, which is then the only allocation, for the text
    // the store holds (UTF-8 throughout); anything else is decoded as everywhere else.
    const size_t units = Utf16UnitsOfUtf8(utf8);
    BSTR b = nullptr;
    if (units != std::string_view::npos) {
        b = units <= std::numeric_limits<UINT>::max()
                ? SysAllocStringLen(nullptr, static_cast<UINT>(units))
                : nullptr;
        if (b) {
            WriteUtf16(utf8, b);
        }
    } else {
        const std::u16string wide = Utf8ToUtf16(utf8);
        b = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    if (!b) {
        AdoResult r;
        r.Code = E_OUTOFMEMORY;
        r.Description = "Out of memory.";
        return r;
    }
    out->vt = VT_BSTR;
    out->bstrVal = b;
    return AdoResult::Success();
}

// The limit counts UTF-8 bytes for ANSI types and UTF-16 units otherwise. "é" is one unit but two
// bytes, so in an ANSI column of size 1 it fails with "the text takes 2 bytes, more than its size
// 1".
AdoResult PrepareText(const FieldDef& field, BSTR text, CellCodec::Prepared& out) {
    const UINT units = SysStringLen(text);
    std::string utf8 = BstrToUtf8(text);
    const bool ansi = FieldRules::IsAnsiText(field.Type);
    const size_t length = ansi ? utf8.size() : units;
    if (length > field.MaxLength) {
        return DoesNotFit(field, "the text takes " + std::to_string(length) +
                                     (ansi ? " bytes" : " characters") + ", more than its size " +
                                     std::to_string(field.MaxLength));
    }
    // Fixed-length text is padded with spaces to the full size: "ab" in an adChar column of size 5
    // is stored as "ab" followed by three spaces.
    if (field.Type == adChar || field.Type == adWChar) {
        utf8.append(field.MaxLength - length, ' ');
    }
    out.Bytes = std::move(utf8);
    return AdoResult::Success();
}

AdoResult PrepareBinary(const FieldDef& field, BSTR text, CellCodec::Prepared& out) {
    std::string bytes;
    if (!TextForms::ParseHex(BstrToUtf8(text), bytes)) {
        return DoesNotFit(field, "binary values are given as pairs of hexadecimal digits");
    }
    if (bytes.size() > field.MaxLength) {
        return DoesNotFit(field, "the value takes " + std::to_string(bytes.size()) +
                                     " bytes, more than its size " +
                                     std::to_string(field.MaxLength));
    }
    // adBinary is fixed length, so "0A0B" in a column of size 4 is stored as 0A 0B 00 00; other
    // binary types keep the length given.
    if (field.Type == adBinary) {
        bytes.append(field.MaxLength - bytes.size(), '\0');
    }
    out.Bytes = std::move(bytes);
    return AdoResult::Success();
}

// A column whose scale exceeds DecimalValue::kMaxScale skips both checks and stores the value as
// given.
AdoResult PrepareDecimal(const FieldDef& field, DECIMAL value, CellCodec::Prepared& out) {
    const int scale = field.NumericScale;
    const int precision = field.Precision;
    if (scale <= DecimalValue::kMaxScale) {
        // adNumeric is always brought to the column's scale; other decimal types are rescaled only
        // when the value carries more decimals than the column.
        if (field.Type == adNumeric || value.scale > scale) {
            if (!DecimalValue::Rescale(value, scale)) {
                return DoesNotFit(field, "the value does not fit its scale");
            }
        }
        // Compares Digits(value) minus the value's scale with precision minus scale, which is 3
        // for precision 5 and scale 2. Zero always passes, and a precision above 38 skips the
        // test.
        if (precision <= 38 && DecimalValue::Digits(value) - value.scale > precision - scale &&
            !DecimalValue::IsZero(value)) {
            return DoesNotFit(field, "the value has more digits than its precision " +
                                         std::to_string(precision) + " allows");
        }
    }
    PutCell(out, value);
    return AdoResult::Success();
}

// The range check runs first, keeping milliseconds only for adDBTimeStamp and adFileTime, so every
// form below works from checked parts. DbDate keeps only the day, and DbTime only the time of day.
AdoResult PrepareDate(const FieldDef& field, DATE date, CellCodec::Prepared& out) {
    DbTimestamp ts{};
    const bool ms = field.Type == adDBTimeStamp || field.Type == adFileTime;
    if (!DateParts::FromDate(date, ms, ts)) {
        return DoesNotFit(field, "the date is outside the range of dates");
    }
    switch (FormOf(field.Type)) {
        case CellForm::Date:
            PutCell(out, date);
            break;
        case CellForm::DbDate:
            PutCell(out, DbDate{ts.Year, ts.Month, ts.Day});
            break;
        case CellForm::DbTime:
            PutCell(out, DbTime{ts.Hour, ts.Minute, ts.Second});
            break;
        case CellForm::DbTimestamp:
            PutCell(out, ts);
            break;
        default: {
            FileTimeTicks ticks{};
            if (!DateParts::ToFileTime(ts, ticks)) {
                return DoesNotFit(field, "file times start at 1601-01-01");
            }
            PutCell(out, ticks);
            break;
        }
    }
    return AdoResult::Success();
}

}  // namespace

VARIANT CellCodec::ScalarOf(const VariantCell& cell) {
    VARIANT v;
    VariantInit(&v);
    if (cell.Vt == VT_DECIMAL) {
        v.decVal.scale = cell.DecScale;
        v.decVal.sign = cell.DecSign;
        v.decVal.Hi32 = cell.DecHi32;
        v.decVal.Lo64 = cell.Payload;
    } else {
        std::memcpy(&v.llVal, &cell.Payload, sizeof cell.Payload);
    }
    v.vt = cell.Vt;
    return v;
}

TextRef CellCodec::TextOf(const VariantCell& cell) {
    TextRef ref;
    std::memcpy(&ref, &cell.Payload, sizeof ref);
    return ref;
}

// A type with no entry falls back to VT_BSTR, so its values are converted to strings.
VARTYPE CellCodec::AutomationType(DataTypeEnum type) {
    const DataTypeInfo* info = FindDataType(type);
    return info != nullptr ? info->Vt : static_cast<VARTYPE>(VT_BSTR);
}

// out is assigned only when every check passes, so a failed Prepare leaves the caller's Prepared
// unchanged.
AdoResult CellCodec::Prepare(const FieldDef& field, const VARIANT& value, Prepared& out) {
    // A value by reference is read through a copy; any other is read where it is, so a put
    // costs no copy of its text.
    OleVariant deref;
    if ((value.vt & VT_BYREF) != 0 && FAILED(VariantCopyInd(deref.Ptr(), &value))) {
        return CannotConvert(field, value.vt);
    }
    const VARIANT& v = (value.vt & VT_BYREF) != 0 ? deref.Raw() : value;
    Prepared result;
    const VARTYPE vt = v.vt;
    if (field.Type == adChapter) {
        return AdoResult::Failure(AdoError::UnsupportedConversion,
                                  Quoted(field) + ": a chapter column cannot be assigned");
    }
    // An adVariant column keeps the value's subtype instead of converting it. VT_EMPTY is stored
    // as an empty value rather than as null, unlike the types below, and any subtype
    // IsVariantScalar rejects is refused.
    if (field.Type == adVariant) {
        if (vt == VT_NULL) {
            if (!AcceptsNull(field)) {
                return DoesNotFit(field, "the column does not accept null");
            }
            result.Null = true;
        } else if (vt == VT_EMPTY || IsVariantScalar(vt)) {
            PutCell(result, PackVariant(v));
        } else {
            return CannotConvert(field, vt);
        }
        out = std::move(result);
        return AdoResult::Success();
    }
    if (vt == VT_EMPTY || vt == VT_NULL) {
        if (!AcceptsNull(field)) {
            return DoesNotFit(field, "the column does not accept null");
        }
        result.Null = true;
        out = std::move(result);
        return AdoResult::Success();
    }
    if ((vt & VT_ARRAY) || vt == VT_DISPATCH || vt == VT_UNKNOWN || vt == VT_ERROR) {
        return CannotConvert(field, vt);
    }
    const VARTYPE target = AutomationType(field.Type);
    OleVariant converted;
    // A value already of the column's automation type needs no conversion.
    const HRESULT hr = vt == target ? S_OK : VariantChangeType(converted.Ptr(), &v, 0, target);
    // Overflow and type mismatch are value problems (0x80040E21); any other failure of
    // VariantChangeType is a type problem (0x80040E1D).
    if (FAILED(hr)) {
        if (hr == DISP_E_OVERFLOW) {
            return DoesNotFit(field, "the value is out of the column type's range");
        }
        if (hr == DISP_E_TYPEMISMATCH) {
            return DoesNotFit(field, "the value cannot be read as the column's type");
        }
        return CannotConvert(field, vt);
    }
    const VARIANT& c = vt == target ? v : converted.Raw();
    AdoResult r = AdoResult::Success();
    // Every VARIANT member starts at the union's first byte, so copying info->Size bytes from
    // llVal takes the integer of the target's width, for example 2 bytes for VT_I2.
    if (const VarTypeInfo* info = FindVarType(target); info != nullptr && info->IsInteger()) {
        std::memcpy(result.Cell, &c.llVal, info->Size);
        out = std::move(result);
        return r;
    }
    switch (FormOf(field.Type)) {
        case CellForm::R4:
            PutCell(result, c.fltVal);
            break;
        case CellForm::R8:
            PutCell(result, c.dblVal);
            break;
        case CellForm::Currency:
            PutCell(result, c.cyVal);
            break;
        case CellForm::Boolean:
            // Any nonzero boolVal is stored as VARIANT_TRUE, so a Boolean cell holds only -1 or 0.
            PutCell(result, static_cast<VARIANT_BOOL>(c.boolVal ? VARIANT_TRUE : VARIANT_FALSE));
            break;
        case CellForm::Decimal:
            r = PrepareDecimal(field, c.decVal, result);
            break;
        case CellForm::Date:
        case CellForm::DbDate:
        case CellForm::DbTime:
        case CellForm::DbTimestamp:
        case CellForm::FileTime:
            r = PrepareDate(field, c.date, result);
            break;
        // The Guid, Binary and text forms read bstrVal, so they rely on the column's automation
        // type being VT_BSTR.
        case CellForm::Guid: {
            GUID guid;
            if (!TextForms::ParseGuid(BstrToUtf8(c.bstrVal), guid)) {
                return DoesNotFit(field,
                                  "a GUID is written {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
            }
            PutCell(result, guid);
            break;
        }
        case CellForm::Binary:
            r = PrepareBinary(field, c.bstrVal, result);
            break;
        default:
            r = PrepareText(field, c.bstrVal, result);
            break;
    }
    if (r.Ok()) {
        out = std::move(result);
    }
    return r;
}

// value must come from Prepare for this same field, because its Cell is read back at the width the
// field's cell size gives.
void CellCodec::Store(const FieldDef& field, RowStore& store, RowId row, size_t column,
                      const Prepared& value) {
    if (value.Null) {
        store.SetNull(row, column);
        return;
    }
    if (FieldRules::IsText(field.Type) || FieldRules::IsBinary(field.Type)) {
        store.PutText(row, column, value.Bytes);
        return;
    }
    // Sizes 1, 2, 4 and 8 are moved as unsigned integers of that width, which moves float, double,
    // currency and date bits as they are. Size 6 is moved as a DbDate, and every other size as a
    // VariantCell.
    switch (FieldRules::CellSize(field.Type)) {
        case 1:
            store.Put(row, column, CellAs<uint8_t>(value));
            break;
        case 2:
            store.Put(row, column, CellAs<uint16_t>(value));
            break;
        case 4:
            store.Put(row, column, CellAs<uint32_t>(value));
            break;
        case 6:
            store.Put(row, column, CellAs<DbDate>(value));
            break;
        case 8:
            store.Put(row, column, CellAs<uint64_t>(value));
            break;
        default:
            store.Put(row, column, CellAs<VariantCell>(value));
            break;
    }
}

// Null is checked before the type, so a null reads as VT_NULL whatever the column. Integer types
// then go by width through VisitInteger, and each CellForm below builds its own VARIANT.
AdoResult CellCodec::Read(const FieldDef& field, const RowStore& store, RowId row, size_t column,
                          VARIANT* out) {
    VARIANT v;
    VariantInit(&v);
    if (store.IsNull(row, column)) {
        v.vt = VT_NULL;
        *out = v;
        return AdoResult::Success();
    }
    const VARTYPE type = AutomationType(field.Type);
    if (const VarTypeInfo* info = FindVarType(type); info != nullptr && info->IsInteger()) {
        v.vt = type;
        VisitInteger(*info,
                     [&](auto zero) { PutInteger(v, store.Get<decltype(zero)>(row, column)); });
        *out = v;
        return AdoResult::Success();
    }
    switch (FormOf(field.Type)) {
        case CellForm::R4:
            v.vt = VT_R4;
            v.fltVal = store.Get<float>(row, column);
            break;
        case CellForm::R8:
            v.vt = VT_R8;
            v.dblVal = store.Get<double>(row, column);
            break;
        case CellForm::Currency:
            v.vt = VT_CY;
            v.cyVal = store.Get<CY>(row, column);
            break;
        case CellForm::Boolean:
            v.vt = VT_BOOL;
            v.boolVal = store.Get<VARIANT_BOOL>(row, column);
            break;
        case CellForm::Decimal:
            v.decVal = store.Get<DECIMAL>(row, column);
            v.vt = VT_DECIMAL;
            break;
        case CellForm::Date:
            v.vt = VT_DATE;
            v.date = store.Get<DATE>(row, column);
            break;
        case CellForm::DbDate: {
            const DbDate d = store.Get<DbDate>(row, column);
            v.vt = VT_DATE;
            // A stored date outside the automation range reads as 0 rather than failing.
            if (!DateParts::ToDate(DbTimestamp{d.Year, d.Month, d.Day, 0, 0, 0, 0}, v.date)) {
                v.date = 0;
            }
            break;
        }
        case CellForm::DbTime: {
            const DbTime t = store.Get<DbTime>(row, column);
            v.vt = VT_DATE;
            // The time becomes a fraction of a day: 06:00:00 gives 21600 / 86400 = 0.25.
            v.date = (t.Hour * 3600.0 + t.Minute * 60.0 + t.Second) / 86400.0;
            break;
        }
        case CellForm::DbTimestamp:
        case CellForm::FileTime: {
            DbTimestamp ts{};
            if (field.Type == adFileTime) {
                // Ticks were checked as they were stored, so they always convert.
                static_cast<void>(
                    DateParts::FromFileTime(store.Get<FileTimeTicks>(row, column), ts));
            } else {
                ts = store.Get<DbTimestamp>(row, column);
            }
            v.vt = VT_DATE;
            if (!DateParts::ToDate(ts, v.date)) {
                // Outside the automation date's years: the format's own text is the faithful
                // form.
                char text[40];
                // %04d gives at least four digits, so a year-10000 value on 2 January reads
                // "10000-01-02T00:00:00"; fractions of a second are dropped.
                std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u:%02u", ts.Year, ts.Month,
                              ts.Day, ts.Hour, ts.Minute, ts.Second);
                return AllocString(text, out);
            }
            break;
        }
        case CellForm::Guid:
            return AllocString(TextForms::FormatGuid(store.Get<GUID>(row, column)), out);
        case CellForm::Binary:
            return AllocString(TextForms::FormatHex(store.Text(row, column)), out);
        case CellForm::Variant: {
            const VariantCell cell = store.Get<VariantCell>(row, column);
            // A string in an adVariant cell is a reference to the store's bytes, fetched through
            // TextOf; every other subtype is rebuilt by ScalarOf.
            if (cell.Vt == VT_BSTR) {
                return AllocString(store.Bytes(TextOf(cell)), out);
            }
            v = ScalarOf(cell);
            break;
        }
        // A chapter has no value of its own here and reads as VT_EMPTY.
        case CellForm::Chapter:
            v.vt = VT_EMPTY;
            break;
        default:
            return AllocString(store.Text(row, column), out);
    }
    *out = v;
    return AdoResult::Success();
}

// Binary and ANSI text give bytes, and other text gives UTF-16 units ("é" is 1). An adVariant
// value gives sizeof(VARIANT), any other type its MaxLength, and null gives 0.
LONG CellCodec::ActualSize(const FieldDef& field, const RowStore& store, RowId row, size_t column) {
    if (store.IsNull(row, column)) {
        return 0;
    }
    if (FieldRules::IsBinary(field.Type) || FieldRules::IsAnsiText(field.Type)) {
        return static_cast<LONG>(store.Text(row, column).size());
    }
    if (FieldRules::IsText(field.Type)) {
        return static_cast<LONG>(TextForms::Utf16Length(store.Text(row, column)));
    }
    if (field.Type == adVariant) {
        return static_cast<LONG>(sizeof(VARIANT));
    }
    return static_cast<LONG>(field.MaxLength);
}
