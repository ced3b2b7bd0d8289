// The order rules on a small in-memory catalogue: each rule alone, each switch on and off.

#include "components/pedidos/OrderValidator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace order_service {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Checks OrderValidator against a small in-memory Catalogue that MakeCatalogue builds fresh for
// each test. A table of RuleCase rows changes one thing in an otherwise valid one-line order and
// states what Check must report with all four ValidationSwitches on and with them off; an empty
// expectation means the order passes. Further tests cover how Check prices lines into PricedOrder,
// how it numbers unnumbered lines, and how Commit carries accepted totals into later credit checks
// by the same validator. Others cover refusing overflowing amounts and how FormatMoney prints. U
// is one money unit, so 8 * U prints as 8,00; FormatMoney(12345678) giving 1234,57 shows that one
// unit is 10000 raw units.
constexpr Money U = kMoneyUnit;

// The customers cover the credit cases: GOOD has 900 of room, NEAR only 10, OFF is disabled and
// FREE has no limit at all (nullopt). Voucher book code 1 is for orders and code 10 is not. Price
// list code 1 is enabled and code 3 is not. Article A costs 10 on its own but 8 on list 1, while B
// has only its own 5, which the pricing test relies on.
Catalogue MakeCatalogue() {
    Catalogue c;
    c.Add(Customer{1, "GOOD", "Good customer", 1000 * U, 100 * U, false});
    c.Add(Customer{2, "NEAR", "Near its limit", 1000 * U, 990 * U, false});
    c.Add(Customer{3, "OFF", "Disabled", 1000 * U, 0, true});
    c.Add(Customer{4, "FREE", "No limit", std::nullopt, 1'000'000 * U, false});
    c.Add(VoucherBook{1, 1, "Orders", true});
    c.Add(VoucherBook{2, 10, "Invoices", false});
    c.Add(PriceList{1, 1, "General", true, {}});
    c.Add(PriceList{2, 3, "Old", false, {}});
    c.Add(Article{1, "A", "Article A", 10 * U});
    c.Add(Article{2, "B", "Article B", 5 * U});
    c.AddListPrice(1, 1, 8 * U);
    c.AddListPrice(2, 1, 7 * U);
    return c;
}

// A header that passes every rule: customer GOOD, voucher book 1 and price list 1, all present in
// MakeCatalogue.
OrderHeader ValidHeader() {
    OrderHeader h;
    h.key = 1;
    h.reference = "R1";
    h.customer = "GOOD";
    h.voucherBook = 1;
    h.priceList = 1;
    return h;
}

// No unit price is set, so Check takes A's price from list 1: 2 x 8 = 16, the order amount the
// credit message quotes.
OrderLine ValidLine() {
    OrderLine l;
    l.key = 1;
    l.lineNumber = 1;
    l.article = "A";
    l.quantity = 2;
    return l;
}

// The four switches follow the order EachSwitchActsAlone uses: credit limit, disabled customer,
// voucher book type, disabled price list.
ValidationSwitches AllSwitches(bool on) {
    return {on, on, on, on};
}

// One row of the rule table: change mutates a valid header and line list in place before Check
// runs.
struct RuleCase {
    const char* name;
    std::function<void(OrderHeader&, std::vector<OrderLine>&)> change;
    // What each switch setting must report: empty means accepted.
    const char* withSwitchesOn;
    const char* withSwitchesOff;
};

