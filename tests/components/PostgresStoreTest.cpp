// The store on a PostgreSQL server: making it by several administrators at once, databases
// that are not stores, connection strings, and what a client sees when the server cannot be
// reached or the connection drops; never a password.

#include "components/pedidos/PostgresOrderStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "DemoStore.h"
#include "PostgresServer.h"
#include "base/Exception.h"
#include "components/pedidos/OrderIntake.h"
#include "components/pedidos/PostgresDb.h"
#include "components/pedidos/PostgresStoreAdministration.h"

namespace order_service {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kSecret = "Secreto-Que-No-Se-Ve-8841";

// An empty database of its own on the test server, dropped at the end.
class EmptyDatabase {
  public:
    explicit EmptyDatabase(const std::string& name) : name_(name) {
        PostgresServer::Shared().Admin("CREATE DATABASE " + name_);
    }
    ~EmptyDatabase() { PostgresServer::Shared().Admin("DROP DATABASE " + name_ + " WITH (FORCE)"); }
    std::string Connection() const { return PostgresServer::Shared().Connection(name_); }
    std::string Query(const std::string& sql) const {
        PostgresDb db(Connection());
        auto st = db.Prepare(sql.c_str());
        return st.Step() ? st.Text(0) : std::string("<no row>");
    }

