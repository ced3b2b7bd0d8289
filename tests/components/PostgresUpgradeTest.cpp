// A version-1 store as the field has them (the tables in the search path's first schema,
// owned by the one login every desktop shared, Argon2id hashes in the users' rows, orders
// entered) upgraded to this version: every order, number, balance and user kept.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DemoStore.h"
#include "PostgresServer.h"
#include "base/Exception.h"
#include "components/pedidos/DemoSeed.h"
#include "components/pedidos/OrderIntake.h"
#include "components/pedidos/PasswordHash.h"
#include "components/pedidos/PostgresDb.h"
#include "components/pedidos/PostgresSchema.h"
#include "components/pedidos/PostgresStoreAdministration.h"

namespace order_service {
namespace {

using ::testing::HasSubstr;

// Owner of each version-one database and the login Connection uses. A user named Field_Login is
// the clash the second test builds.
constexpr const char* kFieldLogin = "field_login";

// A database holding a version-1 store, made as version 1 made it, with orders of two
// companies in it.
class VersionOneStore {
  public:
    explicit VersionOneStore(const std::string& name) : name_(name) {
        PostgresServer& server = PostgresServer::Shared();
        // Roles are cluster-wide and both tests make this one, so it is created only if absent.
        // Its password is the superuser's, so PGPASSWORD logs it in too. CREATEROLE lets the
        // upgrade, run as this login, make the users' roles.
        server.Admin(
            "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'field_login') THEN"
            " CREATE ROLE field_login LOGIN CREATEROLE PASSWORD '" +
            PostgresServer::Password() + "'; END IF; END $$");
        // Tables made through Connection() belong to field_login, as the count of ten owned tables
        // later checks.
        server.Admin("CREATE DATABASE " + name_ + " OWNER " + kFieldLogin);
        PostgresDb db(Connection());
        // Everything below becomes visible together at the Commit.
        PostgresDb::Transaction transaction(db);
        // Unqualified names, so the tables land in public, the first schema of the search path,
        // which Kept("public") reads.
        db.Exec(PostgresSchema::Version1());
        // Every seeded user gets a hash of "clave-vieja". After the upgrade that password no
        // longer logs in.
        DemoSeed::Write(db, PasswordHash::Create("clave-vieja"));
        // Expected back as role "dario", showing the upgrade lowercases names for role names.
        db.Exec(
            "INSERT INTO schema_version (version) VALUES (1);"
            " UPDATE users SET name = 'Dario' WHERE name = 'Supervisor'");
        // Company NORTE's counter starts at 41, and its customer N1 at a balance of 5000, buying
        // article Z1 at 2500.
        db.Exec(
            "INSERT INTO companies (name, next_order_number) VALUES ('NORTE', 41);"
            " INSERT INTO users (company_id, name, password_hash)"
            " SELECT id, 'Bea', 'x' FROM companies WHERE name = 'NORTE';"
            " INSERT INTO users (company_id, name, password_hash)"
            " SELECT id, 'Carla', 'y' FROM companies WHERE name = 'NORTE';"
            " INSERT INTO customers (company_id, code, name, credit_limit, balance)"
            " SELECT id, 'N1', 'Norteño', NULL, 5000 FROM companies WHERE name = 'NORTE';"
            " INSERT INTO voucher_books (company_id, code, description, kind)"
            " SELECT id, 1, 'Pedidos', 'PED' FROM companies WHERE name = 'NORTE';"
            " INSERT INTO price_lists (company_id, code, description, enabled)"
            " SELECT id, 1, 'General', true FROM companies WHERE name = 'NORTE';"
            " INSERT INTO articles (company_id, code, description, price)"
            " SELECT id, 'Z1', 'Zeta', 2500 FROM companies WHERE name = 'NORTE'");
        // Orders as version 1 stored them: numbered from each company's counter, their totals
        // added to the balances.
        db.Exec(
            "WITH o AS (INSERT INTO orders (company_id, number, reference, reference_key,"
            " customer_id, order_date, voucher_book_id, price_list_id, sale_condition, notes,"
            " total, user_id, client_app)"
            " SELECT c.id, c.next_order_number + g, 'Ref-' || c.name || '-' || g,"
            " upper('Ref-' || c.name || '-' || g), cu.id, date '2025-03-01' + g, b.id, l.id,"
            " CASE WHEN g % 2 = 0 THEN g END, 'notas ' || g, 2500 * g, u.id, 'Pedidos 1'"
            " FROM companies c, generate_series(0, 4) g,"
            " LATERAL (SELECT id FROM customers WHERE company_id = c.id ORDER BY id LIMIT 1) cu,"
            " LATERAL (SELECT id FROM voucher_books WHERE company_id = c.id ORDER BY id LIMIT 1) b,"
            " LATERAL (SELECT id FROM price_lists WHERE company_id = c.id ORDER BY id LIMIT 1) l,"
            " LATERAL (SELECT id FROM users WHERE company_id = c.id ORDER BY id LIMIT 1) u"
            " RETURNING id, company_id, customer_id, total)"
            " , lines AS (INSERT INTO order_lines (order_id, line_number, article_id, quantity,"
            " unit_price, discount, amount)"
            " SELECT o.id, 1, (SELECT id FROM articles WHERE company_id = o.company_id"
            " ORDER BY id LIMIT 1), 1, o.total, 0, o.total FROM o)"
            " UPDATE customers SET balance = balance + s.added FROM (SELECT customer_id,"
            " sum(total) AS added FROM o GROUP BY customer_id) s WHERE customers.id ="
            " s.customer_id;"
            " UPDATE companies SET next_order_number = next_order_number + 5");
        transaction.Commit();
    }
    // WITH (FORCE) also ends sessions still open on the database.
    ~VersionOneStore() {
        PostgresServer::Shared().Admin("DROP DATABASE " + name_ + " WITH (FORCE)");
    }

