// The component as the window meets it: found through its registration file beside the
// program, created by the runtime and driven late bound, with the window's call rules.

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "DemoStore.h"
#include "PostgresServer.h"
#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "com/Activation.h"
#include "com/AutoCall.h"
#include "com/LiveObjects.h"
#include "components/pedidos/ServiceIds.h"
#include "tests/support/TempFolder.h"

namespace order_service {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Reads the whole file as raw bytes; a file that cannot be opened leaves the stream failed and
// yields an empty string, which the unregister check below relies on.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only a VT_BOOL holding VARIANT_TRUE counts, so a VT_I4 of 1 or an empty variant is false and the
// window's expected boolean type is checked along with the value.
bool IsTrue(const OleVariant& v) {
    return v.Type() == VT_BOOL && v.Raw().boolVal == VARIANT_TRUE;
}

// A non-string records a failure but still returns an empty string, so the caller's own comparison
// runs and reports too.
std::string TextOf(const OleVariant& v) {
    EXPECT_EQ(v.Type(), VT_BSTR);
    return v.Type() == VT_BSTR ? Utf16ToUtf8(BstrView(v.Raw().bstrVal)) : std::string();
}

using Row = std::map<std::string, OleVariant>;

// Fields are set in the map's alphabetical key order between AddNew and Update; fields not named
// in the row keep whatever the recordset gives a new row.
void AddRow(_Recordset* rs, const Row& row) {
    RecordsetAddNew(rs);
    for (const auto& [name, value] : row) {
        SetFieldValue(RecordsetField(rs, name).Get(), value);
    }
    RecordsetUpdate(rs);
}

// Converts UTF-8 test text to UTF-16 before wrapping it, because the component compares and stores
// wide text.
OleVariant Str(const char* text) {
    return OleVariant::FromString(Utf8ToUtf16(text));
}
OleVariant I4(LONG value) {
    return OleVariant::FromI4(value);
}

// Fills only the five header fields the tests need; Fecha, CondVenta and Observaciones are left
// unset.
Row HeaderRow(LONG key, const char* reference, const char* customer = "C001") {
    return {{"IdPedido", I4(key)},
            {"Referencia", Str(reference)},
            {"Cliente", Str(customer)},
            {"Talonario", I4(1)},
            {"ListaPrecios", I4(1)}};
}

// Renglon, Precio and Descuento are left unset, so every line relies on the component to fill or
// default them.
Row LineRow(LONG key, const char* article = "A100", double quantity = 1) {
    return {{"IdPedido", I4(key)},
            {"Articulo", Str(article)},
            {"Cantidad", OleVariant::FromR8(quantity)}};
}

// The result's rows as "IdPedido|Referencia|Estado|NroPedido|Mensaje" lines.
std::vector<std::string> ResultRows(_Recordset* rs) {
    std::vector<std::string> rows;
    // An empty result returns before MoveFirst, so no cursor move is made on a recordset with no
    // rows.
    if (RecordsetRecordCount(rs) == 0) {
        return rows;
    }
    for (RecordsetMoveFirst(rs); !RecordsetEOF(rs); RecordsetMoveNext(rs)) {
        std::string row;
        for (const char* name : {"IdPedido", "Referencia", "Estado", "NroPedido", "Mensaje"}) {
            OleVariant v = FieldValue(RecordsetField(rs, name).Get());
            OleVariant text;
            // A null field prints as "null"; NroPedido is null for every order that was not
            // entered.
            if (v.IsNull()) {
                row += "null";
            } else if (SUCCEEDED(VariantChangeType(text.Ptr(), v.Ptr(), 0, VT_BSTR))) {
                row += Utf16ToUtf8(BstrView(text.Raw().bstrVal));
            }
            row += "|";
        }
        // Drops the bar after the fifth field, so a row reads "1|R-1|Aceptado|1|..." with four
        // separators.
        row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

// Every test runs once per store kind, against SQLite and against PostgreSQL, with the same
// expectations.
class ServiceObjectTest : public ::testing::TestWithParam<StoreKind> {
  protected:
    // The environment is set before the service object is created and logs in, so the component
    // reads these values and not the machine's own settings.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // Taken before anything is created, so TearDown can require that the count returns exactly
        // to this value.
        liveBefore_ = LiveObjects::Count();
        setenv("PEDIDOS_SERVICE_STORE", demo_.Path().c_str(), 1);
        // An empty password variable still overrides the settings file, so the demo login always
        // uses an empty password here.
        setenv("PEDIDOS_DEMO_PASSWORD", "", 1);
        // Points the settings-file lookup at an empty temporary folder, so no settings file on the
        // machine can change the store or the password.
        setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
        service_ = CreateService();
    }

    // The service is cleared before counting, because while it is held, its own objects are still
    // live.
    void TearDown() override {
        service_.Clear();
        // Every object the component handed out has been given back.
        EXPECT_EQ(LiveObjects::Count(), liveBefore_);
        CoUninitialize();
    }

    // Static so a test can build further service objects after changing the environment; the class
    // is found by ProgID through the registration, as the window finds it.
    static OleVariant CreateService() {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(kProgId, &clsid), S_OK);
        IDispatch* object = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                   IID_IDispatch, reinterpret_cast<void**>(&object)),
                  S_OK);
        // The raw reference is released once wrapped; TearDown's live-object count would expose
        // any reference left behind.
        OleVariant v = OleVariant::FromDispatch(object);
        if (object) {
            object->Release();
        }
        return v;
    }

    // The login object, fetched anew for every access as the window does.
    OleVariant Qv() { return DispGet(service_, "QvLog"); }

    // Every property goes through a fresh QvLog read, and the password through the Set_wsPassword
    // method; Login gets two empty texts, so the user and password set before are the ones used.
    OleVariant Login(const char* company = "ZEMRA", const char* user = "Supervisor",
                     const char* password = "") {
        DispPut(Qv(), "wsNombreEmpresa", company);
        DispPut(Qv(), "wsNombreUsuario", user);
        DispCall(Qv(), "Set_wsPassword", {password});
        DispPut(Qv(), "wsTitleApp", "Demo Quorvel Pedidos");
        DispPut(Qv(), "inHandleApp", int32_t{4242});
        return DispCall(Qv(), "Login", {"", ""});
    }

    // Logs in and fetches the two structures.
    void Structures(ComPtr<_Recordset>& headers, ComPtr<_Recordset>& lines) {
        ASSERT_TRUE(IsTrue(Login()));
        // Both structures come back through by-reference arguments, replacing whatever the
        // caller's pointers held.
        OleVariant answer =
            DispCall(service_, "Str_Pedido", {DispArg::ByRef(headers), DispArg::ByRef(lines)});
        // Success is a VT_I4 of 0; anything else stops the test before the recordsets are used.
        ASSERT_EQ(answer.Type(), VT_I4);
        ASSERT_EQ(answer.Raw().lVal, 0);
    }

    // Add_Pedidos as the window calls it: the three recordsets by reference, four switches
    // and the eighth argument.
    OleVariant Submit(ComPtr<_Recordset>& headers, ComPtr<_Recordset>& lines,
                      ComPtr<_Recordset>& result, std::array<bool, 5> flags = {1, 1, 1, 1, 1}) {
        // Eight arguments in the window's order: three recordsets by reference, flags[0] to
        // flags[3] as switches 4 to 7, and flags[4] as the eighth; all default to true.
        return DispCall(service_, "Add_Pedidos",
                        {DispArg::ByRef(headers), DispArg::ByRef(lines), DispArg::ByRef(result),
                         flags[0], flags[1], flags[2], flags[3], flags[4]});
    }

    // Returns the query's single value as text, so a count compares as "0" or "3".
    std::string StoreQuery(const std::string& sql) { return demo_.Query(sql); }

    // Built from the test parameter before SetUp runs, so its path is ready when the environment
    // is set.
    DemoStore demo_{GetParam()};
    TempFolder config_;
    OleVariant service_;
    long liveBefore_ = 0;
};

