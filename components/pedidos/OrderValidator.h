#pragma once
// The rules an order must meet before it is stored. The always-on rules: a reference, a
// known customer, voucher book and price list, at least one line, known articles, positive
// quantities, prices not negative and discounts from 0 to 100. Each of the four switches,
// when on, adds one more: the customer's balance plus this order stays within its credit
// limit; the customer is not disabled; the voucher book is of the order type; the price list
// is enabled. Every failure is a Spanish sentence the operator can act on.

#include <string>
#include <unordered_map>
#include <vector>

#include "components/pedidos/Catalogue.h"
#include "components/pedidos/OrderTypes.h"

namespace order_service {

struct PricedLine {
    int32_t lineNumber = 0;
    const Article* article = nullptr;
    double quantity = 0;
    Money unitPrice = 0;
    double discount = 0;
    Money amount = 0;  // quantity x price, less the discount, rounded to the money unit
};

// An order as the checks resolved it, ready to be stored.
struct PricedOrder {
    const OrderHeader* header = nullptr;
    const Customer* customer = nullptr;
    const VoucherBook* voucherBook = nullptr;
    const PriceList* priceList = nullptr;
    std::vector<PricedLine> lines;
    Money total = 0;
};

class OrderValidator {
  public:
    OrderValidator(const Catalogue& catalogue, ValidationSwitches switches);

    // Checks one order with its lines (in the order they were posted) and fills `priced`.
    // Returns the failures; an empty list means the order may be accepted.
    std::vector<std::string> Check(const OrderHeader& header,
                                   const std::vector<const OrderLine*>& lines, PricedOrder& priced);

    // What is wrong with the texts of an order and its lines before anything else is looked
    // at: each text valid UTF-8 without NUL or control characters (the notes may hold tabs
    // and line breaks) and no longer than its field. Each failure names the order's
    // reference and the field. Such an order is refused alone: its texts never reach a
    // store, whose errors would sink the whole submission.
    static std::vector<std::string> TextFailures(const OrderHeader& header,
                                                 const std::vector<const OrderLine*>& lines);

    // The reference as the answer may show it: as it is when valid, else with its control
    // characters and invalid bytes escaped.
    static std::string ShownReference(const std::string& reference);

    // Counts an accepted order toward its customer's balance, so that the credit check of a
    // later order in the same submission sees it.
    void Commit(const PricedOrder& order);

    // "1234,50": the Spanish form the messages show amounts in.
    static std::string FormatMoney(Money amount);

  private:
    void CheckLines(const std::vector<const OrderLine*>& lines, PricedOrder& priced,
                    std::vector<std::string>& failures) const;
    void CheckCredit(const PricedOrder& priced, std::vector<std::string>& failures) const;

    const Catalogue& catalogue_;
    ValidationSwitches switches_;
    std::unordered_map<int64_t, Money> committed_;  // by customer id
};

}  // namespace order_service