    // Connects as the one shared login of the field, not as the superuser.
    std::string Connection() const {
        return PostgresServer::Shared().Connection(name_, kFieldLogin);
    }
    // Reads as the superuser, so catalogs and either schema are visible. Returns the first column
    // of the first row, or "<no row>".
    std::string Query(const std::string& sql) const {
        PostgresDb db(PostgresServer::Shared().Connection(name_));
        auto st = db.Prepare(sql.c_str());
        return st.Step() ? st.Text(0) : std::string("<no row>");
    }
    // What must come through the upgrade unchanged, read from the tables in `schema`.
    std::string Kept(const std::string& schema) const {
        std::string s = schema + ".";
        // One string of the companies, users (no hash column), customers, orders and lines, each
        // in id order. Orders and lines are compared as whole rows, so ids, numbers and column
        // order must all survive. Run against public before and pedidos after, equal strings mean
        // the data moved unchanged.
        return Query(
            "SELECT concat_ws(' / ',"
            " (SELECT string_agg(concat_ws(',', id, name, next_order_number), ';' ORDER BY id) "
            "FROM " +
            s +
            "companies),"
            " (SELECT string_agg(concat_ws(',', id, company_id, name), ';' ORDER BY id) FROM " +
            s +
            "users),"
            " (SELECT string_agg(concat_ws(',', id, company_id, code, credit_limit, balance, "
            "disabled), ';' ORDER BY id) FROM " +
            s +
            "customers),"
            " (SELECT string_agg(o::text, ';' ORDER BY id) FROM " +
            s +
            "orders o),"
            " (SELECT string_agg(l::text, ';' ORDER BY order_id, line_number) FROM " +
            s + "order_lines l))");
    }