// Rows whose switches-off text is empty are the rules the switches govern; every other rule fails
// the same way with either setting. Expectations are substrings of the joined failures, so the
// credit row need only match the tail of its message.
const RuleCase kRuleCases[] = {
    {"valid", [](OrderHeader&, std::vector<OrderLine>&) {}, "", ""},
    {"missing reference", [](OrderHeader& h, auto&) { h.reference = "  "; },
     "Falta la referencia del pedido", "Falta la referencia del pedido"},
    {"missing customer", [](OrderHeader& h, auto&) { h.customer = ""; }, "Falta el cliente",
     "Falta el cliente"},
    {"unknown customer", [](OrderHeader& h, auto&) { h.customer = "NOBODY"; },
     "El cliente 'NOBODY' no existe", "El cliente 'NOBODY' no existe"},
    {"customer code in another case", [](OrderHeader& h, auto&) { h.customer = " good "; }, "", ""},
    {"disabled customer", [](OrderHeader& h, auto&) { h.customer = "OFF"; },
     "El cliente 'OFF' está inhabilitado", ""},
    {"credit limit passed", [](OrderHeader& h, auto&) { h.customer = "NEAR"; },
     "supera el límite de crédito del cliente 'NEAR': saldo 990,00 más el pedido 16,00 pasa el "
     "límite de 1000,00",
     ""},
    {"credit limit reached exactly",
     [](OrderHeader& h, std::vector<OrderLine>& l) {
         // NEAR's balance of 990 plus 10 equals its limit of 1000 exactly and must pass, so the
         // limit is inclusive; the row above, at 16, goes past it by 6.
         h.customer = "NEAR";
         l[0].quantity = 1.25;  // 1.25 x 8 = 10
     },
     "", ""},
    {"no credit limit", [](OrderHeader& h, auto&) { h.customer = "FREE"; }, "", ""},
    {"missing voucher book", [](OrderHeader& h, auto&) { h.voucherBook.reset(); },
     "Falta el talonario", "Falta el talonario"},
    {"unknown voucher book", [](OrderHeader& h, auto&) { h.voucherBook = 99; },
     "El talonario 99 no existe", "El talonario 99 no existe"},
    {"voucher book of another type", [](OrderHeader& h, auto&) { h.voucherBook = 10; },
     "El talonario 10 no es de pedidos", ""},
    {"missing price list", [](OrderHeader& h, auto&) { h.priceList.reset(); },
     "Falta la lista de precios", "Falta la lista de precios"},
    {"unknown price list", [](OrderHeader& h, auto&) { h.priceList = 9; },
     "La lista de precios 9 no existe", "La lista de precios 9 no existe"},
    {"disabled price list", [](OrderHeader& h, auto&) { h.priceList = 3; },
     "La lista de precios 3 está inhabilitada", ""},
    {"no lines", [](OrderHeader&, std::vector<OrderLine>& l) { l.clear(); },
     "El pedido no tiene renglones", "El pedido no tiene renglones"},
    {"missing article", [](OrderHeader&, std::vector<OrderLine>& l) { l[0].article = ""; },
     "Renglón 1: falta el artículo", "Renglón 1: falta el artículo"},
    {"unknown article", [](OrderHeader&, std::vector<OrderLine>& l) { l[0].article = "Z"; },
     "Renglón 1: el artículo 'Z' no existe", "Renglón 1: el artículo 'Z' no existe"},
    {"missing quantity", [](OrderHeader&, std::vector<OrderLine>& l) { l[0].quantity.reset(); },
     "Renglón 1: falta la cantidad", "Renglón 1: falta la cantidad"},
    {"zero quantity", [](OrderHeader&, std::vector<OrderLine>& l) { l[0].quantity = 0; },
     "Renglón 1: la cantidad debe ser mayor que cero",
     "Renglón 1: la cantidad debe ser mayor que cero"},
    {"negative quantity", [](OrderHeader&, std::vector<OrderLine>& l) { l[0].quantity = -3; },
     "Renglón 1: la cantidad debe ser mayor que cero",
     "Renglón 1: la cantidad debe ser mayor que cero"},
    {"negative price", [](OrderHeader&, std::vector<OrderLine>& l) { l[0].unitPrice = -1; },
     "Renglón 1: el precio no puede ser negativo", "Renglón 1: el precio no puede ser negativo"},
    {"zero price", [](OrderHeader&, std::vector<OrderLine>& l) { l[0].unitPrice = 0; }, "", ""},
    {"discount over 100", [](OrderHeader&, std::vector<OrderLine>& l) { l[0].discount = 100.5; },
     "Renglón 1: el descuento debe estar entre 0 y 100",
     "Renglón 1: el descuento debe estar entre 0 y 100"},
    {"negative discount", [](OrderHeader&, std::vector<OrderLine>& l) { l[0].discount = -1; },
     "Renglón 1: el descuento debe estar entre 0 y 100",
     "Renglón 1: el descuento debe estar entre 0 y 100"},
    {"repeated line number", [](OrderHeader&, std::vector<OrderLine>& l) { l.push_back(l[0]); },
     "Renglón 1: el número de renglón está repetido",
     "Renglón 1: el número de renglón está repetido"},
    {"line number zero", [](OrderHeader&, std::vector<OrderLine>& l) { l[0].lineNumber = 0; },
     "Renglón 0: el número de renglón debe ser mayor que cero",
     "Renglón 0: el número de renglón debe ser mayor que cero"},
    {"date outside the automation range", [](OrderHeader& h, auto&) { h.date = 3e6; },
     "La fecha del pedido no es válida", "La fecha del pedido no es válida"},
    {"value that could not be read",
     [](OrderHeader& h, std::vector<OrderLine>& l) {
         // Problems already attached while reading are reported as given, the header's first and
         // the line's prefixed with its line number, as the expected text shows.
         h.problems.push_back("Fecha: no es una fecha");
         l[0].problems.push_back("Cantidad: no es un número");
     },
     "Fecha: no es una fecha; Renglón 1: Cantidad: no es un número",
     "Fecha: no es una fecha; Renglón 1: Cantidad: no es un número"},
};

