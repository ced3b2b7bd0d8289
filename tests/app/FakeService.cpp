/*
 * Implements the recording fake declared in the header: a login object, a service object that
 * hands that login out through its QvLog property, and a class factory registered in this process
 * under Clsid. Every member handler goes through Serve, which finds the single current
 * FakeService, appends a log entry, stores any scripted by-reference results, runs OnCall, applies
 * a scripted failure and finally writes the answer. The constructor must run before any creation
 * or call, because it sets the current fake and registers the ProgID. After destruction the
 * factory refuses to create objects, and objects still held refuse every call with E_UNEXPECTED.
 */
#include "tests/app/FakeService.h"

#include <algorithm>
#include <span>

#include "base/Text.h"
#include "com/Activation.h"
#include "com/Bstr.h"
#include "com/DispatchObject.h"
#include "com/ErrorInfo.h"

// This is null outside a FakeService's lifetime. The constructor overwrites it and the destructor
// always nulls it, so with two live fakes the first one's destructor would leave none current.
FakeService* FakeService::current_ = nullptr;

// SetUnregistered registers the factory under this identifier, whether the ProgID is given or
// taken away.
const CLSID FakeService::Clsid{
    0x6B0F3A52, 0x1D7C, 0x4E29, {0x9A, 0x41, 0x3C, 0x52, 0x7E, 0x10, 0xB8, 0xD4}};

namespace {

// Renders one argument the way the log shows it. A non-null BSTR of length zero gets ":allocated"
// after its quotes, while a null BSTR logs plainly. This lets a test tell an allocated empty
// string from no string at all.
std::string Describe(const VARIANT& v) {
    switch (v.vt) {
        case VT_EMPTY:
            return "empty";
        case VT_NULL:
            return "null";
        // Built by appending: g++ 12 at -O3 takes the front insertion of a literal plus a
        // temporary string for an overlapping copy (-Wrestrict).
        case VT_BSTR: {
            std::string text = "\"";
            text += Utf16ToUtf8(BstrView(v.bstrVal));
            text += "\"";
            text += v.bstrVal && SysStringLen(v.bstrVal) == 0 ? ":allocated" : "";
            return text;
        }
        case VT_BOOL: {
            // VARIANT_TRUE is -1 and VARIANT_FALSE is 0. Any other short, such as 1, is logged as
            // "bool:1", so a truth value outside the standard two stays visible.
            if (v.boolVal == VARIANT_TRUE || v.boolVal == VARIANT_FALSE) {
                return v.boolVal == VARIANT_TRUE ? "true" : "false";
            }
            std::string text = "bool:";
            text += std::to_string(v.boolVal);
            return text;
        }
        case VT_I4:
            return std::to_string(v.lVal);
        // The entry is "ref:nil" when either the pointer to the slot or the object in it is null.
        // Either way, the log reflects what the slot held on entry, before any store.
        case VT_BYREF | VT_DISPATCH:
            return v.ppdispVal && *v.ppdispVal ? "ref" : "ref:nil";
        // Any other type is logged by its numeric VARTYPE; for example VT_R8 (5) logs as "vt:5".
        default: {
            std::string text = "vt:";
            text += std::to_string(v.vt);
            return text;
        }
    }
}

// Each argument is preceded by one space. A call with no arguments therefore gives an empty
// string, and its log entry ends right after the member name.
std::string Arguments(DispatchCall& c) {
    std::string text;
    for (UINT i = 0; i < c.Count(); ++i) {
        text += ' ';
        text += Describe(c.Raw(i));
    }
    return text;
}

// Passes the raw pointer of the ComPtr, which is null when the script holds no recordset.
OleVariant StoredValue(const ComPtr<_Recordset>& recordset) {
    return OleVariant::FromDispatch(recordset.Get());
}

// One call as the fake serves it: logged as "<kind> <member> <arguments>", then `stores` puts
// what the script says into the by-reference arguments, the test looks in (OnCall), the
// member fails when the script says so, and `answers` gives the value. A call that comes
// when no fake serves is refused.
template <class Stores, class Answers>
HRESULT Serve(DispatchCall& c, const char* kind, const char* member, Stores stores,
              Answers answers) {
    // With no current fake, the call is refused before anything is logged.
    FakeService* f = FakeService::Current();
    if (!f) {
        return E_UNEXPECTED;
    }
    f->Log.push_back(std::string(kind) + " " + member + Arguments(c));
    // Stores run before OnCall and before the scripted failure. This way a failing member still
    // leaves its by-reference results behind. A failed store ends the call at once, with that
    // store's error.
    if (HRESULT hr = stores(*f); FAILED(hr)) {
        return hr;
    }
    if (f->OnCall) {
        f->OnCall(member);
    }
    // Failures are keyed by member name only, not by kind. One entry therefore fails both the get
    // and the put of a property.
    if (auto it = f->Failures.find(member); it != f->Failures.end()) {
        return ReportError(E_FAIL, Utf8ToUtf16(it->second), u"Com_Nd.Pedidos");
    }
    return answers(*f);
}

// Overload for members with nothing to store, whose store step always succeeds.
template <class Answers>
HRESULT Serve(DispatchCall& c, const char* kind, const char* member, Answers answers) {
    return Serve(
        c, kind, member, [](FakeService&) { return S_OK; }, answers);
}

// What both fake objects share: the lookups go into the log, and names the script hides are
// unknown.
template <class Derived>
class FakeObject : public DispatchObject<Derived> {
  public:
    // Only the first requested name is logged and checked. When it is in MissingMembers, every
    // requested DISPID becomes DISPID_UNKNOWN and DISP_E_UNKNOWNNAME is returned; otherwise the
    // base table resolves it. Without a current fake, or with no name given, the lookup goes
    // straight to the base and is not logged.
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                          DISPID* dispids) override {
        FakeService* fake = FakeService::Current();
        if (fake && names && count > 0 && names[0]) {
            const std::string name = Utf16ToUtf8(names[0]);
            fake->Log.push_back("find " + name);
            const auto& missing = fake->MissingMembers;
            if (std::find(missing.begin(), missing.end(), name) != missing.end()) {
                for (UINT i = 0; i < count; ++i) {
                    dispids[i] = DISPID_UNKNOWN;
                }
                return DISP_E_UNKNOWNNAME;
            }
        }
        return DispatchObject<Derived>::GetIDsOfNames(riid, names, count, lcid, dispids);
    }
};