// StoreKindName gives each instance a readable suffix, so a failure names the store it ran
// against.
INSTANTIATE_TEST_SUITE_P(Stores, ServiceObjectTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), StoreKindName);

TEST_P(ServiceObjectTest, TheRegistrationFileBesideTheProgramNamesTheComponent) {
    CLSID clsid{};
    // The lower-case spelling still resolves, although the component registers as Com_Nd.Pedidos,
    // so ProgID lookup ignores case.
    ASSERT_EQ(CLSIDFromProgID(u"com_nd.pedidos", &clsid), S_OK);
    EXPECT_EQ(clsid, kClsid);
    EXPECT_EQ(service_.Type(), VT_DISPATCH);
    ASSERT_NE(service_.Raw().pdispVal, nullptr);

    // The library is opened directly so its exported entry points can be called without the
    // runtime in between.
    void* library = dlopen(PEDIDOS_BIN_DIR "/libpedidos_service.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto getClassObject =
        reinterpret_cast<DllGetClassObjectFn>(dlsym(library, "DllGetClassObject"));
    ASSERT_NE(getClassObject, nullptr);
    // The out pointer starts non-null so the test can see the export clear it when it refuses.
    void* object = reinterpret_cast<void*>(1);
    // A class the library does not serve is refused with CLASS_E_CLASSNOTAVAILABLE and a null out
    // pointer.
    EXPECT_EQ(getClassObject(CLSID_Recordset, IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    // A null out pointer is rejected with E_POINTER before any object is made.
    EXPECT_EQ(getClassObject(kClsid, IID_IClassFactory, nullptr), E_POINTER);
}

TEST_P(ServiceObjectTest, RegisteringWritesThePerUserRegistry) {
    TempFolder registry;
    std::string file = registry.File("classes.comreg");
    // Redirects registration to a file in a temporary folder, so registering writes nothing
    // outside the test.
    setenv("PEDIDOS_COM_REGISTRY", file.c_str(), 1);
    void* library = dlopen(PEDIDOS_BIN_DIR "/libpedidos_service.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
    auto unreg = reinterpret_cast<DllRegisterServerFn>(dlsym(library, "DllUnregisterServer"));
    ASSERT_TRUE(reg && unreg);

    EXPECT_EQ(reg(), S_OK);
    std::string text = ReadAll(file);
    EXPECT_THAT(text, HasSubstr("[Com_Nd.Pedidos]"));
    EXPECT_THAT(text, HasSubstr("{82796457-16F7-4906-AAA3-5A212850767F}"));
    // The library path is written in canonical form, so the build folder is resolved before the
    // text is compared.
    EXPECT_THAT(text, HasSubstr("Library=" + std::filesystem::canonical(PEDIDOS_BIN_DIR).string() +
                                "/libpedidos_service.so"));
    EXPECT_EQ(unreg(), S_OK);
    EXPECT_THAT(ReadAll(file), ::testing::Not(HasSubstr("Com_Nd.Pedidos")));
    // A second unregister finds no section left and answers S_FALSE instead of S_OK.
    EXPECT_EQ(unreg(), S_FALSE);
    // Cleared so later tests resolve the class through the normal registration again.
    unsetenv("PEDIDOS_COM_REGISTRY");
}

TEST_P(ServiceObjectTest, QvLogIsTheSameObjectOnEveryRead) {
    OleVariant first = Qv();
    OleVariant second = Qv();
    ASSERT_EQ(first.Type(), VT_DISPATCH);
    // Both reads give the same pointer, so state set through one read is seen through every later
    // read; the Login helper depends on this.
    EXPECT_EQ(first.Raw().pdispVal, second.Raw().pdispVal);
    DispPut(first, "wsNombreEmpresa", "ACME");
    EXPECT_EQ(TextOf(DispGet(second, "wsNombreEmpresa")), "ACME");
}

TEST_P(ServiceObjectTest, LoginAsTheWindowDoesIt) {
    // Before any login the flag exists and is a genuine VT_BOOL false, not an empty variant.
    EXPECT_FALSE(IsTrue(DispGet(Qv(), "wbIsLogged")));
    EXPECT_EQ(DispGet(Qv(), "wbIsLogged").Type(), VT_BOOL);

    // Leading and trailing spaces and a different letter case in the names are still accepted.
    EXPECT_TRUE(IsTrue(Login(" zemra ", "SUPERVISOR")));
    EXPECT_TRUE(IsTrue(DispGet(Qv(), "wbIsLogged")));
    // Read back as the store spells them.
    EXPECT_EQ(TextOf(DispGet(Qv(), "wsNombreEmpresa")), "ZEMRA");
    EXPECT_EQ(TextOf(DispGet(Qv(), "wsNombreUsuario")), "Supervisor");
    EXPECT_EQ(TextOf(DispGet(Qv(), "wsTitleApp")), "Demo Quorvel Pedidos");
    // The handle set at login comes back as the same 32-bit integer.
    EXPECT_EQ(DispGet(Qv(), "inHandleApp").Raw().lVal, 4242);

    DispCall(Qv(), "Logoff");
    EXPECT_FALSE(IsTrue(DispGet(Qv(), "wbIsLogged")));
    DispCall(Qv(), "Logoff");  // without a login: nothing happens
    EXPECT_FALSE(IsTrue(DispGet(Qv(), "wbIsLogged")));
}

// The three cases are an unknown company, an unknown user, and a known user with a wrong password.
TEST_P(ServiceObjectTest, RefusedLoginsLeaveNoLoginAndTheNamesAsTyped) {
    struct {
        const char* company;
        const char* user;
        const char* password;
    } cases[] = {
        {"ACME", "Supervisor", ""},
        {"ZEMRA", "Nadie", ""},
        {"ZEMRA", "Supervisor", "wrong"},
    };
    ASSERT_TRUE(IsTrue(Login()));  // a refused login also ends the one open before
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.company) + "/" + c.user + "/" + c.password);
        OleVariant answer = Login(c.company, c.user, c.password);
        EXPECT_EQ(answer.Type(), VT_BOOL);
        EXPECT_FALSE(IsTrue(answer));
        EXPECT_FALSE(IsTrue(DispGet(Qv(), "wbIsLogged")));
        // After a refusal the names stay exactly as typed, unlike a successful login, which
        // rewrites them as the store spells them.
        EXPECT_EQ(TextOf(DispGet(Qv(), "wsNombreEmpresa")), c.company);
        EXPECT_EQ(TextOf(DispGet(Qv(), "wsNombreUsuario")), c.user);
    }
    // Login's own texts take the place of the user and password set before.
    DispPut(Qv(), "wsNombreUsuario", "Nadie");
    // Login's first argument "Supervisor" replaces the "Nadie" set just before, so this login
    // succeeds.
    EXPECT_TRUE(IsTrue(DispCall(Qv(), "Login", {"Supervisor", ""})));
}

TEST_P(ServiceObjectTest, AStoreThatCannotBeUsedIsAnAutomationError) {
    TempFolder temp;
    // Two hundred bytes of text give a file that exists but is not a database; the second path
    // treats that file as a folder.
    std::ofstream(temp.File("notes.txt")) << std::string(200, 'x');
    for (std::string path : {temp.File("notes.txt"), temp.File("notes.txt/pedidos.sqlite")}) {
        SCOPED_TRACE(path);
        setenv("PEDIDOS_SERVICE_STORE", path.c_str(), 1);
        // A new service is created for each path after the variable is set, so each login meets
        // that path.
        OleVariant service = CreateService();
        try {
            DispPut(DispGet(service, "QvLog"), "wsNombreEmpresa", "ZEMRA");
            DispCall(DispGet(service, "QvLog"), "Login", {"", ""});
            ADD_FAILURE() << "logged in";
        } catch (const EOleException& e) {
            EXPECT_EQ(e.ErrorCode, E_FAIL);
            EXPECT_EQ(e.Source, "Com_Nd.Pedidos");
            // For the first path find returns npos and the whole path is searched for; for the
            // second only the part before "/pedidos.sqlite", the notes.txt file itself, must
            // appear.
            EXPECT_THAT(e.Message, HasSubstr(path.substr(0, path.find("/pedidos.sqlite"))));
            EXPECT_THAT(e.Message, HasSubstr("almacén de pedidos"));
        }
        // A store failure leaves the object logged out, just as a refused password does.
        EXPECT_FALSE(IsTrue(DispGet(DispGet(service, "QvLog"), "wbIsLogged")));
    }
    // Once the store is usable, the same object logs in: the store is opened when needed.
    setenv("PEDIDOS_SERVICE_STORE", demo_.Path().c_str(), 1);
    EXPECT_TRUE(IsTrue(Login()));
}

// What a desktop sees when its team's server is down, or the login to it is wrong.
using PostgresServiceObjectTest = ServiceObjectTest;
// Reuses the fixture, but instantiates it only for PostgreSQL, since these cases need a server
// connection.
INSTANTIATE_TEST_SUITE_P(Stores, PostgresServiceObjectTest, ::testing::Values(StoreKind::Postgres),
                         StoreKindName);

TEST_P(PostgresServiceObjectTest, AnUnreachableServerIsAnAutomationErrorWithoutThePassword) {
    // A distinctive password, so its absence from the message can be checked by plain substring
    // search.
    const std::string secret = "Clave-Del-Servidor-3307";
    const std::string folder = PostgresServer::Shared().Folder();
    OleVariant service = CreateService();
    DispPut(DispGet(service, "QvLog"), "wsNombreEmpresa", "ZEMRA");
    DispPut(DispGet(service, "QvLog"), "wsNombreUsuario", "Supervisor");
    // The same unreachable target in both connection forms, key=value and URI, with the password
    // in each.
    for (std::string store :
         {"host=" + folder + "/apagado port=5432 dbname=pedidos password=" + secret,
          "postgresql://pedidos:" + secret + "@/pedidos?host=" + folder + "/apagado&port=5432"}) {
        SCOPED_TRACE(store);
        setenv("PEDIDOS_SERVICE_STORE", store.c_str(), 1);
        try {
            DispCall(DispGet(service, "QvLog"), "Login", {"", ""});
            ADD_FAILURE() << "logged in";
        } catch (const EOleException& e) {
            EXPECT_EQ(e.ErrorCode, E_FAIL);
            EXPECT_EQ(e.Source, "Com_Nd.Pedidos");
            EXPECT_THAT(e.Message, HasSubstr("No se puede conectar con el almacén de pedidos"));
            // The message names the server location that failed, so the operator can tell which
            // server is down.
            EXPECT_THAT(e.Message, HasSubstr("servidor " + folder + "/apagado"));
            EXPECT_THAT(e.Message, ::testing::Not(HasSubstr(secret)));
        }
        EXPECT_FALSE(IsTrue(DispGet(DispGet(service, "QvLog"), "wbIsLogged")));
    }
    // Once the server can be reached with a right login, the same object logs in.
    setenv("PEDIDOS_SERVICE_STORE", demo_.Path().c_str(), 1);
    // The same object that failed twice logs in once the variable names the demo store, so the
    // store is resolved at login and not when the object is created.
    EXPECT_TRUE(IsTrue(DispCall(DispGet(service, "QvLog"), "Login", {"", ""})));
}

TEST_P(ServiceObjectTest, StrPedidoNeedsALogin) {
    ComPtr<_Recordset> headers;
    ComPtr<_Recordset> lines;
    try {
        DispCall(service_, "Str_Pedido", {DispArg::ByRef(headers), DispArg::ByRef(lines)});
        ADD_FAILURE() << "structures without a login";
    } catch (const EOleException& e) {
        // Without a login the call raises an automation error with this exact text instead of
        // answering with a code.
        EXPECT_EQ(e.Message,
                  "No hay una sesión iniciada en el servicio de pedidos: ingrese con Login antes "
                  "de pedir las estructuras");
    }
    // The by-reference arguments stay null after the failure, so the caller holds no half-made
    // structures.
    EXPECT_FALSE(headers);
    EXPECT_FALSE(lines);
}

TEST_P(ServiceObjectTest, StrPedidoHandsOutEmptyOpenUpdatableStructures) {
    ComPtr<_Recordset> headers;
    ComPtr<_Recordset> lines;
    Structures(headers, lines);
    struct {
        _Recordset* rs;
        std::vector<std::string> names;
        std::vector<DataTypeEnum> types;
    } cases[] = {
        {headers.Get(),
         {"IdPedido", "Referencia", "Cliente", "Fecha", "Talonario", "ListaPrecios", "CondVenta",
          "Observaciones"},
         {adInteger, adVarWChar, adVarWChar, adDate, adInteger, adInteger, adInteger, adVarWChar}},
        {lines.Get(),
         {"IdPedido", "Renglon", "Articulo", "Cantidad", "Precio", "Descuento"},
         {adInteger, adInteger, adVarWChar, adDouble, adCurrency, adDouble}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.rs);
        // Only the open bit is checked, since other state bits may be set alongside it.
        EXPECT_EQ(RecordsetState(c.rs) & adStateOpen, adStateOpen);
        EXPECT_EQ(RecordsetRecordCount(c.rs), 0);
        EXPECT_TRUE(RecordsetSupports(c.rs, adUpdate));
        std::vector<std::string> names;
        std::vector<DataTypeEnum> types;
        // Fields are read by position, so the checks below fix the order as well as the names and
        // types.
        for (LONG i = 0; i < RecordsetFieldCount(c.rs); ++i) {
            RecordsetFieldInfo info = FieldInfo(RecordsetField(c.rs, i).Get());
            names.push_back(info.Name);
            types.push_back(info.Type);
        }
        EXPECT_THAT(names, ElementsAreArray(c.names));
        EXPECT_THAT(types, ElementsAreArray(c.types));
    }
    // Adding a row proves the structure can really be written, not just that it reports update
    // support.
    AddRow(headers.Get(), HeaderRow(1, "R-1"));
    EXPECT_EQ(RecordsetRecordCount(headers.Get()), 1);

    // A second call hands out new structures and releases nothing the caller still holds.
    ComPtr<_Recordset> before = headers;
    DispCall(service_, "Str_Pedido", {DispArg::ByRef(headers), DispArg::ByRef(lines)});
    // The second call replaces the caller's pointer with a new recordset instead of reusing the
    // first.
    EXPECT_NE(headers.Get(), before.Get());
    EXPECT_EQ(RecordsetRecordCount(headers.Get()), 0);
    // The earlier recordset keeps its row, because the copy taken before the call still holds it.
    EXPECT_EQ(RecordsetRecordCount(before.Get()), 1);
}

TEST_P(ServiceObjectTest, AddPedidosAnswersNonZeroAndLeavesTheResultWhenNothingCanBeProcessed) {
    ComPtr<_Recordset> headers;
    ComPtr<_Recordset> lines;
    Structures(headers, lines);
    AddRow(headers.Get(), HeaderRow(1, "R-1"));
    AddRow(lines.Get(), LineRow(1));
    // Created but never opened, so it counts as closed.
    ComPtr<_Recordset> closed = CoRecordset::Create();
    ComPtr<_Recordset> keyOnly = CoRecordset::Create();
    // Opened with only the key field, so it is open but lacks the fields the component reads.
    RecordsetAppendField(keyOnly.Get(), "IdPedido", adInteger, 4, adFldIsNullable);
    RecordsetOpenFabricated(keyOnly.Get(), adOpenStatic, adLockOptimistic);
    // Each refused call must leave the result argument pointing at this same object.
    ComPtr<_Recordset> sentinel = CoRecordset::Create();

    struct {
        const char* name;
        ComPtr<_Recordset> headers;
        ComPtr<_Recordset> lines;
        bool resultByValue;
        bool logOff;
        LONG answer;
    } cases[] = {
        {"headers nil", nullptr, lines, false, false, 2},
        {"headers closed", closed, lines, false, false, 2},
        {"headers lack fields", keyOnly, lines, false, false, 2},
        {"lines nil", headers, nullptr, false, false, 3},
        {"lines closed", headers, closed, false, false, 3},
        {"lines lack fields", headers, keyOnly, false, false, 3},
        {"result by value", headers, lines, true, false, 4},
        {"no login", headers, lines, false, true, 1},  // last: it ends the login
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.logOff) {
            DispCall(Qv(), "Logoff");
        }
        ComPtr<_Recordset> result = sentinel;
        OleVariant answer;
        if (c.resultByValue) {
            // The result goes by value as a plain dispatch pointer, so the component has no way to
            // hand back a new recordset and answers 4.
            answer =
                DispCall(service_, "Add_Pedidos",
                         {DispArg::ByRef(c.headers), DispArg::ByRef(c.lines),
                          OleVariant::FromDispatch(result.Get()), true, true, true, true, true});
        } else {
            answer = Submit(c.headers, c.lines, result);
        }
        EXPECT_EQ(answer.Type(), VT_I4);
        EXPECT_EQ(answer.Raw().lVal, c.answer);
        EXPECT_EQ(result.Get(), sentinel.Get());
    }
    // None of the refused calls stored anything.
    EXPECT_EQ(StoreQuery("SELECT count(*) FROM orders"), "0");
}

