#pragma once
// What the SQLite and the PostgreSQL administration do alike, so each rule and each message is
// written once: a kind of catalogue rows put by code (the rows whose code the company has are
// updated, the others added), price-list items put after their list and article are found,
// the catalogue and the listing read back into rows, and the words a refusal uses. Each store
// gives its own SQL, with "?N" parameters and truth values bound and read as 0 or 1; `Db` is
// SqliteDb or PostgresDb, `Statement` its statement.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exception.h"
#include "components/pedidos/Catalogue.h"
#include "components/pedidos/StoreAdministration.h"
#include "components/pedidos/StoreRows.h"

namespace order_service {

class AdministrationRows {
  public:
    // The statements that put one kind of row: find its id by company (?1) and key (?2);
    // insert it with the company as ?1, or update it with its id as ?1; the key is ?2 in
    // both, the row's other values ?3 on.
    struct KeyedSql {
        const char* find;
        const char* insert;
        const char* update;
    };

    // Puts each row by its code: customers and articles by their code without the blanks
    // around it, voucher books and price lists by their number. Texts are stored without
    // the blanks around them, a voucher book's kind as Catalogue::CodeKey folds it.
    template <class Db, class Row>
    static PutCounts Put(Db& db, int64_t companyId, const std::vector<Row>& rows,
                         const KeyedSql& sql);

    // Puts price-list items: `findList` finds a list's id by company (?1) and number (?2),
    // `findArticle` an article's by company (?1) and code (?2); `put(list, article, price)`
    // writes an item and answers whether it was added (not updated). Raises
    // CatalogueRowError naming the row and "priceList" or "article" when either is missing.
    template <class Statement, class PutItem>
    static PutCounts PutPriceListItems(Statement& findList, Statement& findArticle,
                                       int64_t companyId, const std::vector<PriceListItemRow>& rows,
                                       PutItem put);

    // The listing's statements: every company (id, name, disabled, next order number, then
    // the counts of customers, voucher books, price lists, price-list items, articles and
    // orders), in the order listed; a company's users (?1) (name, disabled), in order.
    struct ListingQueries {
        const char* companies;
        const char* users;
    };
    template <class Db>
    static std::vector<CompanyListing> ReadCompanies(Db& db, const ListingQueries& queries);

    // A company's catalogue (?1), each kind in the order the statement gives: customers
    // (code, name, credit limit, balance, disabled), voucher books (code, description,
    // kind), price lists (code, description, enabled), articles (code, description, price),
    // price-list items (list number, article code, price).
    struct CatalogueRowQueries {
        const char* customers;
        const char* voucherBooks;
        const char* priceLists;
        const char* articles;
        const char* priceListItems;
    };
    template <class Db>
    static CatalogueRows ReadCatalogueRows(Db& db, int64_t companyId,
                                           const CatalogueRowQueries& queries);

    // The id in the first column of the row the bound statement finds, or none; the
    // statement is rewound for its next use. Takes a statement just prepared and bound too
    // (Bind answers the statement).
    template <class Statement>
    static std::optional<int64_t> FindId(Statement& st);

    // A name or code between single quotes, for messages.
    static std::string Quoted(std::string_view text);

    // The refusals both administrations raise, with names as given (the blanks around them
    // dropped) or as they would be stored.
    static Exception UnknownCompany(std::string_view name);
    static Exception CompanyExists(std::string_view stored);
    static Exception CompanyNameTaken(std::string_view stored);
    static Exception UnknownUser(std::string_view user, std::string_view company);
    static Exception UserExists(std::string_view stored, std::string_view company);
    static Exception UserNameTaken(std::string_view stored, std::string_view company);
    // A store whose schema is older or newer than this build's; `store` names it as the
    // messages go on ("'file'" or "en la base de datos ...").
    static Exception OlderSchema(const std::string& store, int64_t version);
    static Exception NewerSchema(const std::string& store, int64_t version);

