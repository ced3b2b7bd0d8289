/*
 * Builds the two store kinds that BenchStores::Of hands out, each one only once. The SQLite kind
 * opens one seeded file in a temporary folder and gives each run a byte copy of that file. The
 * PostgreSQL kind creates a seeded database on the shared server and gives each run a clone made
 * from it as a template. DirectAccess names the copy that FreshCopy made last, so FreshCopy must
 * be called first.
 */
#include "BenchStores.h"

#include <filesystem>

#include "PostgresServer.h"
#include "components/pedidos/OrderStore.h"
#include "components/pedidos/PostgresStoreAdministration.h"
#include "tests/support/TempFolder.h"

namespace {

// Opens an order store at the given setting and discards it, so that SqliteStores is left with
// seeded.sqlite on disk to copy.
void MakeStore(const std::string& setting) {
    order_service::ServiceSettings settings;
    settings.StorePath = setting;
    order_service::OrderStore::Open(settings);
}

class SqliteStores : public BenchStores {
  public:
    SqliteStores() { MakeStore(folder_.File("seeded.sqlite")); }
    std::string FreshCopy() override {
        std::string copy = folder_.File("copy.sqlite");
        // Removes the previous copy and its -wal and -shm files, because copy_file with default
        // options throws when the target exists.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(copy + suffix);
        }
        std::filesystem::copy_file(folder_.File("seeded.sqlite"), copy);
        return copy;
    }
    std::string DirectAccess() const override { return folder_.File("copy.sqlite"); }
    const char* Name() const override { return "SQLite"; }

  private:
    TempFolder folder_;
};

class PostgresStores : public BenchStores {
  public:
    static constexpr const char* kPassword = "Bench-Clave-2090";

    // Builds the schema in bench_seeded and sets the Supervisor password of company ZEMRA to
    // kPassword, which FreshCopy adds to its connection setting.
    PostgresStores() : server_(PostgresServer::Shared()) {
        server_.Admin("CREATE DATABASE bench_seeded");
        order_service::PostgresStoreAdministration admin(server_.Connection("bench_seeded"));
        admin.CreateOrUpgrade(true);
        admin.SetUserPassword("ZEMRA", "Supervisor", kPassword);
    }
    std::string FreshCopy() override {
        // FORCE ends any session still connected to the previous copy, and PostgreSQL clones a
        // template only while no one else is connected to it.
        server_.Admin("DROP DATABASE IF EXISTS bench_copy WITH (FORCE)");
        server_.Admin("CREATE DATABASE bench_copy TEMPLATE bench_seeded");
        return server_.Connection("bench_copy", "supervisor") + " password=" + kPassword;
    }
    std::string DirectAccess() const override {
        // Sets search_path to pedidos so that unqualified names such as orders resolve in that
        // schema.
        return server_.Connection("bench_copy") + " options='-c search_path=pedidos'";
    }
    const char* Name() const override { return "PostgreSQL"; }

  private:
    PostgresServer& server_;
};

}  // namespace

// Function-local statics build each kind on its first request only, so a run over SQLite alone
// never touches the server. Any kind other than Sqlite gets the PostgreSQL stores.
BenchStores& BenchStores::Of(Kind kind) {
    if (kind == Sqlite) {
        static SqliteStores sqlite;
        return sqlite;
    }
    static PostgresStores postgres;
    return postgres;
}
