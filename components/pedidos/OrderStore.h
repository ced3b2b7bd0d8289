#pragma once
// The service's store: one SQLite file holding companies, their users (with salted password
// hashes), customers, voucher books, price lists, articles and the orders accepted.
//
// Opening makes the file (and its folder, private to the user) on first use and seeds the
// demo company. Writes are durable when their transaction commits: the store runs in WAL mode
// with full synchronisation, so a process killed mid-transaction leaves none of it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/pedidos/Catalogue.h"
#include "components/pedidos/OrderValidator.h"
#include "components/pedidos/ServiceSettings.h"
#include "components/pedidos/SqliteDb.h"

namespace order_service {

// Who is logged in, as the store spells the names.
struct Account {
    int64_t companyId = 0;
    std::string companyName;
    int64_t userId = 0;
    std::string userName;
};

class OrderStore {
  public:
    // The schema version this build writes and reads.
    static constexpr int64_t kSchemaVersion = 1;

    // Opens the store the settings name. Raises an Exception with a clear description when
    // its folder cannot be made, the file cannot be opened or is not a database, belongs to
    // something else or to a newer version of the service, or cannot be seeded.
    explicit OrderStore(const ServiceSettings& settings);
    OrderStore(const OrderStore&) = delete;
    OrderStore& operator=(const OrderStore&) = delete;
    ~OrderStore();

    // The account for a company, a user and a password; none when the company or the user is
    // unknown (names match ignoring surrounding blanks and ASCII case) or the password is wrong.
    std::optional<Account> Authenticate(std::string_view company, std::string_view user,
                                        std::string_view password);

    // The company's catalogue with each customer's current balance. Read it inside the
    // submission's transaction so no other process changes it meanwhile.
    Catalogue LoadCatalogue(int64_t companyId);

    // The number of the order accepted earlier with this reference, if any (the reference is
    // matched ignoring surrounding blanks and ASCII case).
    std::optional<int64_t> FindOrderNumber(int64_t companyId, std::string_view reference);

    // The number the company's next accepted order gets, and the update of that counter.
    int64_t NextOrderNumber(int64_t companyId);
    void SetNextOrderNumber(int64_t companyId, int64_t next);

    // Stores an accepted order with its lines. `clientApp` is the title the caller gave
    // itself at login, kept with the order; `defaultDate` ("yyyy-mm-dd", see Today) is the
    // date of an order that has none.
    void InsertOrder(const Account& account, const PricedOrder& order, int64_t number,
                     std::string_view clientApp, std::string_view defaultDate);

    // The local date as the store keeps dates, "yyyy-mm-dd".
    static std::string Today();

    // Adds the total of the orders accepted for a customer to what the customer owes.
    void AddToBalance(int64_t customerId, Money amount);

    SqliteDb& Db() { return db_; }

  private:
    struct Statements;

    void Initialise(const ServiceSettings& settings);

    SqliteDb db_;
    std::unique_ptr<Statements> statements_;
};

}  // namespace order_service
