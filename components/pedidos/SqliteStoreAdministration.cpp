#include "components/pedidos/SqliteStoreAdministration.h"

#include <filesystem>

#include "base/Exception.h"
#include "components/pedidos/CatalogueRowRules.h"
#include "components/pedidos/PasswordHash.h"
#include "components/pedidos/SqliteSchema.h"
#include "components/pedidos/SqliteStoreFile.h"
#include "components/pedidos/StoreRows.h"

namespace order_service {

namespace {

// Built by appending: GCC 12's optimiser warns wrongly (-Wrestrict) on "'" + std::string(...).
std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
}

// The id of the row the statement finds, bound with its parameters, or none.
std::optional<int64_t> FindId(SqliteDb::Statement&& st) {
    if (!st.Step()) {
        return std::nullopt;
    }
    return st.Int(0);
}

// The statements that put one kind of catalogue row: find its id by company (?1) and key
// (?2); insert it with the company as ?1, or update it with its id as ?1; the key is ?2 in
// both, the row's other values ?3 on.
struct KeyedSql {
    const char* find;
    const char* insert;
    const char* update;
};

// Updates each row whose key the company has, adds the others, and counts which it did.
template <class Row, class KeyOf, class BindValues>
PutCounts PutKeyed(SqliteDb& db, int64_t companyId, const std::vector<Row>& rows,
                   const KeyedSql& sql, KeyOf keyOf, BindValues bindValues) {
    PutCounts counts;
    for (const Row& row : rows) {
        const auto key = keyOf(row);
        auto existing = FindId(std::move(db.Prepare(sql.find).Bind(1, companyId).Bind(2, key)));
        auto st = db.Prepare(existing ? sql.update : sql.insert);
        st.Bind(1, existing ? *existing : companyId).Bind(2, key);
        bindValues(st, row);
        st.Run();
        ++(existing ? counts.updated : counts.added);
    }
    return counts;
}

constexpr KeyedSql kCustomerSql = {
    "SELECT id FROM customers WHERE company_id = ?1 AND code = ?2",
    "INSERT INTO customers (company_id, code, name, credit_limit, balance, disabled)"
    " VALUES (?1, ?2, ?3, ?4, coalesce(?5, 0), ?6)",
    "UPDATE customers SET code = ?2, name = ?3, credit_limit = ?4,"
    " balance = coalesce(?5, balance), disabled = ?6 WHERE id = ?1"};
constexpr KeyedSql kVoucherBookSql = {
    "SELECT id FROM voucher_books WHERE company_id = ?1 AND code = ?2",
    "INSERT INTO voucher_books (company_id, code, description, kind) VALUES (?1, ?2, ?3, ?4)",
    "UPDATE voucher_books SET code = ?2, description = ?3, kind = ?4 WHERE id = ?1"};
constexpr KeyedSql kPriceListSql = {
    "SELECT id FROM price_lists WHERE company_id = ?1 AND code = ?2",
    "INSERT INTO price_lists (company_id, code, description, enabled) VALUES (?1, ?2, ?3, ?4)",
    "UPDATE price_lists SET code = ?2, description = ?3, enabled = ?4 WHERE id = ?1"};
constexpr KeyedSql kArticleSql = {
    "SELECT id FROM articles WHERE company_id = ?1 AND code = ?2",
    "INSERT INTO articles (company_id, code, description, price) VALUES (?1, ?2, ?3, ?4)",
    "UPDATE articles SET code = ?2, description = ?3, price = ?4 WHERE id = ?1"};

}  // namespace

SqliteStoreAdministration::SqliteStoreAdministration(std::string path) : path_(std::move(path)) {}

SqliteStoreAdministration::~SqliteStoreAdministration() = default;

std::string SqliteStoreAdministration::Describe() const {
    return "el almacén SQLite " + Quoted(path_);
}

SqliteDb& SqliteStoreAdministration::Connection(bool create) {
    if (!db_) {
        auto db = std::make_unique<SqliteDb>(SqliteStoreFile::Prepare(path_, create), create);
        db->Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
        db_ = std::move(db);
    }
    return *db_;
}

