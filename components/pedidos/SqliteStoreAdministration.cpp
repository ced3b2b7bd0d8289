#include "components/pedidos/SqliteStoreAdministration.h"

#include <filesystem>

#include "base/Exception.h"
#include "components/pedidos/AdministrationRows.h"
#include "components/pedidos/CatalogueRowRules.h"
#include "components/pedidos/PasswordHash.h"
#include "components/pedidos/SqliteSchema.h"
#include "components/pedidos/SqliteStoreFile.h"
#include "components/pedidos/StoreRows.h"

namespace order_service {

namespace {

using Rows = AdministrationRows;

// Find, insert and update for customers, matched by company and code. A null balance (?5) inserts
// 0 and, on update, keeps the stored balance, so an import can leave balances as they are.
constexpr Rows::KeyedSql kCustomerSql = {
    "SELECT id FROM customers WHERE company_id = ?1 AND code = ?2",
    "INSERT INTO customers (company_id, code, name, credit_limit, balance, disabled)"
    " VALUES (?1, ?2, ?3, ?4, coalesce(?5, 0), ?6)",
    "UPDATE customers SET code = ?2, name = ?3, credit_limit = ?4,"
    " balance = coalesce(?5, balance), disabled = ?6 WHERE id = ?1"};
constexpr Rows::KeyedSql kVoucherBookSql = {
    "SELECT id FROM voucher_books WHERE company_id = ?1 AND code = ?2",
    "INSERT INTO voucher_books (company_id, code, description, kind) VALUES (?1, ?2, ?3, ?4)",
    "UPDATE voucher_books SET code = ?2, description = ?3, kind = ?4 WHERE id = ?1"};
constexpr Rows::KeyedSql kPriceListSql = {
    "SELECT id FROM price_lists WHERE company_id = ?1 AND code = ?2",
    "INSERT INTO price_lists (company_id, code, description, enabled) VALUES (?1, ?2, ?3, ?4)",
    "UPDATE price_lists SET code = ?2, description = ?3, enabled = ?4 WHERE id = ?1"};
constexpr Rows::KeyedSql kArticleSql = {
    "SELECT id FROM articles WHERE company_id = ?1 AND code = ?2",
    "INSERT INTO articles (company_id, code, description, price) VALUES (?1, ?2, ?3, ?4)",
    "UPDATE articles SET code = ?2, description = ?3, price = ?4 WHERE id = ?1"};

// A summary per company, with counts by subquery; price-list items have no company column, so they
// are counted through their price list. The second query lists one company's users.
constexpr Rows::ListingQueries kListing = {
    "SELECT c.id, c.name, c.disabled, c.next_order_number,"
    " (SELECT count(*) FROM customers WHERE company_id = c.id),"
    " (SELECT count(*) FROM voucher_books WHERE company_id = c.id),"
    " (SELECT count(*) FROM price_lists WHERE company_id = c.id),"
    " (SELECT count(*) FROM price_list_items i JOIN price_lists l ON l.id = i.price_list_id"
    "   WHERE l.company_id = c.id),"
    " (SELECT count(*) FROM articles WHERE company_id = c.id),"
    " (SELECT count(*) FROM orders WHERE company_id = c.id)"
    " FROM companies c ORDER BY c.name",
    "SELECT name, disabled FROM users WHERE company_id = ?1 ORDER BY name"};

// Price-list items are joined to both tables so they come out as list and article codes rather
// than internal ids; every query is ordered, so the output order is stable.
constexpr Rows::CatalogueRowQueries kCatalogueRows = {
    "SELECT code, name, credit_limit, balance, disabled FROM customers"
    " WHERE company_id = ?1 ORDER BY code",
    "SELECT code, description, kind FROM voucher_books WHERE company_id = ?1 ORDER BY code",
    "SELECT code, description, enabled FROM price_lists WHERE company_id = ?1 ORDER BY code",
    "SELECT code, description, price FROM articles WHERE company_id = ?1 ORDER BY code",
    "SELECT l.code, a.code, i.price FROM price_list_items i"
    " JOIN price_lists l ON l.id = i.price_list_id JOIN articles a ON a.id = i.article_id"
    " WHERE l.company_id = ?1 ORDER BY l.code, a.code"};

}  // namespace

// Opens nothing: the file is reached only when a command first needs it.
SqliteStoreAdministration::SqliteStoreAdministration(std::string path) : path_(std::move(path)) {}

SqliteStoreAdministration::~SqliteStoreAdministration() = default;

std::string SqliteStoreAdministration::Describe() const {
    return "el almacén SQLite " + Rows::Quoted(path_);
}

SqliteDb& SqliteStoreAdministration::Connection(bool create) {
    if (!db_) {
        auto db = std::make_unique<SqliteDb>(SqliteStoreFile::Prepare(path_, create), create);
        // synchronous and foreign_keys last only for the connection, so they are set on every
        // open; without foreign_keys the REFERENCES clauses are not enforced.
        db->Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
        db_ = std::move(db);
    }
    return *db_;
}

SqliteDb& SqliteStoreAdministration::Db(bool create) {
    SqliteDb& db = Connection(create);
    // Without create, the store must be exactly at this build's version: an empty, an older or a
    // newer store each gets its own error naming the file. With create, CreateOrUpgrade makes
    // these checks itself.
    if (!create) {
        int64_t version = SqliteSchema::Version(db);
        if (version == 0) {
            throw Exception("El almacén de pedidos " + Rows::Quoted(path_) +
                            " está vacío: cree sus tablas con 'pedidos-admin schema'");
        }
        if (version < SqliteSchema::kVersion) {
            throw Rows::OlderSchema(Rows::Quoted(path_), version);
        }
        if (version > SqliteSchema::kVersion) {
            throw Rows::NewerSchema(Rows::Quoted(path_), version);
        }
    }
    return db;
}

int64_t SqliteStoreAdministration::SchemaVersion() {
    // A file not made yet holds nothing, as an empty one does.
    if (!db_ && !std::filesystem::exists(path_)) {
        return 0;
    }
    // Opens the file without creating it and without Db()'s version check, since an empty or
    // mismatched store is what this reports.
    return SqliteSchema::Version(Connection(false));
}

int64_t SqliteStoreAdministration::CurrentSchemaVersion() const {
    return SqliteSchema::kVersion;
}

int64_t SqliteStoreAdministration::CreateOrUpgradeSchema() {
    // No seed is given, so a store made here has its tables but no company. Returns the version
    // found, 0 for a new store.
    return SqliteSchema::CreateOrUpgrade(Db(true));
}

int64_t SqliteStoreAdministration::CompanyId(std::string_view name) {
    // Compared through the column's NOCASE collation, so 'acme' finds 'ACME'.
    auto id = Rows::FindId(Db().Prepare("SELECT id FROM companies WHERE name = ?1")
                               .Bind(1, StoreRows::TrimBlanks(name)));
    if (!id) {
        throw Rows::UnknownCompany(name);
    }
    return *id;
}

// `company` serves only the error message; the lookup uses companyId.
int64_t SqliteStoreAdministration::UserId(int64_t companyId, std::string_view company,
                                          std::string_view user) {
    auto id = Rows::FindId(Db().Prepare("SELECT id FROM users WHERE company_id = ?1 AND name = ?2")
                               .Bind(1, companyId)
                               .Bind(2, StoreRows::TrimBlanks(user)));
    if (!id) {
        throw Rows::UnknownUser(user, company);
    }
    return *id;
}

void SqliteStoreAdministration::AddCompany(std::string_view name) {
    std::string stored = CatalogueRowRules::Name(name, "la empresa");
    SqliteDb::Transaction transaction(Db());
    // The check runs under the write lock, so no other process can add the same name between it
    // and the insert; the NOCASE UNIQUE constraint would also refuse a duplicate, but this check
    // gives a named error.
    if (Rows::FindId(Db().Prepare("SELECT id FROM companies WHERE name = ?1").Bind(1, stored))) {
        throw Rows::CompanyExists(stored);
    }
    Db().Prepare("INSERT INTO companies (name) VALUES (?1)").Bind(1, stored).Run();
    transaction.Commit();
}

void SqliteStoreAdministration::RenameCompany(std::string_view name, std::string_view newName) {
    std::string stored = CatalogueRowRules::Name(newName, "la empresa");
    SqliteDb::Transaction transaction(Db());
    int64_t id = CompanyId(name);
    // Excluding the company itself lets a rename change only the case, e.g. 'acme' to 'ACME',
    // which would otherwise find its own row and be refused.
    if (Rows::FindId(Db().Prepare("SELECT id FROM companies WHERE name = ?1 AND id <> ?2")
                         .Bind(1, stored)
                         .Bind(2, id))) {
        throw Rows::CompanyNameTaken(stored);
    }
    Db().Prepare("UPDATE companies SET name = ?2 WHERE id = ?1").Bind(1, id).Bind(2, stored).Run();
    transaction.Commit();
}

void SqliteStoreAdministration::SetCompanyDisabled(std::string_view name, bool disabled) {
    SqliteDb::Transaction transaction(Db());
    int64_t id = CompanyId(name);
    Db().Prepare("UPDATE companies SET disabled = ?2 WHERE id = ?1")
        .Bind(1, id)
        .Bind(2, int64_t{disabled})
        .Run();
    transaction.Commit();
}

void SqliteStoreAdministration::AddUser(std::string_view company, std::string_view user,
                                        std::string_view password) {
    std::string stored = CatalogueRowRules::Name(user, "el usuario");
    // Checked before hashing, so a refused password costs no hashing time.
    CatalogueRowRules::CheckPassword(password);
    // Hashed before the write lock is taken: it takes a good part of a second.
    std::string hash = PasswordHash::Create(password);
    SqliteDb::Transaction transaction(Db());
    int64_t companyId = CompanyId(company);
    if (Rows::FindId(Db().Prepare("SELECT id FROM users WHERE company_id = ?1 AND name = ?2")
                         .Bind(1, companyId)
                         .Bind(2, stored))) {
        throw Rows::UserExists(stored, company);
    }
    Db().Prepare("INSERT INTO users (company_id, name, password_hash) VALUES (?1, ?2, ?3)")
        .Bind(1, companyId)
        .Bind(2, stored)
        .Bind(3, hash)
        .Run();
    transaction.Commit();
}

void SqliteStoreAdministration::RenameUser(std::string_view company, std::string_view user,
                                           std::string_view newName) {
    std::string stored = CatalogueRowRules::Name(newName, "el usuario");
    SqliteDb::Transaction transaction(Db());
    int64_t companyId = CompanyId(company);
    // Looked up under the lock, so another process cannot rename the user between this lookup and
    // the update.
    int64_t id = UserId(companyId, company, user);
    if (Rows::FindId(
            Db().Prepare("SELECT id FROM users WHERE company_id = ?1 AND name = ?2 AND id <> ?3")
                .Bind(1, companyId)
                .Bind(2, stored)
                .Bind(3, id))) {
        throw Rows::UserNameTaken(stored, company);
    }
    Db().Prepare("UPDATE users SET name = ?2 WHERE id = ?1").Bind(1, id).Bind(2, stored).Run();
    transaction.Commit();
}

void SqliteStoreAdministration::SetUserDisabled(std::string_view company, std::string_view user,
                                                bool disabled) {
    SqliteDb::Transaction transaction(Db());
    int64_t id = UserId(CompanyId(company), company, user);
    Db().Prepare("UPDATE users SET disabled = ?2 WHERE id = ?1")
        .Bind(1, id)
        .Bind(2, int64_t{disabled})
        .Run();
    transaction.Commit();
}

void SqliteStoreAdministration::SetUserPassword(std::string_view company, std::string_view user,
                                                std::string_view password) {
    CatalogueRowRules::CheckPassword(password);
    std::string hash = PasswordHash::Create(password);
    SqliteDb::Transaction transaction(Db());
    int64_t id = UserId(CompanyId(company), company, user);
    Db().Prepare("UPDATE users SET password_hash = ?2 WHERE id = ?1")
        .Bind(1, id)
        .Bind(2, hash)
        .Run();
    transaction.Commit();
}

template <class Row>
PutCounts SqliteStoreAdministration::PutRows(std::string_view company, const std::vector<Row>& rows,
                                             const AdministrationRows::KeyedSql& sql) {
    // If the check throws, no lock has been taken and nothing is written.
    CatalogueRowRules::Check(rows);
    // One transaction around the whole import, so the four keyed tables' rows commit together, or
    // not at all if any row fails.
    SqliteDb::Transaction transaction(Db());
    PutCounts counts = Rows::Put(Db(), CompanyId(company), rows, sql);
    transaction.Commit();
    return counts;
}

PutCounts SqliteStoreAdministration::PutCustomers(std::string_view company,
                                                  const std::vector<CustomerRow>& rows) {
    return PutRows(company, rows, kCustomerSql);
}

PutCounts SqliteStoreAdministration::PutVoucherBooks(std::string_view company,
                                                     const std::vector<VoucherBookRow>& rows) {
    return PutRows(company, rows, kVoucherBookSql);
}

PutCounts SqliteStoreAdministration::PutPriceLists(std::string_view company,
                                                   const std::vector<PriceListRow>& rows) {
    return PutRows(company, rows, kPriceListSql);
}

PutCounts SqliteStoreAdministration::PutArticles(std::string_view company,
                                                 const std::vector<ArticleRow>& rows) {
    return PutRows(company, rows, kArticleSql);
}

PutCounts SqliteStoreAdministration::PutPriceListItems(std::string_view company,
                                                       const std::vector<PriceListItemRow>& rows) {
    CatalogueRowRules::Check(rows);
    SqliteDb& db = Db();
    SqliteDb::Transaction transaction(db);
    // Prepared once for the whole import and reused for every row.
    auto findList = db.Prepare("SELECT id FROM price_lists WHERE company_id = ?1 AND code = ?2");
    auto findArticle = db.Prepare("SELECT id FROM articles WHERE company_id = ?1 AND code = ?2");
    auto present =
        db.Prepare("SELECT 1 FROM price_list_items WHERE price_list_id = ?1 AND article_id = ?2");
    auto put = db.Prepare(
        "INSERT INTO price_list_items (price_list_id, article_id, price) VALUES (?1, ?2, ?3)"
        " ON CONFLICT (price_list_id, article_id) DO UPDATE SET price = excluded.price");
    PutCounts counts = Rows::PutPriceListItems(
        findList, findArticle, CompanyId(company), rows,
        [&](int64_t list, int64_t article, Money price) {
            // `present` is asked before each upsert only to count the row as added or updated; the
            // upsert itself replaces the price of an existing pair. Example: importing a price of
            // 100 for a pair that holds 90 counts as updated and leaves 100.
            const bool added = !Rows::FindId(present.Bind(1, list).Bind(2, article));
            put.Bind(1, list).Bind(2, article).Bind(3, price).Run();
            return added;
        });
    transaction.Commit();
    return counts;
}

StoreListing SqliteStoreAdministration::List() {
    SqliteDb& db = Db();
    StoreListing listing;
    listing.store = Describe();
    listing.schemaVersion = SqliteSchema::Version(db);
    listing.companies = Rows::ReadCompanies(db, kListing);
    return listing;
}

CatalogueRows SqliteStoreAdministration::ReadCatalogueRows(std::string_view company) {
    SqliteDb& db = Db();
    // The company is found first, so an unknown name raises before any catalogue table is read.
    return Rows::ReadCatalogueRows(db, CompanyId(company), kCatalogueRows);
}

}  // namespace order_service
