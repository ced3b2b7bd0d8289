#include "db/Field.h"

#include <cstdint>
#include <limits>

#include "ado/model/DataTypes.h"
#include "base/Exception.h"
#include "base/QuotedInput.h"
#include "base/Text.h"
#include "com/Bstr.h"
#include "com/Locale.h"
#include "db/ADODataSet.h"
#include "db/StrictText.h"

namespace {

// The automation type a column's values are stored as (the recordset's own rule); VT_EMPTY
// for columns that take no typed text: binary data, variants and chapters.
VARTYPE StorageType(DataTypeEnum type) {
    const DataTypeInfo* info = FindDataType(type);
    if (info == nullptr) {
        return VT_BSTR;
    }
    return info->IsBinary() ? static_cast<VARTYPE>(VT_EMPTY) : info->Vt;
}

bool IsBinary(DataTypeEnum type) {
    const DataTypeInfo* info = FindDataType(type);
    return info != nullptr && info->IsBinary();
}

bool IsLong(DataTypeEnum type) {
    const DataTypeInfo* info = FindDataType(type);
    return info != nullptr && info->Is(TypeFlag::Long);
}

bool IsInteger(VARTYPE vt) {
    switch (vt) {
        case VT_I1:
        case VT_I2:
        case VT_I4:
        case VT_I8:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_UI8:
            return true;
        default:
            return false;
    }
}

// How the refusal of a text names what the column wanted.
const char* KindName(VARTYPE vt) {
    if (IsInteger(vt)) {
        return "integer";
    }
    switch (vt) {
        case VT_CY:
            return "currency";
        case VT_DATE:
            return "date and time";
        case VT_BOOL:
            return "boolean";
        default:
            return "floating point";
    }
}

struct IntegerRange {
    bool known;
    std::string low;
    std::string high;
};

template <class T>
IntegerRange RangeOf() {
    return {true, std::to_string(std::numeric_limits<T>::min()),
            std::to_string(std::numeric_limits<T>::max())};
}

IntegerRange IntegerRangeOf(VARTYPE vt) {
    switch (vt) {
        case VT_I1:
            return RangeOf<int8_t>();
        case VT_I2:
            return RangeOf<int16_t>();
        case VT_I4:
            return RangeOf<int32_t>();
        case VT_I8:
            return RangeOf<int64_t>();
        case VT_UI1:
            return RangeOf<uint8_t>();
        case VT_UI2:
            return RangeOf<uint16_t>();
        case VT_UI4:
            return RangeOf<uint32_t>();
        case VT_UI8:
            return RangeOf<uint64_t>();
        default:
            return {false, {}, {}};
    }
}

// Typed or pasted text, and a field's name from a file, bounded and escaped for a message.
std::string Quoted(const std::string& text) {
    return QuotedInput(text);
}

const LocaleData& UserLocale() {
    const LocaleData* found = FindLocaleData(LOCALE_USER_DEFAULT);
    return found ? *found : EnglishLocaleData();
}

// Whether typed text has the form the locale gives values of the automation type `vt`;
// types without a locale form (text, truth values) take any text here.
bool HasLocaleForm(std::u16string_view text, VARTYPE vt) {
    if (IsInteger(vt)) {
        return IsStrictNumberText(text, StrictNumberKind::Integer, UserLocale());
    }
    switch (vt) {
        case VT_CY:
            return IsStrictNumberText(text, StrictNumberKind::Currency, UserLocale());
        case VT_R4:
        case VT_R8:
        case VT_DECIMAL:
            return IsStrictNumberText(text, StrictNumberKind::Real, UserLocale());
        case VT_DATE:
            return IsStrictDateText(text, UserLocale());
        default:
            return true;
    }
}

}  // namespace

TField::TField(TADODataSet& dataSet, int index, std::string name, DataTypeEnum type, LONG size,
               LONG attributes, ComPtr<Field> field)
    : dataSet_(dataSet),
      index_(index),
      name_(std::move(name)),
      type_(type),
      size_(size),
      attributes_(attributes),
      field_(std::move(field)) {}

bool TField::IsNumeric() const {
    VARTYPE vt = StorageType(type_);
    return IsInteger(vt) || vt == VT_R4 || vt == VT_R8 || vt == VT_CY || vt == VT_DECIMAL;
}

bool TField::CanEditAsText() const {
    return StorageType(type_) != VT_EMPTY;
}

void TField::CheckCanEditAsText() const {
    if (!CanEditAsText()) {
        throw EDatabaseError("Field " + Quoted(name_) + " cannot be modified");
    }
}

bool TField::Required() const {
    return (attributes_ & (adFldIsNullable | adFldMayBeNull)) == 0 && type_ != adChapter;
}

void TField::CheckHasValue(const OleVariant& value) const {
    if (Required() && (value.IsNull() || value.IsEmpty())) {
        throw EDatabaseError("Field " + Quoted(name_) + " must have a value");
    }
}