// Joins failures with "; " so a case can match one substring across all of them; no failures gives
// an empty string.
std::string Joined(const std::vector<std::string>& failures) {
    std::string out;
    for (const std::string& f : failures) {
        out += (out.empty() ? "" : "; ") + f;
    }
    return out;
}

// Check takes pointers, so they are gathered from lines, which outlives the call. A new validator
// for each call means no Commit from another case can shift the credit checks.
std::vector<std::string> CheckOne(const Catalogue& catalogue, ValidationSwitches switches,
                                  const OrderHeader& header, const std::vector<OrderLine>& lines,
                                  PricedOrder& priced) {
    std::vector<const OrderLine*> pointers;
    for (const OrderLine& l : lines) {
        pointers.push_back(&l);
    }
    OrderValidator validator(catalogue, switches);
    return validator.Check(header, pointers, priced);
}

// Each case starts from a fresh valid header and line for both switch settings, so no case's
// change leaks into the next; SCOPED_TRACE names the case and setting on failure.
TEST(OrderValidator, EachRuleWithTheSwitchesOnAndOff) {
    Catalogue catalogue = MakeCatalogue();
    for (const RuleCase& c : kRuleCases) {
        for (bool on : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (on ? ", switches on" : ", switches off"));
            OrderHeader header = ValidHeader();
            std::vector<OrderLine> lines{ValidLine()};
            c.change(header, lines);
            PricedOrder priced;
            auto failures = CheckOne(catalogue, AllSwitches(on), header, lines, priced);
            std::string expected = on ? c.withSwitchesOn : c.withSwitchesOff;
            if (expected.empty()) {
                EXPECT_THAT(failures, IsEmpty());
            } else {
                EXPECT_THAT(Joined(failures), HasSubstr(expected));
            }
        }
    }
}

