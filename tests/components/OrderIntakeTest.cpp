// Submissions against a real store: what is stored, what the answer rows say, orders sent
// again, all-or-nothing submissions, and a process killed in the middle of one.

#include "components/pedidos/OrderIntake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "DemoStore.h"
#include "base/Exception.h"
#include "components/pedidos/ServiceSession.h"
#include "components/pedidos/SqliteOrderStore.h"
#include "tests/support/ScopedEnv.h"

namespace order_service {
namespace {

using ::testing::HasSubstr;

// Amounts below are whole prices times U: A100 costs 850 and A200 costs 310, so two A100 come to 2
// * 850 * U.
constexpr Money U = kMoneyUnit;

// The header's voucher book 1 and price list 1 are the demo catalogue's book for orders and
// enabled list, so a header from here breaks no switch unless a test changes it.
OrderHeader Header(int32_t key, std::string reference, std::string customer = "C001") {
    OrderHeader h;
    h.key = key;
    h.reference = std::move(reference);
    h.customer = std::move(customer);
    h.voucherBook = 1;
    h.priceList = 1;
    return h;
}

// The key is what ties a line to its header; lines are matched to orders by key, never by
// position.
OrderLine Line(int32_t key, std::string article = "A100", double quantity = 1) {
    OrderLine l;
    l.key = key;
    l.article = std::move(article);
    l.quantity = quantity;
    return l;
}

// Headers and lines travel as two separate lists, the way Submit takes them, so a line may come
// before its header or have none.
struct Submission {
    std::vector<OrderHeader> headers;
    std::vector<OrderLine> lines;
};

// `count` valid orders of `linesEach` lines, keys and references from `first`.
Submission ValidOrders(int count, int linesEach, int first = 1) {
    // Every order is for C004, with articles alternating A100 and A200 and quantities 1, 2, 3 and
    // so on; ValidOrders(2, 2, 4) gives orders 4 and 5, references REF-4 and REF-5, each with one
    // A100 and two A200.
    Submission s;
    for (int k = first; k < first + count; ++k) {
        s.headers.push_back(Header(k, "REF-" + std::to_string(k), "C004"));
        for (int i = 0; i < linesEach; ++i) {
            s.lines.push_back(Line(k, i % 2 ? "A200" : "A100", 1 + i));
        }
    }
    return s;
}

// Members initialise in declaration order: demo_ must come before store_ and account_, which both
// read it, so each test starts on its own fresh copy.
class OrderIntakeTest : public ::testing::TestWithParam<StoreKind> {
  protected:
    // A new OrderIntake is made over the fixture's connection on every call; "Pruebas" is the
    // client application written into each stored order, as the first test reads back.
    std::vector<OrderOutcome> Submit(const Submission& s, ValidationSwitches switches = {},
                                     bool acceptPartial = true) {
        SubmissionOptions options{switches, acceptPartial, "Pruebas"};
        return OrderIntake(*store_).Submit(account_, s.headers, s.lines, options);
    }
    // Reads on the demo's own connection, not on store_, so a check sees what another connection
    // can see.
    std::string Query(const std::string& sql) { return demo_.Query(sql); }

    DemoStore demo_{GetParam()};
    std::unique_ptr<OrderStore> store_ = demo_.Open();
    Account account_ = demo_.DemoAccount();
};

// Every TEST_P of this suite runs once per store kind, named "Sqlite" or "Postgres".
INSTANTIATE_TEST_SUITE_P(Stores, OrderIntakeTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), StoreKindName);

TEST_P(OrderIntakeTest, AcceptedOrdersAreStoredWithTheirLinesAndNumbers) {
    Submission s;
    s.headers = {Header(10, "P-1"), Header(20, "P-2", "C004")};
    s.headers[0].date = 45366;  // 15 March 2024
    s.headers[0].notes = "Entregar por la mañana";
    s.headers[0].saleCondition = 2;
    // Lines come in any order: order 20's line is first, and order 10's two lines are numbered 1
    // and 2 in the order they appear.
    s.lines = {Line(20, "B100", 1), Line(10, "A100", 2), Line(10, "A200", 3)};
    s.lines[2].discount = 50;

    // Both orders are valid, so both are accepted; numbers 1 and 2 follow the order of the
    // headers, not of the lines.
    auto outcomes = Submit(s);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::Accepted);
    EXPECT_EQ(outcomes[0].key, 10);
    EXPECT_EQ(outcomes[0].reference, "P-1");
    EXPECT_EQ(outcomes[0].orderNumber, 1);
    EXPECT_EQ(outcomes[0].message, "Pedido ingresado con el número 1");
    EXPECT_EQ(outcomes[1].orderNumber, 2);

