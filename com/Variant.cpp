// Variant lifetime: what a VARIANT owns (a BSTR, an interface reference) and how it is
// released and copied. By-reference variants point at storage they do not own.

#include "com/Variant.h"

#include "com/Bstr.h"

namespace {

// The types a variant may hold here. Arrays are not part of this runtime (no SAFEARRAY),
// and VT_VARIANT, VT_EMPTY and VT_NULL make sense only on one side of VT_BYREF each.
bool IsValidType(VARTYPE vt) {
    if (vt & ~(VT_TYPEMASK | VT_BYREF)) {
        return false;
    }
    const VARTYPE base = vt & VT_TYPEMASK;
    const bool byRef = (vt & VT_BYREF) != 0;
    switch (base) {
        case VT_EMPTY:
        case VT_NULL:
            return !byRef;
        case VT_VARIANT:
            return byRef;
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_ERROR:
        case VT_BOOL:
        case VT_UNKNOWN:
        case VT_DECIMAL:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_I8:
        case VT_UI8:
        case VT_INT:
        case VT_UINT:
            return true;
        default:
            return false;
    }
}

// Fills `dest` (raw storage, owning nothing) with a copy of the valid variant `src`.
// E_OUTOFMEMORY when a string cannot be copied; `dest` then owns nothing.
HRESULT CopyValue(VARIANT* dest, const VARIANT* src) {
    *dest = *src;
    switch (src->vt) {
        case VT_BSTR:
            if (src->bstrVal) {
                dest->bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
                if (!dest->bstrVal) {
                    VariantInit(dest);
                    return E_OUTOFMEMORY;
                }
            }
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            if (src->punkVal) {
                src->punkVal->AddRef();
            }
            break;
        default:
            break;
    }
    return S_OK;
}

// Fills `dest` with the value a by-reference `src` points at. E_INVALIDARG for a null
// reference or a reference to a by-reference variant (one level of indirection only).
HRESULT CopyReferenced(VARIANT* dest, const VARIANT* src) {
    if (!src->byref) {
        return E_INVALIDARG;
    }
    const VARTYPE base = src->vt & VT_TYPEMASK;
    if (base == VT_VARIANT) {
        const VARIANT* inner = src->pvarVal;
        if ((inner->vt & VT_BYREF) || !IsValidType(inner->vt)) {
            return E_INVALIDARG;
        }
        return CopyValue(dest, inner);
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = base;
    switch (base) {
        case VT_I1:
        case VT_UI1:
            value.bVal = *src->pbVal;
            break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            value.iVal = *src->piVal;
            break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
            value.lVal = *src->plVal;
            break;
        case VT_R4:
            value.fltVal = *src->pfltVal;
            break;
        case VT_R8:
        case VT_DATE:
            value.dblVal = *src->pdblVal;
            break;
        case VT_I8:
        case VT_UI8:
        case VT_CY:
            value.llVal = *src->pllVal;
            break;
        case VT_BSTR:
            value.bstrVal = *src->pbstrVal;
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            value.punkVal = *src->ppunkVal;
            break;
        case VT_DECIMAL:
            value.decVal = *src->pdecVal;
            break;
        default:
            return DISP_E_BADVARTYPE;
    }
    // `value` borrows the referenced string or interface; CopyValue takes its own.
    return CopyValue(dest, &value);
}

}  // namespace

void VariantInit(VARIANT* v) {
    if (v) {
        v->vt = VT_EMPTY;
        v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
        v->llVal = 0;
    }
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) {
        return E_INVALIDARG;
    }
    if (!IsValidType(v->vt)) {
        return DISP_E_BADVARTYPE;
    }
    switch (v->vt) {
        case VT_BSTR:
            SysFreeString(v->bstrVal);
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            if (v->punkVal) {
                v->punkVal->Release();
            }
            break;
        default:
            break;
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) {
        return E_INVALIDARG;
    }
    if (dest == src) {
        return S_OK;
    }
    if (!IsValidType(src->vt)) {
        return DISP_E_BADVARTYPE;
    }
    // Copied before `dest` is cleared, so a failure leaves it as it was and `src` may be
    // something `dest` owns (a variant inside an object only `dest` holds).
    VARIANT copy;
    const HRESULT hr = CopyValue(&copy, src);
    if (FAILED(hr)) {
        return hr;
    }
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) {
        VariantClear(&copy);
        return cleared;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) {
        return E_INVALIDARG;
    }
    if (!IsValidType(src->vt)) {
        return DISP_E_BADVARTYPE;
    }
    if (!(src->vt & VT_BYREF)) {
        return VariantCopy(dest, src);
    }
    VARIANT copy;
    const HRESULT hr = CopyReferenced(&copy, src);
    if (FAILED(hr)) {
        return hr;
    }
    // A by-reference `dest` owns nothing, so clearing it after the copy is safe even in place.
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) {
        VariantClear(&copy);
        return cleared;
    }
    *dest = copy;
    return S_OK;
}
