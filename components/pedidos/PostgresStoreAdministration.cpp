/*
 * Administers a PostgreSQL order store: it reports, makes and upgrades its schema, keeps companies
 * and their users, and writes and reads each company's catalogue rows. Users are PostgreSQL login
 * roles, granted the operator group and given a password here, so adding, renaming or changing the
 * password of a user also changes server roles. Every operation but making or upgrading reaches
 * the database through Db(), which refuses any store not at this build's version. Each change runs
 * in one PostgresDb::Transaction and commits only as its last step, so a throw before then skips
 * the commit. The SQL below is handed to the shared AdministrationRows helpers, which bind its
 * numbered parameters.
 */
#include "components/pedidos/PostgresStoreAdministration.h"

#include "base/Exception.h"
#include "components/pedidos/AdministrationRows.h"
#include "components/pedidos/CatalogueRowRules.h"
#include "components/pedidos/DemoSeed.h"
#include "components/pedidos/PostgresSchema.h"
#include "components/pedidos/StoreRows.h"

namespace order_service {

namespace {

// The tables of a version-1 store, moved together into the store's schema on upgrade.
constexpr const char* kTables[] = {"schema_version", "companies",   "users",    "customers",
                                   "voucher_books",  "price_lists", "articles", "price_list_items",
                                   "orders",         "order_lines"};

using Rows = AdministrationRows;

// Upper-cases only the ASCII letters of a column, so a code or name such as "ab1" is compared with
// pedidos.code_key() of the argument whatever its case; other letters stay as they are. The column
// must be a string literal, since the macro splices it into one.
#define PEDIDOS_FOLD(column) \
    "translate(" column ", 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')"

// Customers are found by their case-folded code, so "ab1" and "AB1" are one customer. A null
// balance means 0 on insert and leaves the stored balance on update. "?6 = 1" turns the 0/1 flag
// into a boolean.
constexpr Rows::KeyedSql kCustomerSql = {
    "SELECT id FROM pedidos.customers WHERE company_id = ?1 AND " PEDIDOS_FOLD(
        "code") " = pedidos.code_key(?2)",
    "INSERT INTO pedidos.customers (company_id, code, name, credit_limit, balance, disabled)"
    " VALUES (?1, ?2, ?3, ?4, coalesce(?5, 0), ?6 = 1)",
    "UPDATE pedidos.customers SET code = ?2, name = ?3, credit_limit = ?4,"
    " balance = coalesce(?5, balance), disabled = ?6 = 1 WHERE id = ?1"};
// Voucher books and price lists are matched on their exact code, unlike customers and articles.
constexpr Rows::KeyedSql kVoucherBookSql = {
    "SELECT id FROM pedidos.voucher_books WHERE company_id = ?1 AND code = ?2",
    "INSERT INTO pedidos.voucher_books (company_id, code, description, kind)"
    " VALUES (?1, ?2, ?3, ?4)",
    "UPDATE pedidos.voucher_books SET code = ?2, description = ?3, kind = ?4 WHERE id = ?1"};
constexpr Rows::KeyedSql kPriceListSql = {
    "SELECT id FROM pedidos.price_lists WHERE company_id = ?1 AND code = ?2",
    "INSERT INTO pedidos.price_lists (company_id, code, description, enabled)"
    " VALUES (?1, ?2, ?3, ?4 = 1)",
    "UPDATE pedidos.price_lists SET code = ?2, description = ?3, enabled = ?4 = 1 WHERE id = ?1"};
constexpr Rows::KeyedSql kArticleSql = {
    "SELECT id FROM pedidos.articles WHERE company_id = ?1 AND " PEDIDOS_FOLD(
        "code") " = pedidos.code_key(?2)",
    "INSERT INTO pedidos.articles (company_id, code, description, price) VALUES (?1, ?2, ?3, ?4)",
    "UPDATE pedidos.articles SET code = ?2, description = ?3, price = ?4 WHERE id = ?1"};

// One row per company, with the number of rows of each table; price list items carry no company,
// so they are counted through their lists. Sorting by the folded name and then the name keeps
// names that differ only in case in a fixed order.
constexpr Rows::ListingQueries kListing = {
    "SELECT c.id, c.name, CASE WHEN c.disabled THEN 1 ELSE 0 END, c.next_order_number,"
    " (SELECT count(*) FROM pedidos.customers WHERE company_id = c.id),"
    " (SELECT count(*) FROM pedidos.voucher_books WHERE company_id = c.id),"
    " (SELECT count(*) FROM pedidos.price_lists WHERE company_id = c.id),"
    " (SELECT count(*) FROM pedidos.price_list_items i JOIN pedidos.price_lists l"
    "   ON l.id = i.price_list_id WHERE l.company_id = c.id),"
    " (SELECT count(*) FROM pedidos.articles WHERE company_id = c.id),"
    " (SELECT count(*) FROM pedidos.orders WHERE company_id = c.id)"
    " FROM pedidos.companies c ORDER BY " PEDIDOS_FOLD("c.name") ", c.name",
    "SELECT name, CASE WHEN disabled THEN 1 ELSE 0 END FROM pedidos.users"
    " WHERE company_id = ?1 ORDER BY " PEDIDOS_FOLD("name") ", name"};

// The catalogue queries, in the order customers, voucher books, price lists, articles and price
// list items; booleans come back as 0 or 1, and items come back as list and article codes rather
// than ids.
constexpr Rows::CatalogueRowQueries kCatalogueRows = {
    "SELECT code, name, credit_limit, balance, CASE WHEN disabled THEN 1 ELSE 0 END"
    " FROM pedidos.customers WHERE company_id = ?1 ORDER BY " PEDIDOS_FOLD("code"),
    "SELECT code, description, kind FROM pedidos.voucher_books WHERE company_id = ?1"
    " ORDER BY code",
    "SELECT code, description, CASE WHEN enabled THEN 1 ELSE 0 END FROM pedidos.price_lists"
    " WHERE company_id = ?1 ORDER BY code",
    "SELECT code, description, price FROM pedidos.articles WHERE company_id = ?1"
    " ORDER BY " PEDIDOS_FOLD("code"),
    "SELECT l.code, a.code, i.price FROM pedidos.price_list_items i"
    " JOIN pedidos.price_lists l ON l.id = i.price_list_id"
    " JOIN pedidos.articles a ON a.id = i.article_id"
    " WHERE l.company_id = ?1 ORDER BY l.code, " PEDIDOS_FOLD("a.code")};

}  // namespace

// Only stores the connection; nothing checks the database until the first call.
PostgresStoreAdministration::PostgresStoreAdministration(const std::string& connection)
    : db_(connection) {}

PostgresStoreAdministration::~PostgresStoreAdministration() = default;

std::string PostgresStoreAdministration::Describe() const {
    return db_.Describe();
}

// The version this build makes and works with, not the version found in the database.
int64_t PostgresStoreAdministration::CurrentSchemaVersion() const {
    return PostgresSchema::kVersion;
}

// Looks for the version table both in "pedidos" (version 2 on) and in the current schema (version
// 1); to_regclass gives null rather than an error when a table is absent. It also counts the
// tables in both schemas: a version-1 store in "public" returns 1, an empty database returns 0,
// and a database with tables but no recorded version throws.
int64_t PostgresStoreAdministration::SchemaVersion() {
    auto found = db_.Prepare(
        "SELECT to_regclass('pedidos.schema_version') IS NOT NULL,"
        " to_regclass(format('%I.schema_version', current_schema())) IS NOT NULL,"
        " (SELECT count(*) FROM pg_tables WHERE schemaname IN (current_schema(), 'pedidos'))");
    found.Step();
    bool current = found.Int(0) != 0;
    bool older = found.Int(1) != 0;
    int64_t tables = found.Int(2);
    found.Reset();
    if (current || older) {
        auto version = db_.Prepare(current ? "SELECT max(version) FROM pedidos.schema_version"
                                           : "SELECT max(version) FROM schema_version");
        int64_t v = version.Step() ? version.Int(0) : 0;
        if (v > 0) {
            return v;
        }
    }
    if (tables != 0) {
        throw Exception("En " + db_.Describe() +
                        " hay otras tablas, pero no un almacén de pedidos: indique una base de "
                        "datos vacía, reservada para el servicio de pedidos");
    }
    return 0;
}

// Runs SchemaVersion() on each call, so every operation made through it meets a store of exactly
// PostgresSchema::kVersion, and each wrong case raises its own error.
PostgresDb& PostgresStoreAdministration::Db() {
    int64_t version = SchemaVersion();
    if (version == 0) {
        throw Exception("En " + db_.Describe() +
                        " no hay un almacén de pedidos: créelo con 'pedidos-admin schema'");
    }
    if (version < PostgresSchema::kVersion) {
        throw Rows::OlderSchema("en " + db_.Describe(), version);
    }
    if (version > PostgresSchema::kVersion) {
        throw Rows::NewerSchema("en " + db_.Describe(), version);
    }
    return db_;
}

int64_t PostgresStoreAdministration::CreateOrUpgradeSchema() {
    return CreateOrUpgrade(false);
}

// Returns the version found before any change: 0 when a store was made, 1 when one was upgraded,
// kVersion when nothing was needed. The lock is taken before the version is read, so a second
// client waiting on it sees the finished store and commits without doing anything.
int64_t PostgresStoreAdministration::CreateOrUpgrade(bool demo) {
    PostgresDb::Transaction transaction(db_);
    db_.Exec(PostgresSchema::Lock());
    const int64_t found = SchemaVersion();
    if (found == PostgresSchema::kVersion) {
        transaction.Commit();
        return found;
    }
    if (found > PostgresSchema::kVersion) {
        throw Rows::NewerSchema("en " + db_.Describe(), found);
    }
    // A new store is made as version 1 inside "pedidos" and then goes through the same upgrade as
    // a version-1 store; SET LOCAL lasts only until this transaction ends.
    if (found == 0) {
        db_.Exec("CREATE SCHEMA pedidos; SET LOCAL search_path = pedidos");
        db_.Exec(PostgresSchema::Version1());
        if (demo) {
            // The demo user's hash goes with the upgrade below, like every other.
            DemoSeed::Write(db_, std::string());
        }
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
            db_.Exec(("ALTER TABLE pedidos." + name + " OWNER TO CURRENT_USER").c_str());
        }
        // UpgradeTo2() expects the store's unqualified table names to resolve in "pedidos".
        db_.Exec("SET LOCAL search_path = pedidos");
    }
    db_.Exec(PostgresSchema::UpgradeTo2());
    transaction.Commit();
    return found;
}