    // Durable: another connection sees everything.
    store_.reset();
    store_ = demo_.Open();
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), "2");
    // Order 1's total is its two line amounts, 2 * 850 * U + 3 * 310 * U; || concatenation works
    // alike on SQLite and PostgreSQL.
    EXPECT_EQ(Query("SELECT order_date || '|' || notes || '|' || sale_condition || '|' || total ||"
                    " '|' || client_app FROM orders WHERE number = 1"),
              "2024-03-15|Entregar por la mañana|2|" + std::to_string(2 * 850 * U + 3 * 310 * U) +
                  "|Pruebas");
    EXPECT_EQ(Query("SELECT group_concat(line_number || ':' || amount, ',') FROM order_lines l"
                    " JOIN orders o ON o.id = l.order_id WHERE o.number = 1"),
              "1:" + std::to_string(2 * 850 * U) + ",2:" + std::to_string(3 * 310 * U));
    // C001 starts with a balance of 120000 and only order 1 is C001's, so the balance grows by
    // that order's total alone.
    EXPECT_EQ(Query("SELECT balance FROM customers WHERE code = 'C001'"),
              std::to_string(120000 * U + 2 * 850 * U + 3 * 310 * U));
    // The counter holds the next number to give: after orders 1 and 2 it is 3.
    EXPECT_EQ(Query("SELECT next_order_number FROM companies"), "3");
}

// What the orders of one submission share is written into every one of them, and a later
// submission writes its own.
TEST_P(OrderIntakeTest, EveryOrderKeepsItsSubmissionsAccountAndApplication) {
    Submission s = ValidOrders(3, 2);
    SubmissionOptions options{{}, true, "Primera"};
    OrderIntake(*store_).Submit(account_, s.headers, s.lines, options);
    // Orders 4 and 5, one line each; only clientApp changes in the reused options, and only order
    // 4 has notes.
    s = ValidOrders(2, 1, 4);
    s.headers[0].notes = "sin fecha";
    options.clientApp = "Segunda";
    OrderIntake(*store_).Submit(account_, s.headers, s.lines, options);
    // The subquery's ORDER BY fixes the order group_concat sees; empty notes show as nothing after
    // the last colon.
    EXPECT_EQ(
        Query("SELECT group_concat(number || ':' || company_id || ':' || user_id || ':' ||"
              " client_app || ':' || notes, ',') FROM (SELECT * FROM orders ORDER BY number) o"),
        "1:1:1:Primera:,2:1:1:Primera:,3:1:1:Primera:,4:1:1:Segunda:sin fecha,"
        "5:1:1:Segunda:");
    // Line numbers start again at 1 in each order.
    EXPECT_EQ(Query("SELECT group_concat(x, ',') FROM (SELECT o.number || '/' || l.line_number"
                    " AS x FROM order_lines l JOIN orders o ON o.id = l.order_id"
                    " ORDER BY o.number, l.line_number) t"),
              "1/1,1/2,2/1,2/2,3/1,3/2,4/1,5/1");
}

// The answer has one row per header in the headers' order, then one row per key that only lines
// carry, then one row for all keyless lines together.
TEST_P(OrderIntakeTest, OneAnswerRowPerSubmittedOrderInOrder) {
    Submission s;
    s.headers = {Header(1, "A"), Header(2, "B"), Header(3, "C"), Header(3, "D"), Header(4, "E")};
    // The keyless header already carries a problem from reading; its message joins the missing key
    // and that problem with "; ".
    s.headers[1].key.reset();
    s.headers[1].problems.push_back("IdPedido: el valor 'x' no es un número entero");
    // Order 4 gets no line, key 9 has two lines but no header, and the last line below has no key.
    s.lines = {Line(1), Line(9), Line(3), Line(9)};
    s.lines.push_back(Line(0));
    s.lines.back().key.reset();

    // Both headers with key 3 are refused, not just the second; the two lines of key 9 give a
    // single row.
    auto outcomes = Submit(s);
    struct Row {
        std::optional<int32_t> key;
        OutcomeStatus status;
        const char* message;
    } expected[] = {
        {1, OutcomeStatus::Accepted, "Pedido ingresado con el número 1"},
        {std::nullopt, OutcomeStatus::Rejected,
         "Falta la clave del pedido (IdPedido); IdPedido: el valor 'x' no es un número entero"},
        {3, OutcomeStatus::Rejected, "La clave de pedido 3 está repetida en otro encabezado"},
        {3, OutcomeStatus::Rejected, "La clave de pedido 3 está repetida en otro encabezado"},
        {4, OutcomeStatus::Rejected, "El pedido no tiene renglones"},
        {9, OutcomeStatus::Rejected,
         "Hay renglones con la clave de pedido 9 pero ningún encabezado con esa clave"},
        {std::nullopt, OutcomeStatus::Rejected, "Hay 1 renglón sin clave de pedido"},
    };
    ASSERT_EQ(outcomes.size(), std::size(expected));
    for (size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].key, expected[i].key);
        EXPECT_EQ(outcomes[i].status, expected[i].status);
        EXPECT_EQ(outcomes[i].message, expected[i].message);
        // Only the accepted first row carries an order number.
        EXPECT_EQ(outcomes[i].orderNumber.has_value(), i == 0);
    }
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), "1");
}

