// What an operator's own PostgreSQL login can do to a team's store, tried with plain libpq
// calls as psql would make them: only the store's functions, for its own companies.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "DemoStore.h"
#include "PostgresServer.h"
#include "components/pedidos/OrderIntake.h"
#include "components/pedidos/PostgresOrderStore.h"
#include "components/pedidos/PostgresStoreAdministration.h"

namespace order_service {
namespace {

using ::testing::HasSubstr;

// Checks against a real PostgreSQL server that an operator's own login can only call the store's
// functions, and only for companies it belongs to. SetUp adds a company OTRA, with one customer
// and an operator Ana, beside the demo's company ZEMRA. OperatorLogin runs plain libpq statements
// as that operator and reports each SQLSTATE, while demo_ reads the database directly to confirm
// that nothing changed behind refusals. Other tests show row security narrowing an owner's
// SECURITY DEFINER function, store_orders refusing bad orders, and the service's own login and
// submission; kPassword is Ana's password.
constexpr const char* kPassword = "Clave-De-Ana-7731";

// A connection of the operator's own, and what the server answers to one statement.
class OperatorLogin {
  public:
    // libpq expects PQfinish even after a failed connection, so the destructor always calls it,
    // and Connected tells whether the login worked.
    explicit OperatorLogin(const std::string& connection) {
        conn_ = PQconnectdb(connection.c_str());
    }
    ~OperatorLogin() { PQfinish(conn_); }
    bool Connected() const { return PQstatus(conn_) == CONNECTION_OK; }

    // "" when it ran; the server's SQLSTATE and text when it was refused.
    std::string Try(const std::string& sql) {
        PGresult* result = PQexec(conn_, sql.c_str());
        ExecStatusType status = PQresultStatus(result);
        std::string answer;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            answer = std::string(state ? state : "?????") + " " + PQresultErrorMessage(result);
        } else {
            // Rows is updated only on success, so after a refusal it still holds the previous
            // statement's count.
            rows_ = PQntuples(result);
        }
        PQclear(result);
        // Rolls back any transaction a statement left open, so each Try starts from an idle
        // session.
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            PQclear(PQexec(conn_, "ROLLBACK"));
        }
        return answer;
    }
    int Rows() const { return rows_; }

  private:
    PGconn* conn_ = nullptr;
    int rows_ = 0;
};

class PostgresBoundaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A second company with an operator of its own, whose rows the first must not reach.
        PostgresStoreAdministration admin(demo_.AdminConnection());
        admin.AddCompany("OTRA");
        admin.AddUser("OTRA", "Ana", kPassword);
        // demo_.Exec gives OTRA exactly one customer, X1, which the row counts below rely on.
        demo_.Exec(
            "INSERT INTO customers (company_id, code, name) SELECT id, 'X1', 'Ajeno'"
            " FROM companies WHERE name = 'OTRA'");
        // The ids come back as text and are spliced straight into SQL later.
        otherCompany_ = demo_.Query("SELECT id FROM companies WHERE name = 'OTRA'");
        zemra_ = demo_.Query("SELECT id FROM companies WHERE name = 'ZEMRA'");
    }

    // The server and the database, with no user and no password.
    std::string Server() const {
        // The string names only host, port and database; AsOperator appends a role and password,
        // and the service test passes it bare.
        return "host=" + PostgresServer::Shared().Folder() +
               " port=5432 dbname=" + demo_.Query("SELECT current_database()");
    }
    std::string AsOperator(const std::string& role, const std::string& password) const {
        return Server() + " user=" + role + " password=" + password;
    }

    DemoStore demo_{StoreKind::Postgres};
    std::string otherCompany_;
    std::string zemra_;
};