// Goes through Db(), so the version is checked before the case-folded name match; an unknown name
// throws UnknownCompany.
int64_t PostgresStoreAdministration::CompanyId(std::string_view name) {
    auto id = Rows::FindId(Db().Prepare("SELECT id FROM pedidos.companies WHERE " PEDIDOS_FOLD(
                                            "name") " = pedidos.code_key(?1)")
                               .Bind(1, name));
    if (!id) {
        throw Rows::UnknownCompany(name);
    }
    return *id;
}

// Users are matched by role name, not by stored name, so " Ana " and "ana" find the same user of a
// company.
int64_t PostgresStoreAdministration::UserId(int64_t companyId, std::string_view company,
                                            std::string_view user) {
    auto id = Rows::FindId(
        Db().Prepare("SELECT id FROM pedidos.users WHERE company_id = ?1 AND role_name = ?2")
            .Bind(1, companyId)
            .Bind(2, PostgresSchema::RoleOf(user)));
    if (!id) {
        throw Rows::UnknownUser(user, company);
    }
    return *id;
}

// Refuses a name that cannot be a role, and a name whose role is a superuser, may create roles or
// databases, bypasses row-level security, or is a member of the owner of "pedidos". AddUser and
// SetUserPassword give the role LOGIN and the operator's password, which would otherwise let that
// login administer the server or the store.
std::string PostgresStoreAdministration::OperatorRole(std::string_view user) {
    std::string role = PostgresSchema::RoleOf(user);
    if (role.empty()) {
        throw Exception("El nombre de usuario " + Rows::Quoted(StoreRows::TrimBlanks(user)) +
                        " no sirve como rol de PostgreSQL: admite hasta 63 bytes");
    }
    auto st = db_.Prepare(
        "SELECT 1 FROM pg_roles WHERE rolname = ?1 AND (rolsuper OR rolcreaterole OR rolcreatedb"
        " OR rolbypassrls OR pg_has_role(rolname, (SELECT nspowner FROM pg_namespace"
        " WHERE nspname = 'pedidos'), 'MEMBER'))");
    st.Bind(1, role);
    if (st.Step()) {
        throw Exception("El usuario " + Rows::Quoted(StoreRows::TrimBlanks(user)) +
                        " tendría el rol de PostgreSQL " + Rows::Quoted(role) +
                        ", que administra el servidor o el almacén: elija otro nombre");
    }
    return role;
}

