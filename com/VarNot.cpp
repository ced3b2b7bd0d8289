// The automation negation (the "Not" of Basic): bitwise on Booleans and on the integer
// types that keep their type, everything else read as a 32-bit integer first.

#include "com/Variant.h"

namespace {

// The negation of a value that is not by reference, into the empty `out`.
HRESULT Negate(const VARIANT& v, VARIANT* out) {
    switch (v.vt) {
        case VT_EMPTY:
            out->vt = VT_I2;
            out->iVal = -1;
            return S_OK;
        case VT_NULL:
            out->vt = VT_NULL;
            return S_OK;
        case VT_BOOL:
            out->vt = VT_BOOL;
            out->boolVal = static_cast<VARIANT_BOOL>(~v.boolVal);
            return S_OK;
        case VT_UI1:
            out->vt = VT_UI1;
            out->bVal = static_cast<BYTE>(~v.bVal);
            return S_OK;
        case VT_I2:
            out->vt = VT_I2;
            out->iVal = static_cast<SHORT>(~v.iVal);
            return S_OK;
        case VT_I4:
            out->vt = VT_I4;
            out->lVal = ~v.lVal;
            return S_OK;
        case VT_I8:
            out->vt = VT_I8;
            out->llVal = ~v.llVal;
            return S_OK;
        case VT_BSTR: {
            // A number becomes an integer; failing that, the words "True" and "False" a Boolean.
            LONG number = 0;
            const HRESULT hr = VarI4FromStr(v.bstrVal, LOCALE_USER_DEFAULT, 0, &number);
            if (SUCCEEDED(hr)) {
                out->vt = VT_I4;
                out->lVal = ~number;
                return S_OK;
            }
            VARIANT_BOOL truth = VARIANT_FALSE;
            if (hr != DISP_E_TYPEMISMATCH ||
                FAILED(VarBoolFromStr(v.bstrVal, LOCALE_USER_DEFAULT, 0, &truth))) {
                return hr;
            }
            out->vt = VT_BOOL;
            out->boolVal = static_cast<VARIANT_BOOL>(~truth);
            return S_OK;
        }
        case VT_ERROR:
        case VT_DISPATCH:
        case VT_UNKNOWN:
            return DISP_E_TYPEMISMATCH;
        default: {
            // I1, UI2, UI4, UI8, INT, UINT, reals, currency, dates and decimals: rounded half
            // to even into 32 bits.
            VARIANT number;
            VariantInit(&number);
            const HRESULT hr = VariantChangeTypeEx(&number, &v, LOCALE_USER_DEFAULT, 0, VT_I4);
            if (FAILED(hr)) {
                return hr;
            }
            out->vt = VT_I4;
            out->lVal = ~number.lVal;
            return S_OK;
        }
    }
}

}  // namespace

HRESULT VarNot(const VARIANT* in, VARIANT* result) {
    if (!in || !result) {
        return E_INVALIDARG;
    }
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = VariantCopyInd(&value, in);
    if (FAILED(hr)) {
        return hr;
    }
    VARIANT negated;
    VariantInit(&negated);
    hr = Negate(value, &negated);
    VariantClear(&value);
    if (FAILED(hr)) {
        return hr;
    }
    // `result` is an out-parameter and is overwritten, as on the platform; only when it is
    // `in` itself is the value it held released.
    if (result == in) {
        VariantClear(result);
    }
    *result = negated;
    return S_OK;
}