SqliteDb& SqliteStoreAdministration::Db(bool create) {
    SqliteDb& db = Connection(create);
    if (!create) {
        int64_t version = SqliteSchema::Version(db);
        if (version == 0) {
            throw Exception("El almacén de pedidos " + Quoted(path_) +
                            " está vacío: cree sus tablas con 'pedidos-admin schema'");
        }
        if (version < SqliteSchema::kVersion) {
            throw Exception("El almacén de pedidos " + Quoted(path_) + " es de la versión " +
                            std::to_string(version) + ": actualícelo con 'pedidos-admin schema'");
        }
        if (version > SqliteSchema::kVersion) {
            throw Exception("El almacén de pedidos " + Quoted(path_) +
                            " es de una versión más nueva del servicio (versión " +
                            std::to_string(version) + ")");
        }
    }
    return db;
}

int64_t SqliteStoreAdministration::SchemaVersion() {
    // A file not made yet holds nothing, as an empty one does.
    if (!db_ && !std::filesystem::exists(path_)) {
        return 0;
    }
    return SqliteSchema::Version(Connection(false));
}

int64_t SqliteStoreAdministration::CurrentSchemaVersion() const {
    return SqliteSchema::kVersion;
}

int64_t SqliteStoreAdministration::CreateOrUpgradeSchema() {
    return SqliteSchema::CreateOrUpgrade(Db(true));
}

int64_t SqliteStoreAdministration::CompanyId(std::string_view name) {
    auto id = FindId(std::move(Db().Prepare("SELECT id FROM companies WHERE name = ?1")
                                   .Bind(1, StoreRows::TrimBlanks(name))));
    if (!id) {
        throw Exception("La empresa " + Quoted(StoreRows::TrimBlanks(name)) + " no existe");
    }
    return *id;
}

int64_t SqliteStoreAdministration::UserId(int64_t companyId, std::string_view company,
                                          std::string_view user) {
    auto id =
        FindId(std::move(Db().Prepare("SELECT id FROM users WHERE company_id = ?1 AND name = ?2")
                             .Bind(1, companyId)
                             .Bind(2, StoreRows::TrimBlanks(user))));
    if (!id) {
        throw Exception("El usuario " + Quoted(StoreRows::TrimBlanks(user)) +
                        " no existe en la empresa " + Quoted(StoreRows::TrimBlanks(company)));
    }
    return *id;
}

void SqliteStoreAdministration::AddCompany(std::string_view name) {
    std::string stored = CatalogueRowRules::Name(name, "la empresa");
    SqliteDb::Transaction transaction(Db());
    if (FindId(
            std::move(Db().Prepare("SELECT id FROM companies WHERE name = ?1").Bind(1, stored)))) {
        throw Exception("La empresa " + Quoted(stored) + " ya existe");
    }
    Db().Prepare("INSERT INTO companies (name) VALUES (?1)").Bind(1, stored).Run();
    transaction.Commit();
}

