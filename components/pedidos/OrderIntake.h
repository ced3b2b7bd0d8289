#pragma once
// One submission of orders: ties the lines to their headers, checks every order, and stores
// the accepted ones with their lines and new order numbers in one transaction. Orders whose
// reference was accepted before are not stored again; their answer gives the earlier number,
// so an operator can send the whole set again after fixing the refused orders.

#include <functional>
#include <string>
#include <vector>

#include "components/pedidos/OrderStore.h"
#include "components/pedidos/OrderTypes.h"

namespace order_service {

// An order that passed every check and waits for the transaction.
struct PendingOrder {
    size_t outcome;  // its row in the answer
    PricedOrder priced;
    int64_t number;
};

struct SubmissionOptions {
    ValidationSwitches switches;
    // True: every valid order is stored even when others are refused. False: all or nothing;
    // when any order is refused, none is stored and the valid ones are answered NotEntered.
    bool acceptPartial = true;
    // The caller's application title, kept with each stored order.
    std::string clientApp;
};

// Work on a submission's answers once they are decided (the service builds its answer
// recordset there). It sees them exactly as Submit returns them.
using AnswerWork = std::function<void(const std::vector<OrderOutcome>&)>;

class OrderIntake {
  public:
    explicit OrderIntake(OrderStore& store) : store_(store) {}

    // Processes one submission for a logged-in account. Answers one outcome per header, in
    // the order posted, then one per key that has lines but no header, then one for lines
    // without a key. Raises an Exception (and stores nothing) when the store fails.
    //
    // The orders are decided on a second thread and written on the calling thread as they
    // are decided (all or nothing: once every one is), so the two overlap. `whileStoring`
    // runs on that second thread once every order is decided, while the rest is written; it
    // touches nothing of the store's. With no second thread to be had, everything runs on
    // the calling thread, deciding and `whileStoring` first. Submit returns once all is done.
    // What `whileStoring` raises, Submit raises after the commit, as if it had run after
    // Submit.
    std::vector<OrderOutcome> Submit(const Account& account,
                                     const std::vector<OrderHeader>& headers,
                                     const std::vector<OrderLine>& lines,
                                     const SubmissionOptions& options,
                                     const AnswerWork& whileStoring = {});

    // The failures of one order as one message of bounded length (the result field's size).
    static std::string JoinFailures(const std::vector<std::string>& failures);

  private:
    OrderStore& store_;
};

}  // namespace order_service