// ALTER ROLE takes no bound parameters, so the role is spliced in as a quoted identifier and the
// password as a quoted literal of the verifier PasswordVerifier() makes from the role and
// password. This is also where a role made NOLOGIN receives LOGIN.
void PostgresStoreAdministration::SetRolePassword(const std::string& role,
                                                  std::string_view password) {
    db_.Exec(("ALTER ROLE " + db_.QuoteIdentifier(role) + " LOGIN PASSWORD " +
              db_.QuoteLiteral(db_.PasswordVerifier(role, password)))
                 .c_str());
}

// The name is checked and normalised before any transaction opens. Under the lock, concurrent adds
// run their case-folded check and insert one after another.
void PostgresStoreAdministration::AddCompany(std::string_view name) {
    std::string stored = CatalogueRowRules::Name(name, "la empresa");
    PostgresDb::Transaction transaction(Db());
    db_.Exec(PostgresSchema::Lock());
    if (Rows::FindId(db_.Prepare("SELECT id FROM pedidos.companies WHERE " PEDIDOS_FOLD(
                                     "name") " = pedidos.code_key(?1)")
                         .Bind(1, stored))) {
        throw Rows::CompanyExists(stored);
    }
    db_.Prepare("INSERT INTO pedidos.companies (name) VALUES (?1)").Bind(1, stored).Run();
    transaction.Commit();
}

