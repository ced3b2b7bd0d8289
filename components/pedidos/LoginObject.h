#pragma once
// The service's login object, the value of its QvLog member. Its members, late bound:
//   wbIsLogged        read           Boolean: a login is open
//   Logoff            method         ends the login (nothing when none is open)
//   wsNombreEmpresa   read, write    company name; after a login, as the store spells it
//   wsNombreUsuario   read, write    user name; after a login, as the store spells it
//   Set_wsPassword    method (text)  the password for the next Login, which wipes it
//   wsTitleApp        read, write    the caller's application title, kept with its orders
//   inHandleApp       read, write    the caller's window handle (the service shows no window)
//   Login             method ([user], [password]) Boolean: true when logged in; non-empty
//                     texts take the place of the user name and password set before
// Reads accept DISPATCH_METHOD | DISPATCH_PROPERTYGET. A store that cannot be opened or read
// makes Login fail with DISP_E_EXCEPTION and the store's description.

#include <memory>
#include <span>

#include "com/DispatchObject.h"
#include "components/pedidos/ServiceSession.h"

namespace order_service {

class LoginObject : public DispatchObject<LoginObject> {
  public:
    explicit LoginObject(std::shared_ptr<ServiceSession> session);

    std::span<const DispatchMember<LoginObject>> Members() const;
    std::u16string ErrorSource() const;

  private:
    HRESULT GetIsLogged(DispatchCall& call);
    HRESULT Logoff(DispatchCall& call);
    HRESULT GetCompanyName(DispatchCall& call);
    HRESULT PutCompanyName(DispatchCall& call);
    HRESULT GetUserName(DispatchCall& call);
    HRESULT PutUserName(DispatchCall& call);
    HRESULT SetPassword(DispatchCall& call);
    HRESULT GetTitleApp(DispatchCall& call);
    HRESULT PutTitleApp(DispatchCall& call);
    HRESULT GetHandleApp(DispatchCall& call);
    HRESULT PutHandleApp(DispatchCall& call);
    HRESULT Login(DispatchCall& call);

    std::shared_ptr<ServiceSession> session_;
};

}  // namespace order_service