// The first send enters R-OK and refuses R-FIX; the same whole set is then sent again, as an
// operator would after fixing it.
TEST_P(OrderIntakeTest, SendingTheWholeSetAgainEntersOnlyTheFixedOrders) {
    Submission s;
    s.headers = {Header(1, "R-OK"), Header(2, "R-FIX")};
    s.lines = {Line(1), Line(2, "NO-EXISTE")};
    auto first = Submit(s);
    ASSERT_EQ(first[0].status, OutcomeStatus::Accepted);
    ASSERT_EQ(first[1].status, OutcomeStatus::Rejected);
    EXPECT_EQ(first[1].message, "Renglón 1: el artículo 'NO-EXISTE' no existe");

    // A300 exists in the demo catalogue, so the fixed order is now accepted.
    s.lines[1].article = "A300";
    s.headers[0].reference = " r-ok ";  // the same reference, typed differently
    // The stored R-OK is found despite case and blanks and answered with its first number; the
    // message quotes the reference as it was sent this time.
    auto second = Submit(s);
    EXPECT_EQ(second[0].status, OutcomeStatus::AlreadyEntered);
    EXPECT_EQ(second[0].orderNumber, 1);
    EXPECT_EQ(second[0].message,
              "El pedido con la referencia ' r-ok ' ya estaba ingresado con el número 1");
    EXPECT_EQ(second[1].status, OutcomeStatus::Accepted);
    EXPECT_EQ(second[1].orderNumber, 2);

    // On the third send both orders are already entered, so the counts stay at two orders and two
    // lines.
    auto third = Submit(s);
    EXPECT_EQ(third[1].status, OutcomeStatus::AlreadyEntered);
    EXPECT_EQ(third[1].orderNumber, 2);
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), "2");
    EXPECT_EQ(Query("SELECT count(*) FROM order_lines"), "2");
}

// More references than the store looks up at once, the last lookup a short one: every one is
// found again, whatever its case and blanks, and only the new order is entered.
TEST_P(OrderIntakeTest, ALargeSetSentAgainIsFoundWholeInAnyCase) {
    // The 150 references become ref-1 to ref-150; substr(4) drops the "REF-" that ValidOrders
    // wrote.
    Submission s = ValidOrders(150, 1);
    for (OrderHeader& h : s.headers) {
        h.reference = "ref-" + h.reference.substr(4);
    }
    auto first = Submit(s);
    ASSERT_EQ(first.size(), 150u);
    for (OrderHeader& h : s.headers) {
        // The resend uses upper case, a leading blank and a trailing tab.
        h.reference = " REF-" + h.reference.substr(4) + "\t";
    }
    // One new order, 151, which must be the only one entered.
    s.headers.push_back(Header(151, "REF-NEW", "C004"));
    s.lines.push_back(Line(151));
    auto second = Submit(s);
    ASSERT_EQ(second.size(), 151u);
    for (size_t i = 0; i < 150; ++i) {
        ASSERT_EQ(first[i].status, OutcomeStatus::Accepted) << first[i].message;
        EXPECT_EQ(second[i].status, OutcomeStatus::AlreadyEntered) << second[i].message;
        EXPECT_EQ(second[i].orderNumber, first[i].orderNumber) << s.headers[i].reference;
    }
    EXPECT_EQ(second[150].status, OutcomeStatus::Accepted) << second[150].message;
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), "151");
}