// Its own row is left out of the check, so a company can be renamed to a spelling of its name that
// differs only in case.
void PostgresStoreAdministration::RenameCompany(std::string_view name, std::string_view newName) {
    std::string stored = CatalogueRowRules::Name(newName, "la empresa");
    PostgresDb::Transaction transaction(Db());
    int64_t id = CompanyId(name);
    if (Rows::FindId(
            db_.Prepare("SELECT id FROM pedidos.companies WHERE id <> ?1 AND " PEDIDOS_FOLD(
                            "name") " = pedidos.code_key(?2)")
                .Bind(1, id)
                .Bind(2, stored))) {
        throw Rows::CompanyNameTaken(stored);
    }
    db_.Prepare("UPDATE pedidos.companies SET name = ?2 WHERE id = ?1")
        .Bind(1, id)
        .Bind(2, stored)
        .Run();
    transaction.Commit();
}

// The flag is bound as 0 or 1 and "?2 = 1" turns it into a boolean.
void PostgresStoreAdministration::SetCompanyDisabled(std::string_view name, bool disabled) {
    PostgresDb::Transaction transaction(Db());
    db_.Prepare("UPDATE pedidos.companies SET disabled = ?2 = 1 WHERE id = ?1")
        .Bind(1, CompanyId(name))
        .Bind(2, int64_t{disabled})
        .Run();
    transaction.Commit();
}

