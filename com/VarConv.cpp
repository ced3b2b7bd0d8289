// The program-side readings of automation values, raising errors instead of statuses.

#include "com/VarConv.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "base/Exception.h"
#include "base/Text.h"
#include "com/VarTypes.h"
#include "com/Variant.h"

namespace {

// The message names the source type by VarTypeAsText, so a by-reference or array value is reported
// with its "ByRef " / "Array " prefix.
[[noreturn]] void RaiseCastError(VARTYPE from, const char* target) {
    throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(from) +
                                ") into type (" + target + ")");
}

[[noreturn]] void RaiseOverflowError(VARTYPE from, const char* target) {
    throw EVariantOverflowError("Overflow while converting variant of type (" +
                                VarTypeAsText(from) + ") into type (" + target + ")");
}

// Only DISP_E_OVERFLOW becomes the overflow error. Every other failing status, whether a type
// mismatch, an unknown locale or anything else, becomes the cast error.
[[noreturn]] void RaiseFor(HRESULT hr, VARTYPE from, const char* target) {
    if (hr == DISP_E_OVERFLOW) {
        RaiseOverflowError(from, target);
    }
    RaiseCastError(from, target);
}

// The value `v` holds, a reference followed; the cast error into `target` when the
// reference cannot be followed.
OleVariant Dereferenced(const OleVariant& v, const char* target) {
    // A value held directly is returned as a copy. A by-reference value is copied through
    // VariantCopyInd, so the callers' switches see the type it points to.
    if (!(v.Type() & VT_BYREF)) {
        return v;
    }
    OleVariant value;
    const HRESULT hr = VariantCopyInd(value.Ptr(), v.Ptr());
    if (FAILED(hr)) {
        // The error names the reference's own type, so it reads "ByRef …" rather than the type of
        // the target.
        RaiseCastError(v.Type(), target);
    }
    return value;
}

// The value converted by VariantChangeTypeEx in the user's default locale.
OleVariant Converted(const OleVariant& v, VARTYPE vt, const char* target) {
    OleVariant result;
    // Conversion follows the user's default locale with no flags, so text such as "1,5" is read
    // with that locale's separators.
    const HRESULT hr = VariantChangeTypeEx(result.Ptr(), v.Ptr(), LOCALE_USER_DEFAULT, 0, vt);
    if (FAILED(hr)) {
        RaiseFor(hr, v.Type(), target);
    }
    return result;
}