TEST_P(ServiceObjectTest, AddPedidosStoresTheValidOrdersAndAnswersForEach) {
    ComPtr<_Recordset> headers;
    ComPtr<_Recordset> lines;
    Structures(headers, lines);
    AddRow(headers.Get(), HeaderRow(1, "R-1"));
    AddRow(headers.Get(), HeaderRow(2, "R-2"));
    // The three orders: one valid, one whose line names article ZZZ, and one for customer C002,
    // whose order is over its credit limit.
    AddRow(headers.Get(), HeaderRow(3, "R-3", "C002"));
    AddRow(lines.Get(), LineRow(1, "A100", 2));
    AddRow(lines.Get(), LineRow(2, "ZZZ"));
    AddRow(lines.Get(), LineRow(3, "C100"));
    // Moves the header cursor to the second row, so the call must put it back afterwards.
    RecordsetSetAbsolutePosition(headers.Get(), 2);
    ComPtr<_Recordset> result;

    OleVariant answer = Submit(headers, lines, result);
    ASSERT_EQ(answer.Raw().lVal, 0);
    ASSERT_TRUE(result);
    // Result rows follow header order; only the accepted order gets a number, starting at 1 in an
    // empty store.
    EXPECT_THAT(ResultRows(result.Get()),
                ElementsAre("1|R-1|Aceptado|1|Pedido ingresado con el número 1",
                            "2|R-2|Rechazado|null|Renglón 1: el artículo 'ZZZ' no existe",
                            "3|R-3|Rechazado|null|El pedido supera el límite de crédito del "
                            "cliente 'C002': saldo 48500,00 más el pedido 15800,00 pasa el límite "
                            "de 50000,00"));
    // The caller's recordsets are where they were.
    EXPECT_EQ(RecordsetAbsolutePosition(headers.Get()), 2);
    EXPECT_EQ(RecordsetRecordCount(lines.Get()), 3);

    // The operator fixes the article and drops the credit check, then sends everything again:
    // only what was refused is entered.
    RecordsetMoveFirst(lines.Get());
    RecordsetMoveNext(lines.Get());
    SetFieldValue(RecordsetField(lines.Get(), "Articulo").Get(), Str("A300"));
    RecordsetUpdate(lines.Get());
    ComPtr<_Recordset> firstResult = result;
    // flags[0] false turns off argument 4, the switch that refuses order 3 for credit; the rest
    // stay on.
    answer = Submit(headers, lines, result, {false, true, true, true, true});
    ASSERT_EQ(answer.Raw().lVal, 0);
    // A new result recordset is handed out; firstResult still holds the previous one.
    EXPECT_NE(result.Get(), firstResult.Get());
    // R-1 is matched by its reference and reported as already entered with its earlier number, not
    // stored twice.
    EXPECT_THAT(ResultRows(result.Get()),
                ElementsAre("1|R-1|Ya ingresado|1|El pedido con la referencia 'R-1' ya estaba "
                            "ingresado con el número 1",
                            "2|R-2|Aceptado|2|Pedido ingresado con el número 2",
                            "3|R-3|Aceptado|3|Pedido ingresado con el número 3"));
    EXPECT_EQ(StoreQuery("SELECT count(*) FROM orders"), "3");
    // The order records the title given as wsTitleApp at login.
    EXPECT_EQ(StoreQuery("SELECT client_app FROM orders WHERE number = 1"), "Demo Quorvel Pedidos");

    // Saved as the window saves it, the answer holds plain rows, not pending inserts.
    TempFolder out;
    // Saved in XML form, the same way the window saves the answer file.
    RecordsetSave(result.Get(), out.File("PedResult.xml"), adPersistXML);
    std::string xml = ReadAll(out.File("PedResult.xml"));
    EXPECT_THAT(xml, HasSubstr("Ya ingresado"));
    EXPECT_THAT(xml, ::testing::Not(HasSubstr("rs:insert")));
}

