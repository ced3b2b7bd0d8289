// VariantChangeType(Ex): every conversion between the value types of this runtime.
//
// A source is first reduced to its numeric view (an integer, a real, currency or a
// decimal), text or an interface; each target then has one rule for each view. Text is read
// and written by the locale; Null converts to nothing but Null, Empty to zero, false and "".

#include <cfloat>
#include <cmath>
#include <string>
#include <type_traits>

#include "com/Bstr.h"
#include "com/Locale.h"
#include "com/NumberParse.h"
#include "com/VarTypes.h"
#include "com/Variant.h"

namespace {

// Only the fields that match `kind` are meaningful. An integer is kept as a sign and a magnitude,
// so the whole range of both int64_t and uint64_t fits one shape.
struct Numeric {
    enum Kind { Integer, Real, Currency, Decimal } kind = Integer;
    bool negative = false;
    uint64_t magnitude = 0;  // Integer
    double real = 0;         // Real
    int significant = 15;    // digits a Real carries: 7 for a float
    CY cy{};
    DECIMAL dec{};
};

Numeric FromSigned(int64_t value) {
    Numeric n;
    n.negative = value < 0;
    // Negating in unsigned arithmetic keeps the lowest value defined: -9223372036854775808 gives
    // the magnitude 9223372036854775808, which int64_t negation could not hold.
    n.magnitude = n.negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return n;
}

Numeric FromUnsigned(uint64_t value) {
    Numeric n;
    n.magnitude = value;
    return n;
}

Numeric FromReal(double value, int significant) {
    Numeric n;
    n.kind = Numeric::Real;
    n.real = value;
    n.significant = significant;
    return n;
}

// The numeric view of a value; DISP_E_TYPEMISMATCH for text, errors and interfaces.
HRESULT NumericOf(const VARIANT& v, Numeric* out) {
    // Integer types are read at the width their table row gives, so a VT_UI1 holding 200 has
    // magnitude 200 and is not negative, while a VT_I1 with the same byte reads as -56.
    if (const VarTypeInfo* info = FindVarType(v.vt); info != nullptr && info->IsInteger()) {
        *out = VisitInteger(*info, [&](auto zero) {
            const auto value = IntegerIn<decltype(zero)>(v);
            if constexpr (std::is_signed_v<decltype(zero)>) {
                return FromSigned(value);
            } else {
                return FromUnsigned(value);
            }
        });
        return S_OK;
    }
    switch (v.vt) {
        case VT_EMPTY:
            *out = FromSigned(0);
            return S_OK;
        // A Boolean reads as a signed number, so VARIANT_TRUE (-1) is negative with magnitude 1.
        case VT_BOOL:
            *out = FromSigned(v.boolVal);
            return S_OK;
        case VT_R4:
            *out = FromReal(v.fltVal, 7);
            return S_OK;
        // A date reads as its day count, with the 15 digits of a double.
        case VT_R8:
        case VT_DATE:
            *out = FromReal(v.dblVal, 15);
            return S_OK;
        case VT_CY:
            out->kind = Numeric::Currency;
            out->cy = v.cyVal;
            return S_OK;
        case VT_DECIMAL:
            out->kind = Numeric::Decimal;
            out->dec = v.decVal;
            return S_OK;
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

// The exact decimal form of any view; the real and decimal forms go through helpers that may fail,
// and their HRESULT is passed on.
HRESULT DecimalOf(const Numeric& n, DecimalNumber* out) {
    switch (n.kind) {
        case Numeric::Integer:
            *out = DecimalFromInteger(n.negative, n.magnitude);
            return S_OK;
        case Numeric::Real:
            return DecimalFromReal(n.real, n.significant, out);
        case Numeric::Currency:
            *out = DecimalFromCy(n.cy);
            return S_OK;
        case Numeric::Decimal:
            return DecimalFromDec(n.dec, out);
    }
    return E_UNEXPECTED;
}

// True for VT_I4, VT_UI4, VT_INT and VT_UINT, the integer rows of size 4.
bool Is32BitInteger(VARTYPE vt) {
    const VarTypeInfo* info = FindVarType(vt);
    return info != nullptr && info->IsInteger() && info->Size == 4;
}

// `wrap`: take the low bits instead of checking the range, as the platform does for a
// Boolean (-1 becomes 255 as a byte) and between the signed and unsigned 32-bit types.
template <class T>
HRESULT NumericToInteger(const Numeric& n, bool wrap, T* out) {
    switch (n.kind) {
        case Numeric::Integer:
            if (wrap) {
                *out = IntegerFromPattern<T>(n.negative ? 0 - n.magnitude : n.magnitude);
                return S_OK;
            }
            return IntegerToInteger(n.negative, n.magnitude, out);
        case Numeric::Real:
            return RealToInteger(n.real, out);
        case Numeric::Currency:
            // Currency goes through its exact decimal form, so its rounding is that of
            // DecimalToInteger and not of a floating-point value.
            return DecimalToInteger(DecimalFromCy(n.cy), out);
        case Numeric::Decimal: {
            DecimalNumber number;
            const HRESULT hr = DecimalFromDec(n.dec, &number);
            return FAILED(hr) ? hr : DecimalToInteger(number, out);
        }
    }
    return E_UNEXPECTED;
}

template <class T>
HRESULT ToInteger(const VARIANT& v, LCID lcid, VARTYPE vt, T* out) {
    // Text is parsed once by the locale and then fitted to T, rather than through the Var*FromStr
    // functions.
    if (v.vt == VT_BSTR) {
        ParsedNumber number;
        const HRESULT hr = ParseNumberText(v.bstrVal, lcid, &number);
        return FAILED(hr) ? hr : ParsedToInteger(number, out);
    }
    Numeric n;
    const HRESULT hr = NumericOf(v, &n);
    // Wrapping applies to a Boolean source or between two 32-bit integer types: VT_I4 -1 to VT_UI4
    // gives 4294967295, but VT_I2 -1 to VT_UI2 or VT_I4 -1 to VT_UI8 is range checked.
    const bool wrap = v.vt == VT_BOOL || (Is32BitInteger(v.vt) && Is32BitInteger(vt));
    return FAILED(hr) ? hr : NumericToInteger(n, wrap, out);
}

HRESULT ToDouble(const VARIANT& v, LCID lcid, double* out) {
    if (v.vt == VT_BSTR) {
        return VarR8FromStr(v.bstrVal, lcid, 0, out);
    }
    Numeric n;
    HRESULT hr = NumericOf(v, &n);
    if (FAILED(hr)) {
        return hr;
    }
    // A real passes through unchanged, so a float widens exactly; every other view goes through
    // its exact decimal form.
    if (n.kind == Numeric::Real) {
        *out = n.real;
        return S_OK;
    }
    DecimalNumber number;
    hr = DecimalOf(n, &number);
    return FAILED(hr) ? hr : DecimalToDouble(number, out);
}

HRESULT ToFloat(const VARIANT& v, LCID lcid, float* out) {
    if (v.vt == VT_BSTR) {
        return VarR4FromStr(v.bstrVal, lcid, 0, out);
    }
    Numeric n;
    HRESULT hr = NumericOf(v, &n);
    if (FAILED(hr)) {
        return hr;
    }
    if (n.kind == Numeric::Real) {
        const float value = static_cast<float>(n.real);
        // A finite double beyond the float range, such as 1e300, becomes infinity in the cast and
        // is reported as overflow; an infinity already in the source passes through.
        if (std::isinf(value) && !std::isinf(n.real)) {
            return DISP_E_OVERFLOW;
        }
        *out = value;
        return S_OK;
    }
    DecimalNumber number;
    hr = DecimalOf(n, &number);
    return FAILED(hr) ? hr : DecimalToFloat(number, out);
}

HRESULT ToCy(const VARIANT& v, LCID lcid, CY* out) {
    if (v.vt == VT_BSTR) {
        return VarCyFromStr(v.bstrVal, lcid, 0, out);
    }
    Numeric n;
    HRESULT hr = NumericOf(v, &n);
    if (FAILED(hr)) {
        return hr;
    }
    if (n.kind == Numeric::Real) {
        // Currency is a 64-bit count of ten-thousandths: 1.5 becomes 15000, rounded and range
        // checked by RealToInteger.
        return RealToInteger(n.real * 10000.0, &out->int64);
    }
    DecimalNumber number;
    hr = DecimalOf(n, &number);
    return FAILED(hr) ? hr : DecimalToCy(number, out);
}

HRESULT ToDec(const VARIANT& v, LCID lcid, DECIMAL* out) {
    if (v.vt == VT_BSTR) {
        return VarDecFromStr(v.bstrVal, lcid, 0, out);
    }
    Numeric n;
    HRESULT hr = NumericOf(v, &n);
    if (FAILED(hr)) {
        return hr;
    }
    // Unlike the other targets, a real is not passed through here; every view goes through the
    // exact decimal form.
    DecimalNumber number;
    hr = DecimalOf(n, &number);
    return FAILED(hr) ? hr : DecimalToDec(number, out);
}

HRESULT ToDate(const VARIANT& v, LCID lcid, DATE* out) {
    if (v.vt == VT_BSTR) {
        return VarDateFromStr(v.bstrVal, lcid, 0, out);
    }
    double value = 0;
    const HRESULT hr = ToDouble(v, lcid, &value);
    if (FAILED(hr)) {
        return hr;
    }
    // The days from 1 January 100 to 31 December 9999.
    if (!(value > -657435.0 && value < 2958466.0)) {
        return DISP_E_OVERFLOW;
    }
    *out = value;
    return S_OK;
}

HRESULT ToBool(const VARIANT& v, LCID lcid, USHORT flags, VARIANT_BOOL* out) {
    if (v.vt == VT_BSTR) {
        // The variant flag VARIANT_LOCALBOOL is translated to the text flag VAR_LOCALBOOL; no
        // other flag reaches the parser.
        return VarBoolFromStr(v.bstrVal, lcid, (flags & VARIANT_LOCALBOOL) ? VAR_LOCALBOOL : 0,
                              out);
    }
    Numeric n;
    const HRESULT hr = NumericOf(v, &n);
    if (FAILED(hr)) {
        return hr;
    }
    bool truth = false;
    switch (n.kind) {
        case Numeric::Integer:
            truth = n.magnitude != 0;
            break;
        case Numeric::Real:
            truth = n.real != 0;
            break;
        case Numeric::Currency:
            truth = n.cy.int64 != 0;
            break;
        case Numeric::Decimal:
            // Only the mantissa is tested, so a decimal zero is false whatever its sign or scale.
            truth = n.dec.Hi32 != 0 || n.dec.Lo64 != 0;
            break;
    }
    *out = truth ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Leaves `out` untouched when the allocation fails.
HRESULT StoreText(std::u16string_view text, BSTR* out) {
    BSTR bstr = SysAllocStringFrom(text);
    if (!bstr) {
        return E_OUTOFMEMORY;
    }
    *out = bstr;
    return S_OK;
}

HRESULT ToBstr(const VARIANT& v, LCID lcid, USHORT flags, BSTR* out) {
    switch (v.vt) {
        case VT_BSTR:
            return StoreText(BstrView(v.bstrVal), out);
        case VT_BOOL:
            if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) {
                return VarBstrFromBool(v.boolVal, lcid,
                                       (flags & VARIANT_LOCALBOOL) ? VAR_LOCALBOOL : 0, out);
            }
            // Without a word flag a Boolean falls through to the numeric path and prints as "-1"
            // or "0".
            break;
        case VT_R4:
            return VarBstrFromR4(v.fltVal, lcid, 0, out);
        case VT_R8:
            return VarBstrFromR8(v.dblVal, lcid, 0, out);
        case VT_DATE:
            return VarBstrFromDate(v.date, lcid, 0, out);
        case VT_CY:
            return VarBstrFromCy(v.cyVal, lcid, 0, out);
        case VT_DECIMAL:
            return VarBstrFromDec(&v.decVal, lcid, 0, out);
        default:
            break;
    }
    // Integers, Booleans as numbers and Empty (as "") print without the locale.
    if (v.vt == VT_EMPTY) {
        return StoreText(u"", out);
    }
    Numeric n;
    const HRESULT hr = NumericOf(v, &n);
    if (FAILED(hr)) {
        return hr;
    }
    // An integer has no fraction, so the fixed '.' separator never shows.
    return StoreText(DecimalToText(DecimalFromInteger(n.negative, n.magnitude), u'.'), out);
}

// An interface of the value: an IUnknown or IDispatch asked of the object (a nil
// reference stays nil). E_NOINTERFACE reads as a type mismatch.
HRESULT ToInterface(const VARIANT& v, VARTYPE vt, VARIANT* result) {
    if (v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN) {
        return DISP_E_TYPEMISMATCH;
    }
    void* object = nullptr;
    // QueryInterface hands back its own reference, which `result` then owns; the source keeps its
    // reference. A nil source gives a nil reference of the target type.
    if (v.punkVal) {
        const IID& iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
        if (FAILED(v.punkVal->QueryInterface(iid, &object)) || !object) {
            return DISP_E_TYPEMISMATCH;
        }
    }
    result->vt = vt;
    result->punkVal = static_cast<IUnknown*>(object);
    return S_OK;
}

// The object's value: its default member (DISPID_VALUE) read as a property.
// DISP_E_TYPEMISMATCH for a nil object, one without a default member, or one that fails.
HRESULT DispatchValue(IDispatch* object, LCID lcid, VARIANT* value) {
    if (!object) {
        return DISP_E_TYPEMISMATCH;
    }
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO exception{};
    UINT argumentError = 0;
    VariantInit(value);
    const HRESULT hr = object->Invoke(DISPID_VALUE, GUID_NULL, lcid, DISPATCH_PROPERTYGET, &none,
                                      value, &exception, &argumentError);
    // Invoke may fill these strings; they are unused, so they are freed on success and failure
    // alike.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (FAILED(hr)) {
        VariantClear(value);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// Converts `v` (not by reference) into the empty `result`.
HRESULT Coerce(const VARIANT& v, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* result) {
    // The order of these tests matters: a copy first, so Null to Null and an object to its own
    // type copy; then Null refuses every other target; then targets without a value; interface
    // targets are checked before any default-member read, so Dispatch to Unknown is a
    // QueryInterface.
    if (vt == VT_VARIANT || v.vt == vt) {
        return VariantCopy(result, &v);
    }
    if (v.vt == VT_NULL) {
        return DISP_E_TYPEMISMATCH;
    }
    if (vt == VT_EMPTY || vt == VT_NULL) {
        result->vt = vt;
        return S_OK;
    }
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        return ToInterface(v, vt, result);
    }
    if (v.vt == VT_DISPATCH) {
        if (flags & VARIANT_NOVALUEPROP) {
            return DISP_E_TYPEMISMATCH;
        }
        VARIANT value;
        HRESULT hr = DispatchValue(v.pdispVal, lcid, &value);
        if (FAILED(hr)) {
            return hr;
        }
        // Once only: an object whose value is another object does not convert.
        hr = Coerce(value, lcid, flags | VARIANT_NOVALUEPROP, vt, result);
        VariantClear(&value);
        return hr;
    }

    VARIANT out;
    VariantInit(&out);
    out.vt = vt;
    // Integer targets are not cases of the switch below; they reach its default and keep the hr
    // the lambda set.
    HRESULT hr = DISP_E_TYPEMISMATCH;
    if (const VarTypeInfo* info = FindVarType(vt); info != nullptr && info->IsInteger()) {
        hr = VisitInteger(*info, [&](auto zero) {
            decltype(zero) value = 0;
            const HRESULT converted = ToInteger(v, lcid, vt, &value);
            // The value is stored even when the conversion fails; `out` reaches `result` only on
            // success.
            PutInteger(out, value);
            return converted;
        });
    }
    switch (vt) {
        case VT_R4:
            hr = ToFloat(v, lcid, &out.fltVal);
            break;
        case VT_R8:
            hr = ToDouble(v, lcid, &out.dblVal);
            break;
        case VT_CY:
            hr = ToCy(v, lcid, &out.cyVal);
            break;
        case VT_DECIMAL:
            hr = ToDec(v, lcid, &out.decVal);
            break;
        case VT_DATE:
            hr = ToDate(v, lcid, &out.date);
            break;
        case VT_BOOL:
            hr = ToBool(v, lcid, flags, &out.boolVal);
            break;
        case VT_BSTR:
            hr = ToBstr(v, lcid, flags, &out.bstrVal);
            break;
        default:  // VT_ERROR from anything but an error
            break;
    }
    // `result` is empty on entry, so assigning over it leaks nothing.
    if (SUCCEEDED(hr)) {
        *result = out;
    }
    return hr;
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
    return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}

HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags,
                            VARTYPE vt) {
    if (!dest || !src) {
        return E_INVALIDARG;
    }
    // FindVarType only has plain rows below 32, so VT_I4 | VT_BYREF (0x4003), arrays, VT_VOID and
    // VT_HRESULT are refused here.
    if (FindVarType(vt) == nullptr) {
        return DISP_E_BADVARTYPE;
    }
    // Working on a dereferenced copy lets `dest` be `src`, and leaves `dest` as it was
    // when the conversion fails.
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = VariantCopyInd(&value, src);
    if (FAILED(hr)) {
        return hr;
    }
    VARIANT result;
    VariantInit(&result);
    hr = Coerce(value, lcid, flags, vt, &result);
    VariantClear(&value);
    if (FAILED(hr)) {
        return hr;
    }
    // `dest` is cleared only once the conversion has succeeded; if clearing fails, the new value
    // is released and `dest` keeps what it held.
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    return S_OK;
}
