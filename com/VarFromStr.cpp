// Text to numbers and truth values, by the locale's separators, currency symbol and words.

#include <string_view>

#include "com/Locale.h"
#include "com/NumberParse.h"
#include "com/TextCase.h"
#include "com/Variant.h"

namespace {

// Parses `str` and converts the number with `convert`; `out` is written on success only.
template <class T>
HRESULT ValueFromStr(const OLECHAR* str, LCID lcid, T* out,
                     HRESULT (*convert)(const ParsedNumber&, T*)) {
    // A null out-pointer is rejected before any parsing.
    if (!out) {
        return E_INVALIDARG;
    }
    ParsedNumber number;
    // A parsing failure is returned unchanged, and the converter is never called.
    HRESULT hr = ParseNumberText(str, lcid, &number);
    if (FAILED(hr)) {
        return hr;
    }
    // The converter writes into a local, so a failed conversion such as an overflow leaves the
    // caller's value untouched.
    T value{};
    hr = convert(number, &value);
    if (SUCCEEDED(hr)) {
        *out = value;
    }
    return hr;
}

template <class T>
HRESULT IntegerFromStr(const OLECHAR* str, LCID lcid, T* out) {
    // ParsedToInteger<T> applies the range of T, so the same text can fit a LONG yet overflow a
    // BYTE.
    return ValueFromStr(str, lcid, out, &ParsedToInteger<T>);
}

// Non-integers read the decimal value, "&H" / "&O" patterns included.
template <class T, HRESULT (*Convert)(const DecimalNumber&, T*)>
HRESULT FromDecimal(const ParsedNumber& number, T* out) {
    return Convert(ParsedToDecimal(number), out);
}

}  // namespace

HRESULT VarI1FromStr(const OLECHAR* str, LCID lcid, ULONG, char* out) {
    // Parsing into signed char gives the range -128 to 127 whatever the signedness of char. A null
    // out is passed on as null, so ValueFromStr returns E_INVALIDARG and *out is never written.
    signed char value = 0;
    const HRESULT hr = IntegerFromStr(str, lcid, out ? &value : nullptr);
    if (SUCCEEDED(hr)) {
        *out = static_cast<char>(value);
    }
    return hr;
}

HRESULT VarUI1FromStr(const OLECHAR* str, LCID lcid, ULONG, BYTE* out) {
    return IntegerFromStr(str, lcid, out);
}

HRESULT VarI2FromStr(const OLECHAR* str, LCID lcid, ULONG, SHORT* out) {
    return IntegerFromStr(str, lcid, out);
}

HRESULT VarUI2FromStr(const OLECHAR* str, LCID lcid, ULONG, USHORT* out) {
    return IntegerFromStr(str, lcid, out);
}

HRESULT VarI4FromStr(const OLECHAR* str, LCID lcid, ULONG, LONG* out) {
    return IntegerFromStr(str, lcid, out);
}

HRESULT VarUI4FromStr(const OLECHAR* str, LCID lcid, ULONG, ULONG* out) {
    return IntegerFromStr(str, lcid, out);
}

HRESULT VarI8FromStr(const OLECHAR* str, LCID lcid, ULONG, LONGLONG* out) {
    return IntegerFromStr(str, lcid, out);
}

HRESULT VarUI8FromStr(const OLECHAR* str, LCID lcid, ULONG, ULONGLONG* out) {
    return IntegerFromStr(str, lcid, out);
}

HRESULT VarR4FromStr(const OLECHAR* str, LCID lcid, ULONG, float* out) {
    return ValueFromStr(str, lcid, out, &FromDecimal<float, DecimalToFloat>);
}

HRESULT VarR8FromStr(const OLECHAR* str, LCID lcid, ULONG, double* out) {
    return ValueFromStr(str, lcid, out, &FromDecimal<double, DecimalToDouble>);
}

HRESULT VarCyFromStr(const OLECHAR* str, LCID lcid, ULONG, CY* out) {
    return ValueFromStr(str, lcid, out, &FromDecimal<CY, DecimalToCy>);
}

HRESULT VarDecFromStr(const OLECHAR* str, LCID lcid, ULONG, DECIMAL* out) {
    return ValueFromStr(str, lcid, out, &FromDecimal<DECIMAL, DecimalToDec>);
}

HRESULT VarBoolFromStr(const OLECHAR* str, LCID lcid, ULONG flags, VARIANT_BOOL* out) {
    if (!out) {
        return E_INVALIDARG;
    }
    // An unknown locale is rejected before the words are checked, even for "True".
    const LocaleData* locale = FindLocaleData(lcid);
    if (!locale) {
        return DISP_E_UNKNOWNLCID;
    }
    // Words are compared as they stand: no blanks are trimmed around them.
    const std::u16string_view text = str ? std::u16string_view(str) : std::u16string_view();
    const LocaleData& english = EnglishLocaleData();
    // English words always count, compared without case; "#TRUE#" and "#FALSE#" must match
    // exactly. The locale's own words count only with VAR_LOCALBOOL.
    const bool local = (flags & VAR_LOCALBOOL) != 0;
    if (EqualsIgnoreCase(text, english.trueWord) || text == u"#TRUE#" ||
        (local && EqualsIgnoreCase(text, locale->trueWord))) {
        *out = VARIANT_TRUE;
        return S_OK;
    }
    if (EqualsIgnoreCase(text, english.falseWord) || text == u"#FALSE#" ||
        (local && EqualsIgnoreCase(text, locale->falseWord))) {
        *out = VARIANT_FALSE;
        return S_OK;
    }
    // Anything else is a number, true when it is not zero.
    double value = 0;
    // The number is read with the same locale: "0.0" gives false and "2" gives true. A parsing
    // failure such as a mismatch is returned as it is.
    const HRESULT hr = VarR8FromStr(str, lcid, 0, &value);
    if (FAILED(hr)) {
        return hr;
    }
    *out = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