// A recordset holding the fields of both, passed as the headers and as the lines, is read as
// both, and its current row is put back.
TEST_P(ServiceObjectTest, OneRecordsetPassedAsHeadersAndLinesIsReadAsBoth) {
    ASSERT_TRUE(IsTrue(Login()));
    ComPtr<_Recordset> both = CoRecordset::Create();
    // The integer header fields; the text fields below are twenty characters wide, and Cantidad is
    // a double.
    for (const char* name : {"IdPedido", "Talonario", "ListaPrecios"}) {
        RecordsetAppendField(both.Get(), name, adInteger, 4, adFldIsNullable);
    }
    for (const char* name : {"Referencia", "Cliente", "Articulo"}) {
        RecordsetAppendField(both.Get(), name, adVarWChar, 20, adFldIsNullable);
    }
    RecordsetAppendField(both.Get(), "Cantidad", adDouble, 8, adFldIsNullable);
    RecordsetOpenFabricated(both.Get(), adOpenStatic, adLockOptimistic);
    // Enough rows that two cursors' worth of moves on one recordset could not go unnoticed.
    constexpr LONG kRows = 200;
    std::vector<std::string> expected;
    // For each key k, order R-k is accepted with number k, since the store starts empty and each
    // order is numbered in turn.
    for (LONG key = 1; key <= kRows; ++key) {
        std::string reference = "R-" + std::to_string(key);
        Row row = HeaderRow(key, reference.c_str());
        Row line = LineRow(key, "A100", 2);
        // map::insert skips keys already present, so the header's IdPedido stays and the line adds
        // Articulo and Cantidad.
        row.insert(line.begin(), line.end());  // IdPedido is there already
        AddRow(both.Get(), row);
        expected.push_back(std::to_string(key) + "|" + reference + "|Aceptado|" +
                           std::to_string(key) + "|Pedido ingresado con el número " +
                           std::to_string(key));
    }
    // Position 7 must survive the component reading the same recordset as both headers and lines.
    RecordsetSetAbsolutePosition(both.Get(), 7);
    ComPtr<_Recordset> result;
    OleVariant answer = Submit(both, both, result);
    ASSERT_EQ(answer.Raw().lVal, 0);
    EXPECT_EQ(ResultRows(result.Get()), expected);
    // Each of the 200 orders carries exactly one line, so 200 line rows prove every header found
    // its own line.
    EXPECT_EQ(StoreQuery("SELECT count(*) FROM order_lines"), std::to_string(kRows));
    EXPECT_EQ(RecordsetAbsolutePosition(both.Get()), 7);
}

