#include "tests/app/FakeService.h"

#include <algorithm>
#include <span>

#include "base/Text.h"
#include "com/Activation.h"
#include "com/Bstr.h"
#include "com/DispatchObject.h"
#include "com/ErrorInfo.h"

FakeService* FakeService::current_ = nullptr;

const CLSID FakeService::Clsid{
    0x6B0F3A52, 0x1D7C, 0x4E29, {0x9A, 0x41, 0x3C, 0x52, 0x7E, 0x10, 0xB8, 0xD4}};

namespace {

std::string Describe(const VARIANT& v) {
    switch (v.vt) {
        case VT_EMPTY:
            return "empty";
        case VT_NULL:
            return "null";
        case VT_BSTR:
            return "\"" + Utf16ToUtf8(BstrView(v.bstrVal)) + "\"" +
                   (v.bstrVal && SysStringLen(v.bstrVal) == 0 ? ":allocated" : "");
        case VT_BOOL:
            return v.boolVal == VARIANT_TRUE    ? "true"
                   : v.boolVal == VARIANT_FALSE ? "false"
                                                : "bool:" + std::to_string(v.boolVal);
        case VT_I4:
            return std::to_string(v.lVal);
        case VT_BYREF | VT_DISPATCH:
            return v.ppdispVal && *v.ppdispVal ? "ref" : "ref:nil";
        default:
            return "vt:" + std::to_string(v.vt);
    }
}

std::string Arguments(DispatchCall& c) {
    std::string text;
    for (UINT i = 0; i < c.Count(); ++i) {
        text += " " + Describe(c.Raw(i));
    }
    return text;
}

// Lets the test look in, then fails the member when the script says so.
HRESULT FailIfScripted(const FakeService& fake, const std::string& member) {
    if (fake.OnCall) {
        fake.OnCall(member);
    }
    auto it = fake.Failures.find(member);
    if (it == fake.Failures.end()) {
        return S_OK;
    }
    return ReportError(E_FAIL, Utf8ToUtf16(it->second), u"Com_Nd.Pedidos");
}

OleVariant StoredValue(const ComPtr<_Recordset>& recordset) {
    return OleVariant::FromDispatch(recordset.Get());
}

// What both fake objects share: the lookups go into the log, and names the script hides are
// unknown.
template <class Derived>
class FakeObject : public DispatchObject<Derived> {
  public:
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

