#pragma once
// The service's store: companies, their users (with salted password hashes), customers with
// their balances, voucher books, price lists, articles, each company's order numbers and the
// orders accepted. Two kinds stand behind this interface: one SQLite file on the desktop
// (SqliteOrderStore, the default that needs no set-up) and one PostgreSQL database that a
// team's desktops share (PostgresOrderStore).
//
// Opening makes the schema on first use and seeds the demo company once per store. A
// submission runs in one transaction (BeginSubmission): submissions of a company, from any
// number of desktops, take effect as if one ran after another, and a submission is stored
// whole or not at all, even when its process or the server dies in the middle of it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "components/pedidos/Catalogue.h"
#include "components/pedidos/OrderValidator.h"
#include "components/pedidos/ServiceSettings.h"

namespace order_service {

// Who is logged in, as the store spells the names.
struct Account {
    int64_t companyId = 0;
    std::string companyName;
    int64_t userId = 0;
    std::string userName;
};

// An accepted order and the number it was given.
struct NumberedOrder {
    const PricedOrder* order = nullptr;
    int64_t number = 0;
};

class OrderStore {
  public:
    // The schema version the PostgreSQL store writes and reads (the SQLite store's is
    // SqliteSchema::kVersion).
    static constexpr int64_t kSchemaVersion = 1;

    // The transaction of one submission; rolls back unless committed.
    class Submission {
      public:
        virtual ~Submission() = default;
        // Raises an Exception when the store cannot commit; nothing of it is then stored
        // (or, when the connection to a server drops during the commit, all or nothing).
        virtual void Commit() = 0;
    };

    // Opens the store the settings name: a PostgreSQL database or a SQLite file, as
    // StoreSetting reads the store setting. Raises an Exception with a clear description,
    // and makes no file or folder, when the setting is neither; raises one when the store
    // cannot be reached or opened, is not a store, belongs to a newer version of the
    // service, or cannot be seeded.
    static std::unique_ptr<OrderStore> Open(const ServiceSettings& settings);

    virtual ~OrderStore() = default;

    // The account for a company, a user and a password; none when the company or the user is
    // unknown (names match ignoring surrounding blanks and ASCII case) or the password is wrong.
    virtual std::optional<Account> Authenticate(std::string_view company, std::string_view user,
                                                std::string_view password) = 0;

    // Begins a submission for a company. Until it ends, no other submission of the company
    // changes its balances, references or order numbers.
    virtual std::unique_ptr<Submission> BeginSubmission(int64_t companyId) = 0;

    // The company's catalogue with each customer's current balance. Read it inside the
    // submission's transaction so no other submission changes it meanwhile.
    virtual Catalogue LoadCatalogue(int64_t companyId) = 0;

    // The numbers of the orders accepted earlier with these references, by reference key
    // (Catalogue::CodeKey: surrounding blanks dropped, ASCII case ignored). References not
    // found are absent.
    virtual std::unordered_map<std::string, int64_t> FindOrderNumbers(
        int64_t companyId, const std::vector<std::string>& referenceKeys) = 0;

    // The number the company's next accepted order gets, and the update of that counter.
    virtual int64_t NextOrderNumber(int64_t companyId) = 0;
    virtual void SetNextOrderNumber(int64_t companyId, int64_t next) = 0;

    // Stores accepted orders with their lines. `clientApp` is the title the caller gave
    // itself at login, kept with each order; `defaultDate` ("yyyy-mm-dd", see Today) is the
    // date of an order that has none.
    virtual void InsertOrders(const Account& account, const std::vector<NumberedOrder>& orders,
                              std::string_view clientApp, std::string_view defaultDate) = 0;

    // Adds the total of the orders accepted for a customer to what the customer owes.
    virtual void AddToBalance(int64_t customerId, Money amount) = 0;

    // The local date as the store keeps dates, "yyyy-mm-dd".
    static std::string Today();
};

}  // namespace order_service
