#pragma once
// The order service "Com_Nd.Pedidos" as this program calls it: its member names and the
// shape of every call. The service object answers QvLog, Str_Pedido and Add_Pedidos; the
// login object (the value of QvLog) answers the rest. Nothing is cached: every function looks
// its member up anew on the object it is given (com/AutoCall.h), and callers fetch the login
// object anew for every access.
//
// Every function raises the general error class on failure: EVariantError "Invalid variant
// operation" when the object is empty (its creation failed); EOleSysError "Method '<name>' not
// supported by automation object" when the object lacks the member; EOleException with the
// service's own description (trailing blanks, control characters and periods cut) when the
// service raises an error; EOleSysError with the system's text, or "OLE error %.8x", for any
// other failed call. Texts are the program's 8-bit text.

#include <string>

#include "ado/Recordset.h"
#include "com/ComPtr.h"
#include "com/OleVariant.h"

namespace service {

// The ProgID the service is registered under.
inline constexpr char16_t kProgId[] = u"Com_Nd.Pedidos";

// --- The service object -----------------------------------------------------------------

// The login object (a property read).
OleVariant QvLog(const OleVariant& pedidos);

// Hands out the empty header and line structures: the service stores them in `encab` and
// `renglon`, passed by reference. The answer is an integer, 0 for success.
OleVariant Str_Pedido(const OleVariant& pedidos, ComPtr<_Recordset>& encab,
                      ComPtr<_Recordset>& renglon);

// The four validation switches of a submission, in the order the service takes them.
struct Switches {
    bool Credito;    // the customer's credit limit
    bool ClieInhab;  // a disabled customer
    bool Talonario;  // the voucher book's type
    bool LPrecios;   // the price list is enabled
};

// Submits the orders in `encab` and `renglon`; the service stores its answer recordset in
// `resultado`. All three pass by reference, so each holds afterwards whatever the service
// left there. `lastArgument` is the eighth argument. The answer is an integer, 0 for success.
OleVariant Add_Pedidos(const OleVariant& pedidos, ComPtr<_Recordset>& encab,
                       ComPtr<_Recordset>& renglon, ComPtr<_Recordset>& resultado,
                       const Switches& switches, bool lastArgument);

// --- The login object -------------------------------------------------------------------

// Whether a login is open (a property read; a truth value).
OleVariant wbIsLogged(const OleVariant& log);
// Ends the login (a method; no value used).
void Logoff(const OleVariant& log);
// The company and user names: written before the login, read back after it.
void Put_wsNombreEmpresa(const OleVariant& log, const std::string& name);
OleVariant wsNombreEmpresa(const OleVariant& log);
void Put_wsNombreUsuario(const OleVariant& log, const std::string& name);
OleVariant wsNombreUsuario(const OleVariant& log);
// Sets the password (a method, not a property write; no value used).
void Set_wsPassword(const OleVariant& log, const std::string& password);
// The caller's application title and window handle (property writes).
void Put_wsTitleApp(const OleVariant& log, const std::string& title);
void Put_inHandleApp(const OleVariant& log, LONG handle);
// Logs in with the values written before (a method with two texts); the answer is a truth
// value, true when logged in.
OleVariant Login(const OleVariant& log, const std::string& first, const std::string& second);

}  // namespace service
