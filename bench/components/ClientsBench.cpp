// Submissions per second when 1, 4 or 8 desktops send at once to one store: each client is
// a process with its own service session, logged in before the clock starts, and sends
// kPerClient submissions of 5 orders of 2 lines. SQLite lets one writer in at a time; on
// PostgreSQL the submissions of one company wait for one another on the company's row.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchStores.h"
#include "components/pedidos/ServiceSession.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace order_service;
using Clock = std::chrono::steady_clock;

constexpr int kPerClient = 50;
constexpr int kOrdersEach = 5;

// A client process: logs in, says so, waits for the start, then submits.
[[noreturn]] void RunClient(int client, int ready, int go) {
    try {
        ServiceSession session;
        session.SetCompanyName("ZEMRA");
        session.SetUserName("Supervisor");
        session.SetPassword("");
        if (!session.Login("", "") || write(ready, "r", 1) != 1) {
            _exit(3);
        }
        char c;
        while (read(go, &c, 1) > 0) {
        }
        for (int i = 0; i < kPerClient; ++i) {
            std::vector<OrderHeader> headers;
            std::vector<OrderLine> lines;
            for (int j = 1; j <= kOrdersEach; ++j) {
                OrderHeader h;
                h.key = j;
                // "client-submission-order": unique in each fresh store.
                h.reference =
                    std::to_string(client) + "-" + std::to_string(i) + "-" + std::to_string(j);
                h.customer = "C004";  // no credit limit: every order goes in
                h.voucherBook = 1;
                h.priceList = 1;
                headers.push_back(h);
                for (const char* article : {"A100", "B200"}) {
                    OrderLine l;
                    l.key = j;
                    l.article = article;
                    l.quantity = 1;
                    lines.push_back(l);
                }
            }
            for (const OrderOutcome& outcome : session.Submit(headers, lines, {}, true)) {
                if (outcome.status != OutcomeStatus::Accepted) {
                    _exit(4);
                }
            }
        }
    } catch (...) {
        _exit(2);
    }
    _exit(0);
}

// The seconds from the start until every client is done; negative when one failed.
double RunClients(int clients) {
    int ready[2];
    int go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) {
        return -1;
    }
    std::vector<pid_t> children;
    for (int c = 0; c < clients; ++c) {
        pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(go[1]);
            RunClient(c, ready[1], go[0]);
        }
        children.push_back(pid);
    }
    close(ready[1]);
    close(go[0]);
    char c;
    int loggedIn = 0;
    while (loggedIn < clients && read(ready[0], &c, 1) == 1) {
        ++loggedIn;
    }
    Clock::time_point start = Clock::now();
    close(go[1]);
    bool ok = loggedIn == clients;
    for (pid_t child : children) {
        int status = 0;
        ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             ok;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(ready[0]);
    return ok ? seconds : -1;
}

void BM_ConcurrentClients(benchmark::State& state) {
    BenchStores& stores = BenchStores::Of(static_cast<BenchStores::Kind>(state.range(0)));
    int clients = static_cast<int>(state.range(1));
    TempFolder config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    setenv("PEDIDOS_DEMO_PASSWORD", "", 1);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        setenv("PEDIDOS_SERVICE_STORE", stores.FreshCopy().c_str(), 1);
        double seconds = RunClients(clients);
        if (seconds < 0) {
            state.SkipWithError("a client failed");
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
    }
    state.SetLabel(stores.Name());
    if (runs) {
        state.counters["submissions_per_s"] = clients * kPerClient * runs / total;
    }
}
BENCHMARK(BM_ConcurrentClients)
    ->ArgNames({"store", "clients"})
    ->ArgsProduct({{BenchStores::Sqlite, BenchStores::Postgres}, {1, 4, 8}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
