/*
 * Exposes a shared ServiceSession to late-bound callers. Members maps each name and DISPID to a
 * kind and a handler, and a property's get and put share one DISPID. Handlers turn UTF-16 variant
 * arguments into UTF-8 strings, or back for results, and forward to the session. Password text is
 * overwritten once used, and Login is the only handler run through Guarded.
 */
#include "components/pedidos/LoginObject.h"

#include <algorithm>

#include "base/Text.h"
#include "components/pedidos/PasswordHash.h"
#include "components/pedidos/ServiceErrors.h"
#include "components/pedidos/ServiceIds.h"

namespace order_service {

namespace {

// Numbered from 1 in order; a property's read and write share one value and are told apart by
// DispKind.
enum : DISPID {
    kIsLogged = 1,
    kLogoff,
    kCompanyName,
    kUserName,
    kSetPassword,
    kTitleApp,
    kHandleApp,
    kLogin,
};

OleVariant Text(const std::string& text) {
    return OleVariant::FromString(Utf8ToUtf16(text));
}

// Argument `i` as UTF-8 text; an omitted argument is empty text.
HRESULT GetText(DispatchCall& call, UINT i, std::string* out) {
    // An omitted argument is not an error: it yields empty text and S_OK.
    if (!call.Has(i)) {
        out->clear();
        return S_OK;
    }
    std::u16string wide;
    // A failed conversion is returned as is, leaving `out` untouched.
    if (HRESULT hr = call.GetString(i, &wide); FAILED(hr)) {
        return hr;
    }
    *out = Utf16ToUtf8(wide);
    // The text may be a password: leave no copy of it behind.
    std::fill(wide.begin(), wide.end(), u'\0');
    return S_OK;
}

// A text property's write: the value as UTF-8 handed to the session's setter.
HRESULT PutText(DispatchCall& call, ServiceSession& session,
                void (ServiceSession::*set)(std::string)) {
    // The setter runs only when the argument was read; the text is moved into it.
    std::string text;
    HRESULT hr = GetText(call, 0, &text);
    if (SUCCEEDED(hr)) {
        (session.*set)(std::move(text));
    }
    return hr;
}

}  // namespace

LoginObject::LoginObject(std::shared_ptr<ServiceSession> session) : session_(std::move(session)) {}

std::u16string LoginObject::ErrorSource() const {
    return kProgId;
}

std::span<const DispatchMember<LoginObject>> LoginObject::Members() const {
    using M = DispatchMember<LoginObject>;
    static constexpr M kMembers[] = {
        {u"wbIsLogged", kIsLogged, DispKind::PropertyGet, 0, 0, &LoginObject::GetIsLogged},
        {u"Logoff", kLogoff, DispKind::Method, 0, 0, &LoginObject::Logoff},
        {u"wsNombreEmpresa", kCompanyName, DispKind::PropertyGet, 0, 0,
         &LoginObject::GetCompanyName},
        {u"wsNombreEmpresa", kCompanyName, DispKind::PropertyPut, 1, 1,
         &LoginObject::PutCompanyName},
        {u"wsNombreUsuario", kUserName, DispKind::PropertyGet, 0, 0, &LoginObject::GetUserName},
        {u"wsNombreUsuario", kUserName, DispKind::PropertyPut, 1, 1, &LoginObject::PutUserName},
        {u"Set_wsPassword", kSetPassword, DispKind::Method, 1, 1, &LoginObject::SetPassword},
        {u"wsTitleApp", kTitleApp, DispKind::PropertyGet, 0, 0, &LoginObject::GetTitleApp},
        {u"wsTitleApp", kTitleApp, DispKind::PropertyPut, 1, 1, &LoginObject::PutTitleApp},
        {u"inHandleApp", kHandleApp, DispKind::PropertyGet, 0, 0, &LoginObject::GetHandleApp},
        {u"inHandleApp", kHandleApp, DispKind::PropertyPut, 1, 1, &LoginObject::PutHandleApp},
        {u"Login", kLogin, DispKind::Method, 0, 2, &LoginObject::Login},
    };
    // The table is static, so the returned span stays valid for the program's life.
    return kMembers;
}

HRESULT LoginObject::GetIsLogged(DispatchCall& call) {
    call.Return(OleVariant::FromBool(session_->IsLogged()));
    return S_OK;
}

HRESULT LoginObject::Logoff(DispatchCall&) {
    session_->Logoff();
    return S_OK;
}

HRESULT LoginObject::GetCompanyName(DispatchCall& call) {
    call.Return(Text(session_->CompanyName()));
    return S_OK;
}

HRESULT LoginObject::PutCompanyName(DispatchCall& call) {
    return PutText(call, *session_, &ServiceSession::SetCompanyName);
}

HRESULT LoginObject::GetUserName(DispatchCall& call) {
    call.Return(Text(session_->UserName()));
    return S_OK;
}

HRESULT LoginObject::PutUserName(DispatchCall& call) {
    return PutText(call, *session_, &ServiceSession::SetUserName);
}

HRESULT LoginObject::SetPassword(DispatchCall& call) {
    std::string password;
    HRESULT hr = GetText(call, 0, &password);
    if (SUCCEEDED(hr)) {
        session_->SetPassword(password);
    }
    // The local copy is wiped on every path, including a failed read.
    PasswordHash::Erase(password);
    return hr;
}

HRESULT LoginObject::GetTitleApp(DispatchCall& call) {
    call.Return(Text(session_->TitleApp()));
    return S_OK;
}

HRESULT LoginObject::PutTitleApp(DispatchCall& call) {
    return PutText(call, *session_, &ServiceSession::SetTitleApp);
}

HRESULT LoginObject::GetHandleApp(DispatchCall& call) {
    call.Return(OleVariant::FromI4(session_->HandleApp()));
    return S_OK;
}

HRESULT LoginObject::PutHandleApp(DispatchCall& call) {
    // On a failed read the session is not changed and the failure is returned.
    LONG handle = 0;
    HRESULT hr = call.GetI4(0, &handle);
    if (SUCCEEDED(hr)) {
        session_->SetHandleApp(handle);
    }
    return hr;
}

HRESULT LoginObject::Login(DispatchCall& call) {
    std::string user;
    std::string password;
    // The password is read only when the user name was, and on every path it is wiped at the end;
    // the user name is not.
    HRESULT hr = GetText(call, 0, &user);
    if (SUCCEEDED(hr)) {
        hr = GetText(call, 1, &password);
    }
    if (SUCCEEDED(hr)) {
        // Only this session call goes through Guarded; its Boolean is the caller's result.
        hr = Guarded([&] {
            call.Return(OleVariant::FromBool(session_->Login(user, password)));
            return S_OK;
        });
    }
    PasswordHash::Erase(password);
    return hr;
}

}  // namespace order_service