// The login object that QvLog hands out. Each handler passes its member name to Serve, and that
// name is used for the log entry and the Failures lookup.
class FakeLogin : public FakeObject<FakeLogin> {
  public:
    std::span<const DispatchMember<FakeLogin>> Members() const {
        // A property's get and put entries share one name and one DISPID and differ only in their
        // DispKind.
        static constexpr DispatchMember<FakeLogin> members[] = {
            {u"wbIsLogged", 1, DispKind::PropertyGet, 0, 0, &FakeLogin::GetIsLogged},
            {u"Logoff", 2, DispKind::Method, 0, 0, &FakeLogin::Logoff},
            {u"wsNombreEmpresa", 3, DispKind::PropertyGet, 0, 0, &FakeLogin::GetEmpresa},
            {u"wsNombreEmpresa", 3, DispKind::PropertyPut, 1, 1, &FakeLogin::PutEmpresa},
            {u"wsNombreUsuario", 4, DispKind::PropertyGet, 0, 0, &FakeLogin::GetUsuario},
            {u"wsNombreUsuario", 4, DispKind::PropertyPut, 1, 1, &FakeLogin::PutUsuario},
            {u"Set_wsPassword", 5, DispKind::Method, 1, 1, &FakeLogin::SetPassword},
            {u"wsTitleApp", 6, DispKind::PropertyPut, 1, 1, &FakeLogin::PutTitleApp},
            {u"inHandleApp", 7, DispKind::PropertyPut, 1, 1, &FakeLogin::PutHandleApp},
            {u"Login", 8, DispKind::Method, 2, 2, &FakeLogin::Login},
        };
        return members;
    }

