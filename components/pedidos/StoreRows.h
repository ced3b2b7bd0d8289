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

    // The five statements that read a company's catalogue (parameter 1: the company), each
    // giving the columns ReadCatalogue reads, in its order.
    struct CatalogueQueries {
        const char* customers;   // id, code, name, credit_limit, balance, disabled (0 or 1)
        const char* books;       // id, code, description, kind
        const char* lists;       // id, code, description, enabled (0 or 1)
        const char* articles;    // id, code, description, price
        const char* listPrices;  // price_list_id, article_id, price
    };
    // The statements on the tables themselves.
    static const CatalogueQueries kCatalogueTables;

    // The company's catalogue with each customer's current balance; `Db` is SqliteDb or
    // PostgresDb.
    template <class Db>
    static Catalogue ReadCatalogue(Db& db, int64_t companyId,
                                   const CatalogueQueries& queries = kCatalogueTables);
};

template <class Db>
Catalogue StoreRows::ReadCatalogue(Db& db, int64_t companyId, const CatalogueQueries& queries) {
    Catalogue catalogue;
    auto customers = db.Prepare(queries.customers);
    customers.Bind(1, companyId);
    while (customers.Step()) {
        catalogue.Add(Customer{customers.Int(0), customers.Text(1), customers.Text(2),
                               customers.OptionalInt(3), customers.Int(4), customers.Int(5) != 0});
    }
    auto books = db.Prepare(queries.books);
    books.Bind(1, companyId);
    while (books.Step()) {
        catalogue.Add(VoucherBook{books.Int(0), static_cast<int32_t>(books.Int(1)), books.Text(2),
                                  books.Text(3) == DemoSeed::kOrderVoucherKind});
    }
    auto lists = db.Prepare(queries.lists);
    lists.Bind(1, companyId);
    while (lists.Step()) {
        catalogue.Add(PriceList{lists.Int(0),
                                static_cast<int32_t>(lists.Int(1)),
                                lists.Text(2),
                                lists.Int(3) != 0,
                                {}});
    }
    auto articles = db.Prepare(queries.articles);
    articles.Bind(1, companyId);
    while (articles.Step()) {
        catalogue.Add(
            Article{articles.Int(0), articles.Text(1), articles.Text(2), articles.Int(3)});
    }
    auto prices = db.Prepare(queries.listPrices);
    prices.Bind(1, companyId);
    while (prices.Step()) {
        catalogue.AddListPrice(prices.Int(0), prices.Int(1), prices.Int(2));
    }
    return catalogue;
}

}  // namespace order_service