  private:
    std::string name_;
};

TEST(PostgresUpgrade, AVersionOneStoreKeepsEveryOrderNumberBalanceAndUser) {
    VersionOneStore old("version_one");
    const std::string before = old.Kept("public");
    // The last old order of NORTE, g = 4, proves the seeding ran through.
    ASSERT_THAT(before, HasSubstr("Ref-NORTE-4"));

    // The test expects 1 from an upgrading call and 2 from one with nothing to do.
    EXPECT_EQ(PostgresStoreAdministration(old.Connection()).CreateOrUpgradeSchema(), 1);
    EXPECT_EQ(old.Kept("pedidos"), before);
    EXPECT_EQ(old.Query("SELECT string_agg(version::text, ',') FROM pedidos.schema_version"), "2");
    EXPECT_EQ(old.Query("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0");
    EXPECT_EQ(old.Query("SELECT count(*) FROM pg_tables WHERE schemaname = 'pedidos'"
                        " AND tableowner = 'field_login'"),
              "10");
    // The hashes are gone; each user is a role of the operators' group that cannot log in
    // until an administrator gives it a password.
    EXPECT_EQ(old.Query("SELECT count(*) FROM information_schema.columns"
                        " WHERE table_schema = 'pedidos' AND column_name = 'password_hash'"),
              "0");
    // Ordered by id: the first company's Dario, then NORTE's Bea and Carla. Each is lowercased,
    // cannot log in, and belongs to pedidos_operator.
    EXPECT_EQ(old.Query("SELECT string_agg(u.role_name || ':' || r.rolcanlogin || ':' ||"
                        " pg_has_role(r.oid, 'pedidos_operator', 'MEMBER'), ',' ORDER BY u.id)"
                        " FROM pedidos.users u JOIN pg_roles r ON r.rolname = u.role_name"),
              "dario:false:true,bea:false:true,carla:false:true");
    // Upgrading again finds nothing to do.
    EXPECT_EQ(PostgresStoreAdministration(old.Connection()).CreateOrUpgradeSchema(), 2);
    EXPECT_EQ(old.Kept("pedidos"), before);

    // Given a password, Bea logs in; her next order takes the number after the last, and a
    // reference entered before the upgrade is answered with its old number.
    PostgresStoreAdministration(old.Connection()).SetUserPassword("NORTE", "bea", "Clave-De-Bea-1");
    ServiceSettings settings;
    // No user or password in the setting: Authenticate supplies its own.
    settings.StorePath =
        "host=" + PostgresServer::Shared().Folder() + " port=5432 dbname=version_one";
    auto store = OrderStore::Open(settings);
    EXPECT_FALSE(store->Authenticate("NORTE", "Bea", "clave-vieja"));
    // Company and user are matched whatever their case.
    std::optional<Account> bea = store->Authenticate("norte", "bea", "Clave-De-Bea-1");
    ASSERT_TRUE(bea);
    std::vector<OrderHeader> headers(2);
    std::vector<OrderLine> lines(2);
    for (int i = 0; i < 2; ++i) {
        // The key ties each header to its line.
        headers[i].key = lines[i].key = i + 1;
        // "ref-norte-2" matches the old reference_key 'REF-NORTE-2' in any case. "NUEVA-1" is new.
        headers[i].reference = i == 0 ? "ref-norte-2" : "NUEVA-1";
        headers[i].customer = "N1";
        headers[i].voucherBook = 1;
        headers[i].priceList = 1;
        lines[i].article = "Z1";
        lines[i].quantity = 2;
    }
    auto outcomes = OrderIntake(*store).Submit(*bea, headers, lines, {});
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::AlreadyEntered);
    // NORTE numbered g = 0..4 from 41 as 41..45, so g = 2 got 43.
    EXPECT_EQ(outcomes[0].orderNumber, 43);
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::Accepted);
    // The counter went from 41 up by 5 to 46, which the new order takes.
    EXPECT_EQ(outcomes[1].orderNumber, 46);
    // An opening 5000, plus old totals 2500 × (0+1+2+3+4) = 25000, plus 2 units of Z1 at 2500 in
    // the new order. The already-entered reference adds nothing.
    EXPECT_EQ(old.Query("SELECT balance FROM pedidos.customers WHERE code = 'N1'"),
              std::to_string(5000 + 2500 * 10 + 5000));
}

TEST(PostgresUpgrade, AnUpgradeThatCannotFinishLeavesVersionOneAsItWas) {
    VersionOneStore old("version_one_refused");
    // A user whose role would be the store's own administrator.
    PostgresDb(old.Connection())
        .Exec(
            "UPDATE users SET name = 'Field_Login' WHERE name = 'Bea';"
            " UPDATE users SET name = 'Elisa' WHERE name = 'Carla'");
    const std::string before = old.Kept("public");
    std::string message;
    try {
        PostgresStoreAdministration(old.Connection()).CreateOrUpgradeSchema();
    } catch (const Exception& e) {
        message = e.Message;
    }
    // The clash is named in the message.
    EXPECT_THAT(message, HasSubstr("\"field_login\""));
    EXPECT_THAT(message, HasSubstr("administra el servidor"));
    EXPECT_EQ(old.Kept("public"), before);
    EXPECT_EQ(old.Query("SELECT count(*) FROM pg_namespace WHERE nspname = 'pedidos'"), "0");
    // Still version 1, in the old unqualified table.
    EXPECT_EQ(old.Query("SELECT string_agg(version::text, ',') FROM schema_version"), "1");
    // The first test makes a role "carla", so Carla is renamed to a name no role has. Its absence
    // shows the refused upgrade left no role behind.
    EXPECT_EQ(old.Query("SELECT count(*) FROM pg_roles WHERE rolname = 'elisa'"), "0");
}

}  // namespace
}  // namespace order_service
