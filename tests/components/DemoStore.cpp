/*
 * Gives each test its own order store, SQLite or PostgreSQL, copied from a template that is built
 * once per process. A SQLite store is a copy of a file that OrderStore::Open created. A PostgreSQL
 * store is a database made from a template owned by a role that is not a superuser, with a
 * group_concat aggregate added so the tests' SQL runs unchanged on both. Query, QueryRow and Exec
 * open a fresh connection on every call, and the destructor drops the PostgreSQL database.
 */
#include "DemoStore.h"

#include <atomic>
#include <filesystem>

#include "PostgresServer.h"
#include "components/pedidos/PostgresDb.h"
#include "components/pedidos/PostgresStoreAdministration.h"
#include "components/pedidos/SqliteDb.h"

namespace {

using order_service::PostgresDb;
using order_service::SqliteDb;

const std::string& SqliteTemplate() {
    // Static, so the folder and the template file inside it outlive every test in the process and
    // are removed only at exit.
    static TempFolder folder;
    static const std::string path = [] {
        std::string p = folder.File("template.sqlite");
        order_service::ServiceSettings settings;
        settings.StorePath = p;
        // The returned store is discarded at once; only the file it leaves at the unused path
        // matters, and each DemoStore copies that file.
        order_service::OrderStore::Open(settings);
        return p;
    }();
    return path;
}

constexpr const char* kPostgresTemplate = "demo_template";

// Made once; CREATE DATABASE ... TEMPLATE copies it for each test. The store belongs to a
// role that is not a superuser, as a team's would, so the policies bind it too.
void MakePostgresTemplate() {
    // A function-local static runs the lambda once even with concurrent callers; if it throws, the
    // static stays uninitialised and the next call tries again.
    static const bool made = [] {
        PostgresServer& server = PostgresServer::Shared();
        server.Admin("CREATE ROLE " + std::string(DemoStore::kPostgresOwner) +
                     " LOGIN CREATEROLE PASSWORD '" + PostgresServer::Password() + "'");
        server.Admin(std::string("CREATE DATABASE ") + kPostgresTemplate + " OWNER " +
                     DemoStore::kPostgresOwner);
        {
            order_service::PostgresStoreAdministration admin(
                server.Connection(kPostgresTemplate, DemoStore::kPostgresOwner));
            admin.CreateOrUpgrade(true);
            admin.SetUserPassword("ZEMRA", "Supervisor", DemoStore::kPostgresPassword);
        }
        // The aggregate the tests' queries use, under SQLite's name.
        PostgresDb db(server.Connection(kPostgresTemplate));
        db.Exec(
            "CREATE FUNCTION public.group_concat_step(acc text, item text, separator text)"
            " RETURNS text LANGUAGE sql IMMUTABLE AS"
            " $$ SELECT CASE WHEN acc IS NULL THEN item ELSE acc || separator || item END $$;"
            " CREATE AGGREGATE public.group_concat(text, text)"
            " (SFUNC = public.group_concat_step, STYPE = text)");
        return true;
    }();
    (void)made;
}

template <class Db>
std::vector<std::string> FirstRow(Db& db, const std::string& sql) {
    auto st = db.Prepare(sql.c_str());
    std::vector<std::string> row;
    // Only the first row is read; a query that returns no rows gives an empty vector.
    if (st.Step()) {
        for (int column = 0; column < st.ColumnCount(); ++column) {
            row.push_back(st.Text(column));
        }
    }
    return row;
}

}  // namespace

std::string DemoStore::NewPostgresDatabase() {
    MakePostgresTemplate();
    // The process id plus a counter keeps names unique both across test processes sharing the one
    // server and within one process.
    static std::atomic<int> next{0};
    std::string name = "empty_" + std::to_string(getpid()) + "_" + std::to_string(++next);
    PostgresServer::Shared().Admin("CREATE DATABASE " + name + " OWNER " + kPostgresOwner);
    // Unlike a DemoStore, this database is created empty rather than from the template, and its
    // connection string logs in as the owner.
    return PostgresServer::Shared().Connection(name, kPostgresOwner);
}

std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

DemoStore::DemoStore(StoreKind kind) : kind_(kind) {
    if (kind_ == StoreKind::Sqlite) {
        path_ = folder_.File("pedidos.sqlite");
        // copy_file fails if the target already exists; folder_ belongs to this store alone, so
        // the target never exists yet.
        std::filesystem::copy_file(SqliteTemplate(), path_);
        return;
    }
    MakePostgresTemplate();
    static std::atomic<int> next{0};
    database_ = "demo_" + std::to_string(getpid()) + "_" + std::to_string(++next);
    PostgresServer::Shared().Admin("CREATE DATABASE " + database_ + " TEMPLATE " +
                                   kPostgresTemplate);
    // The desktop's setting logs in as the demo user's role, with its password.
    path_ = PostgresServer::Shared().Connection(database_, "supervisor") +
            " password=" + kPostgresPassword;
}

std::string DemoStore::AdminConnection() const {
    // The search_path lets unqualified table names in the tests' SQL find the pedidos schema, then
    // public, where group_concat lives.
    return PostgresServer::Shared().Connection(database_) +
           " options='-c search_path=pedidos,public'";
}

DemoStore::~DemoStore() {
    // database_ stays empty for SQLite stores, so only PostgreSQL stores drop anything.
    if (!database_.empty()) {
        try {
            // WITH (FORCE) ends connections that are still open; every exception is swallowed so
            // that the destructor never throws.
            PostgresServer::Shared().Admin("DROP DATABASE IF EXISTS " + database_ +
                                           " WITH (FORCE)");
        } catch (...) {
            // The server goes with its folder at the end anyway.
        }
    }
}

order_service::ServiceSettings DemoStore::Settings() const {
    order_service::ServiceSettings settings;
    settings.StorePath = path_;
    return settings;
}

std::unique_ptr<order_service::OrderStore> DemoStore::Open() const {
    return order_service::OrderStore::Open(Settings());
}

order_service::Account DemoStore::DemoAccount() const {
    std::vector<std::string> row = QueryRow(
        "SELECT c.id, c.name, u.id, u.name FROM companies c JOIN users u ON u.company_id = c.id"
        " WHERE c.name = 'ZEMRA' AND u.name = 'Supervisor'");
    // Any size other than four, including an empty row when nothing matched, means the account is
    // missing.
    if (row.size() != 4) {
        throw std::runtime_error("the demo account is missing from " + path_);
    }
    // The column order (company id, company name, user id, user name) must match the order of
    // Account's fields.
    return {std::stoll(row[0]), row[1], std::stoll(row[2]), row[3]};
}

std::string DemoStore::Query(const std::string& sql) const {
    std::vector<std::string> row = QueryRow(sql);
    return row.empty() ? std::string() : row[0];
}

std::vector<std::string> DemoStore::QueryRow(const std::string& sql) const {
    if (kind_ == StoreKind::Sqlite) {
        SqliteDb db(path_, false);
        return FirstRow(db, sql);
    }
    PostgresDb db(AdminConnection());
    return FirstRow(db, sql);
}

void DemoStore::Exec(const std::string& sql) const {
    if (kind_ == StoreKind::Sqlite) {
        SqliteDb(path_, false).Exec(sql.c_str());
    } else {
        PostgresDb(AdminConnection()).Exec(sql.c_str());
    }
}