// Orders are stored while later ones are still being decided, in runs; with refusals
// scattered across the runs' edges, the store holds exactly the accepted orders, each under
// the number its answer gives and with its own lines.
TEST_P(OrderIntakeTest, OrdersStoredAsTheyAreDecidedMatchTheirAnswers) {
    // ValidOrders puts each order's two lines next to each other, so order k's first line is at
    // index 2 * (k - 1); order 64's is at 126.
    Submission s = ValidOrders(300, 2);
    for (int refused : {1, 63, 64, 65, 128, 200, 299}) {
        s.lines[static_cast<size_t>(2 * (refused - 1))].article = "NO-EXISTE";
    }
    auto outcomes = Submit(s);
    ASSERT_EQ(outcomes.size(), 300u);
    std::string expected;
    int accepted = 0;
    for (const OrderOutcome& o : outcomes) {
        if (o.status == OutcomeStatus::Accepted) {
            ++accepted;
            // Expected is built in answer order while the query sorts by number, so the equality
            // also requires numbers to rise with the headers.
            expected +=
                (expected.empty() ? "" : ",") + std::to_string(*o.orderNumber) + ":" + o.reference;
        }
    }
    // Seven of the 300 are refused: 300 - 7 = 293.
    EXPECT_EQ(accepted, 293);
    EXPECT_EQ(Query("SELECT group_concat(x, ',') FROM (SELECT number || ':' || reference AS x"
                    " FROM orders ORDER BY number) t"),
              expected);
    EXPECT_EQ(Query("SELECT count(*) FROM order_lines"), std::to_string(2 * accepted));
    // Each stored order has exactly its own two lines.
    EXPECT_EQ(Query("SELECT count(*) FROM (SELECT order_id FROM order_lines GROUP BY order_id"
                    " HAVING count(*) = 2) t"),
              std::to_string(accepted));
    // Refused orders take no number, so the counter moved once per accepted order.
    EXPECT_EQ(Query("SELECT next_order_number FROM companies"), std::to_string(accepted + 1));
}

// References are compared without regard to case inside one submission too: the second is answered
// AlreadyEntered with the first order's number.
TEST_P(OrderIntakeTest, AReferenceTwiceInOneSubmissionIsStoredOnce) {
    Submission s;
    s.headers = {Header(1, "SAME"), Header(2, "same")};
    s.lines = {Line(1), Line(2)};
    auto outcomes = Submit(s);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::Accepted);
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::AlreadyEntered);
    EXPECT_EQ(outcomes[1].orderNumber, 1);
    EXPECT_THAT(outcomes[1].message, HasSubstr("está repetida en este envío"));
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), "1");
}

// The work beside the store sees the very answers Submit returns, once, whether the orders
// are stored or held back.
TEST_P(OrderIntakeTest, TheWorkBesideTheStoreSeesTheAnswersReturned) {
    // Header 3 repeats W-1, key 2's line names an unknown article and key 9 has only a line, so
    // there are four answer rows.
    Submission s;
    s.headers = {Header(1, "W-1"), Header(2, "W-2"), Header(3, "W-1")};
    s.lines = {Line(1), Line(2, "NO-EXISTE"), Line(3), Line(9)};
    // All-or-nothing runs first and stores nothing, so the final count of 1 is order 1 from the
    // partial round alone.
    for (bool acceptPartial : {false, true}) {
        SubmissionOptions options{{}, acceptPartial, "Pruebas"};
        std::vector<OrderOutcome> seen;
        int calls = 0;
        // The callback receives the decided answers; the test copies them to compare with what
        // Submit returns.
        auto outcomes = OrderIntake(*store_).Submit(account_, s.headers, s.lines, options,
                                                    [&](const std::vector<OrderOutcome>& decided) {
                                                        seen = decided;
                                                        ++calls;
                                                    });
        EXPECT_EQ(calls, 1) << acceptPartial;
        ASSERT_EQ(seen.size(), outcomes.size()) << acceptPartial;
        ASSERT_EQ(outcomes.size(), 4u) << acceptPartial;
        for (size_t i = 0; i < outcomes.size(); ++i) {
            EXPECT_EQ(seen[i].key, outcomes[i].key) << i;
            EXPECT_EQ(seen[i].status, outcomes[i].status) << i;
            EXPECT_EQ(seen[i].orderNumber, outcomes[i].orderNumber) << i;
            EXPECT_EQ(seen[i].message, outcomes[i].message) << i;
        }
        EXPECT_EQ(outcomes[0].status,
                  acceptPartial ? OutcomeStatus::Accepted : OutcomeStatus::NotEntered);
    }
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), "1");
}

