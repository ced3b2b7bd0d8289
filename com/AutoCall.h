#pragma once
// Late-bound calls on automation objects, by member name, with the platform's call rules:
// - the name (8-bit text) is converted to UTF-16 and looked up with GetIDsOfNames in the
//   thread locale on every call; nothing is cached;
// - Invoke runs with locale 0 and the arguments reversed into DISPPARAMS;
// - a read without arguments is DISPATCH_METHOD | DISPATCH_PROPERTYGET, a write is
//   DISPATCH_PROPERTYPUT with the named argument DISPID_PROPERTYPUT (also for an object
//   value: no DISPATCH_PROPERTYPUTREF), every other call is DISPATCH_METHOD.
//
// Failures raise the program's error classes (base/Exception.h):
// - the target is not an object (empty, null, not VT_DISPATCH, or a null reference):
//   EVariantError "Invalid variant operation";
// - the object lacks the name: EOleSysError "Method '%s' not supported by automation object"
//   with the name as given; another lookup failure: EOleSysError with OleErrorMessage;
// - DISP_E_EXCEPTION: EOleException whose message is the EXCEPINFO description less
//   trailing blanks, control characters and periods; without a description, the system's
//   text for its status, else "OLE error %.8x". The status is `scode`; a `wCode` without
//   one stands for 0x80040200 + wCode, as the platform numbers such codes; neither gives
//   DISP_E_EXCEPTION. A deferred fill-in is run first. Its texts are always freed.
// - any other failed Invoke: EOleSysError with the system's text or "OLE error %.8x".

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "com/ComPtr.h"
#include "com/OleVariant.h"

// One argument of a late-bound call.
class DispArg {
  public:
    // Text: 8-bit text in the system code page, passed as a BSTR (empty text: a null BSTR).
    DispArg(std::string_view text);
    DispArg(const std::string& text) : DispArg(std::string_view(text)) {}
    DispArg(const char* text) : DispArg(std::string_view(text ? text : "")) {}
    // Truth value: VT_BOOL, -1 or 0.
    DispArg(bool value) : value_(OleVariant::FromBool(value)) {}
    // 32-bit signed integer: VT_I4.
    DispArg(int32_t value) : value_(OleVariant::FromI4(value)) {}
    // Any other automation value, passed as it is.
    DispArg(const OleVariant& value) : value_(value) {}

    // An object reference passed by reference: the callee gets VT_BYREF | VT_DISPATCH
    // pointing at a temporary IDispatch* that holds the same object as `ref` (nil for nil or
    // for an object without IDispatch). After the call, whether it failed or not, `ref` holds
    // what the callee left there, asked for T (nil stays nil; an object lacking T leaves
    // `ref` nil).
    template <class T>
    static DispArg ByRef(ComPtr<T>& ref) {
        DispArg arg;
        arg.target_ = &ref;
        arg.read_ = [](void* target) -> IDispatch* {
            const ComPtr<T>& held = *static_cast<ComPtr<T>*>(target);
            if constexpr (std::is_base_of_v<IDispatch, T>) {
                IDispatch* d = held.Get();
                if (d) {
                    d->AddRef();
                }
                return d;
            } else {
                return ComPtr<IDispatch>::QueryFrom(held.Get()).Detach();
            }
        };
        arg.write_ = [](void* target, IDispatch* stored) {
            *static_cast<ComPtr<T>*>(target) = ComPtr<T>::QueryFrom(stored);
        };
        return arg;
    }

    // For the call helper.
    bool IsByRef() const { return target_ != nullptr; }
    const OleVariant& Value() const { return value_; }
    // The object to pass by reference, with an added reference.
    IDispatch* ReadRef() const { return read_(target_); }
    // Stores what the callee left in the by-reference slot.
    void WriteRef(IDispatch* stored) const { write_(target_, stored); }

  private:
    DispArg() = default;

    OleVariant value_;
    void* target_ = nullptr;
    IDispatch* (*read_)(void*) = nullptr;
    void (*write_)(void*, IDispatch*) = nullptr;
};

// Reads a member without arguments (property or method), value used.
OleVariant DispGet(const OleVariant& obj, std::string_view name);

// Writes a property.
void DispPut(const OleVariant& obj, std::string_view name, const DispArg& value);

// Calls a method with `args` in the order given; returns its value (empty when none).
OleVariant DispCall(const OleVariant& obj, std::string_view name,
                    std::initializer_list<DispArg> args = {});
