/*
 * Fills a freshly made store with the demo company through prepared statements. The company is
 * inserted first, and the id its RETURNING clause gives is bound into every later row. Customers,
 * voucher books and articles each reuse one statement, rebound per row. Price lists come last
 * because each list's items are copied from the articles already inserted, by an INSERT ... SELECT
 * scaled by the list's percent.
 */
#include "components/pedidos/DemoSeed.h"

#include "components/pedidos/OrderTypes.h"
#include "components/pedidos/PostgresDb.h"
#include "components/pedidos/SqliteDb.h"

namespace order_service {

namespace {

struct SeedCustomer {
    const char* code;
    const char* name;
    // Bound as NULL at the customer insert, which is how C004 ends up without a limit.
    Money creditLimit;  // 0 here: no limit
    Money balance;
    bool disabled;
};

struct SeedVoucherBook {
    int code;
    const char* description;
    const char* kind;
};

struct SeedPriceList {
    int code;
    const char* description;
    bool enabled;
    // Each item's price is computed in SQL as price * percent / 100; A100 at 850 * U in the 90
    // list gives 765 * U.
    int percent;  // of each article's own price
};

struct SeedArticle {
    const char* code;
    const char* description;
    Money price;
};

// Lets the tables below write amounts as whole units times U.
constexpr Money U = kMoneyUnit;

constexpr SeedCustomer kCustomers[] = {
    {"C001", "Almacén Don Pedro", 500000 * U, 120000 * U, false},
    {"C002", "Ferretería El Tornillo", 50000 * U, 48500 * U, false},  // 1.500 of credit left
    {"C003", "Distribuidora Sur (inhabilitado)", 200000 * U, 0, true},
    {"C004", "Kiosco La Esquina", 0, 0, false},
};

constexpr SeedVoucherBook kVoucherBooks[] = {
    {1, "Pedidos mostrador", DemoSeed::kOrderVoucherKind},
    {2, "Pedidos viajantes", DemoSeed::kOrderVoucherKind},
    {10, "Facturas A", "FAC"},
    {20, "Recibos", "REC"},
};

constexpr SeedPriceList kPriceLists[] = {
    {1, "Lista general", true, 100},
    {2, "Lista mayorista", true, 90},
    {3, "Lista 2019 (inhabilitada)", false, 70},
};

constexpr SeedArticle kArticles[] = {
    {"A100", "Tornillo 6 mm x 100", 850 * U},   {"A200", "Tuerca 6 mm x 100", 620 * U},
    {"A300", "Arandela plana x 100", 310 * U},  {"B100", "Martillo carpintero", 7900 * U},
    {"B200", "Destornillador plano", 2450 * U}, {"C100", "Pintura látex 4 l", 15800 * U},
};

}  // namespace

// One statement text for both stores: "?N" parameters and RETURNING, which both know.
template <class Db>
void DemoSeed::Write(Db& db, const std::string& supervisorPasswordHash) {
    auto made = db.Prepare("INSERT INTO companies (name) VALUES ('ZEMRA') RETURNING id");
    made.Step();
    // The new company's id, read before the statement is reset; every insert below binds it.
    int64_t company = made.Int(0);
    made.Reset();
    db.Prepare("INSERT INTO users (company_id, name, password_hash) VALUES (?1, 'Supervisor', ?2)")
        .Bind(1, company)
        .Bind(2, supervisorPasswordHash)
        .Run();

    auto customer = db.Prepare(
        "INSERT INTO customers (company_id, code, name, credit_limit, balance, disabled)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (const SeedCustomer& c : kCustomers) {
        customer.Bind(1, company).Bind(2, c.code).Bind(3, c.name);
        // A zero limit becomes an empty optional, stored as NULL.
        customer.Bind(4, c.creditLimit ? std::optional<int64_t>(c.creditLimit) : std::nullopt);
        // Booleans are bound as 0 or 1 integers, as the enabled flag is below.
        customer.Bind(5, c.balance).Bind(6, int64_t{c.disabled}).Run();
    }

    auto book = db.Prepare(
        "INSERT INTO voucher_books (company_id, code, description, kind) VALUES (?1, ?2, ?3, ?4)");
    for (const SeedVoucherBook& b : kVoucherBooks) {
        book.Bind(1, company).Bind(2, int64_t{b.code}).Bind(3, b.description).Bind(4, b.kind).Run();
    }

    auto article = db.Prepare(
        "INSERT INTO articles (company_id, code, description, price) VALUES (?1, ?2, ?3, ?4)");
    for (const SeedArticle& a : kArticles) {
        article.Bind(1, company).Bind(2, a.code).Bind(3, a.description).Bind(4, a.price).Run();
    }

    auto list = db.Prepare(
        "INSERT INTO price_lists (company_id, code, description, enabled) VALUES (?1, ?2, ?3, ?4)"
        " RETURNING id");
    // The cast gives the select-list parameter a declared type, so both stores can type the
    // column. The SELECT takes every article of the company, so every list, enabled or not, gets
    // every article; articles must therefore be inserted before this loop.
    auto item = db.Prepare(
        "INSERT INTO price_list_items (price_list_id, article_id, price)"
        " SELECT CAST(?1 AS BIGINT), id, price * ?2 / 100 FROM articles WHERE company_id = ?3");
    for (const SeedPriceList& l : kPriceLists) {
        list.Bind(1, company).Bind(2, int64_t{l.code}).Bind(3, l.description);
        list.Bind(4, int64_t{l.enabled}).Step();
        int64_t listId = list.Int(0);
        // Clears the RETURNING row so the statement can be rebound for the next list.
        list.Reset();
        item.Bind(1, listId).Bind(2, int64_t{l.percent}).Bind(3, company).Run();
    }
}

// The template is defined only here, so these two instantiations are the only store types that
// link.
template void DemoSeed::Write(SqliteDb&, const std::string&);
template void DemoSeed::Write(PostgresDb&, const std::string&);

}  // namespace order_service
