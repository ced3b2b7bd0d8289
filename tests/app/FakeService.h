#pragma once
// A recording fake of the order service, registered in this process as "Com_Nd.Pedidos".
// It keeps a log of every lookup, creation and call the window makes, in order, and answers
// what the test scripts: any value (nothing, true, text, null...), an error with a
// description for any member, and any recordset (open, closed or nil) stored in any
// by-reference argument.
//
// A test holds one FakeService; constructing it makes it the one the registered class
// serves and registers the class, destroying it takes the class away again. Every object
// the fake made must be released before it is destroyed (the live-object count shows it).
//
// Log entries:
//   "create"                            the class made a service object
//   "find <Name>"                       GetIDsOfNames on either object
//   "get <Name>"                        a read
//   "put <Name> <value>"                a property write
//   "call <Name> <arg> <arg> ..."       a method call
// Values: text in double quotes, truth values as true / false, integers in decimal, a
// by-reference object as "ref" (or "ref:nil" when it held nil on entry).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ado/Recordset.h"
#include "com/ComPtr.h"
#include "com/Guid.h"
#include "com/OleVariant.h"

class FakeService {
  public:
    // The fake's own class identifier.
    static const CLSID Clsid;

    FakeService();
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // The fake that the registered class serves now, or null.
    static FakeService* Current();

    // --- Creation -------------------------------------------------------------------------
    enum class Creation {
        Works,       // an object with IDispatch
        Fails,       // the class factory answers CreationFailure
        NoDispatch,  // an object that offers no IDispatch
    };
    Creation CreationMode = Creation::Works;
    HRESULT CreationFailure = CLASS_E_CLASSNOTAVAILABLE;
    // Takes the ProgID away (true) or gives it back (false): unregistered, the lookup of the
    // ProgID fails as for a component never installed.
    void SetUnregistered(bool unregistered);

    // --- What happened --------------------------------------------------------------------
    std::vector<std::string> Log;
    // The log without the lookups.
    std::vector<std::string> Calls() const;
    void ClearLog() { Log.clear(); }

    // The arguments of each Add_Pedidos call, as passed.
    struct AddPedidosCall {
        ComPtr<IUnknown> Encab;  // what each by-reference argument held on entry
        ComPtr<IUnknown> Renglon;
        ComPtr<IUnknown> Result;
        std::vector<VARTYPE> Types;  // the raw type of every argument, in order
        std::vector<OleVariant> Values;
    };
    std::vector<AddPedidosCall> AddPedidosCalls;

    // --- The login object -----------------------------------------------------------------
    // The login: Login opens it when it answers a true value, Logoff closes it.
    bool Logged = false;
    // wbIsLogged's answer when set; otherwise Logged as a truth value.
    std::optional<OleVariant> IsLoggedAnswer;
    // Login's answer; true by default.
    OleVariant LoginAnswer = OleVariant::FromBool(true);
    // The values written.
    std::string Empresa;
    std::string Usuario;
    std::string Password;
    std::string TitleApp;
    LONG HandleApp = 0;
    // What wsNombreEmpresa / wsNombreUsuario read back when set; otherwise what was written.
    std::optional<OleVariant> EmpresaAnswer;
    std::optional<OleVariant> UsuarioAnswer;

    // --- The service object ---------------------------------------------------------------
    // Str_Pedido's answer and what it stores in its two arguments (nil stores nil).
    OleVariant StrPedidoAnswer;
    ComPtr<_Recordset> StrPedidoEncab;
    ComPtr<_Recordset> StrPedidoRenglon;

    // Add_Pedidos's answer and what it stores; an unset optional leaves that argument alone.
    OleVariant AddPedidosAnswer = OleVariant::FromI4(0);
    std::optional<ComPtr<_Recordset>> AddPedidosEncab;
    std::optional<ComPtr<_Recordset>> AddPedidosRenglon;
    std::optional<ComPtr<_Recordset>> AddPedidosResult;

    // Members that raise an error with the description given, by member name. A method
    // stores its by-reference results before it raises, so a test sees what a service that
    // fails half-way leaves behind.
    std::map<std::string, std::string> Failures;
    // Names the objects do not know (a lookup of them fails).
    std::vector<std::string> MissingMembers;
    // Runs inside every call, after it is logged and before it answers, with the member's
    // name: a test can look at the window while the service works.
    std::function<void(const std::string& member)> OnCall;

    // Drops every object the script holds (recordsets, recorded arguments).
    void ReleaseObjects();

  private:
    static FakeService* current_;
};