TFieldTextKind TField::TextKind() const {
    VARTYPE vt = StorageType(type_);
    if (IsInteger(vt)) {
        return TFieldTextKind::Integer;
    }
    switch (vt) {
        case VT_EMPTY:
            return TFieldTextKind::None;
        case VT_R4:
        case VT_R8:
        case VT_CY:
        case VT_DECIMAL:
            return TFieldTextKind::Number;
        case VT_DATE:
            return TFieldTextKind::DateTime;
        case VT_BOOL:
            return TFieldTextKind::Boolean;
        default:
            return TFieldTextKind::Text;
    }
}

bool TField::LimitedText() const {
    return StorageType(type_) == VT_BSTR && size_ > 0 && !IsLong(type_) &&
           (attributes_ & adFldLong) == 0;
}

int TField::MaxTextLength() const {
    return LimitedText() ? static_cast<int>(size_) : 0;
}

bool TField::AcceptsTyping(std::u16string_view text) const {
    const TFieldTextKind kind = TextKind();
    if (kind != TFieldTextKind::Integer && kind != TFieldTextKind::Number) {
        return true;
    }
    const LocaleData& locale = UserLocale();
    bool digitSeen = false;
    bool decimalSeen = false;
    auto allowed = [&](size_t at, char16_t c) {
        if (c >= u'0' && c <= u'9') {
            digitSeen = true;
            return true;
        }
        if (c == u'+' || c == u'-') {
            return at == 0;
        }
        if (kind != TFieldTextKind::Number) {
            return false;
        }
        if (c == locale.decimal && !decimalSeen) {
            decimalSeen = true;
            return true;
        }
        return c == locale.thousands && digitSeen && !decimalSeen;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (!allowed(i, text[i])) {
            return false;
        }
    }
    return true;
}

OleVariant TField::Value() const {
    return dataSet_.CurrentValue(index_);
}

void TField::SetText(const std::string& text) {
    dataSet_.SetCurrentValue(index_, ValueFromText(text));
}

void TField::SetValue(const OleVariant& value) {
    dataSet_.SetCurrentValue(index_, ValueFrom(value));
}

std::string TField::TextOf(const OleVariant& value) const {
    const VARIANT& v = value.Raw();
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) {
        return {};
    }
    if (v.vt == VT_BSTR) {
        return Utf16ToAnsi(BstrView(v.bstrVal));
    }
    if (v.vt == VT_BOOL) {
        return v.boolVal != VARIANT_FALSE ? "True" : "False";
    }
    if (IsBinary(type_) || (v.vt & VT_ARRAY) != 0) {
        return "(Binary)";
    }
    OleVariant text;
    if (FAILED(VariantChangeTypeEx(text.Ptr(), value.Ptr(), LOCALE_USER_DEFAULT, 0, VT_BSTR))) {
        return {};
    }
    return Utf16ToAnsi(BstrView(text.Raw().bstrVal));
}

OleVariant TField::ValueFromText(const std::string& text) const {
    if (text.empty()) {
        return OleVariant::Null();
    }
    std::u16string wide = AnsiToUtf16(text);
    CheckCanEditAsText();
    const VARTYPE vt = StorageType(type_);
    // The automation conversion alone would take "2,5" as 25 and swap a day and a month.
    if (!HasLocaleForm(wide, vt)) {
        throw EDatabaseError(Quoted(text) + " is not a valid " + KindName(vt) +
                             " value for field " + Quoted(name_));
    }
    return ValueFrom(OleVariant::FromString(std::move(wide)));
}

OleVariant TField::ValueFrom(const OleVariant& value) const {
    if (value.IsEmpty() || value.IsNull()) {
        return OleVariant::Null();
    }
    CheckCanEditAsText();
    VARTYPE vt = StorageType(type_);
    OleVariant converted;
    HRESULT hr = VariantChangeTypeEx(converted.Ptr(), value.Ptr(), LOCALE_USER_DEFAULT, 0, vt);
    if (FAILED(hr)) {
        std::string shown = Quoted(TextOf(value));
        IntegerRange range = IntegerRangeOf(vt);
        if (hr == DISP_E_OVERFLOW && range.known) {
            throw EDatabaseError(shown + " is not a valid value for field " + Quoted(name_) +
                                 ". The allowed range is " + range.low + " to " + range.high);
        }
        if (hr == DISP_E_OVERFLOW) {
            throw EDatabaseError(shown + " is out of range for field " + Quoted(name_));
        }
        throw EDatabaseError(shown + " is not a valid " + KindName(vt) + " value for field " +
                             Quoted(name_));
    }
    if (LimitedText() && SysStringLen(converted.Raw().bstrVal) > static_cast<UINT>(size_)) {
        throw EDatabaseError(Quoted(TextOf(converted)) + " is too long for field " + Quoted(name_) +
                             ": at most " + std::to_string(size_) +
                             (size_ == 1 ? " character" : " characters"));
    }
    return converted;
}
