// Text to numbers and truth values, by the locale's separators, currency symbol and words.

#include <string_view>

#include "com/Locale.h"
#include "com/NumberParse.h"
#include "com/Variant.h"

namespace {

template <class T>
HRESULT IntegerFromStr(const OLECHAR* str, LCID lcid, T* out) {
    if (!out) {
        return E_INVALIDARG;
    }
    ParsedNumber number;
    HRESULT hr = ParseNumberText(str, lcid, &number);
    if (FAILED(hr)) {
        return hr;
    }
    T value{};
    hr = ParsedToInteger(number, &value);
    if (SUCCEEDED(hr)) {
        *out = value;
    }
    return hr;
}

template <class T>
HRESULT ValueFromStr(const OLECHAR* str, LCID lcid, T* out,
                     HRESULT (*convert)(const DecimalNumber&, T*)) {
    if (!out) {
        return E_INVALIDARG;
    }
    ParsedNumber number;
    HRESULT hr = ParseNumberText(str, lcid, &number);
    if (FAILED(hr)) {
        return hr;
    }
    T value{};
    hr = convert(ParsedToDecimal(number), &value);
    if (SUCCEEDED(hr)) {
        *out = value;
    }
    return hr;
}

OLECHAR FoldCase(OLECHAR c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<OLECHAR>(c + 0x20);
    }
    return c;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

HRESULT VarI1FromStr(const OLECHAR* str, LCID lcid, ULONG, char* out) {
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
    return ValueFromStr(str, lcid, out, &DecimalToFloat);
}

HRESULT VarR8FromStr(const OLECHAR* str, LCID lcid, ULONG, double* out) {
    return ValueFromStr(str, lcid, out, &DecimalToDouble);
}

HRESULT VarCyFromStr(const OLECHAR* str, LCID lcid, ULONG, CY* out) {
    return ValueFromStr(str, lcid, out, &DecimalToCy);
}

HRESULT VarDecFromStr(const OLECHAR* str, LCID lcid, ULONG, DECIMAL* out) {
    return ValueFromStr(str, lcid, out, &DecimalToDec);
}

HRESULT VarBoolFromStr(const OLECHAR* str, LCID lcid, ULONG flags, VARIANT_BOOL* out) {
    if (!out) {
        return E_INVALIDARG;
    }
    const LocaleData* locale = FindLocaleData(lcid);
    if (!locale) {
        return DISP_E_UNKNOWNLCID;
    }
    // Words are compared as they stand: no blanks are trimmed around them.
    const std::u16string_view text = str ? std::u16string_view(str) : std::u16string_view();
    const LocaleData& english = EnglishLocaleData();
    const bool local = (flags & VAR_LOCALBOOL) != 0;
    if (EqualsIgnoringCase(text, english.trueWord) || text == u"#TRUE#" ||
        (local && EqualsIgnoringCase(text, locale->trueWord))) {
        *out = VARIANT_TRUE;
        return S_OK;
    }
    if (EqualsIgnoringCase(text, english.falseWord) || text == u"#FALSE#" ||
        (local && EqualsIgnoringCase(text, locale->falseWord))) {
        *out = VARIANT_FALSE;
        return S_OK;
    }
    // Anything else is a number, true when it is not zero.
    double value = 0;
    const HRESULT hr = VarR8FromStr(str, lcid, 0, &value);
    if (FAILED(hr)) {
        return hr;
    }
    *out = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
