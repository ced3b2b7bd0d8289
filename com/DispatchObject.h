#pragma once
// A base for automation objects written in C++: reference counting, QueryInterface, and an
// IDispatch that finds members by name in a table and calls their handlers.
//
// Use:
//
//     class Counter : public DispatchObject<Counter> {
//     public:
//         std::span<const DispatchMember<Counter>> Members() const {
//             static constexpr DispatchMember<Counter> members[] = {
//                 {u"Value", 1, DispKind::PropertyGet, 0, 0, &Counter::GetValue},
//                 {u"Value", 1, DispKind::PropertyPut, 1, 1, &Counter::PutValue},
//                 {u"Add", 2, DispKind::Method, 1, 2, &Counter::Add},
//             };
//             return members;
//         }
//     private:
//         HRESULT GetValue(DispatchCall& c) { c.Return(OleVariant::FromI4(value_)); return S_OK; }
//         HRESULT PutValue(DispatchCall& c) { return c.GetI4(0, &value_); }
//         HRESULT Add(DispatchCall& c);
//         LONG value_ = 0;
//     };
//     ComPtr<Counter> counter = MakeObject<Counter>();
//
// An object that implements a dual interface names it: `DispatchObject<RecordsetObject,
// _Recordset>` answers IUnknown, IDispatch and _Recordset (and any further bases of
// `Interface` listed after it) and leaves the interface's own members to the derived class.
//
// The table: one row per member and kind. A property readable and writable has a
// PropertyGet and a PropertyPut row with the same name and DISPID. Names are matched
// ignoring case. MinArgs/MaxArgs count every argument, the value of a property put
// included. Arguments reach the handler in the declared order (DispatchCall).
//
// Invoke follows the platform:
// - DISP_E_UNKNOWNINTERFACE when `riid` is not IID_NULL; E_INVALIDARG without parameters.
// - DISP_E_MEMBERNOTFOUND for an unknown DISPID, or when no row has the kind the flags ask
//   for: a property called with DISPATCH_METHOD alone, a method called with
//   DISPATCH_PROPERTYGET alone, a put on a read-only property.
// - A put needs exactly one named argument, DISPID_PROPERTYPUT (else DISP_E_PARAMNOTFOUND);
//   other calls take no named arguments (DISP_E_NONAMEDARGS).
// - DISP_E_BADPARAMCOUNT when the argument count is outside MinArgs..MaxArgs.
// - A handler that fails after recording an error object (ReportError) gives
//   DISP_E_EXCEPTION with EXCEPINFO holding the error's source, description and the
//   handler's status as `scode`. A handler that fails with an argument status
//   (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_PARAMNOTFOUND, DISP_E_BADVARTYPE) and no
//   error object returns that status, `argErr` naming the argument. Any other failure gives
//   DISP_E_EXCEPTION with the status in `scode` and no description.
// - A C++ exception thrown by a handler never leaves Invoke: an Exception becomes an error
//   with its message as description (EOleSysError keeps its status, others E_FAIL),
//   std::bad_alloc becomes E_OUTOFMEMORY, anything else E_UNEXPECTED.
// The derived class may give a default error source with `std::u16string ErrorSource()`.

#include <span>
#include <string>
#include <string_view>

#include "com/DispatchCall.h"
#include "com/UnknownObject.h"

enum class DispKind { Method, PropertyGet, PropertyPut };

template <class T>
struct DispatchMember {
    std::u16string_view Name;
    DISPID Id;
    DispKind Kind;
    UINT MinArgs;
    UINT MaxArgs;
    HRESULT (T::*Handler)(DispatchCall&);
};