TEST_F(PostgresBoundaryTest, AnOperatorsLoginReachesNoTableAndNoOtherCompany) {
    OperatorLogin ana(AsOperator("ana", kPassword));
    ASSERT_TRUE(ana.Connected());
    const std::string zemra = zemra_;
    struct {
        std::string sql;
        const char* state;
    } refused[] = {
        {"SELECT * FROM pedidos.users", "42501"},
        {"SELECT role_name FROM pedidos.users", "42501"},
        {"SELECT rolpassword FROM pg_authid", "42501"},
        {"UPDATE pedidos.customers SET balance = -100000000000000", "42501"},
        {"UPDATE pedidos.price_list_items SET price = 0", "42501"},
        {"UPDATE pedidos.price_lists SET enabled = true", "42501"},
        {"UPDATE pedidos.companies SET next_order_number = 1", "42501"},
        {"SELECT nextval('pedidos.orders_id_seq')", "42501"},
        {"INSERT INTO pedidos.orders (company_id, number, reference, reference_key, customer_id,"
         " order_date, voucher_book_id, price_list_id, notes, total, user_id, client_app)"
         " VALUES (1, 999, 'X', 'X', 1, '2026-01-01', 1, 1, '', -5, 1, 'psql')",
         "42501"},
        {"INSERT INTO pedidos.order_lines VALUES (1, 1, 1, 1, 1, 0, 1)", "42501"},
        {"COPY pedidos.orders FROM STDIN", "42501"},
        {"SELECT * FROM pedidos.customers", "42501"},
        {"DROP TABLE pedidos.orders", "42501"},
        {"TRUNCATE pedidos.orders", "42501"},
        {"DROP SCHEMA pedidos CASCADE", "42501"},
        {"CREATE TABLE pedidos.mine (id integer)", "42501"},
        {"ALTER TABLE pedidos.customers DISABLE ROW LEVEL SECURITY", "42501"},
        {"SELECT pedidos.is_administrator()", "42501"},
        {"SELECT pedidos.member_companies()", "42501"},
        // ZEMRA is not Ana's company: its catalogue, numbers and counter are out of reach.
        {"SELECT * FROM pedidos.customers_of(" + zemra + ")", "42501"},
        {"SELECT * FROM pedidos.articles_of(" + zemra + ")", "42501"},
        {"SELECT * FROM pedidos.order_numbers(" + zemra + ", '{A}')", "42501"},
        {"SELECT pedidos.begin_submission(" + zemra + ")", "42501"},
        {"SELECT pedidos.store_orders(" + zemra +
             ", 1, 'psql', '{1}', '{R}', '{1}', '{2026-01-01}', '{1}', '{1}', '{NULL}', '{\"\"}',"
             " '{0}', '{1}', '{1}', '{1}', '{1}', '{0}', '{0}', '{0}')",
         "42501"},
    };
    // Each statement must fail with SQLSTATE 42501, insufficient privilege. Another error, such as
    // a syntax error or a missing object, would fail the match and not pass for a refusal.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.sql);
        EXPECT_THAT(ana.Try(c.sql), ::testing::StartsWith(c.state));
    }
    // log_in runs for ZEMRA, a company Ana is not in, but returns no rows; customers_of for her
    // own OTRA returns its one customer.
    EXPECT_EQ(ana.Try("SELECT * FROM pedidos.log_in('ZEMRA')"), "");
    EXPECT_EQ(ana.Rows(), 0);
    EXPECT_EQ(ana.Try("SELECT * FROM pedidos.customers_of(" + otherCompany_ + ")"), "");
    EXPECT_EQ(ana.Rows(), 1);

    // Nothing changed behind the refusals.
    EXPECT_EQ(demo_.Query("SELECT next_order_number FROM companies WHERE name = 'ZEMRA'"), "1");
    EXPECT_EQ(demo_.Query("SELECT count(*) FROM orders"), "0");
    EXPECT_EQ(demo_.Query("SELECT sum(balance) FROM customers WHERE balance < 0"), "");
}

TEST_F(PostgresBoundaryTest, RowSecurityKeepsEvenTheOwnersFunctionsToTheOperatorsCompanies) {
    // A function of the owner's that forgot to check the company, as a later change might.
    demo_.Exec(std::string("SET ROLE ") + DemoStore::kPostgresOwner +
               "; CREATE FUNCTION pedidos.every_customer() RETURNS SETOF text LANGUAGE sql"
               " SECURITY DEFINER SET search_path = pedidos, pg_temp"
               " AS $$ SELECT code FROM customers ORDER BY code $$;"
               " GRANT EXECUTE ON FUNCTION pedidos.every_customer() TO pedidos_operator");
    // SECURITY DEFINER runs the function with its owner's rights, yet row level security still
    // confines Ana's call to OTRA's single customer.
    OperatorLogin ana(AsOperator("ana", kPassword));
    ASSERT_TRUE(ana.Connected());
    EXPECT_EQ(ana.Try("SELECT * FROM pedidos.every_customer()"), "");
    EXPECT_EQ(ana.Rows(), 1);  // X1, OTRA's only customer
    // The demo's supervisor, of ZEMRA, gets ZEMRA's four customers through the same function, and
    // not X1.
    OperatorLogin supervisor(AsOperator("supervisor", DemoStore::kPostgresPassword));
    EXPECT_EQ(supervisor.Try("SELECT * FROM pedidos.every_customer()"), "");
    EXPECT_EQ(supervisor.Rows(), 4);  // ZEMRA's
    // A disabled user's role sees none of its company's rows.
    PostgresStoreAdministration(demo_.AdminConnection()).SetUserDisabled("OTRA", "ana", true);
    // The session that was already open loses the rows at once, without logging in again.
    EXPECT_EQ(ana.Try("SELECT * FROM pedidos.every_customer()"), "");
    EXPECT_EQ(ana.Rows(), 0);
}

