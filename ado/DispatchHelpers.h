#pragma once
// The handler shapes the recordset library's dispatch tables share: each late-bound member
// that only reads a property, writes one, or calls a method without arguments goes through
// its early-bound member, so both faces of an object behave alike.
//
//     {u"State", kState, DispKind::PropertyGet, 0, 0,
//      &RecordsetObject::DispGetI4<&RecordsetObject::get_State>},
//
// The objects instantiate these from member templates of their own (DispGetI4 and the
// others), which the member tables name.

#include <type_traits>

#include "ado/AdoErrors.h"
#include "com/DispatchCall.h"
#include "com/OleVariant.h"

namespace dispatch_helpers {

// A property of an integer or enumeration type, returned as VT_I4.
template <class Object, class T>
HRESULT GetI4(Object& self, DispatchCall& call, HRESULT (Object::*get)(T*)) {
    T value{};
    HRESULT hr = (self.*get)(&value);
    if (SUCCEEDED(hr)) {
        call.Return(OleVariant::FromI4(static_cast<LONG>(value)));
    }
    return hr;
}

template <class Object>
HRESULT GetBool(Object& self, DispatchCall& call, HRESULT (Object::*get)(VARIANT_BOOL*)) {
    VARIANT_BOOL value = VARIANT_FALSE;
    HRESULT hr = (self.*get)(&value);
    if (SUCCEEDED(hr)) {
        call.Return(OleVariant::FromBool(value != VARIANT_FALSE));
    }
    return hr;
}

template <class Object>
HRESULT GetVariant(Object& self, DispatchCall& call, HRESULT (Object::*get)(VARIANT*)) {
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = (self.*get)(&value);
    if (SUCCEEDED(hr)) {
        call.Return(OleVariant::Attach(value));
    }
    return hr;
}

template <class Object>
HRESULT GetBstr(Object& self, DispatchCall& call, HRESULT (Object::*get)(BSTR*)) {
    BSTR value = nullptr;
    HRESULT hr = (self.*get)(&value);
    if (SUCCEEDED(hr)) {
        OleVariant v;
        v.Ptr()->vt = VT_BSTR;
        v.Ptr()->bstrVal = value;
        call.Return(std::move(v));
    }
    return hr;
}

// A property write of an integer or enumeration type from argument 0. A BYTE property
// refuses values outside 0..255 with 3001.
template <class Object, class T>
HRESULT PutI4(Object& self, DispatchCall& call, HRESULT (Object::*put)(T)) {
    LONG value = 0;
    if (HRESULT hr = call.GetI4(0, &value); FAILED(hr)) {
        return hr;
    }
    if constexpr (std::is_same_v<T, BYTE>) {
        if (value < 0 || value > 255) {
            return ReportAdoError(AdoError::InvalidArgument);
        }
    }
    return (self.*put)(static_cast<T>(value));
}

// A method whose one argument, an integer or enumeration, may be omitted.
template <class Object, class T>
HRESULT CallWithOptionalI4(Object& self, DispatchCall& call, HRESULT (Object::*method)(T),
                           LONG fallback) {
    LONG value = fallback;
    if (call.Has(0)) {
        if (HRESULT hr = call.GetI4(0, &value); FAILED(hr)) {
            return hr;
        }
    }
    return (self.*method)(static_cast<T>(value));
}

}  // namespace dispatch_helpers
