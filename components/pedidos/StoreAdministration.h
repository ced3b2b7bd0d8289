#pragma once
// What an administrator does to a store, whichever kind it is: make or upgrade its schema,
// keep its companies and their users, put a company's catalogue in, and see what it holds.
// The pedidos-admin command drives it; each kind of store has its own implementation
// (SqliteStoreAdministration, and one for PostgreSQL), chosen by the store setting exactly
// as the service chooses its store (StoreSetting).
//
// Every call is all or nothing: it changes the store completely or, raising, not at all.
// Names (companies, users) and text codes (customers, articles) match ignoring surrounding
// blanks and ASCII case, as a login and an order match them; they are stored without the
// blanks. Passwords are given as values (the command reads them from a terminal or its
// standard input, never from its command line); they are never kept in the clear nor
// repeated in any message.
//
// Failures raise an Exception with a Spanish message an administrator can act on: the store
// cannot be reached or is not a store, its schema is of a newer version or not yet made, a
// company or user is unknown or already there, or a row is refused (CatalogueRowError).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exception.h"
#include "components/pedidos/OrderTypes.h"
#include "components/pedidos/ServiceSettings.h"

namespace order_service {

// The rows of a company's catalogue as an administrator puts them in. A row whose code the
// company has already is updated with the row's values; any other is added.
struct CustomerRow {
    std::string code;  // at most CatalogueLimits::kCustomerCode characters
    std::string name;
    std::optional<Money> creditLimit;  // none: no limit
    std::optional<Money> balance;      // what the customer owes; none: 0 when added, else kept
    bool disabled = false;
};

struct VoucherBookRow {
    int32_t code = 0;
    std::string description;
    std::string
        kind;  // DemoSeed::kOrderVoucherKind for an order book; others as the firm names them
};

struct PriceListRow {
    int32_t code = 0;
    std::string description;
    bool enabled = true;
};

struct ArticleRow {
    std::string code;  // at most CatalogueLimits::kArticleCode characters
    std::string description;
    Money price = 0;  // the price when an order's list has none for the article
};

// An article's price in one list; both must be in the company's catalogue already.
struct PriceListItemRow {
    int32_t priceList = 0;
    std::string article;
    Money price = 0;
};

// The sizes the service's structures give these texts (in characters), and the size of
// every other text of the catalogue.
struct CatalogueLimits {
    static constexpr size_t kCustomerCode = field_sizes::kCustomer;
    static constexpr size_t kArticleCode = field_sizes::kArticle;
    static constexpr size_t kName = 100;
    static constexpr size_t kKind = 10;
};

// A refused row: its place in the call's rows and the field at fault (empty when it is the
// row as a whole), so the command can name the file's line and column. Nothing of the call
// is stored.
class CatalogueRowError : public Exception {
  public:
    CatalogueRowError(std::string message, size_t row, std::string field)
        : Exception(std::move(message)), Row(row), Field(std::move(field)) {}
    ~CatalogueRowError() override;

    size_t Row;         // from 0
    std::string Field;  // a member name of the row struct: "code", "creditLimit", ...
};

// How many rows of a call were added and how many updated.
struct PutCounts {
    size_t added = 0;
    size_t updated = 0;
};

struct UserListing {
    std::string name;
    bool disabled = false;
};

struct CompanyListing {
    std::string name;
    bool disabled = false;
    int64_t nextOrderNumber = 1;
    std::vector<UserListing> users;  // by name
    size_t customers = 0;
    size_t voucherBooks = 0;
    size_t priceLists = 0;
    size_t priceListItems = 0;
    size_t articles = 0;
    size_t orders = 0;
};

struct StoreListing {
    std::string store;  // the store as messages name it (never with a password)
    int64_t schemaVersion = 0;
    std::vector<CompanyListing> companies;  // by name
};

// A company's whole catalogue, each kind by code, as Put* takes it back.
struct CatalogueRows {
    std::vector<CustomerRow> customers;
    std::vector<VoucherBookRow> voucherBooks;
    std::vector<PriceListRow> priceLists;
    std::vector<ArticleRow> articles;
    std::vector<PriceListItemRow> priceListItems;
};

class StoreAdministration {
  public:
    // Opens the store the settings name, as the service would (StoreSetting decides the
    // kind, and refuses a setting that is neither), without making or seeding anything: an
    // administrator makes the schema with CreateOrUpgradeSchema. Raises an Exception when the
    // setting is refused or the store cannot be reached.
    static std::unique_ptr<StoreAdministration> Open(const ServiceSettings& settings);

    virtual ~StoreAdministration() = default;

    // The store as messages name it, never with a password.
    virtual std::string Describe() const = 0;

    // The version of the store's schema; 0 for an empty store (nothing made yet).
    virtual int64_t SchemaVersion() = 0;
    // The version this build makes.
    virtual int64_t CurrentSchemaVersion() const = 0;
    // Makes the schema in an empty store, or upgrades an older one keeping every company,
    // user, catalogue row, order, number and balance; does nothing for a current one. Adds
    // no demo company. Returns the version found (0: empty). Raises for a store of a newer
    // version, or one that holds something other than a store.
    virtual int64_t CreateOrUpgradeSchema() = 0;

    // Companies. A new company starts with order number 1. A disabled company's users
    // cannot log in; its orders and catalogue stay.
    virtual void AddCompany(std::string_view name) = 0;
    virtual void RenameCompany(std::string_view name, std::string_view newName) = 0;
    virtual void SetCompanyDisabled(std::string_view name, bool disabled) = 0;

    // Users of a company. A disabled user cannot log in; the orders it entered stay.
    virtual void AddUser(std::string_view company, std::string_view user,
                         std::string_view password) = 0;
    virtual void RenameUser(std::string_view company, std::string_view user,
                            std::string_view newName) = 0;
    virtual void SetUserDisabled(std::string_view company, std::string_view user,
                                 bool disabled) = 0;
    virtual void SetUserPassword(std::string_view company, std::string_view user,
                                 std::string_view password) = 0;

    // A company's catalogue, one kind a call, all rows or none (CatalogueRowError for the
    // first row refused). Price-list items name a list and an article the company has,
    // whether from this store or from an earlier call.
    virtual PutCounts PutCustomers(std::string_view company,
                                   const std::vector<CustomerRow>& rows) = 0;
    virtual PutCounts PutVoucherBooks(std::string_view company,
                                      const std::vector<VoucherBookRow>& rows) = 0;
    virtual PutCounts PutPriceLists(std::string_view company,
                                    const std::vector<PriceListRow>& rows) = 0;
    virtual PutCounts PutArticles(std::string_view company,
                                  const std::vector<ArticleRow>& rows) = 0;
    virtual PutCounts PutPriceListItems(std::string_view company,
                                        const std::vector<PriceListItemRow>& rows) = 0;

    // What the store holds: every company with its users and how many rows of each kind.
    virtual StoreListing List() = 0;
    // One company's catalogue, every kind ordered by code.
    virtual CatalogueRows ReadCatalogueRows(std::string_view company) = 0;
};

}  // namespace order_service