// A failure of that work reaches the caller, after the orders were committed, as it did when
// the answer was built after Submit.
TEST_P(OrderIntakeTest, AFailureBesideTheStoreIsRaisedAfterTheCommit) {
    // Three valid orders of two lines each; the callback throws after they are decided.
    Submission s = ValidOrders(3, 2);
    SubmissionOptions options{{}, true, "Pruebas"};
    try {
        OrderIntake(*store_).Submit(account_, s.headers, s.lines, options,
                                    [](const std::vector<OrderOutcome>&) {
                                        throw Exception("la respuesta no se pudo armar");
                                    });
        // Reached only if Submit returned normally, hiding the callback's exception.
        ADD_FAILURE() << "the work's failure was lost";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "la respuesta no se pudo armar");
    }
    // The three orders and six lines stay stored although Submit raised.
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), "3");
    EXPECT_EQ(Query("SELECT count(*) FROM order_lines"), "6");
}

// Order 2 is refused for its article; header 3 repeats X-1.
TEST_P(OrderIntakeTest, AllOrNothingStoresNoneWhenOneIsRefused) {
    Submission s;
    s.headers = {Header(1, "X-1"), Header(2, "X-2"), Header(3, "X-1"), Header(4, "X-4")};
    s.lines = {Line(1), Line(2, "NO-EXISTE"), Line(3), Line(4)};
    auto outcomes = Submit(s, {}, false);
    ASSERT_EQ(outcomes.size(), 4u);
    // The orders that are not refused are held back with NotEntered, and none gets a number.
    for (size_t i : {0u, 2u, 3u}) {
        EXPECT_EQ(outcomes[i].status, OutcomeStatus::NotEntered) << i;
        EXPECT_FALSE(outcomes[i].orderNumber) << i;
        EXPECT_THAT(outcomes[i].message, HasSubstr("el envío se acepta completo o no se acepta"));
    }
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::Rejected);
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), "0");
    // Nothing stored also means the counter was not moved.
    EXPECT_EQ(Query("SELECT next_order_number FROM companies"), "1");

    // Once fixed, orders 1, 2 and 4 are stored as numbers 1, 2 and 3; header 3 repeats X-1 and
    // takes no number, so key 4 gets 3.
    s.lines[1].article = "A100";
    outcomes = Submit(s, {}, false);
    EXPECT_EQ(outcomes[3].orderNumber, 3);
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), "3");
}

