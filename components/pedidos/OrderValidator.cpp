/*
 * Checks one order against the catalogue and the switches, resolving its customer, voucher book,
 * price list and articles into a PricedOrder and collecting every failure as a Spanish sentence
 * rather than stopping at the first. Check runs the header checks, then CheckLines, which numbers,
 * checks and prices each line and sums the total, and then, only when no line failed, CheckCredit.
 * Commit adds an accepted order's total to committed_ by customer, so the credit check of a later
 * order through the same validator sees the earlier ones. TextFailures and ShownReference are
 * static and work on the raw texts, apart from the catalogue.
 */
#include "components/pedidos/OrderValidator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/QuotedInput.h"
#include "components/pedidos/FieldText.h"

namespace order_service {

namespace {

// The automation date range: 1 January 100 to 31 December 9999.
constexpr double kFirstDate = -657434.0;
// Check excludes this bound itself, requiring the date to be strictly below it.
constexpr double kLastDate = 2958466.0;
// Amounts far below the 64-bit limit, so that sums and balances cannot overflow.
constexpr double kLargestLineAmount = 1e15;
// The ceiling for one order's total; CheckLines compares against it in a form that cannot itself
// overflow.
constexpr Money kLargestTotal = 100'000'000'000'000'000;

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Blank as Catalogue::CodeKey sees it, without making the key.
bool IsBlank(const std::string& text) {
    // An empty text counts as blank too, because find_first_not_of then finds nothing; only spaces
    // and tabs count as blank characters.
    return text.find_first_not_of(" \t") == std::string::npos;
}

// The price list's own price for the article, if it has one.
const Money* ListPrice(const PriceList* list, int64_t articleId) {
    // A price list that was not found yields no list price, so a line without its own price falls
    // back to the article's price.
    if (!list) {
        return nullptr;
    }
    auto it = list->prices.find(articleId);
    return it == list->prices.end() ? nullptr : &it->second;
}

}  // namespace

std::string OrderValidator::ShownReference(const std::string& reference) {
    // A reference with no text problem is returned unchanged; otherwise the escaped form that
    // QuotedInput produces is shown.
    if (!FieldText::Problem(reference, field_sizes::kReference, FieldText::Kind::Code)) {
        return reference;
    }
    std::string quoted = QuotedInput(reference);
    return quoted.substr(1, quoted.size() - 2);  // without the quotes
}

std::vector<std::string> OrderValidator::TextFailures(const OrderHeader& header,
                                                      const std::vector<const OrderLine*>& lines) {
    std::vector<std::string> failures;
    std::string order;  // made only for a failure
    auto check = [&](const std::string& text, const char* field, size_t size, FieldText::Kind kind,
                     const std::string& where) {
        if (auto problem = FieldText::Problem(text, size, kind)) {
            // The prefix is built once, on the order's first failure, and is reused for each later
            // failure of the same order.
            if (order.empty()) {
                order = "El pedido " + QuotedInput(header.reference) + ": ";
            }
            failures.push_back(order + where + "el campo " + field + " " + *problem);
        }
    };
    check(header.reference, field_names::kReference, field_sizes::kReference, FieldText::Kind::Code,
          "");
    check(header.customer, field_names::kCustomer, field_sizes::kCustomer, FieldText::Kind::Code,
          "");
    check(header.notes, field_names::kNotes, field_sizes::kNotes, FieldText::Kind::FreeText, "");
    int32_t position = 0;
    for (const OrderLine* line : lines) {
        ++position;
        // A line is named by its own number when it has one, else by its 1-based position among
        // the posted lines, as in "renglón en la posición 3, ".
        check(line->article, field_names::kArticle, field_sizes::kArticle, FieldText::Kind::Code,
              line->lineNumber ? "renglón " + std::to_string(*line->lineNumber) + ", "
                               : "renglón en la posición " + std::to_string(position) + ", ");
    }
    return failures;
}

OrderValidator::OrderValidator(const Catalogue& catalogue, ValidationSwitches switches)
    : catalogue_(catalogue), switches_(switches) {}

std::string OrderValidator::FormatMoney(Money amount) {
    // Rounded to cents, half away from zero.
    Money cents = (std::llabs(amount) + kMoneyUnit / 200) / (kMoneyUnit / 100);
    // Worked example: 12345678 ten-thousandths plus 50 is 12345728. Dividing by 100 gives 123457
    // cents, which shows as "1234,57".
    std::string text = std::to_string(cents / 100) + ",";
    Money rest = cents % 100;
    text += static_cast<char>('0' + rest / 10);
    text += static_cast<char>('0' + rest % 10);
    // The sign is added only when a nonzero amount is shown. So -40 ten-thousandths rounds to 0
    // cents and prints as "0,00", not "-0,00".
    return amount < 0 && cents != 0 ? "-" + text : text;
}

std::vector<std::string> OrderValidator::Check(const OrderHeader& header,
                                               const std::vector<const OrderLine*>& lines,
                                               PricedOrder& priced) {
    // Failures start with the header's read problems, and checking goes on after them so the
    // operator sees every fault at once.
    std::vector<std::string> failures = header.problems;
    // priced is reset first, so nothing from an earlier call carries over into this order.
    priced = PricedOrder{};
    priced.header = &header;

    if (IsBlank(header.reference)) {
        failures.push_back("Falta la referencia del pedido");
    }
    // A missing date is not a failure; only a date that is present and outside the range is
    // refused, and the negated test also refuses NaN.
    if (header.date && !(*header.date >= kFirstDate && *header.date < kLastDate)) {
        failures.push_back("La fecha del pedido no es válida");
    }

    if (IsBlank(header.customer)) {
        failures.push_back("Falta el cliente");
    } else if (!(priced.customer = catalogue_.FindCustomer(header.customer))) {
        failures.push_back("El cliente " + Quoted(header.customer) + " no existe");
    } else if (switches_.disabledCustomer && priced.customer->disabled) {
        failures.push_back("El cliente " + Quoted(priced.customer->code) + " está inhabilitado");
    }

    if (!header.voucherBook) {
        failures.push_back("Falta el talonario");
    } else if (!(priced.voucherBook = catalogue_.FindVoucherBook(*header.voucherBook))) {
        failures.push_back("El talonario " + std::to_string(*header.voucherBook) + " no existe");
    } else if (switches_.voucherBookType && !priced.voucherBook->forOrders) {
        failures.push_back("El talonario " + std::to_string(*header.voucherBook) +
                           " no es de pedidos");
    }

    if (!header.priceList) {
        failures.push_back("Falta la lista de precios");
    } else if (!(priced.priceList = catalogue_.FindPriceList(*header.priceList))) {
        failures.push_back("La lista de precios " + std::to_string(*header.priceList) +
                           " no existe");
    } else if (switches_.priceListEnabled && !priced.priceList->enabled) {
        failures.push_back("La lista de precios " + std::to_string(*header.priceList) +
                           " está inhabilitada");
    }

    // Without lines there is nothing to price, so both the line checks and the credit check are
    // skipped.
    if (lines.empty()) {
        failures.push_back("El pedido no tiene renglones");
        return failures;
    }
    size_t before = failures.size();
    CheckLines(lines, priced, failures);
    // The total means something only when every line was priced.
    if (failures.size() == before) {
        CheckCredit(priced, failures);
    }
    return failures;
}

void OrderValidator::CheckLines(const std::vector<const OrderLine*>& lines, PricedOrder& priced,
                                std::vector<std::string>& failures) const {
    // Lines without a number follow the highest number given, so they never collide.
    int32_t next = 0;
    // Example: numbers 5, none, 2, none give next = 5, so the two unnumbered lines become 6 and 7.
    // With no numbers at all, the lines count from 1.
    for (const OrderLine* line : lines) {
        if (line->lineNumber) {
            next = std::max(next, *line->lineNumber);
        }
    }

    std::vector<int32_t> seen;
    seen.reserve(lines.size());
    priced.lines.reserve(lines.size());
    for (const OrderLine* line : lines) {
        PricedLine out;
        out.lineNumber = line->lineNumber ? *line->lineNumber : ++next;
        // Made only for a failure: most lines have none.
        auto where = [&out] { return "Renglón " + std::to_string(out.lineNumber) + ": "; };
        // This line's own failures are counted from here, to decide below whether the line can be
        // priced.
        size_t before = failures.size();
        for (const std::string& problem : line->problems) {
            failures.push_back(where() + problem);
        }

        // A number below 1 is reported only as such, without the repeat test, though seen still
        // records it.
        if (out.lineNumber < 1) {
            failures.push_back(where() + "el número de renglón debe ser mayor que cero");
        } else if (std::find(seen.begin(), seen.end(), out.lineNumber) != seen.end()) {
            failures.push_back(where() + "el número de renglón está repetido");
        }
        seen.push_back(out.lineNumber);

        if (IsBlank(line->article)) {
            failures.push_back(where() + "falta el artículo");
        } else if (!(out.article = catalogue_.FindArticle(line->article))) {
            failures.push_back(where() + "el artículo " + Quoted(line->article) + " no existe");
        }

        if (!line->quantity) {
            failures.push_back(where() + "falta la cantidad");
        } else if (!std::isfinite(*line->quantity) || *line->quantity <= 0) {
            failures.push_back(where() + "la cantidad debe ser mayor que cero");
        } else {
            out.quantity = *line->quantity;
        }

        if (line->unitPrice && *line->unitPrice < 0) {
            failures.push_back(where() + "el precio no puede ser negativo");
        }

        // The test is negated so that a NaN discount fails too; an absent discount leaves the
        // default of 0.
        if (line->discount && !(*line->discount >= 0 && *line->discount <= 100)) {
            failures.push_back(where() + "el descuento debe estar entre 0 y 100");
        } else if (line->discount) {
            out.discount = *line->discount;
        }

        // Any failure of this line stops its pricing, so priced.lines and the total hold only
        // lines that passed every check.
        if (failures.size() != before || !out.article) {
            continue;
        }
        // Price precedence is the posted price, then the price list's own price for the article,
        // then the article's price.
        if (line->unitPrice) {
            out.unitPrice = *line->unitPrice;
        } else if (const Money* listed = ListPrice(priced.priceList, out.article->id)) {
            out.unitPrice = *listed;
        } else {
            out.unitPrice = out.article->price;
        }
        // Example: quantity 3, price 125000 (12,50) and discount 10 give 3 × 125000 × 90 / 100 =
        // 337500, which is 33,75.
        double amount =
            out.quantity * static_cast<double>(out.unitPrice) * (100.0 - out.discount) / 100.0;
        // The negated test also catches NaN, and continue keeps the oversized line out of
        // priced.lines and the total.
        if (!(amount < kLargestLineAmount)) {
            failures.push_back(where() + "el importe del renglón es demasiado grande");
            continue;
        }
        out.amount = std::llround(amount);
        // The test is written as total > limit − amount so the comparison itself cannot overflow;
        // line amounts here are never negative.
        if (priced.total > kLargestTotal - out.amount) {
            failures.push_back(where() + "el importe total del pedido es demasiado grande");
            continue;
        }
        priced.total += out.amount;
        priced.lines.push_back(out);
    }
}

void OrderValidator::CheckCredit(const PricedOrder& priced,
                                 std::vector<std::string>& failures) const {
    const Customer* customer = priced.customer;
    // There is no check when the switch is off, when the customer was not found, or when the
    // customer has no credit limit.
    if (!switches_.creditLimit || !customer || !customer->creditLimit) {
        return;
    }
    auto it = committed_.find(customer->id);
    // The balance includes what orders committed earlier through this validator added for the same
    // customer.
    Money balance = customer->balance + (it == committed_.end() ? 0 : it->second);
    // The test is strictly greater, so an order that brings the balance exactly to the limit
    // passes.
    if (balance + priced.total > *customer->creditLimit) {
        failures.push_back("El pedido supera el límite de crédito del cliente " +
                           Quoted(customer->code) + ": saldo " + FormatMoney(balance) +
                           " más el pedido " + FormatMoney(priced.total) + " pasa el límite de " +
                           FormatMoney(*customer->creditLimit));
    }
}

void OrderValidator::Commit(const PricedOrder& order) {
    if (order.customer) {
        // An order without a resolved customer adds nothing, and totals accumulate for as long as
        // the validator lives.
        committed_[order.customer->id] += order.total;
    }
}

}  // namespace order_service
