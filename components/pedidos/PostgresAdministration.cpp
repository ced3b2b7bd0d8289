/*
 * Creates, upgrades and administers the order store in a PostgreSQL database, which covers its
 * schema pedidos, its companies and its operators; each operator is a PostgreSQL role. Version
 * inspects what the database holds, and CreateOrUpgrade builds or moves the store under the store
 * lock within one transaction. The company and user methods find companies by a case-folded name
 * through CompanyId. User methods derive the role from the user name with PostgresSchema::RoleOf,
 * and where they call OperatorRole, they refuse roles that hold administrative powers.
 */
#include "components/pedidos/PostgresAdministration.h"

#include "base/Exception.h"
#include "components/pedidos/DemoSeed.h"
#include "components/pedidos/PostgresSchema.h"
#include "components/pedidos/StoreRows.h"

namespace order_service {

namespace {

// The tables of a version-1 store, moved together into the store's schema on upgrade.
constexpr const char* kTables[] = {"schema_version", "companies",   "users",    "customers",
                                   "voucher_books",  "price_lists", "articles", "price_list_items",
                                   "orders",         "order_lines"};

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

}  // namespace

PostgresAdministration::PostgresAdministration(const std::string& connection) : db_(connection) {}

int64_t PostgresAdministration::Version() {
    // One query answers three questions: whether pedidos holds a version table, whether the
    // current schema holds one (a version-1 store), and how many tables the two schemas hold
    // together.
    auto found = db_.Prepare(
        "SELECT to_regclass('pedidos.schema_version') IS NOT NULL,"
        " to_regclass(format('%I.schema_version', current_schema())) IS NOT NULL,"
        " (SELECT count(*) FROM pg_tables WHERE schemaname IN (current_schema(), 'pedidos'))");
    found.Step();
    bool current = found.Int(0) != 0;
    bool older = found.Int(1) != 0;
    int64_t tables = found.Int(2);
    found.Reset();
    // The pedidos table is preferred when both exist, and a version table with no positive version
    // falls through to the table count.
    if (current || older) {
        auto version = db_.Prepare(current ? "SELECT max(version) FROM pedidos.schema_version"
                                           : "SELECT max(version) FROM schema_version");
        int64_t v = version.Step() ? version.Int(0) : 0;
        if (v > 0) {
            return v;
        }
    }
    // Any other tables mean the database is already in other use, so it is refused rather than
    // filled; a database with no tables reports 0.
    if (tables != 0) {
        throw Exception("En " + db_.Describe() +
                        " hay otras tablas, pero no un almacén de pedidos: indique una base de "
                        "datos vacía, reservada para el servicio de pedidos");
    }
    return 0;
}

int64_t PostgresAdministration::CreateOrUpgrade(bool demo) {
    // The lock is taken inside the transaction and before Version, so two concurrent callers
    // cannot both see an empty database and both create the store.
    PostgresDb::Transaction transaction(db_);
    db_.Exec(PostgresSchema::Lock());
    const int64_t found = Version();
    // The return value is the version found before any change: kVersion when nothing was needed,
    // and 0 for a new store.
    if (found == PostgresSchema::kVersion) {
        transaction.Commit();
        return found;
    }
    if (found > PostgresSchema::kVersion) {
        throw Exception("El almacén de pedidos en " + db_.Describe() +
                        " es de una versión más nueva del servicio (versión " +
                        std::to_string(found) + ")");
    }
    if (found == 0) {
        // SET LOCAL lasts only for this transaction, and it makes the unqualified tables of
        // Version1 land in pedidos.
        db_.Exec("CREATE SCHEMA pedidos; SET LOCAL search_path = pedidos");
        db_.Exec(PostgresSchema::Version1());
        if (demo) {
            // The demo user's hash is dropped by the upgrade below, like every other.
            DemoSeed::Write(db_, std::string());
        }
        // Both branches end at version 1, so the same UpgradeTo2 below serves both a new store and
        // a moved one.
        db_.Exec("INSERT INTO schema_version (version) VALUES (1)");
    } else {
        // A version-1 store lives in the search path's first schema, owned by the login
        // every desktop shared; it moves into the store's own schema, owned by this role.
        db_.Exec(
            "DO $$ BEGIN IF current_schema() <> 'pedidos' THEN CREATE SCHEMA pedidos; END IF;"
            " END $$");
        for (const char* table : kTables) {
            std::string name = db_.QuoteIdentifier(table);
            db_.Exec(("DO $$ BEGIN IF current_schema() <> 'pedidos' THEN EXECUTE format("
                      "'ALTER TABLE %I." +
                      name + " SET SCHEMA pedidos', current_schema()); END IF; END $$")
                         .c_str());
            // Ownership is taken in either case, so every table belongs to the role that runs the
            // upgrade.
            db_.Exec(("ALTER TABLE pedidos." + name + " OWNER TO CURRENT_USER").c_str());
        }
        // The search path is set again after the move so that UpgradeTo2 finds the tables in
        // pedidos.
        db_.Exec("SET LOCAL search_path = pedidos");
    }
    db_.Exec(PostgresSchema::UpgradeTo2());
    transaction.Commit();
    return found;
}

int64_t PostgresAdministration::CompanyId(std::string_view name) {
    // Names match regardless of the case of ASCII letters. The stored name is upper-cased with
    // translate and compared with pedidos.code_key of the given name, the same test AddCompany and
    // RenameCompany use to find clashes.
    auto st = db_.Prepare(
        "SELECT id FROM pedidos.companies WHERE translate(name, 'abcdefghijklmnopqrstuvwxyz',"
        " 'ABCDEFGHIJKLMNOPQRSTUVWXYZ') = pedidos.code_key(?1)");
    st.Bind(1, name);
    if (!st.Step()) {
        throw Exception("La empresa " + Quoted(name) + " no existe en " + db_.Describe());
    }
    return st.Int(0);
}

std::string PostgresAdministration::OperatorRole(std::string_view user) {
    std::string role = PostgresSchema::RoleOf(user);
    // RoleOf returns an empty string for a name it cannot turn into a role.
    if (role.empty()) {
        throw Exception("El nombre de usuario " + Quoted(user) +
                        " no sirve como rol de PostgreSQL: debe tener de 1 a 63 bytes");
    }
    // A role that already exists with superuser, role-creating, database-creating or
    // row-security-bypassing rights, or that belongs to the owner of pedidos, is refused. This
    // means no operator name can set the password or grants of such a role.
    auto st = db_.Prepare(
        "SELECT 1 FROM pg_roles WHERE rolname = ?1 AND (rolsuper OR rolcreaterole OR rolcreatedb"
        " OR rolbypassrls OR pg_has_role(rolname, (SELECT nspowner FROM pg_namespace"
        " WHERE nspname = 'pedidos'), 'MEMBER'))");
    st.Bind(1, role);
    if (st.Step()) {
        throw Exception("El usuario " + Quoted(user) + " tendría el rol de PostgreSQL " +
                        Quoted(role) +
                        ", que administra el servidor o el almacén: elija otro nombre");
    }
    return role;
}

void PostgresAdministration::AddCompany(std::string_view name) {
    std::string trimmed = StoreRows::TrimBlanks(name);
    if (trimmed.empty()) {
        throw Exception("Falta el nombre de la empresa");
    }
    // The insert and the clash test form one statement. RETURNING yields a row only when a row was
    // inserted, so no row means the name is taken.
    auto st = db_.Prepare(
        "INSERT INTO pedidos.companies (name) SELECT ?1 WHERE NOT EXISTS (SELECT FROM"
        " pedidos.companies WHERE translate(name, 'abcdefghijklmnopqrstuvwxyz',"
        " 'ABCDEFGHIJKLMNOPQRSTUVWXYZ') = pedidos.code_key(?1)) RETURNING id");
    st.Bind(1, trimmed);
    if (!st.Step()) {
        throw Exception("La empresa " + Quoted(trimmed) + " ya existe en " + db_.Describe());
    }
}

void PostgresAdministration::RenameCompany(std::string_view name, std::string_view newName) {
    std::string trimmed = StoreRows::TrimBlanks(newName);
    if (trimmed.empty()) {
        throw Exception("Falta el nombre nuevo de la empresa");
    }
    PostgresDb::Transaction transaction(db_);
    int64_t id = CompanyId(name);
    auto taken = db_.Prepare(
        "SELECT 1 FROM pedidos.companies WHERE id <> ?1 AND translate(name,"
        " 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ') = pedidos.code_key(?2)");
    taken.Bind(1, id).Bind(2, trimmed);
    if (taken.Step()) {
        throw Exception("La empresa " + Quoted(trimmed) + " ya existe en " + db_.Describe());
    }
    taken.Reset();
    db_.Prepare("UPDATE pedidos.companies SET name = ?2 WHERE id = ?1")
        .Bind(1, id)
        .Bind(2, trimmed)
        .Run();
    transaction.Commit();
}

void PostgresAdministration::SetCompanyDisabled(std::string_view name, bool disabled) {
    PostgresDb::Transaction transaction(db_);
    // Comparing ?2 with 1 turns the bound integer into a boolean. An unknown company throws from
    // CompanyId before the commit.
    db_.Prepare("UPDATE pedidos.companies SET disabled = ?2 = 1 WHERE id = ?1")
        .Bind(1, CompanyId(name))
        .Bind(2, int64_t{disabled})
        .Run();
    transaction.Commit();
}

void PostgresAdministration::AddUser(std::string_view company, std::string_view user,
                                     std::string_view password) {
    if (password.empty()) {
        throw Exception("La contraseña del usuario " + Quoted(user) + " no puede estar vacía");
    }
    std::string name = StoreRows::TrimBlanks(user);
    PostgresDb::Transaction transaction(db_);
    // The store lock serializes user creation, so two calls for one new role cannot both try to
    // create it.
    db_.Exec(PostgresSchema::Lock());
    int64_t companyId = CompanyId(company);
    std::string role = OperatorRole(name);
    auto there =
        db_.Prepare("SELECT 1 FROM pedidos.users WHERE company_id = ?1 AND role_name = ?2");
    there.Bind(1, companyId).Bind(2, role);
    // One role may serve several companies; only a second row for this company is refused.
    if (there.Step()) {
        throw Exception("El usuario " + Quoted(name) + " ya es de la empresa " + Quoted(company));
    }
    there.Reset();
    auto exists = db_.Prepare("SELECT 1 FROM pg_roles WHERE rolname = ?1");
    exists.Bind(1, role);
    std::string quoted = db_.QuoteIdentifier(role);
    // The role is created without login, and it gets LOGIN with its password only after its grant
    // and its users row, all within the transaction.
    if (!exists.Step()) {
        db_.Exec(("CREATE ROLE " + quoted + " NOLOGIN").c_str());
    }
    exists.Reset();
    db_.Exec(("GRANT " + std::string(PostgresSchema::kOperatorRole) + " TO " + quoted).c_str());
    db_.Prepare("INSERT INTO pedidos.users (company_id, name, role_name) VALUES (?1, ?2, ?3)")
        .Bind(1, companyId)
        .Bind(2, name)
        .Bind(3, role)
        .Run();
    // The statement carries the string PasswordVerifier returns, quoted as a literal, rather than
    // the password text.
    db_.Exec(("ALTER ROLE " + quoted + " LOGIN PASSWORD " +
              db_.QuoteLiteral(db_.PasswordVerifier(role, password)))
                 .c_str());
    transaction.Commit();
}

void PostgresAdministration::SetPassword(std::string_view user, std::string_view password) {
    if (password.empty()) {
        throw Exception("La contraseña del usuario " + Quoted(user) + " no puede estar vacía");
    }
    std::string role = OperatorRole(user);
    auto known = db_.Prepare("SELECT 1 FROM pedidos.users WHERE role_name = ?1");
    known.Bind(1, role);
    // A row in any company will do, because the password belongs to the role, which all of its
    // companies share.
    if (!known.Step()) {
        throw Exception("El usuario " + Quoted(user) + " no es de ninguna empresa en " +
                        db_.Describe());
    }
    known.Reset();
    db_.Exec(("ALTER ROLE " + db_.QuoteIdentifier(role) + " LOGIN PASSWORD " +
              db_.QuoteLiteral(db_.PasswordVerifier(role, password)))
                 .c_str());
}

void PostgresAdministration::SetUserDisabled(std::string_view company, std::string_view user,
                                             bool disabled) {
    PostgresDb::Transaction transaction(db_);
    int64_t companyId = CompanyId(company);
    auto st = db_.Prepare(
        "UPDATE pedidos.users SET disabled = ?3 = 1 WHERE company_id = ?1 AND role_name = ?2"
        " RETURNING id");
    // The role is derived directly, so a name RoleOf cannot turn into a role matches no row and
    // gets the not-a-member message. Only the users row changes, and the role itself keeps its
    // login.
    st.Bind(1, companyId).Bind(2, PostgresSchema::RoleOf(user)).Bind(3, int64_t{disabled});
    if (!st.Step()) {
        throw Exception("El usuario " + Quoted(user) + " no es de la empresa " + Quoted(company));
    }
    st.Reset();
    transaction.Commit();
}

}  // namespace order_service