  protected:
    // The fake serving now; a call after the test's fake went away is refused.
    static FakeService* Script() { return FakeService::Current(); }
};

class FakeLogin : public FakeObject<FakeLogin> {
  public:
    std::span<const DispatchMember<FakeLogin>> Members() const {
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
        FakeService* f = Script();
        if (!f) {
            return E_UNEXPECTED;
        }
        f->Log.push_back("get wbIsLogged");
        if (HRESULT hr = FailIfScripted(*f, "wbIsLogged"); FAILED(hr)) {
            return hr;
        }
        c.Return(f->IsLoggedAnswer ? *f->IsLoggedAnswer : OleVariant::FromBool(f->Logged));
        return S_OK;
    }
    HRESULT Logoff(DispatchCall& c) {
        FakeService* f = Script();
        if (!f) {
            return E_UNEXPECTED;
        }
        f->Log.push_back("call Logoff" + Arguments(c));
        if (HRESULT hr = FailIfScripted(*f, "Logoff"); FAILED(hr)) {
            return hr;
        }
        f->Logged = false;
        return S_OK;
    }
    HRESULT ReadName(DispatchCall& c, const char* member, const std::string& written,
                     const std::optional<OleVariant>& answer) {
        FakeService* f = Script();
        if (!f) {
            return E_UNEXPECTED;
        }
        f->Log.push_back(std::string("get ") + member);
        if (HRESULT hr = FailIfScripted(*f, member); FAILED(hr)) {
            return hr;
        }
        c.Return(answer ? *answer : OleVariant::FromString(Utf8ToUtf16(written)));
        return S_OK;
    }
    HRESULT WriteText(DispatchCall& c, const char* member, std::string FakeService::*slot,
                      bool method) {
        FakeService* f = Script();
        if (!f) {
            return E_UNEXPECTED;
        }
        f->Log.push_back((method ? "call " : "put ") + std::string(member) + Arguments(c));
        if (HRESULT hr = FailIfScripted(*f, member); FAILED(hr)) {
            return hr;
        }
        std::u16string text;
        if (HRESULT hr = c.GetString(0, &text); FAILED(hr)) {
            return hr;
        }
        f->*slot = Utf16ToUtf8(text);
        return S_OK;
    }
    HRESULT GetEmpresa(DispatchCall& c) {
        FakeService* f = Script();
        return f ? ReadName(c, "wsNombreEmpresa", f->Empresa, f->EmpresaAnswer) : E_UNEXPECTED;
    }
    HRESULT GetUsuario(DispatchCall& c) {
        FakeService* f = Script();
        return f ? ReadName(c, "wsNombreUsuario", f->Usuario, f->UsuarioAnswer) : E_UNEXPECTED;
    }
    HRESULT PutEmpresa(DispatchCall& c) {
        return WriteText(c, "wsNombreEmpresa", &FakeService::Empresa, false);
    }
    HRESULT PutUsuario(DispatchCall& c) {
        return WriteText(c, "wsNombreUsuario", &FakeService::Usuario, false);
    }
    HRESULT SetPassword(DispatchCall& c) {
        return WriteText(c, "Set_wsPassword", &FakeService::Password, true);
    }
    HRESULT PutTitleApp(DispatchCall& c) {
        return WriteText(c, "wsTitleApp", &FakeService::TitleApp, false);
    }
    HRESULT PutHandleApp(DispatchCall& c) {
        FakeService* f = Script();
        if (!f) {
            return E_UNEXPECTED;
        }
        f->Log.push_back("put inHandleApp" + Arguments(c));
        if (HRESULT hr = FailIfScripted(*f, "inHandleApp"); FAILED(hr)) {
            return hr;
        }
        return c.GetI4(0, &f->HandleApp);
    }
    HRESULT Login(DispatchCall& c) {
        FakeService* f = Script();
        if (!f) {
            return E_UNEXPECTED;
        }
        f->Log.push_back("call Login" + Arguments(c));
        if (HRESULT hr = FailIfScripted(*f, "Login"); FAILED(hr)) {
            return hr;
        }
        const OleVariant& answer = f->LoginAnswer;
        f->Logged = (answer.Type() == VT_BOOL && answer.Raw().boolVal != VARIANT_FALSE) ||
                    (answer.Type() == VT_I4 && answer.Raw().lVal == -1);
        c.Return(answer);
        return S_OK;
    }
};

class FakePedidos : public FakeObject<FakePedidos> {
  public:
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
        FakeService* f = Script();
        if (!f) {
            return E_UNEXPECTED;
        }
        f->Log.push_back("get QvLog");
        if (HRESULT hr = FailIfScripted(*f, "QvLog"); FAILED(hr)) {
            return hr;
        }
        c.Return(OleVariant::FromDispatch(login_.Get()));
        return S_OK;
    }
    HRESULT StrPedido(DispatchCall& c) {
        FakeService* f = Script();
        if (!f) {
            return E_UNEXPECTED;
        }
        f->Log.push_back("call Str_Pedido" + Arguments(c));
        for (UINT i = 0; i < 2; ++i) {
            const ComPtr<_Recordset>& stored = i == 0 ? f->StrPedidoEncab : f->StrPedidoRenglon;
            if (HRESULT hr = c.SetByRef(i, StoredValue(stored).Raw()); FAILED(hr)) {
                return hr;
            }
        }
        if (HRESULT hr = FailIfScripted(*f, "Str_Pedido"); FAILED(hr)) {
            return hr;
        }
        c.Return(f->StrPedidoAnswer);
        return S_OK;
    }
    HRESULT AddPedidos(DispatchCall& c) {
        FakeService* f = Script();
        if (!f) {
            return E_UNEXPECTED;
        }
        f->Log.push_back("call Add_Pedidos" + Arguments(c));
        FakeService::AddPedidosCall call;
        c.GetUnknown(0, &call.Encab);
        c.GetUnknown(1, &call.Renglon);
        c.GetUnknown(2, &call.Result);
        for (UINT i = 0; i < c.Count(); ++i) {
            call.Types.push_back(c.Raw(i).vt);
            call.Values.push_back(c.Value(i));
        }
        f->AddPedidosCalls.push_back(std::move(call));
        const std::optional<ComPtr<_Recordset>>* stores[] = {
            &f->AddPedidosEncab, &f->AddPedidosRenglon, &f->AddPedidosResult};
        for (UINT i = 0; i < 3; ++i) {
            if (*stores[i]) {
                if (HRESULT hr = c.SetByRef(i, StoredValue(**stores[i]).Raw()); FAILED(hr)) {
                    return hr;
                }
            }
        }
        if (HRESULT hr = FailIfScripted(*f, "Add_Pedidos"); FAILED(hr)) {
            return hr;
        }
        c.Return(f->AddPedidosAnswer);
        return S_OK;
    }

    ComPtr<FakeLogin> login_;
};

// An object without IDispatch, for a component that does not speak automation.
class PlainObject : public UnknownObject<IUnknown> {};

class FakeFactory : public UnknownObject<IClassFactory> {
  public:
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
        switch (f->CreationMode) {
            case FakeService::Creation::Fails:
                return f->CreationFailure;
            case FakeService::Creation::NoDispatch:
                return MakeObject<PlainObject>()->QueryInterface(riid, object);
            case FakeService::Creation::Works:
                break;
        }
        return MakeObject<FakePedidos>()->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL /*lock*/) override { return S_OK; }
};

IClassFactory* Factory() {
    // Kept for the life of the process, as the registration keeps it.
    static IClassFactory* factory = MakeObject<FakeFactory>().Detach();
    return factory;
}

}  // namespace

FakeService::FakeService() {
    current_ = this;
    SetUnregistered(false);
}

FakeService::~FakeService() {
    SetUnregistered(true);
    current_ = nullptr;
}

FakeService* FakeService::Current() {
    return current_;
}

void FakeService::SetUnregistered(bool unregistered) {
    CoRegisterBuiltinClass(Clsid, unregistered ? nullptr : u"Com_Nd.Pedidos", Factory());
}

void FakeService::ReleaseObjects() {
    AddPedidosCalls.clear();
    StrPedidoEncab = nullptr;
    StrPedidoRenglon = nullptr;
    AddPedidosEncab.reset();
    AddPedidosRenglon.reset();
    AddPedidosResult.reset();
}

std::vector<std::string> FakeService::Calls() const {
    std::vector<std::string> calls;
    for (const std::string& entry : Log) {
        if (entry.rfind("find ", 0) != 0) {
            calls.push_back(entry);
        }
    }
    return calls;
}