namespace dispatch_detail {

// Case-insensitive comparison of a member name with the name asked for.
bool NameMatches(std::u16string_view name, const OLECHAR* asked);

// Whether a row of `kind` serves a call with `flags`, and which kind wins when several do.
// 0 for no match; larger is preferred.
int KindRank(DispKind kind, WORD flags);

// Checks the named arguments for the kind chosen.
HRESULT CheckNamedArgs(DispKind kind, const DISPPARAMS& params);

// Turns a failed handler status into Invoke's result (see the header comment).
HRESULT FinishFailure(HRESULT hr, long argErrPosition, std::u16string_view defaultSource,
                      EXCEPINFO* excepInfo, UINT* argErr);

// Inside a catch block: records the exception in flight as the thread's error object and
// returns the status it stands for.
HRESULT ReportCurrentException();

// Forgets any stale error object of the thread before a handler runs.
void ClearErrorObject();

}  // namespace dispatch_detail

template <class Derived, class Interface = IDispatch, class... Also>
class DispatchObject : public UnknownObject<Interface, IDispatch, Also...> {
    static_assert(std::is_base_of_v<IDispatch, Interface>, "Interface must derive from IDispatch");

  public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) {
            return E_INVALIDARG;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT /*index*/, LCID /*lcid*/, ITypeInfo** info) override {
        if (info) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }

    // Resolves names[0] to its DISPID. Named-argument names (names[1..]) are not supported
    // and come back as DISPID_UNKNOWN. DISP_E_UNKNOWNNAME when any name is unknown (every
    // unknown one set to DISPID_UNKNOWN); DISP_E_UNKNOWNINTERFACE when `riid` is not IID_NULL;
    // E_INVALIDARG for null arrays.
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID /*lcid*/,
                          DISPID* dispids) override {
        if (riid != GUID_NULL) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        if (count == 0) {
            return S_OK;
        }
        if (!names || !dispids) {
            return E_INVALIDARG;
        }
        for (UINT i = 0; i < count; ++i) {
            dispids[i] = DISPID_UNKNOWN;
        }
        for (const auto& m : Self().Members()) {
            if (names[0] && dispatch_detail::NameMatches(m.Name, names[0])) {
                dispids[0] = m.Id;
                break;
            }
        }
        if (dispids[0] == DISPID_UNKNOWN || count > 1) {
            return DISP_E_UNKNOWNNAME;
        }
        return S_OK;
    }

    HRESULT Invoke(DISPID member, REFIID riid, LCID /*lcid*/, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override {
        if (riid != GUID_NULL) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        if (!params || (params->cArgs > 0 && !params->rgvarg) ||
            params->cNamedArgs > params->cArgs ||
            (params->cNamedArgs > 0 && !params->rgdispidNamedArgs)) {
            return E_INVALIDARG;
        }
        const DispatchMember<Derived>* chosen = nullptr;
        int best = 0;
        for (const auto& m : Self().Members()) {
            int rank = m.Id == member ? dispatch_detail::KindRank(m.Kind, flags) : 0;
            if (rank > best) {
                best = rank;
                chosen = &m;
            }
        }
        if (!chosen) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (HRESULT hr = dispatch_detail::CheckNamedArgs(chosen->Kind, *params); FAILED(hr)) {
            return hr;
        }
        if (params->cArgs < chosen->MinArgs || params->cArgs > chosen->MaxArgs) {
            return DISP_E_BADPARAMCOUNT;
        }
        if (result) {
            VariantInit(result);
        }
        DispatchCall call(*params, result, flags);
        dispatch_detail::ClearErrorObject();
        HRESULT hr;
        try {
            hr = (Self().*(chosen->Handler))(call);
        } catch (...) {
            hr = dispatch_detail::ReportCurrentException();
        }
        if (SUCCEEDED(hr)) {
            return S_OK;
        }
        return dispatch_detail::FinishFailure(hr, call.ArgErr(), Self().ErrorSource(), excepInfo,
                                              argErr);
    }

    // The source named in EXCEPINFO when the error object names none.
    std::u16string ErrorSource() const { return {}; }

  protected:
    DispatchObject() = default;

  private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};
