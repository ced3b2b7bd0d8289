// A submission on a PostgreSQL store cut off in the middle, after its orders and lines were
// written and before its commit: by the server killed as a power cut would, or by the client
// process killed. Either way none of it is stored, and the same submission goes in whole
// afterwards. A submission answered before the server dies stays whole.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "DemoStore.h"
#include "PostgresServer.h"
#include "base/Exception.h"
#include "components/pedidos/OrderIntake.h"
#include "components/pedidos/PostgresDb.h"

namespace order_service {
namespace {

using ::testing::HasSubstr;

constexpr int kOrders = 200;

struct Submission {
    std::vector<OrderHeader> headers;
    std::vector<OrderLine> lines;
};

Submission ValidOrders() {
    Submission s;
    for (int k = 1; k <= kOrders; ++k) {
        OrderHeader h;
        h.key = k;
        h.reference = "CORTE-" + std::to_string(k);
        h.customer = "C004";
        h.voucherBook = 1;
        h.priceList = 1;
        s.headers.push_back(h);
        for (int i = 0; i < 5; ++i) {
            OrderLine l;
            l.key = k;
            l.article = i % 2 ? "A200" : "A100";
            l.quantity = 1 + i;
            s.lines.push_back(l);
        }
    }
    return s;
}

void WaitUntil(const DemoStore& demo, const std::string& countQuery, const std::string& expected) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (demo.Query(countQuery) != expected) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "waited in vain for " << countQuery;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ExpectNoneStored(const DemoStore& demo) {
    EXPECT_EQ(demo.Query("SELECT count(*) FROM orders"), "0");
    EXPECT_EQ(demo.Query("SELECT count(*) FROM order_lines"), "0");
    EXPECT_EQ(demo.Query("SELECT balance FROM customers WHERE code = 'C004'"), "0");
    EXPECT_EQ(demo.Query("SELECT next_order_number FROM companies"), "1");
}

void ExpectAllStored(const DemoStore& demo) {
    EXPECT_EQ(demo.Query("SELECT count(*) FROM orders"), std::to_string(kOrders));
    EXPECT_EQ(demo.Query("SELECT count(*) FROM order_lines"), std::to_string(5 * kOrders));
    EXPECT_EQ(demo.Query("SELECT next_order_number FROM companies"), std::to_string(kOrders + 1));
}

TEST(PostgresKill, ASubmissionCutOffBeforeItsCommitLeavesNoneOfIt) {
    for (bool killServer : {true, false}) {
        SCOPED_TRACE(killServer ? "server killed" : "client killed");
        DemoStore demo(StoreKind::Postgres);
        Submission s = ValidOrders();

        // Holding the customer's row (but not its key, which the orders refer to) makes the
        // submission wait at its last write, the balance, with every order and line sent.
        auto blocker = std::make_unique<PostgresDb>(demo.AdminConnection());
        blocker->Exec("BEGIN; SELECT id FROM customers WHERE code = 'C004' FOR NO KEY UPDATE");

        int fromChild[2];
        ASSERT_EQ(pipe(fromChild), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fromChild[0]);
            std::string said = "stored";
            try {
                auto store = demo.Open();
                OrderIntake(*store).Submit(demo.DemoAccount(), s.headers, s.lines, {});
            } catch (const Exception& e) {
                said = e.Message;
            }
            ssize_t written = write(fromChild[1], said.data(), said.size());
            _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
        }
        close(fromChild[1]);
        WaitUntil(demo,
                  "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'"
                  " AND query LIKE 'SELECT pedidos.store_orders(%'",
                  "1");

        if (killServer) {
            PostgresServer::Shared().KillNow();
            std::string said;
            char buffer[512];
            for (ssize_t n; (n = read(fromChild[0], buffer, sizeof buffer)) > 0;) {
                said.append(buffer, static_cast<size_t>(n));
            }
            // What the operator reads: the connection was lost, and nothing was kept.
            EXPECT_THAT(said, HasSubstr("Se perdió la conexión con el almacén de pedidos"));
            EXPECT_THAT(said, HasSubstr("no quedó guardado nada"));
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            blocker.reset();
            PostgresServer::Shared().Start();
        } else {
            ASSERT_EQ(kill(child, SIGKILL), 0);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            blocker.reset();  // the server's session of the dead client then ends
            WaitUntil(demo,
                      "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                      " AND pid <> pg_backend_pid()",
                      "0");
        }
        close(fromChild[0]);
        ExpectNoneStored(demo);

        // Nothing half-written stands in the way of the same submission.
        auto store = demo.Open();
        auto outcomes = OrderIntake(*store).Submit(demo.DemoAccount(), s.headers, s.lines, {});
        EXPECT_EQ(outcomes.back().status, OutcomeStatus::Accepted);
        EXPECT_EQ(outcomes.back().orderNumber, kOrders);
        ExpectAllStored(demo);
    }
}

TEST(PostgresKill, ASubmissionAnsweredBeforeTheServerDiesStaysWhole) {
    DemoStore demo(StoreKind::Postgres);
    Submission s = ValidOrders();
    {
        auto store = demo.Open();
        OrderIntake(*store).Submit(demo.DemoAccount(), s.headers, s.lines, {});
    }
    PostgresServer::Shared().KillNow();
    PostgresServer::Shared().Start();
    ExpectAllStored(demo);
}

}  // namespace
}  // namespace order_service