TEST_F(PostgresBoundaryTest, TheStoreFunctionRefusesOrdersTheServiceWouldNotAccept) {
    OperatorLogin supervisor(AsOperator("supervisor", DemoStore::kPostgresPassword));
    ASSERT_TRUE(supervisor.Connected());
    // The ids come from demo_ so the calls name ZEMRA's real rows. foreign is OTRA's X1 and
    // otherUser is Ana; the supervisor may name neither.
    auto id = [&](const std::string& sql) { return demo_.Query(sql); };
    const std::string customer = id("SELECT id FROM customers WHERE code = 'C004'");
    const std::string foreign = id("SELECT id FROM customers WHERE code = 'X1'");
    const std::string book = id("SELECT id FROM voucher_books WHERE code = 1");
    const std::string list = id("SELECT id FROM price_lists WHERE code = 1");
    const std::string article = id("SELECT id FROM articles WHERE code = 'A100'");
    const std::string user = id("SELECT id FROM users WHERE name = 'Supervisor'");
    const std::string otherUser = id("SELECT id FROM users WHERE name = 'Ana'");
    // One order of one line, 2 x 100 less 10%; each case changes one thing.
    struct Order {
        // Amounts are in raw money units: 2 x 1000000 = 2000000, less 10% gives 1800000, which is
        // both the line amount and the order total.
        std::string number = "1", reference = "R1", customer, user, total = "1800000", article,
                    quantity = "2", price = "1000000", discount = "10", amount = "1800000";
    };
    // Builds the store_orders call as text with array literals, one element per order or line; the
    // reference sits in double quotes inside its array so its blanks survive.
    auto call = [&](const Order& o) {
        return "SELECT pedidos.store_orders(" + zemra_ + ", " + o.user + ", 'psql', '{" + o.number +
               "}', '{\"" + o.reference + "\"}', '{" + o.customer + "}', '{2026-01-01}', '{" +
               book + "}', '{" + list + "}', '{NULL}', '{\"\"}', '{" + o.total +
               "}', '{1}', '{1}', '{" + o.article + "}', '{" + o.quantity + "}', '{" + o.price +
               "}', '{" + o.discount + "}', '{" + o.amount + "}')";
    };
    Order good;
    good.customer = customer;
    good.user = user;
    good.article = article;
    struct {
        const char* what;
        Order order;
        const char* message;
    } cases[] = {
        {"a number that skips the counter",
         [&] {
             Order o = good;
             o.number = "7";
             return o;
         }(),
         "no lleva el número siguiente"},
        {"a blank reference",
         [&] {
             Order o = good;
             o.reference = "  ";
             return o;
         }(),
         "no tiene referencia"},
        {"another company's customer",
         [&] {
             Order o = good;
             o.customer = foreign;
             return o;
         }(),
         "cliente que la empresa no tiene"},
        {"a negative total",
         [&] {
             // A total and amount of -5 are caught first by the amount check, so the expected
             // message is the one about quantity times price.
             Order o = good;
             o.total = "-5";
             o.amount = "-5";
             return o;
         }(),
         "no es cantidad por precio"},
        {"a total that is not the lines'",
         [&] {
             Order o = good;
             o.total = "1";
             return o;
         }(),
         "no es la suma de sus renglones"},
        {"an amount that is not the line's",
         [&] {
             Order o = good;
             o.total = o.amount = "5";
             return o;
         }(),
         "no es cantidad por precio"},
        {"a quantity of zero",
         [&] {
             Order o = good;
             o.quantity = "0";
             return o;
         }(),
         "cantidad mayor que cero"},
        {"a NaN quantity",
         [&] {
             Order o = good;
             o.quantity = "NaN";
             return o;
         }(),
         "cantidad mayor que cero"},
        {"a negative price",
         [&] {
             Order o = good;
             o.price = "-1";
             return o;
         }(),
         "precio negativo"},
        {"a discount over 100",
         [&] {
             Order o = good;
             o.discount = "101";
             return o;
         }(),
         "descuento fuera de 0 a 100"},
        {"another user's name",
         [&] {
             Order o = good;
             o.user = otherUser;
             return o;
         }(),
         "a nombre del usuario que inició la sesión"},
    };
    // Each case must be refused with the function's own message for its fault; HasSubstr is used
    // because the answer puts the SQLSTATE in front.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(supervisor.Try(call(c.order)), HasSubstr(c.message));
    }
    // None of the refused calls stored anything.
    EXPECT_EQ(demo_.Query("SELECT count(*) FROM orders"), "0");

    // The same order, right, is stored; its customer owes it and the counter moves on.
    const std::string before = id("SELECT balance FROM customers WHERE code = 'C004'");
    EXPECT_EQ(supervisor.Try(call(good)), "");
    EXPECT_EQ(id("SELECT balance - " + before + " FROM customers WHERE code = 'C004'"), "1800000");
    EXPECT_EQ(id("SELECT next_order_number FROM companies WHERE name = 'ZEMRA'"), "2");
    // Sending the same order again fails because its number 1 is no longer the next; the counter
    // is now 2.
    EXPECT_THAT(supervisor.Try(call(good)), HasSubstr("no lleva el número siguiente"));
}