  private:
    HRESULT GetIsLogged(DispatchCall& c) {
        return Serve(c, "get", "wbIsLogged", [&](FakeService& f) {
            // IsLoggedAnswer, when set, overrides Logged. A test can then make the service claim a
            // login that Login never opened, or answer with a value that is not a truth value.
            c.Return(f.IsLoggedAnswer ? *f.IsLoggedAnswer : OleVariant::FromBool(f.Logged));
            return S_OK;
        });
    }
    HRESULT Logoff(DispatchCall& c) {
        return Serve(c, "call", "Logoff", [](FakeService& f) {
            f.Logged = false;
            return S_OK;
        });
    }
    // A name read back: the script's answer, else what was written.
    static HRESULT ReadName(DispatchCall& c, const char* member, std::string FakeService::*written,
                            std::optional<OleVariant> FakeService::*answer) {
        return Serve(c, "get", member, [&](FakeService& f) {
            c.Return((f.*answer) ? *(f.*answer) : OleVariant::FromString(Utf8ToUtf16(f.*written)));
            return S_OK;
        });
    }
    // Reads argument 0 as a string. If that fails, the slot keeps its old text and the error
    // becomes the call's result, so neither OnCall nor a scripted failure runs.
    static HRESULT WriteText(DispatchCall& c, const char* kind, const char* member,
                             std::string FakeService::*slot) {
        return Serve(c, kind, member, [&](FakeService& f) {
            std::u16string text;
            HRESULT hr = c.GetString(0, &text);
            if (SUCCEEDED(hr)) {
                f.*slot = Utf16ToUtf8(text);
            }
            return hr;
        });
    }
    HRESULT GetEmpresa(DispatchCall& c) {
        return ReadName(c, "wsNombreEmpresa", &FakeService::Empresa, &FakeService::EmpresaAnswer);
    }
    HRESULT GetUsuario(DispatchCall& c) {
        return ReadName(c, "wsNombreUsuario", &FakeService::Usuario, &FakeService::UsuarioAnswer);
    }
    HRESULT PutEmpresa(DispatchCall& c) {
        return WriteText(c, "put", "wsNombreEmpresa", &FakeService::Empresa);
    }
    HRESULT PutUsuario(DispatchCall& c) {
        return WriteText(c, "put", "wsNombreUsuario", &FakeService::Usuario);
    }
    HRESULT SetPassword(DispatchCall& c) {
        return WriteText(c, "call", "Set_wsPassword", &FakeService::Password);
    }
    HRESULT PutTitleApp(DispatchCall& c) {
        return WriteText(c, "put", "wsTitleApp", &FakeService::TitleApp);
    }
    HRESULT PutHandleApp(DispatchCall& c) {
        // The handle is read as a 4-byte integer straight into HandleApp. A failed read ends the
        // call the same way a failed text write does.
        return Serve(c, "put", "inHandleApp",
                     [&](FakeService& f) { return c.GetI4(0, &f.HandleApp); });
    }
    HRESULT Login(DispatchCall& c) {
        return Serve(c, "call", "Login", [&](FakeService& f) {
            const OleVariant& answer = f.LoginAnswer;
            // Logged is reassigned on every call. It becomes true only for a VT_BOOL answer other
            // than VARIANT_FALSE, or a VT_I4 answer of exactly -1. For example, FromI4(1) closes
            // the login while 1 is still returned to the caller, and any other type, text
            // included, also closes it.
            f.Logged = (answer.Type() == VT_BOOL && answer.Raw().boolVal != VARIANT_FALSE) ||
                       (answer.Type() == VT_I4 && answer.Raw().lVal == -1);
            c.Return(answer);
            return S_OK;
        });
    }
};

class FakePedidos : public FakeObject<FakePedidos> {
  public:
    // Each service object makes its own login object once, so every QvLog read on that object
    // returns the same login.
    FakePedidos() : login_(MakeObject<FakeLogin>()) {}

    std::span<const DispatchMember<FakePedidos>> Members() const {
        static constexpr DispatchMember<FakePedidos> members[] = {
            {u"QvLog", 1, DispKind::PropertyGet, 0, 0, &FakePedidos::GetQvLog},
            {u"Str_Pedido", 2, DispKind::Method, 2, 2, &FakePedidos::StrPedido},
            {u"Add_Pedidos", 3, DispKind::Method, 8, 8, &FakePedidos::AddPedidos},
        };
        return members;
    }