TEST(OrderValidator, EachSwitchActsAlone) {
    // The order breaks all four switch rules at once; each switch adds exactly its own.
    Catalogue catalogue = MakeCatalogue();
    OrderHeader header = ValidHeader();
    header.customer = "OFF";  // disabled, and 1000 of credit against an order of 1600
    header.voucherBook = 10;
    header.priceList = 3;
    std::vector<OrderLine> lines{ValidLine()};
    lines[0].quantity = 200;
    lines[0].unitPrice = 8 * U;  // 1600

    struct {
        ValidationSwitches switches;
        const char* expected;
    } cases[] = {
        {{true, false, false, false}, "supera el límite de crédito"},
        {{false, true, false, false}, "está inhabilitado"},
        {{false, false, true, false}, "no es de pedidos"},
        {{false, false, false, true}, "está inhabilitada"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        PricedOrder priced;
        auto failures = CheckOne(catalogue, c.switches, header, lines, priced);
        // ASSERT stops this case at a wrong count, because failures[0] would otherwise be read
        // from an empty vector.
        ASSERT_EQ(failures.size(), 1u) << Joined(failures);
        EXPECT_THAT(failures[0], HasSubstr(c.expected));
    }
    PricedOrder priced;
    // With every switch off the order passes, which shows these four rules are its only faults;
    // with every switch on, all four are reported together.
    EXPECT_THAT(CheckOne(catalogue, AllSwitches(false), header, lines, priced), IsEmpty());
    EXPECT_EQ(CheckOne(catalogue, AllSwitches(true), header, lines, priced).size(), 4u);
}

TEST(OrderValidator, PricesComeFromTheLineThenTheListThenTheArticle) {
    Catalogue catalogue = MakeCatalogue();
    OrderHeader header = ValidHeader();
    // Three copies of the valid line, each then changed so that its price is found a different
    // way.
    std::vector<OrderLine> lines(3, ValidLine());
    lines[0].unitPrice = 12 * U;  // typed: kept
    lines[0].quantity = 3;
    lines[0].discount = 10;   // 3 x 12 less 10% = 32.40
    lines[1].lineNumber = 2;  // list 1 price of A: 8
    lines[2].lineNumber = 3;
    // Lowercase b still finds article B, and the priced line carries the catalogue's code, B.
    lines[2].article = "b";  // not on list 1: the article's own 5
    PricedOrder priced;
    ASSERT_THAT(CheckOne(catalogue, AllSwitches(true), header, lines, priced), IsEmpty());
    ASSERT_EQ(priced.lines.size(), 3u);
    EXPECT_EQ(priced.lines[0].unitPrice, 12 * U);
    EXPECT_EQ(priced.lines[0].amount, 324 * U / 10);
    EXPECT_EQ(priced.lines[1].unitPrice, 8 * U);
    EXPECT_EQ(priced.lines[2].unitPrice, 5 * U);
    EXPECT_EQ(priced.lines[2].article->code, "B");
    // 32,40 + 16 (2 x 8) + 10 (2 x 5) = 58,40, the sum of the priced line amounts.
    EXPECT_EQ(priced.total, 324 * U / 10 + 16 * U + 10 * U);
    EXPECT_EQ(priced.customer->code, "GOOD");
}

TEST(OrderValidator, LinesWithoutANumberFollowTheHighestGiven) {
    Catalogue catalogue = MakeCatalogue();
    std::vector<OrderLine> lines(3, ValidLine());
    lines[0].lineNumber.reset();
    lines[1].lineNumber = 5;
    lines[2].lineNumber.reset();
    PricedOrder priced;
    ASSERT_THAT(CheckOne(catalogue, AllSwitches(true), ValidHeader(), lines, priced), IsEmpty());
    std::vector<int32_t> numbers;
    for (const PricedLine& l : priced.lines) {
        numbers.push_back(l.lineNumber);
    }
    // Given numbers are kept. Missing ones take the next numbers after the highest given, 5, in
    // input order: 6, then 7. priced.lines stays in input order.
    EXPECT_THAT(numbers, ElementsAre(6, 5, 7));
}

TEST(OrderValidator, AcceptedOrdersCountTowardTheCreditOfLaterOnes) {
    Catalogue catalogue = MakeCatalogue();
    // A single validator serves all three orders because the committed totals are held in it.
    OrderValidator validator(catalogue, AllSwitches(true));
    OrderHeader header = ValidHeader();  // GOOD: balance 100, limit 1000
    OrderLine line = ValidLine();
    line.unitPrice = 500 * U;
    line.quantity = 1;
    std::vector<const OrderLine*> lines{&line};

    PricedOrder first;
    ASSERT_THAT(validator.Check(header, lines, first), IsEmpty());
    validator.Commit(first);
    PricedOrder second;
    line.unitPrice = 400 * U;  // 100 + 500 + 400 = 1000: still within
    ASSERT_THAT(validator.Check(header, lines, second), IsEmpty());
    validator.Commit(second);
    PricedOrder third;
    line.unitPrice = 1;  // one ten-thousandth over
    auto failures = validator.Check(header, lines, third);
    ASSERT_EQ(failures.size(), 1u);
    // The new order of 1 raw unit prints as 0,00 because FormatMoney rounds to two decimals, while
    // the check still compares raw units: 1000 plus one unit passes 1000.
    EXPECT_THAT(failures[0], HasSubstr("saldo 1000,00 más el pedido 0,00"));
}

TEST(OrderValidator, HugeAmountsAreRefusedNotOverflowed) {
    Catalogue catalogue = MakeCatalogue();
    std::vector<OrderLine> lines{ValidLine()};
    // 1e300 x 8 cannot fit in Money, so the line is refused with its own message rather than
    // wrapping. It is the only failure, since the switches are off.
    lines[0].quantity = 1e300;
    PricedOrder priced;
    auto failures = CheckOne(catalogue, AllSwitches(false), ValidHeader(), lines, priced);
    EXPECT_THAT(failures, ElementsAre("Renglón 1: el importe del renglón es demasiado grande"));
}

TEST(OrderValidator, FormatsMoneyTheSpanishWay) {
    EXPECT_EQ(OrderValidator::FormatMoney(0), "0,00");
    // 12345678 raw units is 1234,5678, rounded to 1234,57, with a comma and no thousands
    // separator.
    EXPECT_EQ(OrderValidator::FormatMoney(12345678), "1234,57");
    EXPECT_EQ(OrderValidator::FormatMoney(-5000), "-0,50");
    // -49 rounds to zero and prints without a minus sign.
    EXPECT_EQ(OrderValidator::FormatMoney(-49), "0,00");
    // 199,995 rounds up and carries into the whole part.
    EXPECT_EQ(OrderValidator::FormatMoney(1999950), "200,00");
}

}  // namespace
}  // namespace order_service