// Texts no store may be given refuse their own order, with words that name the order and
// the field, and the other orders of the submission are stored, on either store alike. Tabs
// and line breaks are what an operator types into notes: they are kept.
TEST_P(OrderIntakeTest, EachOrderStandsAloneWhateverItsTexts) {
    // The (pointer, count) constructor keeps the NUL; a string made from "\0" alone would be
    // empty.
    const std::string nul("\0", 1);
    struct {
        const char* what;
        std::function<void(OrderHeader&, OrderLine&)> spoil;
        // A null field means the order must be stored rather than refused.
        const char* field;  // none: the order is stored
        const char* problem;
    } cases[] = {
        {"a NUL in the notes", [&](OrderHeader& h, OrderLine&) { h.notes = "a" + nul + "b"; },
         "Observaciones", "contiene un carácter nulo"},
        {"invalid UTF-8 in the notes", [](OrderHeader& h, OrderLine&) { h.notes = "caf\xe9"; },
         "Observaciones", "no es UTF-8 válido"},
        {"notes one character too long",
         [](OrderHeader& h, OrderLine&) { h.notes = std::string(250, 'n') + "ñ"; }, "Observaciones",
         "tiene 251 caracteres y admite 250"},
        {"an escape in the notes", [](OrderHeader& h, OrderLine&) { h.notes = "\x1b[2J"; },
         "Observaciones", "contiene un carácter de control (U+001B)"},
        {"a 1 MB reference",
         [](OrderHeader& h, OrderLine&) { h.reference = "R-" + std::string(1 << 20, 'x'); },
         "Referencia", "tiene 1048578 caracteres y admite 30"},
        {"a NUL in the reference", [&](OrderHeader& h, OrderLine&) { h.reference = "R-3" + nul; },
         "Referencia", "contiene un carácter nulo"},
        {"invalid UTF-8 in the reference",
         [](OrderHeader& h, OrderLine&) { h.reference = "R-\xc3"; }, "Referencia",
         "no es UTF-8 válido"},
        {"a line break in the reference",
         [](OrderHeader& h, OrderLine&) { h.reference = "R-3\nR-4"; }, "Referencia",
         "contiene un carácter de control (U+000A)"},
        {"a NUL in the customer", [&](OrderHeader& h, OrderLine&) { h.customer = "C004" + nul; },
         "Cliente", "contiene un carácter nulo"},
        {"invalid UTF-8 in an article", [](OrderHeader&, OrderLine& l) { l.article = "A\xff"; },
         "Articulo", "no es UTF-8 válido"},
        {"tabs and line breaks in the notes",
         [](OrderHeader& h, OrderLine&) { h.notes = "Entregar:\tlunes\r\nportón 2\n"; }, nullptr,
         nullptr},
        {"notes as long as their field",
         [](OrderHeader& h, OrderLine&) { h.notes = std::string(249, 'n') + "ñ"; }, nullptr,
         nullptr},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Five orders, the third spoiled; new references every round.
        Submission s = ValidOrders(5, 2, 1 + 10 * round++);
        // Each order has two lines, so lines[4] is the third order's first line.
        c.spoil(s.headers[2], s.lines[4]);
        // Counting before and after measures only this round's orders.
        const std::string before = Query("SELECT count(*) FROM orders");
        auto outcomes = Submit(s);
        ASSERT_EQ(outcomes.size(), 5u);
        for (size_t i : {0u, 1u, 3u, 4u}) {
            EXPECT_EQ(outcomes[i].status, OutcomeStatus::Accepted) << i;
        }
        const int stored = std::stoi(Query("SELECT count(*) FROM orders")) - std::stoi(before);
        if (!c.field) {
            EXPECT_EQ(outcomes[2].status, OutcomeStatus::Accepted);
            EXPECT_EQ(stored, 5);
            // Reading the notes back shows the tabs, carriage return and line feed survived
            // storage unchanged.
            EXPECT_EQ(Query("SELECT notes FROM orders WHERE reference = '" +
                            s.headers[2].reference + "'"),
                      s.headers[2].notes);
            continue;
        }
        EXPECT_EQ(stored, 4);
        EXPECT_EQ(outcomes[2].status, OutcomeStatus::Rejected);
        EXPECT_THAT(outcomes[2].message, HasSubstr("El pedido '"));
        EXPECT_THAT(outcomes[2].message,
                    HasSubstr(std::string("el campo ") + c.field + " " + c.problem));
        // The answer shows the reference without raw control characters or invalid bytes.
        EXPECT_EQ(outcomes[2].reference.find('\0'), std::string::npos);
        EXPECT_EQ(outcomes[2].reference.find('\n'), std::string::npos);
        // Even for the 1 MB reference the reference in the answer stays under 100 bytes.
        EXPECT_LT(outcomes[2].reference.size(), 100u);
    }

    // All or nothing: the spoiled order is refused, the others held back, nothing stored.
    Submission s = ValidOrders(3, 1, 500);
    s.headers[1].notes = "x" + nul;
    const std::string before = Query("SELECT count(*) FROM orders");
    auto outcomes = Submit(s, {}, false);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::NotEntered);
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::Rejected);
    EXPECT_EQ(outcomes[2].status, OutcomeStatus::NotEntered);
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), before);
}

// A login whose names no store could hold is refused as an unknown one, never an error
// of the store's; a password with a NUL is refused rather than cut short.
TEST_P(OrderIntakeTest, ALoginWithTextNoStoreTakesIsRefused) {
    // Sets PEDIDOS_SERVICE_STORE to this copy's store setting while `store` lives.
    ScopedEnv store("PEDIDOS_SERVICE_STORE", demo_.Path());
    const std::string nul("\0", 1);
    struct {
        std::string company;
        std::string user;
        std::string password;
    } cases[] = {
        {"ZEMRA" + nul, "Supervisor", ""},  {"ZEMRA", "Super\xffvisor", ""},
        {"ZEMRA", "Supervisor\x1b", ""},    {std::string(1 << 20, 'Z'), "Supervisor", ""},
        {"ZEMRA", "Supervisor", nul + "x"},
    };
    // One session serves every case, so a refusal must not leave it unable to log in later.
    ServiceSession session;
    for (const auto& c : cases) {
        session.SetCompanyName(c.company);
        session.SetUserName(c.user);
        session.SetPassword(c.password);
        // An exception would end the test as a failure, so each case must come back as a plain
        // false.
        EXPECT_FALSE(session.Login("", ""));
    }
    // Valid names on the same session log in afterwards.
    session.SetCompanyName("ZEMRA");
    session.SetUserName("Supervisor");
    session.SetPassword("");
    EXPECT_TRUE(session.Login("", ""));
}

