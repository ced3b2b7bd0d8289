#pragma once
// One call of a member of a DispatchObject, as its handler sees it: the arguments in the
// order the member declares them (DISPPARAMS holds them reversed), by-reference arguments
// that can be written, and the slot for the value.
//
// Argument accessors return an HRESULT and leave their output untouched when they fail:
// DISP_E_PARAMNOTFOUND for an argument that was not given (or given as the omitted marker,
// VT_ERROR with DISP_E_PARAMNOTFOUND), DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW when it cannot
// be read as asked. A failed accessor remembers the argument's position for the caller's
// `argErr`, so a handler may simply return the accessor's status.

#include <string>

#include "com/ComPtr.h"
#include "com/OleVariant.h"
#include "com/Unknown.h"
#include "com/Variant.h"

class DispatchCall {
  public:
    DispatchCall(DISPPARAMS& params, VARIANT* result, WORD flags)
        : params_(params), result_(result), flags_(flags) {}
    DispatchCall(const DispatchCall&) = delete;
    DispatchCall& operator=(const DispatchCall&) = delete;

    // Arguments given, named property value included.
    UINT Count() const { return params_.cArgs; }
    // True when argument `i` was given and is not the omitted marker.
    bool Has(UINT i) const;
    // Argument `i` exactly as passed (possibly by reference); `i` must be below Count().
    VARIANT& Raw(UINT i) { return params_.rgvarg[params_.cArgs - 1 - i]; }
    const VARIANT& Raw(UINT i) const { return params_.rgvarg[params_.cArgs - 1 - i]; }

    // A copy of argument `i`, by-reference values read through; empty when not given.
    OleVariant Value(UINT i) const;
    // Argument `i` converted to `vt` (by the user default locale, as the platform converts).
    HRESULT Get(UINT i, VARTYPE vt, OleVariant* out);
    HRESULT GetString(UINT i, std::u16string* out);
    HRESULT GetI4(UINT i, LONG* out);
    HRESULT GetBool(UINT i, bool* out);
    // The object in argument `i` (VT_DISPATCH or VT_UNKNOWN, directly or by reference); nil
    // for a null reference. DISP_E_TYPEMISMATCH for any other type.
    HRESULT GetUnknown(UINT i, ComPtr<IUnknown>* out);

    // True when argument `i` was passed by reference, so the caller sees what is stored.
    bool IsByRef(UINT i) const;
    // Stores `value` through by-reference argument `i`, releasing what it held: a VT_VARIANT
    // reference takes a copy of `value`; a typed reference takes `value` converted to its
    // type (an object reference takes the object's matching interface, or nil for nil).
    // DISP_E_TYPEMISMATCH when the argument is not by reference or the value does not fit.
    HRESULT SetByRef(UINT i, const VARIANT& value);

    // Whether the caller asked for a value, and handing it over (ignored when not asked).
    bool WantsResult() const { return result_ != nullptr; }
    void Return(OleVariant value);

    WORD Flags() const { return flags_; }
    // The reversed position of the argument a failed accessor complained about (for argErr),
    // or -1 when none did.
    long ArgErr() const { return argErr_; }

  private:
    HRESULT Fail(UINT i, HRESULT hr);

    DISPPARAMS& params_;
    VARIANT* result_;
    WORD flags_;
    long argErr_ = -1;
};
