/*
 * Each function is one late-bound call through com/AutoCall.h: DispGet reads a property, DispPut
 * writes one, and DispCall invokes a method with a list of arguments. Recordsets go as
 * DispArg::ByRef, so the service can replace the pointers the caller holds. Everything else goes
 * by value, and nothing is kept between calls.
 */
#include "app/service.h"

#include "com/AutoCall.h"

namespace service {

OleVariant QvLog(const OleVariant& pedidos) {
    return DispGet(pedidos, "QvLog");
}

OleVariant Str_Pedido(const OleVariant& pedidos, ComPtr<_Recordset>& encab,
                      ComPtr<_Recordset>& renglon) {
    return DispCall(pedidos, "Str_Pedido", {DispArg::ByRef(encab), DispArg::ByRef(renglon)});
}

OleVariant Add_Pedidos(const OleVariant& pedidos, ComPtr<_Recordset>& encab,
                       ComPtr<_Recordset>& renglon, ComPtr<_Recordset>& resultado,
                       const Switches& switches, bool lastArgument) {
    // The order is the three recordsets, then Credito, ClieInhab, Talonario and LPrecios, then
    // lastArgument as the eighth argument.
    return DispCall(pedidos, "Add_Pedidos",
                    {DispArg::ByRef(encab), DispArg::ByRef(renglon), DispArg::ByRef(resultado),
                     switches.Credito, switches.ClieInhab, switches.Talonario, switches.LPrecios,
                     lastArgument});
}

OleVariant wbIsLogged(const OleVariant& log) {
    return DispGet(log, "wbIsLogged");
}

void Logoff(const OleVariant& log) {
    DispCall(log, "Logoff");
}

void Put_wsNombreEmpresa(const OleVariant& log, const std::string& name) {
    DispPut(log, "wsNombreEmpresa", name);
}

OleVariant wsNombreEmpresa(const OleVariant& log) {
    return DispGet(log, "wsNombreEmpresa");
}

void Put_wsNombreUsuario(const OleVariant& log, const std::string& name) {
    DispPut(log, "wsNombreUsuario", name);
}

OleVariant wsNombreUsuario(const OleVariant& log) {
    return DispGet(log, "wsNombreUsuario");
}

void Set_wsPassword(const OleVariant& log, const std::string& password) {
    // The password goes through a method call, not a property write.
    DispCall(log, "Set_wsPassword", {password});
}

void Put_wsTitleApp(const OleVariant& log, const std::string& title) {
    DispPut(log, "wsTitleApp", title);
}

void Put_inHandleApp(const OleVariant& log, LONG handle) {
    // The handle is converted to a 32-bit integer before it is written.
    DispPut(log, "inHandleApp", static_cast<int32_t>(handle));
}

OleVariant Login(const OleVariant& log, const std::string& first, const std::string& second) {
    return DispCall(log, "Login", {first, second});
}

}  // namespace service