// A Pascal-style integer: blanks before it, an optional sign, then decimal digits or "$" /
// "0x" / "0X" and hexadecimal digits; hexadecimal up to 32 bits reads as two's complement.
// Nothing when the text is not one; DISP_E_OVERFLOW beyond 32 bits.
std::optional<HRESULT> PascalInteger(std::u16string_view text, LONG* out) {
    // Only plain spaces are skipped, not tabs. Any trailing blank fails the digit loop below and
    // makes the text "not a number".
    size_t i = 0;
    while (i < text.size() && text[i] == u' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' &&
               (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, or a sign or prefix with no digits after it ("-", "$", "0x"), is not a number.
    if (i == text.size()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const OLECHAR c = text[i];
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // The flag stays set once any prefix of the digits passes 32 bits. Any later wrap of the
        // 64-bit accumulator therefore cannot hide the overflow.
        overflow = overflow || value > 0xFFFFFFFFu;
    }
    if (overflow) {
        return DISP_E_OVERFLOW;
    }
    int64_t result = 0;
    if (base == 16) {
        // Hexadecimal is taken as a 32-bit pattern, so "$FFFFFFFF" reads -1 and "-$FFFFFFFF" reads
        // 1.
        result = static_cast<int32_t>(static_cast<uint32_t>(value));
    } else {
        result = static_cast<int64_t>(value);
    }
    result = negative ? -result : result;
    // Decimal text is range-checked after the sign. "-2147483648" gives 2147483648 negated, which
    // fits; "2147483648" does not fit and overflows.
    if (result < INT32_MIN || result > INT32_MAX) {
        return DISP_E_OVERFLOW;
    }
    *out = static_cast<LONG>(result);
    return S_OK;
}

LONG TextToInteger(BSTR text) {
    LONG value = 0;
    // The locale reading comes first. Only a type mismatch falls through to the other readings, so
    // an overflowing number raises at once instead of being retried.
    HRESULT hr = VarI4FromStr(text, LOCALE_USER_DEFAULT, 0, &value);
    if (SUCCEEDED(hr)) {
        return value;
    }
    if (hr != DISP_E_TYPEMISMATCH) {
        RaiseFor(hr, VT_BSTR, "Integer");
    }
    // Reached only after a type mismatch. Forms such as "$1F" (31) or "0x10" (16) are read here,
    // and an overflow found here still raises.
    if (const auto pascal = PascalInteger(BstrView(text), &value)) {
        if (FAILED(*pascal)) {
            RaiseFor(*pascal, VT_BSTR, "Integer");
        }
        return value;
    }
    // Last, the text is read as a truth word or number. True gives 1 here, while a Boolean variant
    // gives -1 in VarToInteger.
    VARIANT_BOOL truth = VARIANT_FALSE;
    hr = VarBoolFromStr(text, LOCALE_USER_DEFAULT, 0, &truth);
    if (FAILED(hr)) {
        RaiseFor(hr, VT_BSTR, "Integer");
    }
    return truth ? 1 : 0;
}

}  // namespace

bool VarToBoolean(const OleVariant& value) {
    // A Boolean skips conversion. Any non-zero boolVal, not only VARIANT_TRUE, counts as true.
    const OleVariant v = Dereferenced(value, "Boolean");
    if (v.Type() == VT_BOOL) {
        return v.Raw().boolVal != VARIANT_FALSE;
    }
    return Converted(v, VT_BOOL, "Boolean").Raw().boolVal != VARIANT_FALSE;
}

OleVariant VarNegate(const OleVariant& value) {
    const OleVariant v = Dereferenced(value, "Integer");
    const VARIANT& raw = v.Raw();
    switch (v.Type()) {
        case VT_EMPTY:
            // Empty negates like an all-zero Integer: the complement of 0 is -1.
            return OleVariant::FromI4(-1);
        case VT_NULL:
            return OleVariant::Null();
        case VT_BOOL:
            // The result is a fresh Boolean, so a non-standard true value such as 1 becomes false.
            return OleVariant::FromBool(raw.boolVal == VARIANT_FALSE);
        default:
            break;
    }
    if (IsIntegerVarType(v.Type())) {
        // Every bit of the value's own width, kept in its own type.
        VARIANT negated = raw;
        // All 64 bits of the union are complemented while the type tag stays. The value's own
        // width therefore reads its complement: a VT_UI1 of 5 becomes 250.
        negated.ullVal = ~raw.ullVal;
        return OleVariant::Attach(negated);
    }
    OleVariant result;
    // Every other type goes to VarNot, whose result is written into an emptied variant.
    const HRESULT hr = VarNot(v.Ptr(), result.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        RaiseFor(hr, v.Type(), "Integer");
    }
    return result;
}

std::string VarToAnsiString(const OleVariant& value) {
    const OleVariant v = Dereferenced(value, "String");
    switch (v.Type()) {
        case VT_BSTR:
            // Text is narrowed from UTF-16 to the system code page, so characters the code page
            // lacks depend on Utf16ToAnsi.
            return Utf16ToAnsi(BstrView(v.Raw().bstrVal));
        case VT_EMPTY:
            return {};
        case VT_BOOL:
            // Booleans give fixed English words, not the locale's words that VariantChangeTypeEx
            // would produce.
            return v.Raw().boolVal != VARIANT_FALSE ? "True" : "False";
        default:
            return Utf16ToAnsi(BstrView(Converted(v, VT_BSTR, "String").Raw().bstrVal));
    }
}

LONG VarToInteger(const OleVariant& value) {
    const OleVariant v = Dereferenced(value, "Integer");
    switch (v.Type()) {
        case VT_EMPTY:
            return 0;
        case VT_BOOL:
            // A true Boolean is -1, the all-bits-set Pascal-style reading.
            return v.Raw().boolVal != VARIANT_FALSE ? -1 : 0;
        case VT_BSTR:
            return TextToInteger(v.Raw().bstrVal);
        case VT_UI4:
        case VT_UINT:
            // A Pascal-style program reads a LongWord by its value, not its bit pattern.
            if (v.Raw().ulVal > 0x7FFFFFFFu) {
                // For example, 0x80000000 raises the overflow error instead of becoming
                // -2147483648.
                RaiseOverflowError(v.Type(), "Integer");
            }
            return static_cast<LONG>(v.Raw().ulVal);
        default:
            // Null, errors and other types the conversion rejects end here as the cast error into
            // "Integer".
            return Converted(v, VT_I4, "Integer").Raw().lVal;
    }
}

std::string VarTypeAsText(VARTYPE vt) {
    // Flag bits are masked off for the lookup and then added back as prefixes, "ByRef " outermost.
    // VT_BYREF|VT_ARRAY|VT_I2 becomes "ByRef Array Smallint".
    const VARTYPE base = vt & VT_TYPEMASK;
    const VarTypeInfo* info = FindVarType(base);
    std::string name = info != nullptr ? info->Name : "";
    if (name.empty()) {
        char buffer[8];
        // An unnamed base type prints as "$" and four upper-case hexadecimal digits, for example
        // "$0048". The buffer holds those six characters and the terminator.
        std::snprintf(buffer, sizeof buffer, "$%.4X", static_cast<unsigned>(base));
        name = buffer;
    }
    if (vt & VT_ARRAY) {
        name = "Array " + name;
    }
    if (vt & VT_BYREF) {
        name = "ByRef " + name;
    }
    return name;
}

void VarInvalidOp() {
    throw EVariantError("Invalid variant operation");
}