// The name and password are checked before the transaction opens. A role already on the server,
// for instance the same operator in another company, is reused, and the password set at the end
// then replaces its existing one for every company it belongs to. A new role is made NOLOGIN and
// only receives LOGIN from SetRolePassword(), inside the same transaction.
void PostgresStoreAdministration::AddUser(std::string_view company, std::string_view user,
                                          std::string_view password) {
    std::string stored = CatalogueRowRules::Name(user, "el usuario");
    CatalogueRowRules::CheckPassword(password);
    PostgresDb::Transaction transaction(Db());
    db_.Exec(PostgresSchema::Lock());
    int64_t companyId = CompanyId(company);
    std::string role = OperatorRole(stored);
    if (Rows::FindId(
            db_.Prepare("SELECT id FROM pedidos.users WHERE company_id = ?1 AND role_name = ?2")
                .Bind(1, companyId)
                .Bind(2, role))) {
        throw Rows::UserExists(stored, company);
    }
    std::string quoted = db_.QuoteIdentifier(role);
    if (!Rows::FindId(db_.Prepare("SELECT 1 FROM pg_roles WHERE rolname = ?1").Bind(1, role))) {
        db_.Exec(("CREATE ROLE " + quoted + " NOLOGIN").c_str());
    }
    db_.Exec(("GRANT " + std::string(PostgresSchema::kOperatorRole) + " TO " + quoted).c_str());
    db_.Prepare("INSERT INTO pedidos.users (company_id, name, role_name) VALUES (?1, ?2, ?3)")
        .Bind(1, companyId)
        .Bind(2, stored)
        .Bind(3, role)
        .Run();
    SetRolePassword(role, password);
    transaction.Commit();
}

// When both names give the same role (for example "Ana" and "ANA "), only the stored name changes.
// Otherwise the new role must be free in this company, the old role must belong to no other users
// row, since renaming it on the server would rename it there too, and no server role may already
// have the new name.
void PostgresStoreAdministration::RenameUser(std::string_view company, std::string_view user,
                                             std::string_view newName) {
    std::string stored = CatalogueRowRules::Name(newName, "el usuario");
    PostgresDb::Transaction transaction(Db());
    db_.Exec(PostgresSchema::Lock());
    int64_t companyId = CompanyId(company);
    int64_t id = UserId(companyId, company, user);
    const std::string role = PostgresSchema::RoleOf(user);
    const std::string newRole = OperatorRole(stored);
    if (newRole != role) {
        if (Rows::FindId(
                db_.Prepare("SELECT id FROM pedidos.users WHERE company_id = ?1 AND role_name = ?2")
                    .Bind(1, companyId)
                    .Bind(2, newRole))) {
            throw Rows::UserNameTaken(stored, company);
        }
        if (Rows::FindId(
                db_.Prepare("SELECT id FROM pedidos.users WHERE role_name = ?1 AND id <> ?2")
                    .Bind(1, role)
                    .Bind(2, id))) {
            throw Exception("El usuario " + Rows::Quoted(StoreRows::TrimBlanks(user)) +
                            " también es de otra empresa con el mismo rol de PostgreSQL: "
                            "agregue el nombre nuevo como usuario y deshabilite el anterior");
        }
        if (Rows::FindId(
                db_.Prepare("SELECT 1 FROM pg_roles WHERE rolname = ?1").Bind(1, newRole))) {
            throw Exception("Ya hay un rol de PostgreSQL " + Rows::Quoted(newRole) +
                            " en el servidor: elija otro nombre");
        }
        // A SCRAM password does not depend on the role's name: it stays as it was.
        db_.Exec(("ALTER ROLE " + db_.QuoteIdentifier(role) + " RENAME TO " +
                  db_.QuoteIdentifier(newRole))
                     .c_str());
    }
    db_.Prepare("UPDATE pedidos.users SET name = ?2, role_name = ?3 WHERE id = ?1")
        .Bind(1, id)
        .Bind(2, stored)
        .Bind(3, newRole)
        .Run();
    transaction.Commit();
}

// Changes only the users row; the role keeps its login and password, and turning it away is left
// to the store's login function, which reads this row.
void PostgresStoreAdministration::SetUserDisabled(std::string_view company, std::string_view user,
                                                  bool disabled) {
    PostgresDb::Transaction transaction(Db());
    int64_t id = UserId(CompanyId(company), company, user);
    db_.Prepare("UPDATE pedidos.users SET disabled = ?2 = 1 WHERE id = ?1")
        .Bind(1, id)
        .Bind(2, int64_t{disabled})
        .Run();
    transaction.Commit();
}