TEST_P(OrderIntakeTest, EachSwitchAgainstTheDemoCatalogue) {
    // Each order breaks one switch's rule only, on the demo data a fresh store starts with.
    struct {
        const char* name;
        OrderHeader header;
        OrderLine line;
        // Pointer to the one switch the case breaks, set or cleared below through .*.
        bool ValidationSwitches::*onlySwitch;
        const char* message;
    } cases[] = {
        {"customer near its credit limit", Header(1, "S-1", "C002"), Line(1, "C100", 1),
         &ValidationSwitches::creditLimit,
         "supera el límite de crédito del cliente 'C002': saldo 48500,00 más el pedido 15800,00 "
         "pasa el límite de 50000,00"},
        {"disabled customer", Header(2, "S-2", "C003"), Line(2),
         &ValidationSwitches::disabledCustomer, "El cliente 'C003' está inhabilitado"},
        {"invoice voucher book", Header(3, "S-3"), Line(3), &ValidationSwitches::voucherBookType,
         "El talonario 10 no es de pedidos"},
        {"disabled price list", Header(4, "S-4"), Line(4), &ValidationSwitches::priceListEnabled,
         "La lista de precios 3 está inhabilitada"},
    };
    // Header() always sets book 1 and list 1, so these two cases set theirs here.
    cases[2].header.voucherBook = 10;
    cases[3].header.priceList = 3;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With only this switch on, the order must be refused with its message.
        ValidationSwitches only{false, false, false, false};
        only.*c.onlySwitch = true;
        auto refused = Submit({{c.header}, {c.line}}, only);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].status, OutcomeStatus::Rejected);
        EXPECT_THAT(refused[0].message, HasSubstr(c.message));

        // With every other switch on and this one off it must be accepted, which shows no other
        // switch refuses it.
        ValidationSwitches allButIt{true, true, true, true};
        allButIt.*c.onlySwitch = false;
        auto accepted = Submit({{c.header}, {c.line}}, allButIt);
        EXPECT_EQ(accepted[0].status, OutcomeStatus::Accepted) << accepted[0].message;
    }
}

TEST_P(OrderIntakeTest, CreditUsedBySubmissionsCountsInLaterOnes) {
    // C002 has 1500 of credit left: one order of 850 fits, the second does not.
    Submission first{{Header(1, "C-1", "C002")}, {Line(1)}};
    // C002 goes from 48500 to 49350 with one A100 at 850.
    EXPECT_EQ(Submit(first)[0].status, OutcomeStatus::Accepted);
    Submission second{{Header(1, "C-2", "C002")}, {Line(1)}};
    // 49350 + 850 = 50200 passes the limit of 50000, so this one is refused.
    auto outcomes = Submit(second);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::Rejected);
    EXPECT_THAT(outcomes[0].message, HasSubstr("saldo 49350,00 más el pedido 850,00"));
}

// Blocks the child inside its open transaction once it has inserted `stopAt` orders, after
// telling the parent so; the parent then kills it.
struct KillPoint {
    // The write end of the pipe to the parent, the read end of the pipe from it, the insert to
    // stop at, and the inserts seen so far.
    int toParent;
    int fromParent;
    int stopAt;
    int inserted = 0;
};

// Writes one byte to say the kill point is reached, then reads until end of file, which never
// comes while the parent holds its write end; _exit ends without running destructors or atexit
// handlers.
void WaitForKill(int toParent, int fromParent) {
    char c = 'k';
    if (write(toParent, &c, 1) != 1) {
        _exit(3);
    }
    // Any _exit ends with a status the parent's WIFSIGNALED check refuses, so only SIGKILL passes.
    while (read(fromParent, &c, 1) != 0) {
    }
    _exit(4);
}

// SQLite calls this hook for each row the connection inserts, updates or deletes; it counts
// inserts into orders and blocks inside the hook, while the inserting statement is still running.
void OnRowWritten(void* context, int operation, const char*, const char* table, sqlite3_int64) {
    auto* point = static_cast<KillPoint*>(context);
    if (operation == SQLITE_INSERT && std::string_view(table) == "orders" &&
        ++point->inserted == point->stopAt) {
        WaitForKill(point->toParent, point->fromParent);
    }
}

