#pragma once
// The plain values an order submission works on, free of automation types, so the rules can
// be checked and stored without a recordset in sight.
//
// Money is a count of ten-thousandths (the automation currency's scale), so sums of prices
// and credit limits compare exactly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace order_service {

using Money = int64_t;
inline constexpr Money kMoneyUnit = 10000;

// The names of the fields of the structures the service hands out (OrderStructures).
namespace field_names {
inline constexpr char kKey[] = "IdPedido";
inline constexpr char kReference[] = "Referencia";
inline constexpr char kCustomer[] = "Cliente";
inline constexpr char kDate[] = "Fecha";
inline constexpr char kVoucherBook[] = "Talonario";
inline constexpr char kPriceList[] = "ListaPrecios";
inline constexpr char kSaleCondition[] = "CondVenta";
inline constexpr char kNotes[] = "Observaciones";
inline constexpr char kLineNumber[] = "Renglon";
inline constexpr char kArticle[] = "Articulo";
inline constexpr char kQuantity[] = "Cantidad";
inline constexpr char kUnitPrice[] = "Precio";
inline constexpr char kDiscount[] = "Descuento";
inline constexpr char kStatus[] = "Estado";
inline constexpr char kOrderNumber[] = "NroPedido";
inline constexpr char kMessage[] = "Mensaje";
}  // namespace field_names

// The sizes, in characters, of the text fields of the structures the service hands out; a
// text longer than its field is refused, whatever recordset it came in.
namespace field_sizes {
inline constexpr size_t kReference = 30;
inline constexpr size_t kCustomer = 15;
inline constexpr size_t kNotes = 250;
inline constexpr size_t kArticle = 20;
}  // namespace field_sizes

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
