// Variant lifetime: what a VARIANT owns (a BSTR, an interface reference) and how it is
// released and copied. By-reference variants point at storage they do not own.

#include "com/Variant.h"

#include <cstring>

#include "com/Bstr.h"
#include "com/VarTypes.h"

namespace {

// The types a variant may hold here. Arrays are not part of this runtime (no SAFEARRAY),
// and VT_VARIANT, VT_EMPTY and VT_NULL make sense only on one side of VT_BYREF each.
bool IsValidType(VARTYPE vt) {
    if (vt & ~(VT_TYPEMASK | VT_BYREF)) {
        return false;
    }
    const VarTypeInfo* info = FindVarType(vt & VT_TYPEMASK);
    if (info == nullptr) {
        return false;
    }
    const bool byRef = (vt & VT_BYREF) != 0;
    switch (info->Kind) {
        case VarKind::Empty:
        case VarKind::Null:
            return !byRef;
        case VarKind::Variant:
            return byRef;
        default:
            return true;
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
    const VarTypeInfo* info = FindVarType(base);
    if (info == nullptr || info->Size == 0) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = base;
    // Every value, a decimal too, lives at the start of the union.
    std::memcpy(&value.llVal, src->byref, info->Size);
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