// UserId() first checks that the user belongs to this company, and OperatorRole() checks again
// that the role administers nothing before its password is replaced.
void PostgresStoreAdministration::SetUserPassword(std::string_view company, std::string_view user,
                                                  std::string_view password) {
    CatalogueRowRules::CheckPassword(password);
    PostgresDb::Transaction transaction(Db());
    UserId(CompanyId(company), company, user);
    SetRolePassword(OperatorRole(user), password);
    transaction.Commit();
}

// The rows are checked before the transaction opens, so bad input fails with nothing sent;
// Rows::Put() then finds each row's key with the first query of sql and inserts or updates
// accordingly, returning the counts.
template <class Row>
PutCounts PostgresStoreAdministration::PutRows(std::string_view company,
                                               const std::vector<Row>& rows,
                                               const AdministrationRows::KeyedSql& sql) {
    CatalogueRowRules::Check(rows);
    PostgresDb::Transaction transaction(Db());
    PutCounts counts = Rows::Put(db_, CompanyId(company), rows, sql);
    transaction.Commit();
    return counts;
}

PutCounts PostgresStoreAdministration::PutCustomers(std::string_view company,
                                                    const std::vector<CustomerRow>& rows) {
    return PutRows(company, rows, kCustomerSql);
}

PutCounts PostgresStoreAdministration::PutVoucherBooks(std::string_view company,
                                                       const std::vector<VoucherBookRow>& rows) {
    return PutRows(company, rows, kVoucherBookSql);
}

PutCounts PostgresStoreAdministration::PutPriceLists(std::string_view company,
                                                     const std::vector<PriceListRow>& rows) {
    return PutRows(company, rows, kPriceListSql);
}

PutCounts PostgresStoreAdministration::PutArticles(std::string_view company,
                                                   const std::vector<ArticleRow>& rows) {
    return PutRows(company, rows, kArticleSql);
}

// Lists are found by their exact code and articles by their folded code, as in their own tables.
// The upsert returns (xmax = 0), true for a freshly inserted row and false when ON CONFLICT
// updated an existing one; booleans come back as text, hence "t". The lambda reports which of the
// two it was, so Rows::PutPriceListItems() can count additions and updates apart.
PutCounts PostgresStoreAdministration::PutPriceListItems(
    std::string_view company, const std::vector<PriceListItemRow>& rows) {
    CatalogueRowRules::Check(rows);
    PostgresDb::Transaction transaction(Db());
    const int64_t companyId = CompanyId(company);
    auto findList =
        db_.Prepare("SELECT id FROM pedidos.price_lists WHERE company_id = ?1 AND code = ?2");
    auto findArticle =
        db_.Prepare("SELECT id FROM pedidos.articles WHERE company_id = ?1 AND " PEDIDOS_FOLD(
            "code") " = pedidos.code_key(?2)");
    auto put = db_.Prepare(
        "INSERT INTO pedidos.price_list_items AS i (price_list_id, article_id, price)"
        " VALUES (?1, ?2, ?3) ON CONFLICT (price_list_id, article_id)"
        " DO UPDATE SET price = excluded.price RETURNING (xmax = 0)");
    PutCounts counts = Rows::PutPriceListItems(
        findList, findArticle, companyId, rows, [&](int64_t list, int64_t article, Money price) {
            put.Bind(1, list).Bind(2, article).Bind(3, price);
            put.Step();
            const bool added = put.Text(0) == "t";
            put.Reset();
            return added;
        });
    transaction.Commit();
    return counts;
}

// Db() has already confirmed the version, so the listing can report the constant kVersion.
StoreListing PostgresStoreAdministration::List() {
    PostgresDb& db = Db();
    StoreListing listing;
    listing.store = Describe();
    listing.schemaVersion = PostgresSchema::kVersion;
    listing.companies = Rows::ReadCompanies(db, kListing);
    return listing;
}

// CompanyId() runs its query through Db() a second time, so the version is checked once more
// before the rows are read.
CatalogueRows PostgresStoreAdministration::ReadCatalogueRows(std::string_view company) {
    PostgresDb& db = Db();
    return Rows::ReadCatalogueRows(db, CompanyId(company), kCatalogueRows);
}

}  // namespace order_service
