/*
 * Calls an automation object's methods and properties by name. DispGet, DispPut and DispCall all
 * go through Invoke. Invoke takes the IDispatch out of a variant, turns the name into a DISPID
 * with GetIDsOfNames, and builds reversed DISPPARAMS through CallArguments before calling
 * IDispatch::Invoke. By-reference arguments are written back when the argument block closes, which
 * happens before the status is checked, so they reach the caller even on failure. DISP_E_EXCEPTION
 * becomes an EOleException built from the EXCEPINFO, and any other failure becomes an
 * EOleSysError.
 */
#include "com/AutoCall.h"

#include <span>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "com/ErrorInfo.h"

namespace {

// What the platform numbers an EXCEPINFO wCode from.
constexpr uint32_t kWCodeBase = 0x80040200;

// Accepts a VT_DISPATCH or a by-reference dispatch whose pointer is set. A null interface pointer
// or any other variant type throws EVariantError.
IDispatch* TargetOf(const OleVariant& obj) {
    const VARIANT& v = obj.Raw();
    IDispatch* target = nullptr;
    if (v.vt == VT_DISPATCH) {
        target = v.pdispVal;
    } else if (v.vt == (VT_BYREF | VT_DISPATCH) && v.ppdispVal) {
        target = *v.ppdispVal;
    }
    if (!target) {
        throw EVariantError("Invalid variant operation");
    }
    return target;
}

// The name is widened from ANSI and looked up with the thread locale. An unknown name gets a
// message naming the method, and other failures carry the system text for the status.
DISPID Lookup(IDispatch* target, std::string_view name) {
    std::u16string wide = AnsiToUtf16(name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = target->GetIDsOfNames(GUID_NULL, names, 1, GetThreadLocale(), &id);
    if (hr == DISP_E_UNKNOWNNAME) {
        throw EOleSysError("Method '" + std::string(name) + "' not supported by automation object",
                           hr);
    }
    if (FAILED(hr)) {
        throw EOleSysError(OleErrorMessage(hr), hr);
    }
    return id;
}

// The EXCEPINFO of one call; its texts are freed whatever happens.
struct ExcepInfoHolder {
    ExcepInfoHolder() = default;
    ExcepInfoHolder(const ExcepInfoHolder&) = delete;
    ExcepInfoHolder& operator=(const ExcepInfoHolder&) = delete;
    ~ExcepInfoHolder() {
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
    }
    EXCEPINFO info{};
};

[[noreturn]] void RaiseException(ExcepInfoHolder& holder) {
    EXCEPINFO& e = holder.info;
    // The deferred fill-in runs before any field is read and is cleared so it runs only once.
    if (e.pfnDeferredFillIn) {
        e.pfnDeferredFillIn(&e);
        e.pfnDeferredFillIn = nullptr;
    }
    HRESULT code = e.scode;
    // With no scode, a wCode is mapped onto the base, e.g. wCode 0x10 gives 0x80040210.
    if (code == 0 && e.wCode != 0) {
        code = MakeHResult(kWCodeBase + e.wCode);
    }
    if (code == 0) {
        code = DISP_E_EXCEPTION;
    }
    std::string message = TrimErrorDescription(Utf16ToAnsi(BstrView(e.bstrDescription)));
    // An empty or all-trimmed description falls back to the message for the code.
    if (message.empty()) {
        message = OleErrorMessage(code);
    }
    throw EOleException(std::move(message), code, Utf16ToAnsi(BstrView(e.bstrSource)),
                        Utf16ToAnsi(BstrView(e.bstrHelpFile)),
                        static_cast<int32_t>(e.dwHelpContext));
}

// The arguments of one call as DISPPARAMS wants them: reversed, by-value copies owned here,
// by-reference slots holding an added reference each. The destructor writes the slots back
// to the caller's references and releases everything, on every path out of the call.
class CallArguments {
  public:
    explicit CallArguments(const std::initializer_list<DispArg>& args)
        : args_(args.begin(), args.size()), variants_(args.size()), slots_(args.size(), nullptr) {
        const size_t n = args_.size();
        for (size_t i = 0; i < n; ++i) {
            // The arguments are stored last first: (a, b, c) becomes variants [c, b, a].
            VARIANT& v = variants_[n - 1 - i];
            VariantInit(&v);
            if (args_[i].IsByRef()) {
                slots_[i] = args_[i].ReadRef();
                v.vt = VT_BYREF | VT_DISPATCH;
                // The callee sees a pointer into slots_, so it may replace the object held there.
                v.ppdispVal = &slots_[i];
            } else {
                // By-value arguments are copied, so the callee cannot change the caller's
                // OleVariant.
                VariantCopy(&v, args_[i].Value().Ptr());
            }
        }
    }
    CallArguments(const CallArguments&) = delete;
    CallArguments& operator=(const CallArguments&) = delete;
    ~CallArguments() {
        for (size_t i = 0; i < args_.size(); ++i) {
            if (args_[i].IsByRef()) {
                IDispatch* stored = slots_[i];
                // Whatever pointer the callee left in the slot is handed back to the caller's
                // reference, and the slot's own reference is then released.
                args_[i].WriteRef(stored);
                if (stored) {
                    stored->Release();
                }
            } else {
                VariantClear(&variants_[args_.size() - 1 - i]);
            }
        }
    }

    // No arguments gives a null array and a count of 0.
    VARIANT* Data() { return variants_.empty() ? nullptr : variants_.data(); }
    UINT Count() const { return static_cast<UINT>(variants_.size()); }

  private:
    // A view over the caller's initializer_list, valid only while Invoke runs.
    std::span<const DispArg> args_;
    std::vector<VARIANT> variants_;
    std::vector<IDispatch*> slots_;
};

OleVariant Invoke(const OleVariant& obj, std::string_view name, WORD flags,
                  const std::initializer_list<DispArg>& args, bool wantResult) {
    IDispatch* target = TargetOf(obj);
    // The object is held for the whole call, so a callee that drops the caller's last
    // reference on the way cannot pull it away mid-call.
    ComPtr<IDispatch> keep(target);
    DISPID id = Lookup(target, name);
    OleVariant result;
    ExcepInfoHolder excep;
    HRESULT hr;
    {
        CallArguments arguments(args);
        // A property put must name its single argument DISPID_PROPERTYPUT.
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS params{arguments.Data(), nullptr, arguments.Count(), 0};
        if (flags & DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &putId;
            params.cNamedArgs = 1;
        }
        UINT argErr = 0;
        hr = target->Invoke(id, GUID_NULL, 0, flags, &params,
                            wantResult ? result.ReleaseAndGetAddressOf() : nullptr, &excep.info,
                            &argErr);
    }
    // Only this status makes the EXCEPINFO meaningful.
    if (hr == DISP_E_EXCEPTION) {
        RaiseException(excep);
    }
    if (FAILED(hr)) {
        throw EOleSysError(OleErrorMessage(hr), hr);
    }
    return result;
}

}  // namespace

DispArg::DispArg(std::string_view text) : value_(OleVariant::FromString(AnsiToUtf16(text))) {}

OleVariant DispGet(const OleVariant& obj, std::string_view name) {
    // Both flags, so the name works as a property or as a method without arguments.
    return Invoke(obj, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, true);
}

void DispPut(const OleVariant& obj, std::string_view name, const DispArg& value) {
    Invoke(obj, name, DISPATCH_PROPERTYPUT, {value}, false);
}

OleVariant DispCall(const OleVariant& obj, std::string_view name,
                    std::initializer_list<DispArg> args) {
    return Invoke(obj, name, DISPATCH_METHOD, args, true);
}