  private:
    HRESULT GetQvLog(DispatchCall& c) {
        return Serve(c, "get", "QvLog", [&](FakeService&) {
            c.Return(OleVariant::FromDispatch(login_.Get()));
            return S_OK;
        });
    }
    HRESULT StrPedido(DispatchCall& c) {
        auto stores = [&](FakeService& f) {
            // Both by-reference slots are written on every call, with nil when the script's
            // recordset is null. If the first store fails, the second is not attempted.
            HRESULT hr = c.SetByRef(0, StoredValue(f.StrPedidoEncab).Raw());
            return FAILED(hr) ? hr : c.SetByRef(1, StoredValue(f.StrPedidoRenglon).Raw());
        };
        return Serve(c, "call", "Str_Pedido", stores, [&](FakeService& f) {
            c.Return(f.StrPedidoAnswer);
            return S_OK;
        });
    }
    HRESULT AddPedidos(DispatchCall& c) {
        auto stores = [&](FakeService& f) {
            // The call is recorded before any store. AddPedidosCalls therefore shows what the
            // arguments held on entry, even when a later store fails.
            FakeService::AddPedidosCall call;
            c.GetUnknown(0, &call.Encab);
            c.GetUnknown(1, &call.Renglon);
            c.GetUnknown(2, &call.Result);
            for (UINT i = 0; i < c.Count(); ++i) {
                call.Types.push_back(c.Raw(i).vt);
                call.Values.push_back(c.Value(i));
            }
            f.AddPedidosCalls.push_back(std::move(call));
            // Slots 0 to 2 map to these three optionals in order. An unset optional leaves its
            // argument as the caller passed it, while a set optional holding a null ComPtr stores
            // nil.
            const std::optional<ComPtr<_Recordset>>* stored[] = {
                &f.AddPedidosEncab, &f.AddPedidosRenglon, &f.AddPedidosResult};
            for (UINT i = 0; i < 3; ++i) {
                if (*stored[i]) {
                    if (HRESULT hr = c.SetByRef(i, StoredValue(**stored[i]).Raw()); FAILED(hr)) {
                        return hr;
                    }
                }
            }
            return S_OK;
        };
        return Serve(c, "call", "Add_Pedidos", stores, [&](FakeService& f) {
            c.Return(f.AddPedidosAnswer);
            return S_OK;
        });
    }

    ComPtr<FakeLogin> login_;
};

// An object without IDispatch, for a component that does not speak automation.
class PlainObject : public UnknownObject<IUnknown> {};

class FakeFactory : public UnknownObject<IClassFactory> {
  public:
    // Aggregation is refused, and so is creation with no current fake. The log entry records
    // whether the caller asked for IUnknown.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        FakeService* f = FakeService::Current();
        if (!f || outer) {
            return CLASS_E_CLASSNOTAVAILABLE;
        }
        f->Log.push_back(riid == IID_IUnknown ? "create" : "create (not asking IUnknown)");
        // Fails returns the scripted HRESULT with *object left null. NoDispatch hands out an
        // object built only on IUnknown.
        switch (f->CreationMode) {
            case FakeService::Creation::Fails:
                return f->CreationFailure;
            case FakeService::Creation::NoDispatch:
                return MakeObject<PlainObject>()->QueryInterface(riid, object);
            case FakeService::Creation::Works:
                break;
        }
        // The object reaches the caller only through QueryInterface. For an interface it does not
        // offer, the call fails here and the new object is released with its temporary reference.
        return MakeObject<FakePedidos>()->QueryInterface(riid, object);
    }
    // Lock counts are ignored, because the factory is kept for the whole process anyway.
    HRESULT LockServer(BOOL /*lock*/) override { return S_OK; }
};

IClassFactory* Factory() {
    // Kept for the life of the process, as the registration keeps it.
    static IClassFactory* factory = MakeObject<FakeFactory>().Detach();
    return factory;
}

}  // namespace

// current_ is set before registering, so any creation that follows the registration finds this
// fake.
FakeService::FakeService() {
    current_ = this;
    SetUnregistered(false);
}

// Unregisters first and then clears current_. From then on, objects a client still holds get
// E_UNEXPECTED from every call.
FakeService::~FakeService() {
    SetUnregistered(true);
    current_ = nullptr;
}

FakeService* FakeService::Current() {
    return current_;
}

void FakeService::SetUnregistered(bool unregistered) {
    // The same process-wide factory is always given; only the ProgID passed changes, becoming null
    // when the class is unregistered.
    CoRegisterBuiltinClass(Clsid, unregistered ? nullptr : u"Com_Nd.Pedidos", Factory());
}

// Recorded arguments are dropped first. The Str_Pedido recordsets are set to null, so later calls
// store nil, while the Add_Pedidos optionals are reset, so later calls leave those arguments
// alone.
void FakeService::ReleaseObjects() {
    AddPedidosCalls.clear();
    StrPedidoEncab = nullptr;
    StrPedidoRenglon = nullptr;
    AddPedidosEncab.reset();
    AddPedidosRenglon.reset();
    AddPedidosResult.reset();
}

// Keeps, in log order, every entry that does not start with "find "; rfind at position 0 acts as a
// prefix test. For example, {"find Login", "call Login", "get QvLog"} gives the last two entries.
std::vector<std::string> FakeService::Calls() const {
    std::vector<std::string> calls;
    for (const std::string& entry : Log) {
        if (entry.rfind("find ", 0) != 0) {
            calls.push_back(entry);
        }
    }
    return calls;
}
