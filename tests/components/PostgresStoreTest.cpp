// The store on a PostgreSQL server: the first use by several clients at once, databases that
// are not stores, connection strings, and what a client sees when the server cannot be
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

ServiceSettings Settings(const std::string& store, const std::string& password = "") {
    ServiceSettings s;
    s.StorePath = store;
    s.DemoPassword = password;
    return s;
}

std::string OpenError(const std::string& store) {
    try {
        OrderStore::Open(Settings(store));
    } catch (const Exception& e) {
        return e.Message;
    }
    return "<opened>";
}

TEST(PostgresStore, ClientsMeetingANewDatabaseAtOnceSeedItOnce) {
    EmptyDatabase database("first_use");
    const std::string password = "Demo-Clave-5512";
    std::vector<std::thread> clients;
    std::vector<std::string> errors(4);
    for (size_t i = 0; i < errors.size(); ++i) {
        clients.emplace_back([&, i] {
            try {
                auto store = OrderStore::Open(Settings(database.Connection(), password));
                if (!store->Authenticate("zemra", " supervisor ", password)) {
                    errors[i] = "the demo login was refused";
                }
            } catch (const Exception& e) {
                errors[i] = e.Message;
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    for (const std::string& error : errors) {
        EXPECT_EQ(error, "");
    }
    EXPECT_EQ(database.Query("SELECT count(*) FROM companies"), "1");
    EXPECT_EQ(database.Query("SELECT count(*) FROM customers"), "4");
    EXPECT_EQ(database.Query("SELECT string_agg(version::text, ',') FROM schema_version"), "1");
    EXPECT_THAT(database.Query("SELECT password_hash FROM users"),
                ::testing::StartsWith("$argon2id$"));

    // The same Argon2id check as on SQLite; a later client's setting seeds nothing.
    auto again = OrderStore::Open(Settings(database.Connection(), "another"));
    EXPECT_TRUE(again->Authenticate("ZEMRA", "Supervisor", password));
    EXPECT_FALSE(again->Authenticate("ZEMRA", "Supervisor", "another"));
    EXPECT_FALSE(again->Authenticate("ZEMRA", "Supervisor", ""));
}

TEST(PostgresStore, DatabasesThatAreNotStoresAreRefusedUntouched) {
    EmptyDatabase other("other_tables");
    PostgresDb(other.Connection()).Exec("CREATE TABLE invoices (id integer)");
    EmptyDatabase newer("newer_store");
    PostgresDb(newer.Connection())
        .Exec(
            "CREATE TABLE schema_version (version integer); INSERT INTO schema_version VALUES "
            "(99)");

    EXPECT_THAT(OpenError(other.Connection()), HasSubstr("hay otras tablas, pero no un almacén"));
    EXPECT_THAT(OpenError(other.Connection()), HasSubstr("'other_tables'"));
    EXPECT_EQ(other.Query("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "1");
    EXPECT_THAT(OpenError(newer.Connection()),
                HasSubstr("es de una versión más nueva del servicio (versión 99)"));
    EXPECT_EQ(newer.Query("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "1");
}

TEST(PostgresStore, ConnectionFailuresSayWhereButNeverThePassword) {
    const PostgresServer& server = PostgresServer::Shared();
    std::string uriWithWrongPassword = "postgresql://pedidos:" + std::string(kSecret) +
                                       "@/postgres?host=" + server.Folder() + "&port=5432";
    struct {
        std::string store;
        std::vector<std::string> expected;
    } cases[] = {
        {uriWithWrongPassword,
         {"No se puede conectar con el almacén de pedidos en la base de datos PostgreSQL "
          "'postgres' (servidor " +
              server.Folder() + ", puerto 5432)",
          "password authentication failed for user \"pedidos\""}},
        {"host=" + server.Folder() + "/nowhere port=5432 dbname=pedidos password=" + kSecret,
         {"No se puede conectar con el almacén de pedidos en la base de datos PostgreSQL "
          "'pedidos' (servidor " +
              server.Folder() + "/nowhere, puerto 5432)",
          "No such file or directory"}},
        {"postgresql://pedidos:" + std::string(kSecret) + "@[::1/pedidos",
         {"no tiene una forma válida", "~/.pgpass o PGPASSWORD"}},
        {"host=db.example password=" + std::string(kSecret) + " flavour=strawberry",
         {"no tiene una forma válida"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        std::string message = OpenError(c.store);
        for (const std::string& part : c.expected) {
            EXPECT_THAT(message, HasSubstr(part));
        }
        EXPECT_THAT(message, Not(HasSubstr(kSecret)));
        EXPECT_THAT(message, Not(HasSubstr(c.store)));
    }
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