void SqliteStoreAdministration::RenameCompany(std::string_view name, std::string_view newName) {
    std::string stored = CatalogueRowRules::Name(newName, "la empresa");
    SqliteDb::Transaction transaction(Db());
    int64_t id = CompanyId(name);
    auto other =
        FindId(std::move(Db().Prepare("SELECT id FROM companies WHERE name = ?1 AND id <> ?2")
                             .Bind(1, stored)
                             .Bind(2, id)));
    if (other) {
        throw Exception("Ya hay una empresa " + Quoted(stored));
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
    CatalogueRowRules::CheckPassword(password);
    // Hashed before the write lock is taken: it takes a good part of a second.
    std::string hash = PasswordHash::Create(password);
    SqliteDb::Transaction transaction(Db());
    int64_t companyId = CompanyId(company);
    if (FindId(std::move(Db().Prepare("SELECT id FROM users WHERE company_id = ?1 AND name = ?2")
                             .Bind(1, companyId)
                             .Bind(2, stored)))) {
        throw Exception("El usuario " + Quoted(stored) + " ya existe en la empresa " +
                        Quoted(StoreRows::TrimBlanks(company)));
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
    int64_t id = UserId(companyId, company, user);
    if (FindId(std::move(
            Db().Prepare("SELECT id FROM users WHERE company_id = ?1 AND name = ?2 AND id <> ?3")
                .Bind(1, companyId)
                .Bind(2, stored)
                .Bind(3, id)))) {
        throw Exception("Ya hay un usuario " + Quoted(stored) + " en la empresa " +
                        Quoted(StoreRows::TrimBlanks(company)));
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

PutCounts SqliteStoreAdministration::PutCustomers(std::string_view company,
                                                  const std::vector<CustomerRow>& rows) {
    CatalogueRowRules::Check(rows);
    SqliteDb::Transaction transaction(Db());
    PutCounts counts = PutKeyed(
        Db(), CompanyId(company), rows, kCustomerSql,
        [](const CustomerRow& r) { return StoreRows::TrimBlanks(r.code); },
        [](SqliteDb::Statement& st, const CustomerRow& r) {
            st.Bind(3, StoreRows::TrimBlanks(r.name)).Bind(4, r.creditLimit).Bind(5, r.balance);
            st.Bind(6, int64_t{r.disabled});
        });
    transaction.Commit();
    return counts;
}

PutCounts SqliteStoreAdministration::PutVoucherBooks(std::string_view company,
                                                     const std::vector<VoucherBookRow>& rows) {
    CatalogueRowRules::Check(rows);
    SqliteDb::Transaction transaction(Db());
    PutCounts counts = PutKeyed(
        Db(), CompanyId(company), rows, kVoucherBookSql,
        [](const VoucherBookRow& r) { return int64_t{r.code}; },
        [](SqliteDb::Statement& st, const VoucherBookRow& r) {
            st.Bind(3, StoreRows::TrimBlanks(r.description)).Bind(4, Catalogue::CodeKey(r.kind));
        });
    transaction.Commit();
    return counts;
}

PutCounts SqliteStoreAdministration::PutPriceLists(std::string_view company,
                                                   const std::vector<PriceListRow>& rows) {
    CatalogueRowRules::Check(rows);
    SqliteDb::Transaction transaction(Db());
    PutCounts counts = PutKeyed(
        Db(), CompanyId(company), rows, kPriceListSql,
        [](const PriceListRow& r) { return int64_t{r.code}; },
        [](SqliteDb::Statement& st, const PriceListRow& r) {
            st.Bind(3, StoreRows::TrimBlanks(r.description)).Bind(4, int64_t{r.enabled});
        });
    transaction.Commit();
    return counts;
}

PutCounts SqliteStoreAdministration::PutArticles(std::string_view company,
                                                 const std::vector<ArticleRow>& rows) {
    CatalogueRowRules::Check(rows);
    SqliteDb::Transaction transaction(Db());
    PutCounts counts = PutKeyed(
        Db(), CompanyId(company), rows, kArticleSql,
        [](const ArticleRow& r) { return StoreRows::TrimBlanks(r.code); },
        [](SqliteDb::Statement& st, const ArticleRow& r) {
            st.Bind(3, StoreRows::TrimBlanks(r.description)).Bind(4, r.price);
        });
    transaction.Commit();
    return counts;
}

PutCounts SqliteStoreAdministration::PutPriceListItems(std::string_view company,
                                                       const std::vector<PriceListItemRow>& rows) {
    CatalogueRowRules::Check(rows);
    SqliteDb& db = Db();
    SqliteDb::Transaction transaction(db);
    const int64_t companyId = CompanyId(company);
    PutCounts counts;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PriceListItemRow& r = rows[i];
        auto list = FindId(
            std::move(db.Prepare("SELECT id FROM price_lists WHERE company_id = ?1 AND code = ?2")
                          .Bind(1, companyId)
                          .Bind(2, int64_t{r.priceList})));
        if (!list) {
            throw CatalogueRowError(
                "la lista de precios " + std::to_string(r.priceList) + " no existe en la empresa",
                i, "priceList");
        }
        auto article = FindId(
            std::move(db.Prepare("SELECT id FROM articles WHERE company_id = ?1 AND code = ?2")
                          .Bind(1, companyId)
                          .Bind(2, StoreRows::TrimBlanks(r.article))));
        if (!article) {
            throw CatalogueRowError("el artículo " + Quoted(StoreRows::TrimBlanks(r.article)) +
                                        " no existe en la empresa",
                                    i, "article");
        }
        auto present = db.Prepare(
            "SELECT 1 FROM price_list_items WHERE price_list_id = ?1 AND article_id = ?2");
        present.Bind(1, *list).Bind(2, *article);
        ++(present.Step() ? counts.updated : counts.added);
        db.Prepare(
              "INSERT INTO price_list_items (price_list_id, article_id, price) VALUES (?1, ?2, ?3)"
              " ON CONFLICT (price_list_id, article_id) DO UPDATE SET price = excluded.price")
            .Bind(1, *list)
            .Bind(2, *article)
            .Bind(3, r.price)
            .Run();
    }
    transaction.Commit();
    return counts;
}

StoreListing SqliteStoreAdministration::List() {
    SqliteDb& db = Db();
    StoreListing listing;
    listing.store = Describe();
    listing.schemaVersion = SqliteSchema::Version(db);
    auto companies = db.Prepare(
        "SELECT c.id, c.name, c.disabled, c.next_order_number,"
        " (SELECT count(*) FROM customers WHERE company_id = c.id),"
        " (SELECT count(*) FROM voucher_books WHERE company_id = c.id),"
        " (SELECT count(*) FROM price_lists WHERE company_id = c.id),"
        " (SELECT count(*) FROM price_list_items i JOIN price_lists l ON l.id = i.price_list_id"
        "   WHERE l.company_id = c.id),"
        " (SELECT count(*) FROM articles WHERE company_id = c.id),"
        " (SELECT count(*) FROM orders WHERE company_id = c.id)"
        " FROM companies c ORDER BY c.name");
    auto users = db.Prepare("SELECT name, disabled FROM users WHERE company_id = ?1 ORDER BY name");
    while (companies.Step()) {
        CompanyListing& c = listing.companies.emplace_back();
        c.name = companies.Text(1);
        c.disabled = companies.Int(2) != 0;
        c.nextOrderNumber = companies.Int(3);
        c.customers = static_cast<size_t>(companies.Int(4));
        c.voucherBooks = static_cast<size_t>(companies.Int(5));
        c.priceLists = static_cast<size_t>(companies.Int(6));
        c.priceListItems = static_cast<size_t>(companies.Int(7));
        c.articles = static_cast<size_t>(companies.Int(8));
        c.orders = static_cast<size_t>(companies.Int(9));
        users.Bind(1, companies.Int(0));
        while (users.Step()) {
            c.users.push_back({users.Text(0), users.Int(1) != 0});
        }
        users.Reset();
    }
    return listing;
}

CatalogueRows SqliteStoreAdministration::ReadCatalogueRows(std::string_view company) {
    SqliteDb& db = Db();
    const int64_t companyId = CompanyId(company);
    CatalogueRows rows;
    auto customers = db.Prepare(
        "SELECT code, name, credit_limit, balance, disabled FROM customers"
        " WHERE company_id = ?1 ORDER BY code");
    customers.Bind(1, companyId);
    while (customers.Step()) {
        rows.customers.push_back({customers.Text(0), customers.Text(1), customers.OptionalInt(2),
                                  customers.Int(3), customers.Int(4) != 0});
    }
    auto books = db.Prepare(
        "SELECT code, description, kind FROM voucher_books WHERE company_id = ?1 ORDER BY code");
    books.Bind(1, companyId);
    while (books.Step()) {
        rows.voucherBooks.push_back(
            {static_cast<int32_t>(books.Int(0)), books.Text(1), books.Text(2)});
    }
    auto lists = db.Prepare(
        "SELECT code, description, enabled FROM price_lists WHERE company_id = ?1 ORDER BY code");
    lists.Bind(1, companyId);
    while (lists.Step()) {
        rows.priceLists.push_back(
            {static_cast<int32_t>(lists.Int(0)), lists.Text(1), lists.Int(2) != 0});
    }
    auto articles = db.Prepare(
        "SELECT code, description, price FROM articles WHERE company_id = ?1 ORDER BY code");
    articles.Bind(1, companyId);
    while (articles.Step()) {
        rows.articles.push_back({articles.Text(0), articles.Text(1), articles.Int(2)});
    }
    auto items = db.Prepare(
        "SELECT l.code, a.code, i.price FROM price_list_items i"
        " JOIN price_lists l ON l.id = i.price_list_id JOIN articles a ON a.id = i.article_id"
        " WHERE l.company_id = ?1 ORDER BY l.code, a.code");
    items.Bind(1, companyId);
    while (items.Step()) {
        rows.priceListItems.push_back(
            {static_cast<int32_t>(items.Int(0)), items.Text(1), items.Int(2)});
    }
    return rows;
}

}  // namespace order_service
