#pragma once
// The plain values an order submission works on, free of automation types, so the rules can
// be checked and stored without a recordset in sight.
//
// Money is a count of ten-thousandths (the automation currency's scale), so sums of prices
// and credit limits compare exactly.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace order_service {

using Money = int64_t;
inline constexpr Money kMoneyUnit = 10000;

// One posted header row as the operator typed it. `problems` lists values that could not be
// read as their field's type; such an order is refused with these texts.
struct OrderHeader {
    std::optional<int32_t> key;  // ties the lines to their header within one submission
    std::string reference;       // the operator's own reference; unique per company once accepted
    std::string customer;
    std::optional<double> date;  // an automation date (days since 1899-12-30)
    std::optional<int32_t> voucherBook;
    std::optional<int32_t> priceList;
    std::optional<int32_t> saleCondition;
    std::string notes;
    std::vector<std::string> problems;
};

struct OrderLine {
    std::optional<int32_t> key;
    std::optional<int32_t> lineNumber;  // numbered by position within its order when absent
    std::string article;
    std::optional<double> quantity;
    std::optional<Money> unitPrice;  // taken from the price list, then the article, when absent
    std::optional<double> discount;  // a percentage, 0 to 100
    std::vector<std::string> problems;
};

// The four switches of a submission; each, when true, adds its check.
struct ValidationSwitches {
    bool creditLimit = true;
    bool disabledCustomer = true;
    bool voucherBookType = true;
    bool priceListEnabled = true;
};

enum class OutcomeStatus {
    Accepted,        // stored now, with a new order number
    Rejected,        // not stored; the message says why
    AlreadyEntered,  // its reference was accepted before; the number is the earlier one
    NotEntered,      // valid, but held back because the submission was all or nothing
};

// One row of the answer: one per submitted order (header key), in submission order.
struct OrderOutcome {
    std::optional<int32_t> key;
    std::string reference;
    OutcomeStatus status = OutcomeStatus::Rejected;
    std::optional<int64_t> orderNumber;
    std::string message;
};

}  // namespace order_service
