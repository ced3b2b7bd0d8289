/*
 * TField ties one column of a TADODataSet to the automation type its values are stored as, which
 * StorageType derives from the column's data type; editability, numeric alignment, text kind and
 * the text length limit all follow from that one type. Typed text goes ValueFromText, then the
 * locale form check, then ValueFrom, which converts with VariantChangeTypeEx and checks range and
 * length. SetText and SetValue write the result to the data set's current row only after that
 * conversion succeeds. TextOf goes the other way, for display. Every refusal is an EDatabaseError
 * that quotes the text and the field name.
 */
#include "db/Field.h"

#include <cstdint>
#include <limits>

#include "ado/model/DataTypes.h"
#include "base/Exception.h"
#include "base/QuotedInput.h"
#include "base/Text.h"
#include "com/Bstr.h"
#include "com/Locale.h"
#include "com/VarTypes.h"
#include "db/ADODataSet.h"
#include "db/StrictText.h"

namespace {

// The automation type a column's values are stored as (the recordset's own rule); VT_EMPTY
// for columns that take no typed text: binary data, variants and chapters.
VARTYPE StorageType(DataTypeEnum type) {
    const DataTypeInfo* info = FindDataType(type);
    if (info == nullptr) {
        // A data type missing from the table is stored and shown as text.
        return VT_BSTR;
    }
    // Binary types give VT_EMPTY, which is what makes CanEditAsText refuse them.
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

// The row of a storage type; every type StorageType gives has one.
const VarTypeInfo& InfoOf(VARTYPE vt) {
    const VarTypeInfo* info = FindVarType(vt);
    // A vt with no row of its own reads as the text row, so callers that switch on Kind fall to
    // their text or default branches.
    return info != nullptr ? *info : *FindVarType(VT_BSTR);
}

// How the refusal of a text names what the column wanted.
const char* KindName(VARTYPE vt) {
    switch (InfoOf(vt).Kind) {
        case VarKind::Signed:
        case VarKind::Unsigned:
            return "integer";
        case VarKind::Currency:
            return "currency";
        case VarKind::Date:
            return "date and time";
        case VarKind::Boolean:
            return "boolean";
        default:
            // Real and Decimal come here, as does any other kind.
            return "floating point";
    }
}

// Typed or pasted text, and a field's name from a file, bounded and escaped for a message.
std::string Quoted(const std::string& text) {
    return QuotedInput(text);
}

const LocaleData& UserLocale() {
    const LocaleData* found = FindLocaleData(LOCALE_USER_DEFAULT);
    // Falls back to English separators and order when the user locale has no data.
    return found ? *found : EnglishLocaleData();
}

// Whether typed text has the form the locale gives values of the automation type `vt`;
// types without a locale form (text, truth values) take any text here.
bool HasLocaleForm(std::u16string_view text, VARTYPE vt) {
    switch (InfoOf(vt).Kind) {
        case VarKind::Signed:
        case VarKind::Unsigned:
            return IsStrictNumberText(text, StrictNumberKind::Integer, UserLocale());
        case VarKind::Currency:
            return IsStrictNumberText(text, StrictNumberKind::Currency, UserLocale());
        case VarKind::Real:
        case VarKind::Decimal:
            return IsStrictNumberText(text, StrictNumberKind::Real, UserLocale());
        case VarKind::Date:
            return IsStrictDateText(text, UserLocale());
        default:
            // Booleans and text accept any text here; the automation conversion in ValueFrom
            // decides later.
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
    // Decided by the storage type's row, so a data type missing from the table (stored as text) is
    // not numeric.
    return InfoOf(StorageType(type_)).IsNumber();
}

bool TField::CanEditAsText() const {
    // StorageType gives VT_EMPTY only for binary types.
    return StorageType(type_) != VT_EMPTY;
}

void TField::CheckCanEditAsText() const {
    if (!CanEditAsText()) {
        throw EDatabaseError("Field " + Quoted(name_) + " cannot be modified");
    }
}

bool TField::Required() const {
    // Required only when neither nullable flag is set; a chapter column is never required. For
    // example, a column with adFldMayBeNull set is not required.
    return (attributes_ & (adFldIsNullable | adFldMayBeNull)) == 0 && type_ != adChapter;
}

void TField::CheckHasValue(const OleVariant& value) const {
    // Null and empty both count as no value.
    if (Required() && (value.IsNull() || value.IsEmpty())) {
        throw EDatabaseError("Field " + Quoted(name_) + " must have a value");
    }
}

TFieldTextKind TField::TextKind() const {
    // A binary column's VT_EMPTY storage gives None.
    switch (InfoOf(StorageType(type_)).Kind) {
        case VarKind::Empty:
            return TFieldTextKind::None;
        case VarKind::Signed:
        case VarKind::Unsigned:
            return TFieldTextKind::Integer;
        case VarKind::Real:
        case VarKind::Currency:
        case VarKind::Decimal:
            return TFieldTextKind::Number;
        case VarKind::Date:
            return TFieldTextKind::DateTime;
        case VarKind::Boolean:
            return TFieldTextKind::Boolean;
        default:
            return TFieldTextKind::Text;
    }
}

bool TField::LimitedText() const {
    // Limited only when values are stored as text, the size is positive, and neither the data type
    // nor the attributes mark the column long. An adVarWChar of size 10 is limited to 10; size 0
    // means no limit.
    return StorageType(type_) == VT_BSTR && size_ > 0 && !IsLong(type_) &&
           (attributes_ & adFldLong) == 0;
}

int TField::MaxTextLength() const {
    return LimitedText() ? static_cast<int>(size_) : 0;
}

bool TField::AcceptsTyping(std::u16string_view text) const {
    const TFieldTextKind kind = TextKind();
    // Only integer and number columns are filtered key by key; other kinds are checked when the
    // text is written.
    if (kind != TFieldTextKind::Integer && kind != TFieldTextKind::Number) {
        return true;
    }
    const LocaleData& locale = UserLocale();
    bool digitSeen = false;
    bool decimalSeen = false;
    // The flags carry across characters, so order matters. With '.' as decimal and ',' as
    // grouping, "1,234.5" passes, ",1" fails (no digit yet), "1.2,3" fails (grouping after the
    // decimal) and "1.2.3" fails (a second decimal).
    auto allowed = [&](size_t at, char16_t c) {
        if (c >= u'0' && c <= u'9') {
            digitSeen = true;
            return true;
        }
        if (c == u'+' || c == u'-') {
            // A sign only as the first character, so "+" alone passes while it is being typed, and
            // "5-" fails.
            return at == 0;
        }
        if (kind != TFieldTextKind::Number) {
            return false;
        }
        if (c == locale.decimal && !decimalSeen) {
            decimalSeen = true;
            return true;
        }
        // Grouping is not counted here; "1,,2" passes while typing and is judged by the locale
        // form check when written.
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
    // The data set decides whether this is the stored row or the edit buffer.
    return dataSet_.CurrentValue(index_);
}

void TField::SetText(const std::string& text) {
    // The text is converted before the data set is touched, so a refusal leaves the row buffer as
    // it was.
    dataSet_.SetCurrentValue(index_, ValueFromText(text));
}

void TField::SetValue(const OleVariant& value) {
    dataSet_.SetCurrentValue(index_, ValueFrom(value));
}

std::string TField::TextOf(const OleVariant& value) const {
    const VARIANT& v = value.Raw();
    // Null and empty both show as "".
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) {
        return {};
    }
    if (v.vt == VT_BSTR) {
        return Utf16ToAnsi(BstrView(v.bstrVal));
    }
    if (v.vt == VT_BOOL) {
        // Any value other than VARIANT_FALSE shows as "True".
        return v.boolVal != VARIANT_FALSE ? "True" : "False";
    }
    // Binary columns and arrays show a placeholder and are never converted.
    if (IsBinary(type_) || (v.vt & VT_ARRAY) != 0) {
        return "(Binary)";
    }
    OleVariant text;
    // A value that cannot become text in the user locale shows as "" rather than raising.
    if (FAILED(VariantChangeTypeEx(text.Ptr(), value.Ptr(), LOCALE_USER_DEFAULT, 0, VT_BSTR))) {
        return {};
    }
    return Utf16ToAnsi(BstrView(text.Raw().bstrVal));
}

OleVariant TField::ValueFromText(const std::string& text) const {
    // Empty text stands for null and is returned before any check of the column.
    if (text.empty()) {
        return OleVariant::Null();
    }
    // Widened first because the form check and FromString take UTF-16.
    std::u16string wide = AnsiToUtf16(text);
    CheckCanEditAsText();
    const VARTYPE vt = StorageType(type_);
    // The automation conversion alone would take "2,5" as 25 and swap a day and a month.
    if (!HasLocaleForm(wide, vt)) {
        throw EDatabaseError(Quoted(text) + " is not a valid " + KindName(vt) +
                             " value for field " + Quoted(name_));
    }
    // Text that passed the form check still goes through ValueFrom for conversion, range and
    // length.
    return ValueFrom(OleVariant::FromString(std::move(wide)));
}

OleVariant TField::ValueFrom(const OleVariant& value) const {
    // Null and empty pass through as null unchecked; whether the column needs a value is
    // CheckHasValue's concern.
    if (value.IsEmpty() || value.IsNull()) {
        return OleVariant::Null();
    }
    CheckCanEditAsText();
    VARTYPE vt = StorageType(type_);
    OleVariant converted;
    HRESULT hr = VariantChangeTypeEx(converted.Ptr(), value.Ptr(), LOCALE_USER_DEFAULT, 0, vt);
    if (FAILED(hr)) {
        std::string shown = Quoted(TextOf(value));
        const VarTypeInfo& info = InfoOf(vt);
        // An integer overflow names the type's range. For example, "300" into a byte column gives
        // "The allowed range is 0 to 255".
        if (hr == DISP_E_OVERFLOW && info.IsInteger()) {
            throw EDatabaseError(shown + " is not a valid value for field " + Quoted(name_) +
                                 ". The allowed range is " + std::to_string(info.Min()) + " to " +
                                 std::to_string(info.Max()));
        }
        // Overflow of a non-integer type has no range to show.
        if (hr == DISP_E_OVERFLOW) {
            throw EDatabaseError(shown + " is out of range for field " + Quoted(name_));
        }
        // Any other conversion failure is named by the kind the column wanted.
        throw EDatabaseError(shown + " is not a valid " + KindName(vt) + " value for field " +
                             Quoted(name_));
    }
    // Length is counted in UTF-16 units of the converted string, as MaxTextLength reports it. With
    // size 10, an 11-unit text is refused as "at most 10 characters"; size 1 gives the singular
    // "character".
    if (LimitedText() && SysStringLen(converted.Raw().bstrVal) > static_cast<UINT>(size_)) {
        throw EDatabaseError(Quoted(TextOf(converted)) + " is too long for field " + Quoted(name_) +
                             ": at most " + std::to_string(size_) +
                             (size_ == 1 ? " character" : " characters"));
    }
    return converted;
}
