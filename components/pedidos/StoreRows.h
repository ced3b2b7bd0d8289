#pragma once
// What both stores read and write the same way: the catalogue's rows, the forms the store
// keeps dates and references in. The SQL here is written once for SQLite and PostgreSQL
// alike ("?N" parameters, truth values read as 0 or 1).

#include <cstdint>
#include <string>
#include <string_view>

#include "components/pedidos/Catalogue.h"
#include "components/pedidos/DemoSeed.h"

namespace order_service {

class StoreRows {
  public:
    // An automation date as the store keeps it, "yyyy-mm-dd"; the time of day is dropped.
    static std::string DateText(double date);
    // The local date in the same form.
    static std::string LocalToday();
    // A reference or name as stored: surrounding blanks dropped, nothing else changed.
    static std::string TrimBlanks(std::string_view text);

    // The company's catalogue with each customer's current balance; `Db` is SqliteDb or
    // PostgresDb.
    template <class Db>
    static Catalogue ReadCatalogue(Db& db, int64_t companyId);
};

template <class Db>
Catalogue StoreRows::ReadCatalogue(Db& db, int64_t companyId) {
    Catalogue catalogue;
    auto customers = db.Prepare(
        "SELECT id, code, name, credit_limit, balance, CASE WHEN disabled THEN 1 ELSE 0 END"
        " FROM customers WHERE company_id = ?1");
    customers.Bind(1, companyId);
    while (customers.Step()) {
        catalogue.Add(Customer{customers.Int(0), customers.Text(1), customers.Text(2),
                               customers.OptionalInt(3), customers.Int(4), customers.Int(5) != 0});
    }
    auto books =
        db.Prepare("SELECT id, code, description, kind FROM voucher_books WHERE company_id = ?1");
    books.Bind(1, companyId);
    while (books.Step()) {
        catalogue.Add(VoucherBook{books.Int(0), static_cast<int32_t>(books.Int(1)), books.Text(2),
                                  books.Text(3) == DemoSeed::kOrderVoucherKind});
    }
    auto lists = db.Prepare(
        "SELECT id, code, description, CASE WHEN enabled THEN 1 ELSE 0 END"
        " FROM price_lists WHERE company_id = ?1");
    lists.Bind(1, companyId);
    while (lists.Step()) {
        catalogue.Add(PriceList{lists.Int(0),
                                static_cast<int32_t>(lists.Int(1)),
                                lists.Text(2),
                                lists.Int(3) != 0,
                                {}});
    }
    auto articles =
        db.Prepare("SELECT id, code, description, price FROM articles WHERE company_id = ?1");
    articles.Bind(1, companyId);
    while (articles.Step()) {
        catalogue.Add(
            Article{articles.Int(0), articles.Text(1), articles.Text(2), articles.Int(3)});
    }
    auto prices = db.Prepare(
        "SELECT i.price_list_id, i.article_id, i.price"
        " FROM price_list_items i JOIN price_lists l ON l.id = i.price_list_id"
        " WHERE l.company_id = ?1");
    prices.Bind(1, companyId);
    while (prices.Step()) {
        catalogue.AddListPrice(prices.Int(0), prices.Int(1), prices.Int(2));
    }
    return catalogue;
}

}  // namespace order_service
