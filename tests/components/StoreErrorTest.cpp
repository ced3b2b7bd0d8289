// A store's failure reaches the operator as what it means, never as the store's own text
// (SQL, COPY lines, the values at fault); that text is kept for the log.

#include "components/pedidos/StoreError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DemoStore.h"
#include "components/pedidos/PostgresDb.h"
#include "components/pedidos/SqliteDb.h"

namespace order_service {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One failing statement, the plain-words phrase its message must carry, and a piece of the store's
// own error text.
struct Case {
    const char* sql;
    const char* meaning;
    const char* storeText;  // in the detail, never in the message
};

// Runs the statement through either database class, which must throw StoreError. Its Message
// carries the general prefix and the meaning but neither the store's text nor the table name,
// while Detail keeps the store's text.
template <class Db>
void ExpectMapped(Db& db, const Case& c) {
    SCOPED_TRACE(c.sql);
    try {
        db.Prepare(c.sql).Run();
        ADD_FAILURE() << "ran";
    } catch (const StoreError& e) {
        EXPECT_THAT(e.Message, HasSubstr("Error en el almacén de pedidos"));
        EXPECT_THAT(e.Message, HasSubstr(c.meaning));
        EXPECT_THAT(e.Message, Not(HasSubstr(c.storeText)));
        EXPECT_THAT(e.Message, Not(HasSubstr("orders")));
        EXPECT_THAT(e.Detail, HasSubstr(c.storeText));
    }
}

TEST(StoreError, SqliteTextsStayInTheDetail) {
    DemoStore demo(StoreKind::Sqlite);
    SqliteDb db(demo.Path(), false);
    for (const Case& c : {
             // A NOT NULL violation becomes a rule-breaking message, and an unknown column becomes
             // a general failure.
             Case{"INSERT INTO orders (id) VALUES (NULL)",
                  "rechazó datos que no cumplen sus reglas",
                  "NOT NULL constraint failed: orders.company_id"},
             Case{"SELECT * FROM orders WHERE secret_column = 1", "no pudo completar la operación",
                  "no such column: secret_column"},
         }) {
        ExpectMapped(db, c);
    }
}

TEST(StoreError, PostgresTextsStayInTheDetail) {
    DemoStore demo(StoreKind::Postgres);
    PostgresDb db(demo.AdminConnection());
    for (const Case& c : {
             // PostgreSQL failures map by kind: a null value breaks a rule, a failed cast is a
             // value that cannot be stored, and an unknown column is reported by its SQLSTATE
             // code, with the column name kept only in the detail.
             Case{"INSERT INTO orders (id) VALUES (NULL)",
                  "rechazó datos que no cumplen sus reglas", "null value in column"},
             Case{"SELECT E'\\\\xff'::bytea::text::int FROM orders",
                  "rechazó un valor que no puede guardar", "invalid input syntax"},
             Case{"SELECT * FROM orders WHERE secret_column = 1", "SQLSTATE 42703",
                  "secret_column"},
         }) {
        ExpectMapped(db, c);
    }
}

}  // namespace
}  // namespace order_service