  private:
    std::string name_;
};

ServiceSettings Settings(const std::string& store) {
    ServiceSettings s;
    s.StorePath = store;
    return s;
}

// What a desktop with this setting sees at the demo login.
std::string LoginError(const std::string& store, const std::string& password = "") {
    try {
        auto opened = OrderStore::Open(Settings(store));
        return opened->Authenticate("ZEMRA", "Supervisor", password) ? "<logged in>" : "<refused>";
    } catch (const Exception& e) {
        return e.Message;
    }
}

std::string UpgradeError(const std::string& store) {
    try {
        PostgresStoreAdministration(store).CreateOrUpgradeSchema();
    } catch (const Exception& e) {
        return e.Message;
    }
    return "<made>";
}

TEST(PostgresStore, AdministratorsMakingANewStoreAtOnceMakeItOnceAndDesktopsMakeNothing) {
    DemoStore demo(StoreKind::Postgres);  // the demo user's role exists on the server
    EmptyDatabase database("first_use");
    // A desktop meeting the empty database makes nothing in it.
    EXPECT_THAT(LoginError(database.Connection(), DemoStore::kPostgresPassword),
                HasSubstr("no hay un almacén de pedidos: un administrador debe crearlo"));
    EXPECT_EQ(database.Query("SELECT count(*) FROM pg_tables WHERE schemaname <> 'pg_catalog'"
                             " AND schemaname <> 'information_schema'"),
              "0");

    std::vector<std::thread> admins;
    std::vector<std::string> errors(4);
    for (size_t i = 0; i < errors.size(); ++i) {
        admins.emplace_back([&, i] {
            try {
                PostgresStoreAdministration(database.Connection()).CreateOrUpgrade(true);
            } catch (const Exception& e) {
                errors[i] = e.Message;
            }
        });
    }
    for (std::thread& admin : admins) {
        admin.join();
    }
    for (const std::string& error : errors) {
        EXPECT_EQ(error, "");
    }
    EXPECT_EQ(database.Query("SELECT count(*) FROM pedidos.companies"), "1");
    EXPECT_EQ(database.Query("SELECT count(*) FROM pedidos.customers"), "4");
    EXPECT_EQ(database.Query("SELECT string_agg(version::text, ',') FROM pedidos.schema_version"),
              "2");
    // No hash is kept: the demo user is a role without a password until one is given.
    EXPECT_EQ(database.Query("SELECT count(*) FROM information_schema.columns"
                             " WHERE table_schema = 'pedidos' AND column_name LIKE '%password%'"),
              "0");
    EXPECT_EQ(database.Query("SELECT rolcanlogin FROM pg_roles WHERE rolname = 'supervisor'"), "t");
}

TEST(PostgresStore, DatabasesThatAreNotStoresAreRefusedUntouched) {
    EmptyDatabase other("other_tables");
    PostgresDb(other.Connection()).Exec("CREATE TABLE invoices (id integer)");
    EmptyDatabase newer("newer_store");
    PostgresDb(newer.Connection())
        .Exec(
            "CREATE SCHEMA pedidos; CREATE TABLE pedidos.schema_version (version integer);"
            " INSERT INTO pedidos.schema_version VALUES (99)");

    EXPECT_THAT(UpgradeError(other.Connection()),
                HasSubstr("hay otras tablas, pero no un almacén"));
    EXPECT_THAT(UpgradeError(other.Connection()), HasSubstr("'other_tables'"));
    EXPECT_EQ(other.Query("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "1");
    EXPECT_EQ(other.Query("SELECT count(*) FROM pg_namespace WHERE nspname = 'pedidos'"), "0");
    EXPECT_THAT(UpgradeError(newer.Connection()),
                HasSubstr("es de una versión más nueva del servicio (versión 99)"));
    EXPECT_EQ(newer.Query("SELECT count(*) FROM pg_tables WHERE schemaname = 'pedidos'"), "1");
}

TEST(PostgresStore, ConnectionFailuresSayWhereButNeverThePassword) {
    const PostgresServer& server = PostgresServer::Shared();
    struct {
        std::string store;
        std::vector<std::string> expected;
    } cases[] = {
        {"host=" + server.Folder() + "/nowhere port=5432 dbname=pedidos password=" + kSecret,
         {"No se puede conectar con el almacén de pedidos en la base de datos PostgreSQL "
          "'pedidos' (servidor " +
              server.Folder() + "/nowhere, puerto 5432)",
          "No such file or directory"}},
        {"postgresql://pedidos:" + std::string(kSecret) + "@[::1/pedidos",
         {"no tiene una forma válida"}},
        {"host=db.example password=" + std::string(kSecret) + " flavour=strawberry",
         {"no tiene una forma válida"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        std::string message = LoginError(c.store);
        for (const std::string& part : c.expected) {
            EXPECT_THAT(message, HasSubstr(part));
        }
        EXPECT_THAT(message, Not(HasSubstr(kSecret)));
        EXPECT_THAT(message, Not(HasSubstr(c.store)));
    }
    // The login's own user and password take the place of those the setting names, so a
    // wrong password is a refused login, and a setting's right one is no one's login.
    std::string uri = "postgresql://pedidos:" + std::string(kSecret) +
                      "@/postgres?host=" + server.Folder() + "&port=5432";
    EXPECT_EQ(LoginError(uri), "<refused>");
    EXPECT_EQ(LoginError(server.Connection("postgres") + " password=" + PostgresServer::Password()),
              "<refused>");
    EXPECT_EQ(LoginError(uri, "Otra-Clave"), "<refused>");
}

TEST(PostgresStore, AConnectionLostBetweenCallsIsMadeAgainUnnoticed) {
    DemoStore demo(StoreKind::Postgres);
    auto store = demo.Open();
    Account account = demo.DemoAccount();
    OrderHeader header;
    header.key = 1;
    header.customer = "C004";
    header.voucherBook = 1;
    header.priceList = 1;
    OrderLine line;
    line.key = 1;
    line.article = "A100";
    line.quantity = 1;
    const std::string database = demo.QueryRow("SELECT current_database()").at(0);

    // The server ends the store's session before each call, as a restart or a cut idle
    // connection would; the store finds out on the call's first statement.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        PostgresServer::Shared().Admin(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + database +
            "'");
        header.reference = "CORTE-" + std::to_string(round);
        if (round == 1) {
            EXPECT_TRUE(store->Authenticate("ZEMRA", "Supervisor", ""));
        } else {
            auto outcomes = OrderIntake(*store).Submit(account, {header}, {line}, {});
            EXPECT_EQ(outcomes.at(0).status, OutcomeStatus::Accepted);
        }
    }
    EXPECT_EQ(demo.Query("SELECT count(*) FROM orders"), "1");
}

TEST(PostgresStore, AServerThatIsDownIsAClearErrorUntilItIsBack) {
    DemoStore demo(StoreKind::Postgres);
    auto store = demo.Open();
    PostgresServer::Shared().KillNow();
    std::string message;
    try {
        store->Authenticate("ZEMRA", "Supervisor", "");
    } catch (const Exception& e) {
        message = e.Message;
    }
    PostgresServer::Shared().Start();
    EXPECT_THAT(message, HasSubstr("No se puede conectar con el almacén de pedidos en la base de "
                                   "datos PostgreSQL"));
    EXPECT_TRUE(store->Authenticate("ZEMRA", "Supervisor", ""));
}

}  // namespace
}  // namespace order_service