TEST_P(ServiceObjectTest, EachSwitchArgumentActsInItsPosition) {
    ComPtr<_Recordset> headers;
    ComPtr<_Recordset> lines;
    Structures(headers, lines);
    // Order k breaks only the rule of switch k (arguments 4 to 7).
    Row broken[] = {HeaderRow(1, "", "C002"), HeaderRow(2, "", "C003"), HeaderRow(3, ""),
                    HeaderRow(4, "")};
    broken[2]["Talonario"] = I4(10);
    broken[3]["ListaPrecios"] = I4(3);
    // Numbers the references SW-1 to SW-8, so no submission is turned away as already entered.
    int reference = 0;
    for (size_t k = 0; k < 4; ++k) {
        for (bool onlyThisOne : {true, false}) {
            SCOPED_TRACE(std::to_string(k) + (onlyThisOne ? " only on" : " only off"));
            // Fresh objects are passed in, but Str_Pedido replaces them through the by-reference
            // arguments.
            ComPtr<_Recordset> h = CoRecordset::Create();
            ComPtr<_Recordset> l = CoRecordset::Create();
            DispCall(service_, "Str_Pedido", {DispArg::ByRef(h), DispArg::ByRef(l)});
            Row header = broken[k];
            header["Referencia"] = Str(("SW-" + std::to_string(++reference)).c_str());
            AddRow(h.Get(), header);
            // The line's key k+1 matches the broken order's IdPedido.
            AddRow(l.Get(), LineRow(static_cast<LONG>(k + 1), "C100"));
            // With onlyThisOne set, every switch is off except k; otherwise every switch is on
            // except k; k=2 "only on" gives {false,false,true,false,true}.
            std::array<bool, 5> flags{!onlyThisOne, !onlyThisOne, !onlyThisOne, !onlyThisOne, true};
            flags[k] = onlyThisOne;
            ComPtr<_Recordset> result;
            ASSERT_EQ(Submit(h, l, result, flags).Raw().lVal, 0);
            auto rows = ResultRows(result.Get());
            ASSERT_EQ(rows.size(), 1u);
            // Each submission holds one order, so its single row shows whether switch k alone
            // decides the outcome.
            EXPECT_THAT(rows[0], HasSubstr(onlyThisOne ? "|Rechazado|" : "|Aceptado|"));
        }
    }
}