TEST_F(PostgresBoundaryTest, AnOperatorLogsInThroughTheServiceAndSubmits) {
    ServiceSettings settings;
    // The store gets the bare server string, with no user or password, so logging in is left to
    // Authenticate.
    settings.StorePath = Server();
    auto store = OrderStore::Open(settings);
    const std::string superuserPassword = PostgresServer::Password();
    struct {
        const char* company;
        const char* user;
        const char* password;
        bool in;
    } logins[] = {
        {"OTRA", " ANA ", kPassword, true},
        {"otra", "ana", "wrong", false},
        {"ZEMRA", "Ana", kPassword, false},
        {"OTRA", "Supervisor", kPassword, false},
        {"OTRA", "Nadie", kPassword, false},
        {"OTRA", "Ana", "", false},
        {"OTRA", "pedidos", superuserPassword.c_str(), false},
    };
    // Company and user match regardless of case and surrounding blanks. Each of these fails: a
    // wrong or empty password, Ana under ZEMRA, Supervisor with Ana's password, an unknown user,
    // or user pedidos with the server superuser's password.
    for (const auto& l : logins) {
        SCOPED_TRACE(std::string(l.company) + "/" + l.user + "/" + l.password);
        EXPECT_EQ(store->Authenticate(l.company, l.user, l.password).has_value(), l.in);
    }
    // The account gives the names as stored, OTRA and Ana, not as typed.
    std::optional<Account> account = store->Authenticate("otra", "ana", kPassword);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->companyName, "OTRA");
    EXPECT_EQ(account->userName, "Ana");

    // OTRA's catalogue is one customer; an order for it with nothing else known is refused
    // with the service's own answer, and ZEMRA's articles are not OTRA's.
    OrderHeader header;
    header.key = 1;
    header.reference = "ANA-1";
    header.customer = "X1";
    header.voucherBook = 1;
    header.priceList = 1;
    OrderLine line;
    line.key = 1;
    line.article = "A100";
    line.quantity = 1;
    // Both faults come back in one Rejected outcome: OTRA has no voucher book 1 and no article
    // A100, though ZEMRA has both.
    auto outcomes = OrderIntake(*store).Submit(*account, {header}, {line}, {});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::Rejected);
    EXPECT_THAT(outcomes[0].message, HasSubstr("El talonario 1 no existe"));
    EXPECT_THAT(outcomes[0].message, HasSubstr("el artículo 'A100' no existe"));

    // A disabled user can no longer log in.
    PostgresStoreAdministration(demo_.AdminConnection()).SetUserDisabled("OTRA", "ana", true);
    // Disabling the user closes the service login as well as hiding the role's rows.
    EXPECT_FALSE(store->Authenticate("OTRA", "Ana", kPassword));
}

}  // namespace
}  // namespace order_service
