/*
 * Gives a dispatch handler its arguments in declared order, with Raw mapping index i onto the
 * reversed DISPPARAMS array. The readers copy one level through any reference with VariantCopyInd
 * and convert with VariantChangeType inside a local OleVariant, so the output is only written on
 * success. SetByRef writes back through the caller's reference in one of four ways, chosen by the
 * target type: variant, object, BSTR or plain scalar bytes. Every failure passes through Fail,
 * which records the argument's reversed position for Invoke's argErr.
 */
#include "com/DispatchCall.h"

#include <cstring>
#include <utility>

#include "com/VarTypes.h"

namespace {

// The marker a caller passes for an optional argument it left out counts as not given, the same as
// a missing argument.
bool IsMissingMarker(const VARIANT& v) {
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

// Bytes a typed by-reference scalar occupies; 0 for types that are not plain scalars.
size_t ScalarSize(VARTYPE vt) {
    const VarTypeInfo* info = FindVarType(vt);
    // The Error kind is accepted beside scalars so that a by-reference SCODE can be written as
    // well.
    if (info == nullptr || !(info->IsScalar() || info->Kind == VarKind::Error)) {
        return 0;
    }
    return info->Size;
}

// The object held by `v` (read through one level of reference), without an added reference.
// False when `v` holds something other than an object or nothing.
bool ObjectOf(const VARIANT& v, IUnknown** out) {
    switch (v.vt) {
        case VT_EMPTY:
        case VT_NULL:
            *out = nullptr;
            return true;
        case VT_DISPATCH:
            *out = v.pdispVal;
            return true;
        case VT_UNKNOWN:
            *out = v.punkVal;
            return true;
        case VT_BYREF | VT_DISPATCH:
            *out = v.ppdispVal ? *v.ppdispVal : nullptr;
            return true;
        case VT_BYREF | VT_UNKNOWN:
            *out = v.ppunkVal ? *v.ppunkVal : nullptr;
            return true;
        case VT_BYREF | VT_VARIANT:
            // Only one level is read: a variant reference that points at another reference is
            // refused, so the recursion goes at most one step deep.
            return v.pvarVal && !(v.pvarVal->vt & VT_BYREF) && ObjectOf(*v.pvarVal, out);
        default:
            return false;
    }
}

// Asks `from` for `iid` with an added reference; nil stays nil.
HRESULT QueryOrNil(IUnknown* from, REFIID iid, void** out) {
    if (!from) {
        *out = nullptr;
        return S_OK;
    }
    HRESULT hr = from->QueryInterface(iid, out);
    // Any QueryInterface failure becomes DISP_E_TYPEMISMATCH, an argument status, so Invoke can
    // report it through argErr instead of as an exception.
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

}  // namespace

bool DispatchCall::Has(UINT i) const {
    return i < Count() && !IsMissingMarker(Raw(i));
}

OleVariant DispatchCall::Value(UINT i) const {
    OleVariant v;
    if (Has(i)) {
        VariantCopyInd(v.Ptr(), &Raw(i));
    }
    return v;
}

HRESULT DispatchCall::Get(UINT i, VARTYPE vt, OleVariant* out) {
    if (!Has(i)) {
        return Fail(i, DISP_E_PARAMNOTFOUND);
    }
    OleVariant value;
    HRESULT hr = VariantCopyInd(value.Ptr(), &Raw(i));
    if (SUCCEEDED(hr)) {
        // The conversion runs in place on the local copy with flags 0, so *out is untouched on
        // failure; for example the BSTR "12" asked as VT_I4 gives 12, while "abc" gives
        // DISP_E_TYPEMISMATCH.
        hr = VariantChangeType(value.Ptr(), value.Ptr(), 0, vt);
    }
    if (FAILED(hr)) {
        return Fail(i, hr);
    }
    *out = std::move(value);
    return S_OK;
}

HRESULT DispatchCall::GetString(UINT i, std::u16string* out) {
    OleVariant v;
    HRESULT hr = Get(i, VT_BSTR, &v);
    if (SUCCEEDED(hr)) {
        *out = std::u16string(BstrView(v.Raw().bstrVal));
    }
    return hr;
}

HRESULT DispatchCall::GetI4(UINT i, LONG* out) {
    OleVariant v;
    HRESULT hr = Get(i, VT_I4, &v);
    if (SUCCEEDED(hr)) {
        *out = v.Raw().lVal;
    }
    return hr;
}

HRESULT DispatchCall::GetBool(UINT i, bool* out) {
    OleVariant v;
    HRESULT hr = Get(i, VT_BOOL, &v);
    if (SUCCEEDED(hr)) {
        *out = v.Raw().boolVal != VARIANT_FALSE;
    }
    return hr;
}

HRESULT DispatchCall::GetUnknown(UINT i, ComPtr<IUnknown>* out) {
    if (!Has(i)) {
        return Fail(i, DISP_E_PARAMNOTFOUND);
    }
    IUnknown* object = nullptr;
    if (!ObjectOf(Raw(i), &object)) {
        return Fail(i, DISP_E_TYPEMISMATCH);
    }
    *out = ComPtr<IUnknown>(object);
    return S_OK;
}

bool DispatchCall::IsByRef(UINT i) const {
    return i < Count() && (Raw(i).vt & VT_BYREF) != 0;
}

HRESULT DispatchCall::SetByRef(UINT i, const VARIANT& value) {
    if (i >= Count()) {
        return Fail(i, DISP_E_PARAMNOTFOUND);
    }
    VARIANT& arg = Raw(i);
    // A by-reference argument with a null pointer is refused before anything is written through
    // it.
    if (!(arg.vt & VT_BYREF) || !arg.byref) {
        return Fail(i, DISP_E_TYPEMISMATCH);
    }
    const VARTYPE target = static_cast<VARTYPE>(arg.vt & ~VT_BYREF);
    if (target == VT_VARIANT) {
        // VariantCopy clears the destination first, which releases whatever the caller's variant
        // held before.
        HRESULT hr = VariantCopy(arg.pvarVal, &value);
        return FAILED(hr) ? Fail(i, hr) : S_OK;
    }
    if (target == VT_DISPATCH || target == VT_UNKNOWN) {
        IUnknown* object = nullptr;
        // The value may itself be a variant reference; ObjectOf reads through that one level.
        if (!ObjectOf(value, &object)) {
            return Fail(i, DISP_E_TYPEMISMATCH);
        }
        void* stored = nullptr;
        // QueryOrNil returns the interface with its own reference, so the caller's slot owns what
        // it receives; a nil value stores nil.
        HRESULT hr =
            QueryOrNil(object, target == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &stored);
        if (FAILED(hr)) {
            return Fail(i, hr);
        }
        // The new reference is taken before the old one goes, so storing the object the
        // slot already holds never frees it on the way.
        IUnknown* old = nullptr;
        if (target == VT_DISPATCH) {
            old = std::exchange(*arg.ppdispVal, static_cast<IDispatch*>(stored));
        } else {
            old = std::exchange(*arg.ppunkVal, static_cast<IUnknown*>(stored));
        }
        if (old) {
            old->Release();
        }
        return S_OK;
    }
    OleVariant converted;
    // The value is converted in a local first, so the caller's slot keeps its old content when the
    // conversion fails.
    HRESULT hr = VariantCopyInd(converted.Ptr(), &value);
    if (SUCCEEDED(hr)) {
        hr = VariantChangeType(converted.Ptr(), converted.Ptr(), 0, target);
    }
    if (FAILED(hr)) {
        return Fail(i, hr);
    }
    if (target == VT_BSTR) {
        // The old string is freed only after the conversion has succeeded. Detach then moves the
        // new BSTR into the slot, so the destructor of converted does not free it.
        SysFreeString(*arg.pbstrVal);
        VARIANT raw = converted.Detach();
        *arg.pbstrVal = raw.bstrVal;
        return S_OK;
    }
    // Any other target must be a scalar of known size; for anything else FindVarType gives no
    // size, and the result is DISP_E_TYPEMISMATCH.
    size_t size = ScalarSize(target);
    if (size == 0) {
        return Fail(i, DISP_E_TYPEMISMATCH);
    }
    const VARIANT& raw = converted.Raw();
    // A DECIMAL overlays the whole VARIANT, type field included, so it is copied from decVal;
    // every other scalar starts where llVal does.
    std::memcpy(arg.byref,
                target == VT_DECIMAL ? static_cast<const void*>(&raw.decVal)
                                     : static_cast<const void*>(&raw.llVal),
                size);
    return S_OK;
}

void DispatchCall::Return(OleVariant value) {
    if (result_) {
        // Anything already in the slot is released before the new value is moved in, and Detach
        // passes ownership to the caller.
        VariantClear(result_);
        *result_ = value.Detach();
    }
}

HRESULT DispatchCall::Fail(UINT i, HRESULT hr) {
    if (i < Count()) {
        // For example, with Count 3 and i 0 (the first declared argument), argErr is 2, which is
        // that argument's index in rgvarg; an index out of range leaves the earlier value.
        argErr_ = static_cast<long>(Count() - 1 - i);
    }
    return hr;
}