// Runs the submission in a child process and kills it with SIGKILL either inside the
// transaction or right after the submission returned.
void SubmitInChildAndKill(const DemoStore& demo, const Submission& s, bool insideTransaction) {
    int toParent[2];
    int fromParent[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(fromParent), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(toParent[0]);
        close(fromParent[1]);
        try {
            auto store = demo.Open();
            // Half the headers: with 200 orders the child stops at the 100th order inserted.
            KillPoint point{toParent[1], fromParent[0], static_cast<int>(s.headers.size()) / 2};
            if (insideTransaction) {
                // The cast relies on the store being SQLite, the only kind this suite runs on.
                sqlite3_update_hook(static_cast<SqliteOrderStore&>(*store).Db().Handle(),
                                    &OnRowWritten, &point);
            }
            OrderIntake(*store).Submit(demo.DemoAccount(), s.headers, s.lines, SubmissionOptions{});
            // In the case after the transaction, the child blocks here only once Submit has
            // returned.
            WaitForKill(toParent[1], fromParent[0]);
        } catch (...) {
            // The forked child must never return into the test framework; the exit code also fails
            // the parent's SIGKILL check.
            _exit(2);
        }
    }
    // The parent keeps fromParent[1] open until after the kill, which is what keeps the child's
    // read blocked.
    close(toParent[1]);
    close(fromParent[0]);
    char c = 0;
    // If the child ends first, the parent has already closed its own write end, so read returns 0
    // instead of hanging.
    ASSERT_EQ(read(toParent[0], &c, 1), 1) << "the child ended before reaching the kill point";
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    close(toParent[0]);
    close(fromParent[1]);
}

// SQLite's own hook stops the child at the chosen row; PostgreSQL's kill tests are elsewhere.
using SqliteKillTest = OrderIntakeTest;
INSTANTIATE_TEST_SUITE_P(Stores, SqliteKillTest, ::testing::Values(StoreKind::Sqlite),
                         StoreKindName);

TEST_P(SqliteKillTest, AProcessKilledMidSubmissionLeavesNoneOfIt) {
    Submission s = ValidOrders(200, 5);
    store_.reset();  // no connection of this process is open across the fork
    SubmitInChildAndKill(demo_, s, true);

    store_ = demo_.Open();
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), "0");
    EXPECT_EQ(Query("SELECT count(*) FROM order_lines"), "0");
    // A C004 balance of 0 shows that no order's amount reached the customer.
    EXPECT_EQ(Query("SELECT balance FROM customers WHERE code = 'C004'"), "0");
    EXPECT_EQ(Query("SELECT next_order_number FROM companies"), "1");
    EXPECT_EQ(Query("PRAGMA integrity_check"), "ok");

    // Nothing half-written stands in the way of the same submission.
    auto outcomes = Submit(s);
    EXPECT_EQ(outcomes.back().status, OutcomeStatus::Accepted);
    EXPECT_EQ(outcomes.back().orderNumber, 200);
    EXPECT_EQ(Query("SELECT count(*) FROM order_lines"), "1000");
}

TEST_P(SqliteKillTest, AProcessKilledAfterTheSubmissionReturnedKeepsAllOfIt) {
    Submission s = ValidOrders(200, 5);
    store_.reset();
    SubmitInChildAndKill(demo_, s, false);

    store_ = demo_.Open();
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), "200");
    EXPECT_EQ(Query("SELECT count(*) FROM order_lines"), "1000");
    // All 200 orders survived, and the counter stands at 200 + 1.
    EXPECT_EQ(Query("SELECT next_order_number FROM companies"), "201");
}

TEST(OrderIntake, LongFailureListsAreCutWithACount) {
    std::vector<std::string> failures(100, "Renglón 10: el artículo 'ABCDEFGHIJ' no existe");
    // Failures are joined with "; "; a hundred of them are cut to at most 1000 bytes, ending with
    // a count of those left out.
    std::string message = OrderIntake::JoinFailures(failures);
    EXPECT_LE(message.size(), 1000u);
    EXPECT_THAT(message, ::testing::EndsWith("problemas más)"));
    EXPECT_EQ(OrderIntake::JoinFailures({"a", "b"}), "a; b");
    // A single 2000-character failure is cut too, to 963 bytes.
    EXPECT_EQ(OrderIntake::JoinFailures({std::string(2000, 'x')}).size(), 960u + 3u);
}

}  // namespace
}  // namespace order_service
