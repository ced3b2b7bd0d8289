#pragma once
// A VARIANT with value semantics: copies are deep (a new BSTR, an added reference) and the
// destructor clears it. The program's automation values are OleVariants.

#include <string>
#include <string_view>
#include <utility>

#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "com/Variant.h"

class OleVariant {
  public:
    OleVariant() { VariantInit(&v_); }
    OleVariant(const OleVariant& o) : OleVariant() { VariantCopy(&v_, &o.v_); }
    OleVariant(OleVariant&& o) noexcept : v_(o.v_) { VariantInit(&o.v_); }
    explicit OleVariant(const VARIANT& v) : OleVariant() { VariantCopy(&v_, &v); }
    ~OleVariant() { VariantClear(&v_); }

    OleVariant& operator=(const OleVariant& o) {
        if (this != &o) {
            VariantCopy(&v_, &o.v_);
        }
        return *this;
    }
    OleVariant& operator=(OleVariant&& o) noexcept {
        if (this != &o) {
            VariantClear(&v_);
            v_ = o.v_;
            VariantInit(&o.v_);
        }
        return *this;
    }

    static OleVariant Null() {
        OleVariant r;
        r.v_.vt = VT_NULL;
        return r;
    }
    static OleVariant FromBool(bool b) {
        OleVariant r;
        r.v_.vt = VT_BOOL;
        r.v_.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return r;
    }
    static OleVariant FromI4(LONG i) {
        OleVariant r;
        r.v_.vt = VT_I4;
        r.v_.lVal = i;
        return r;
    }
    static OleVariant FromR8(double d) {
        OleVariant r;
        r.v_.vt = VT_R8;
        r.v_.dblVal = d;
        return r;
    }
    // An automation string; empty text gives a null BSTR, as the platform passes it.
    static OleVariant FromString(std::u16string_view s) {
        OleVariant r;
        r.v_.vt = VT_BSTR;
        r.v_.bstrVal = s.empty() ? nullptr : SysAllocStringFrom(s);
        return r;
    }
    static OleVariant FromError(SCODE code) {
        OleVariant r;
        r.v_.vt = VT_ERROR;
        r.v_.scode = code;
        return r;
    }
    // The automation value for an omitted optional argument.
    static OleVariant Missing() { return FromError(DISP_E_PARAMNOTFOUND); }
    // Takes an added reference.
    static OleVariant FromDispatch(IDispatch* d) {
        OleVariant r;
        r.v_.vt = VT_DISPATCH;
        r.v_.pdispVal = d;
        if (d) {
            d->AddRef();
        }
        return r;
    }
    static OleVariant FromUnknown(IUnknown* u) {
        OleVariant r;
        r.v_.vt = VT_UNKNOWN;
        r.v_.punkVal = u;
        if (u) {
            u->AddRef();
        }
        return r;
    }
    // Adopts the contents of `v` (no copy); `v` is left VT_EMPTY.
    static OleVariant Attach(VARIANT& v) {
        OleVariant r;
        r.v_ = v;
        VariantInit(&v);
        return r;
    }

    VARTYPE Type() const { return v_.vt; }
    bool IsEmpty() const { return v_.vt == VT_EMPTY; }
    bool IsNull() const { return v_.vt == VT_NULL; }
    void Clear() { VariantClear(&v_); }

    const VARIANT& Raw() const { return v_; }
    VARIANT* Ptr() { return &v_; }
    const VARIANT* Ptr() const { return &v_; }
    // Clears the value and hands out the slot, for out-parameters.
    VARIANT* ReleaseAndGetAddressOf() {
        VariantClear(&v_);
        return &v_;
    }
    VARIANT Detach() {
        VARIANT r = v_;
        VariantInit(&v_);
        return r;
    }

  private:
    VARIANT v_;
};
