#pragma once
// The store in one PostgreSQL database that a team's desktops share, reached through libpq,
// with the database itself as the boundary (PostgresSchema): each operator logs in as a
// PostgreSQL role of its own, so PostgreSQL checks the password; the store setting names
// only the server and the database (a postgresql:// URI or a libpq keyword string), and the
// login's user name and password take the place of any it holds. A role may only run the
// store's functions: it cannot read or write a table, nor reach another company's rows.
//
// The service decides every answer as on the SQLite store; the database checks again every
// rule that holds whatever switches the operator chose, stores the orders, adds their totals
// to the balances and moves the order counter, so a desktop that skipped the checks still
// cannot store a bad order. The company's row (its counter) is locked when a submission
// begins, so the submissions of one company run one after another. A connection lost
// mid-submission leaves nothing of it (the server rolls it back); a connection found lost
// before a login or a submission has sent anything is made again at once.

#include <memory>

#include "components/pedidos/OrderStore.h"
#include "components/pedidos/PostgresDb.h"

namespace order_service {

class PostgresOrderStore : public OrderStore {
  public:
    // Reads the setting; connects at the first login. Raises an Exception (never with the
    // setting or a password in it) for a setting libpq cannot read.
    explicit PostgresOrderStore(const ServiceSettings& settings);
    ~PostgresOrderStore() override;

    // Connects as the user's role with the password (an empty one leaves it to libpq's own
    // sources: the setting, PGPASSWORD, ~/.pgpass). None when PostgreSQL refuses the
    // password, or the role is not an enabled user of an enabled company of that name.
    // Raises an Exception when the server cannot be reached, or the database is not a store
    // of this version.
    std::optional<Account> Authenticate(std::string_view company, std::string_view user,
                                        std::string_view password) override;
    std::unique_ptr<Submission> BeginSubmission(int64_t companyId) override;
    Catalogue LoadCatalogue(int64_t companyId) override;
    std::unordered_map<std::string, int64_t> FindOrderNumbers(
        int64_t companyId, const std::vector<std::string>& referenceKeys) override;
    int64_t NextOrderNumber(int64_t companyId) override;
    // The database moved the counter as it stored the orders: this checks that it agrees.
    void SetNextOrderNumber(int64_t companyId, int64_t next) override;
    // Stores the orders through the database's checks, which add each order's total to its
    // customer's balance and move the counter.
    void InsertOrders(const Account& account, const std::vector<NumberedOrder>& orders,
                      std::string_view clientApp, std::string_view defaultDate) override;
    // The database added the orders' totals as it stored them: this checks that the amount
    // is what was stored for the customer in this submission.
    void AddToBalance(int64_t customerId, Money amount) override;

    // The connection: the last login's, or (with none yet) one made with the setting as it
    // stands, whichever role that names.
    PostgresDb& Db();

  private:
    // Refuses a database that is not a store of this build's version.
    void CheckVersion(PostgresDb& db);
    // Runs `step`, which must send nothing that a lost connection could half-do; when the
    // connection turns out lost (a restarted server, an idle connection cut), connects
    // again and runs it once more.
    template <class Step>
    auto OnLiveConnection(Step step);

    std::string connection_;
    std::unique_ptr<PostgresDb> db_;
    // What the submission under way stored: the counter after it, and the totals by customer.
    int64_t next_ = 0;
    std::unordered_map<int64_t, Money> added_;
};

}  // namespace order_service
