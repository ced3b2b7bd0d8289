#pragma once
// The store in one SQLite file on the desktop: the default, which needs no set-up.
//
// Opening makes the file (private to the user, whatever the umask, like its folder) on first
// use. Writes are durable when their transaction commits: the store runs in WAL mode with
// full synchronisation, so a process killed mid-transaction leaves none of it. Several
// processes may share the file: a submission takes the write lock when it begins, and
// another waits for it (up to SqliteDb's busy timeout).

#include <memory>

#include "components/pedidos/OrderStore.h"
#include "components/pedidos/SqliteDb.h"

namespace order_service {

class SqliteOrderStore : public OrderStore {
  public:
    // Raises an Exception with a clear description when the store's folder cannot be made,
    // the file cannot be opened or is not a database, belongs to something else or to a
    // newer version of the service, or cannot be seeded.
    explicit SqliteOrderStore(const ServiceSettings& settings);
    ~SqliteOrderStore() override;

    std::optional<Account> Authenticate(std::string_view company, std::string_view user,
                                        std::string_view password) override;
    std::unique_ptr<Submission> BeginSubmission(int64_t companyId) override;
    Catalogue LoadCatalogue(int64_t companyId) override;
    std::unordered_map<std::string, int64_t> FindOrderNumbers(
        int64_t companyId, const std::vector<std::string>& referenceKeys) override;
    int64_t NextOrderNumber(int64_t companyId) override;
    void SetNextOrderNumber(int64_t companyId, int64_t next) override;
    void InsertOrders(const Account& account, const std::vector<NumberedOrder>& orders,
                      std::string_view clientApp, std::string_view defaultDate) override;
    void AddToBalance(int64_t customerId, Money amount) override;

    SqliteDb& Db() { return db_; }

  private:
    struct Statements;

    void Initialise(const ServiceSettings& settings);

    SqliteDb db_;
    std::unique_ptr<Statements> statements_;
};

}  // namespace order_service
