#pragma once
// The store in one PostgreSQL database that a team's desktops share, reached through libpq.
// The store setting holds the connection (a postgresql:// URI or a libpq keyword string);
// the password comes from libpq's own sources (the URI, PGPASSWORD, ~/.pgpass) and never
// appears in a message.
//
// Concurrency by row locks: a submission locks its company's row (which holds the order
// counter) before it reads anything, so the submissions of one company run one after
// another, each seeing the balances and references the one before it committed. A unique
// index on (company, reference) and on (company, number) keeps the store right even if
// something else writes orders. A connection lost mid-submission leaves nothing of it (the
// server rolls it back); a connection found lost before a login or a submission has sent
// anything is made again at once, so a restarted server goes unnoticed.

#include <memory>

#include "components/pedidos/OrderStore.h"
#include "components/pedidos/PostgresDb.h"

namespace order_service {

class PostgresOrderStore : public OrderStore {
  public:
    // Raises an Exception with a clear description (never the connection string or the
    // password) when the server cannot be reached or refuses the login, or the database
    // holds something other than a store, a store of a newer version, or cannot be seeded.
    explicit PostgresOrderStore(const ServiceSettings& settings);
    ~PostgresOrderStore() override;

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

    PostgresDb& Db() { return db_; }

  private:
    void Initialise(const ServiceSettings& settings);
    // Runs `step`, which must send nothing that a lost connection could half-do; when the
    // connection turns out lost (a restarted server, an idle connection cut), connects
    // again and runs it once more.
    template <class Step>
    auto OnLiveConnection(Step step);

    PostgresDb db_;
};

}  // namespace order_service