  private:
    // A row's key, bound as ?2, and its other values, bound from ?3 on.
    static std::string KeyOf(const CustomerRow& row);
    static int64_t KeyOf(const VoucherBookRow& row);
    static int64_t KeyOf(const PriceListRow& row);
    static std::string KeyOf(const ArticleRow& row);
    template <class Statement>
    static void BindValues(Statement& st, const CustomerRow& row);
    template <class Statement>
    static void BindValues(Statement& st, const VoucherBookRow& row);
    template <class Statement>
    static void BindValues(Statement& st, const PriceListRow& row);
    template <class Statement>
    static void BindValues(Statement& st, const ArticleRow& row);
};

template <class Statement>
std::optional<int64_t> AdministrationRows::FindId(Statement& st) {
    std::optional<int64_t> id;
    if (st.Step()) {
        id = st.Int(0);
    }
    st.Reset();
    return id;
}

template <class Db, class Row>
PutCounts AdministrationRows::Put(Db& db, int64_t companyId, const std::vector<Row>& rows,
                                  const KeyedSql& sql) {
    PutCounts counts;
    auto find = db.Prepare(sql.find);
    for (const Row& row : rows) {
        const auto key = KeyOf(row);
        const std::optional<int64_t> existing = FindId(find.Bind(1, companyId).Bind(2, key));
        auto st = db.Prepare(existing ? sql.update : sql.insert);
        st.Bind(1, existing ? *existing : companyId).Bind(2, key);
        BindValues(st, row);
        st.Run();
        ++(existing ? counts.updated : counts.added);
    }
    return counts;
}

template <class Statement>
void AdministrationRows::BindValues(Statement& st, const CustomerRow& row) {
    st.Bind(3, StoreRows::TrimBlanks(row.name)).Bind(4, row.creditLimit).Bind(5, row.balance);
    st.Bind(6, int64_t{row.disabled});
}

template <class Statement>
void AdministrationRows::BindValues(Statement& st, const VoucherBookRow& row) {
    st.Bind(3, StoreRows::TrimBlanks(row.description)).Bind(4, Catalogue::CodeKey(row.kind));
}

template <class Statement>
void AdministrationRows::BindValues(Statement& st, const PriceListRow& row) {
    st.Bind(3, StoreRows::TrimBlanks(row.description)).Bind(4, int64_t{row.enabled});
}

template <class Statement>
void AdministrationRows::BindValues(Statement& st, const ArticleRow& row) {
    st.Bind(3, StoreRows::TrimBlanks(row.description)).Bind(4, row.price);
}

template <class Statement, class PutItem>
PutCounts AdministrationRows::PutPriceListItems(Statement& findList, Statement& findArticle,
                                                int64_t companyId,
                                                const std::vector<PriceListItemRow>& rows,
                                                PutItem put) {
    PutCounts counts;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PriceListItemRow& r = rows[i];
        const std::optional<int64_t> list =
            FindId(findList.Bind(1, companyId).Bind(2, int64_t{r.priceList}));
        if (!list) {
            throw CatalogueRowError(
                "la lista de precios " + std::to_string(r.priceList) + " no existe en la empresa",
                i, "priceList");
        }
        const std::string code = StoreRows::TrimBlanks(r.article);
        const std::optional<int64_t> article = FindId(findArticle.Bind(1, companyId).Bind(2, code));
        if (!article) {
            throw CatalogueRowError("el artículo " + Quoted(code) + " no existe en la empresa", i,
                                    "article");
        }
        ++(put(*list, *article, r.price) ? counts.added : counts.updated);
    }
    return counts;
}

template <class Db>
std::vector<CompanyListing> AdministrationRows::ReadCompanies(Db& db,
                                                              const ListingQueries& queries) {
    std::vector<CompanyListing> listed;
    auto companies = db.Prepare(queries.companies);
    auto users = db.Prepare(queries.users);
    while (companies.Step()) {
        CompanyListing& c = listed.emplace_back();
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
    return listed;
}

template <class Db>
CatalogueRows AdministrationRows::ReadCatalogueRows(Db& db, int64_t companyId,
                                                    const CatalogueRowQueries& queries) {
    CatalogueRows rows;
    auto customers = db.Prepare(queries.customers);
    customers.Bind(1, companyId);
    while (customers.Step()) {
        rows.customers.push_back({customers.Text(0), customers.Text(1), customers.OptionalInt(2),
                                  customers.Int(3), customers.Int(4) != 0});
    }
    auto books = db.Prepare(queries.voucherBooks);
    books.Bind(1, companyId);
    while (books.Step()) {
        rows.voucherBooks.push_back(
            {static_cast<int32_t>(books.Int(0)), books.Text(1), books.Text(2)});
    }
    auto lists = db.Prepare(queries.priceLists);
    lists.Bind(1, companyId);
    while (lists.Step()) {
        rows.priceLists.push_back(
            {static_cast<int32_t>(lists.Int(0)), lists.Text(1), lists.Int(2) != 0});
    }
    auto articles = db.Prepare(queries.articles);
    articles.Bind(1, companyId);
    while (articles.Step()) {
        rows.articles.push_back({articles.Text(0), articles.Text(1), articles.Int(2)});
    }
    auto items = db.Prepare(queries.priceListItems);
    items.Bind(1, companyId);
    while (items.Step()) {
        rows.priceListItems.push_back(
            {static_cast<int32_t>(items.Int(0)), items.Text(1), items.Int(2)});
    }
    return rows;
}

}  // namespace order_service