TEST_P(ServiceObjectTest, TheEighthArgumentFalseMakesTheSubmissionAllOrNothing) {
    ComPtr<_Recordset> headers;
    ComPtr<_Recordset> lines;
    Structures(headers, lines);
    AddRow(headers.Get(), HeaderRow(1, "T-1"));
    AddRow(headers.Get(), HeaderRow(2, "T-2", "C003"));
    AddRow(lines.Get(), LineRow(1));
    AddRow(lines.Get(), LineRow(2));
    ComPtr<_Recordset> result;
    // flags[4] false is the eighth argument: one refused order keeps every other order out.
    ASSERT_EQ(Submit(headers, lines, result, {true, true, true, true, false}).Raw().lVal, 0);
    EXPECT_THAT(ResultRows(result.Get()),
                ElementsAre("1|T-1|No ingresado|null|No se ingresó: el envío se acepta completo o "
                            "no se acepta, y tiene pedidos rechazados",
                            "2|T-2|Rechazado|null|El cliente 'C003' está inhabilitado"));
    // The valid order T-1 was not stored either.
    EXPECT_EQ(StoreQuery("SELECT count(*) FROM orders"), "0");

    // Switches and the eighth argument left out count as ticked.
    OleVariant answer =
        DispCall(service_, "Add_Pedidos",
                 {DispArg::ByRef(headers), DispArg::ByRef(lines), DispArg::ByRef(result)});
    // With only the three recordsets passed, the missing arguments count as true; T-1 is entered
    // as number 1, so the all-or-nothing attempt used up no order number.
    ASSERT_EQ(answer.Raw().lVal, 0);
    EXPECT_THAT(ResultRows(result.Get()),
                ElementsAre("1|T-1|Aceptado|1|Pedido ingresado con el número 1",
                            "2|T-2|Rechazado|null|El cliente 'C003' está inhabilitado"));
}

}  // namespace
}  // namespace order_service
