// Numbers and truth values to text, as VariantChangeType(Ex) and the VarBstrFrom*
// functions give them.

#include <charconv>
#include <cmath>
#include <string>

#include "com/Bstr.h"
#include "com/Locale.h"
#include "com/NumberParse.h"
#include "com/Variant.h"

namespace {

// On failure *out is left as it was; on success the new string goes to the caller through *out.
HRESULT StoreText(std::u16string_view text, BSTR* out) {
    BSTR bstr = SysAllocStringFrom(text);
    if (!bstr) {
        return E_OUTOFMEMORY;
    }
    *out = bstr;
    return S_OK;
}

// A real in the platform's general form: `significant` digits, trailing zeros dropped,
// exponent form ("1E+15", "1E-05") from 10^significant and below 10^-4. The locale's
// decimal separator replaces the point in plain notation only; the exponent form keeps
// the point, as the platform prints it.
template <class Real>
std::u16string RealToText(Real value, int significant, OLECHAR decimal) {
    // -0.0 compares equal to 0, so it prints as "0", not "-0".
    if (value == 0) {
        return u"0";  // negative zero included
    }
    char buffer[64];
    // The general format with a precision drops trailing zeros, so 0.1 + 0.2 at 15 digits gives
    // "0.3".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, significant);
    const std::string_view written(buffer, static_cast<size_t>(result.ptr - buffer));
    // Only the exponent form holds an 'e'. "inf" and "nan" hold none, and their letters come out
    // as "INF" and "NAN".
    const bool exponentForm = written.find('e') != written.npos;
    std::u16string text;
    for (char c : written) {
        // With ',' as the separator, 1.5 becomes "1,5".
        if (c == '.' && !exponentForm) {
            text += decimal;
        } else if (c >= 'a' && c <= 'z') {
            text += static_cast<OLECHAR>(c - 'a' + 'A');
        } else {
            text += static_cast<OLECHAR>(c);
        }
    }
    return text;
}

}  // namespace

HRESULT VarBstrFromR8(double value, LCID lcid, ULONG, BSTR* out) {
    if (!out) {
        return E_INVALIDARG;
    }
    const LocaleData* locale = FindLocaleData(lcid);
    if (!locale) {
        return DISP_E_UNKNOWNLCID;
    }
    // A double gets 15 significant digits, and a float below gets 7.
    return StoreText(RealToText(value, 15, locale->decimal), out);
}

HRESULT VarBstrFromR4(float value, LCID lcid, ULONG, BSTR* out) {
    if (!out) {
        return E_INVALIDARG;
    }
    const LocaleData* locale = FindLocaleData(lcid);
    if (!locale) {
        return DISP_E_UNKNOWNLCID;
    }
    return StoreText(RealToText(value, 7, locale->decimal), out);
}

HRESULT VarBstrFromCy(CY value, LCID lcid, ULONG, BSTR* out) {
    if (!out) {
        return E_INVALIDARG;
    }
    const LocaleData* locale = FindLocaleData(lcid);
    if (!locale) {
        return DISP_E_UNKNOWNLCID;
    }
    // Currency goes through DecimalNumber, so it prints with the same rules and separator as a
    // DECIMAL.
    return StoreText(DecimalToText(DecimalFromCy(value), locale->decimal), out);
}

HRESULT VarBstrFromDec(const DECIMAL* value, LCID lcid, ULONG, BSTR* out) {
    if (!out || !value) {
        return E_INVALIDARG;
    }
    const LocaleData* locale = FindLocaleData(lcid);
    if (!locale) {
        return DISP_E_UNKNOWNLCID;
    }
    DecimalNumber number;
    // A DECIMAL that DecimalFromDec refuses returns that error unchanged and writes nothing to
    // *out.
    const HRESULT hr = DecimalFromDec(*value, &number);
    if (FAILED(hr)) {
        return hr;
    }
    return StoreText(DecimalToText(number, locale->decimal), out);
}

HRESULT VarBstrFromBool(VARIANT_BOOL value, LCID lcid, ULONG flags, BSTR* out) {
    if (!out) {
        return E_INVALIDARG;
    }
    const LocaleData* locale = FindLocaleData(lcid);
    if (!locale) {
        return DISP_E_UNKNOWNLCID;
    }
    // Without VAR_LOCALBOOL the English words are used whatever lcid is, though lcid must still be
    // a known locale.
    const LocaleData& words = (flags & VAR_LOCALBOOL) ? *locale : EnglishLocaleData();
    // Any non-zero value counts as true, not only VARIANT_TRUE.
    const bool truth = value != VARIANT_FALSE;
    // On/off is tested before yes/no, so it wins when both flags are set. With neither flag, the
    // true and false words are used.
    if (flags & VAR_BOOLONOFF) {
        return StoreText(truth ? words.onWord : words.offWord, out);
    }
    if (flags & VAR_BOOLYESNO) {
        return StoreText(truth ? words.yesWord : words.noWord, out);
    }
    return StoreText(truth ? words.trueWord : words.falseWord, out);
}
