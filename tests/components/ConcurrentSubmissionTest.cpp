// Many desktops at once on one store: 8 client processes, each with its own service session,
// send 100 submissions of 5 orders. Three customers sit near their credit limits, every
// submission repeats a reference the other clients send too, and some repeat the client's
// own. Afterwards the store must read as if the 800 submissions had run one after another.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "DemoStore.h"
#include "components/pedidos/ServiceSession.h"

namespace order_service {
namespace {

constexpr int kClients = 8;
constexpr int kSubmissions = 100;
constexpr int kOrdersEach = 5;
constexpr Money kOrderTotal = 310 * kMoneyUnit;  // one A300 on list 1
// Each limited customer has room for this many orders, far fewer than the clients send it.
constexpr int kRoom = 150;
const char* const kLimited[] = {"L1", "L2", "L3"};

struct Answer {
    int client = 0;
    int submission = 0;
    std::string reference;
    std::string customer;
    OutcomeStatus status = OutcomeStatus::Rejected;
    int64_t number = 0;
};

std::string Reference(int client, int submission, int order) {
    return "K" + std::to_string(client) + "-" + std::to_string(submission) + "-" +
           std::to_string(order);
}

// Order 4 of every submission carries a reference all clients share; every tenth submission
// sends the client's own order 3 of the submission before again.
void Orders(int client, int submission, std::vector<OrderHeader>& headers,
            std::vector<OrderLine>& lines, std::vector<std::string>& customers) {
    for (int j = 0; j < kOrdersEach; ++j) {
        OrderHeader h;
        h.key = j + 1;
        h.customer = j < 3 ? kLimited[(client + submission + j) % 3] : "C004";
        h.reference = j == 4                           ? "COMUN-" + std::to_string(submission)
                      : j == 3 && submission % 10 == 9 ? Reference(client, submission - 1, 3)
                                                       : Reference(client, submission, j);
        h.voucherBook = 1;
        h.priceList = 1;
        OrderLine l;
        l.key = j + 1;
        l.article = "A300";
        l.quantity = 1;
        headers.push_back(h);
        lines.push_back(l);
        customers.push_back(h.customer);
    }
}

// A client process: logs in as the window would and writes one line per answer row.
[[noreturn]] void RunClient(int client, const std::string& outPath) {
    std::ofstream out(outPath);
    try {
        ServiceSession session;
        session.SetCompanyName("ZEMRA");
        session.SetUserName("Supervisor");
        session.SetPassword("");
        if (!session.Login("", "")) {
            out << "login refused\n";
            _exit(3);
        }
        for (int i = 0; i < kSubmissions; ++i) {
            std::vector<OrderHeader> headers;
            std::vector<OrderLine> lines;
            std::vector<std::string> customers;
            Orders(client, i, headers, lines, customers);
            std::vector<OrderOutcome> outcomes = session.Submit(headers, lines, {}, true);
            for (size_t j = 0; j < outcomes.size(); ++j) {
                out << i << '\t' << outcomes[j].reference << '\t' << customers.at(j) << '\t'
                    << static_cast<int>(outcomes[j].status) << '\t'
                    << outcomes[j].orderNumber.value_or(0) << '\n';
            }
        }
    } catch (const std::exception& e) {
        out << "error: " << e.what() << "\n";
        _exit(2);
    }
    out.close();
    _exit(out ? 0 : 4);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        parts.push_back(part);
    }
    return parts;
}

class ConcurrentSubmissionTest : public ::testing::TestWithParam<StoreKind> {
  protected:
    DemoStore demo_{GetParam()};
    TempFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(Stores, ConcurrentSubmissionTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), StoreKindName);

TEST_P(ConcurrentSubmissionTest, ManyClientsAtOnceReadAsIfOneAfterAnother) {
    for (const char* code : kLimited) {
        demo_.Exec(std::string("INSERT INTO customers (company_id, code, name, credit_limit,"
                               " balance, disabled) SELECT id, '") +
                   code + "', 'Cerca del límite', " + std::to_string(kRoom * kOrderTotal) +
                   ", 0, false FROM companies");
    }
    setenv("PEDIDOS_SERVICE_STORE", demo_.Path().c_str(), 1);
    setenv("PEDIDOS_DEMO_PASSWORD", "", 1);
    setenv("XDG_CONFIG_HOME", folder_.Path().c_str(), 1);

    std::vector<pid_t> children;
    for (int c = 0; c < kClients; ++c) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RunClient(c, folder_.File("client" + std::to_string(c)));
        }
        children.push_back(pid);
    }
    for (int c = 0; c < kClients; ++c) {
        int status = 0;
        ASSERT_EQ(waitpid(children[c], &status, 0), children[c]);
        // A failed client's last line says why.
        std::ifstream in(folder_.File("client" + std::to_string(c)));
        std::string last;
        for (std::string line; std::getline(in, line);) {
            last = line;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "client " << c << ": " << last;
    }
    unsetenv("PEDIDOS_SERVICE_STORE");

    std::vector<Answer> answers;
    for (int c = 0; c < kClients; ++c) {
        std::ifstream in(folder_.File("client" + std::to_string(c)));
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f = Split(line, '\t');
            ASSERT_EQ(f.size(), 5u) << line;
            answers.push_back({c, std::stoi(f[0]), f[1], f[2],
                               static_cast<OutcomeStatus>(std::stoi(f[3])), std::stoll(f[4])});
        }
    }
    ASSERT_EQ(answers.size(), size_t{kClients} * kSubmissions * kOrdersEach);

    // What the store holds: number -> reference and customer.
    std::map<int64_t, std::pair<std::string, std::string>> stored;
    std::map<std::string, int64_t> storedByReference;
    for (const std::string& row :
         Split(demo_.Query("SELECT group_concat(o.number || ':' || o.reference || ':' || c.code,"
                           " ',') FROM orders o JOIN customers c ON c.id = o.customer_id"),
               ',')) {
        std::vector<std::string> f = Split(row, ':');
        ASSERT_EQ(f.size(), 3u) << row;
        EXPECT_TRUE(stored.emplace(std::stoll(f[0]), std::make_pair(f[1], f[2])).second) << row;
        EXPECT_TRUE(storedByReference.emplace(f[1], std::stoll(f[0])).second)
            << "reference stored twice: " << f[1];
    }

    std::map<OutcomeStatus, int> counts;
    std::map<int64_t, std::string> acceptedNumbers;
    std::map<std::string, int> acceptedByCustomer;
    std::map<int, int64_t> lastNumberOfClient;
    for (const Answer& a : answers) {
        ++counts[a.status];
        if (a.status == OutcomeStatus::Accepted) {
            EXPECT_TRUE(acceptedNumbers.emplace(a.number, a.reference).second)
                << "number given twice: " << a.number;
            ++acceptedByCustomer[a.customer];
            // A client's submissions run one after another, so its numbers only grow.
            EXPECT_GT(a.number, lastNumberOfClient[a.client]) << a.reference;
            lastNumberOfClient[a.client] = a.number;
            ASSERT_TRUE(stored.count(a.number)) << "answered but not stored: " << a.reference;
            EXPECT_EQ(stored[a.number].first, a.reference);
            EXPECT_EQ(stored[a.number].second, a.customer);
        } else if (a.status == OutcomeStatus::AlreadyEntered) {
            ASSERT_TRUE(storedByReference.count(a.reference)) << a.reference;
            EXPECT_EQ(a.number, storedByReference[a.reference]) << a.reference;
        } else {
            EXPECT_EQ(a.status, OutcomeStatus::Rejected);
            EXPECT_NE(a.customer, "C004") << "only the credit limit refuses an order here";
        }
    }
    // Nothing stored that was not answered Accepted, nothing lost, nothing doubled.
    EXPECT_EQ(acceptedNumbers.size(), stored.size());
    EXPECT_EQ(demo_.Query("SELECT count(*) FROM order_lines"), std::to_string(stored.size()));
    // Numbers run 1, 2, 3... with no gap and no repeat.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.begin()->first, 1);
    EXPECT_EQ(stored.rbegin()->first, static_cast<int64_t>(stored.size()));
    EXPECT_EQ(demo_.Query("SELECT next_order_number FROM companies"),
              std::to_string(stored.size() + 1));

    // Each shared reference went in once; the other clients were told its number.
    for (int i = 0; i < kSubmissions; ++i) {
        EXPECT_TRUE(storedByReference.count("COMUN-" + std::to_string(i))) << i;
    }
    // Exactly the room each limited customer had was used, never more.
    for (const char* code : kLimited) {
        EXPECT_EQ(acceptedByCustomer[code], kRoom) << code;
        EXPECT_EQ(
            demo_.Query(std::string("SELECT balance FROM customers WHERE code = '") + code + "'"),
            std::to_string(kRoom * kOrderTotal))
            << code;
    }
    std::cout << "[ counts   ] " << kClients << " clients x " << kSubmissions << " submissions x "
              << kOrdersEach << " orders: " << counts[OutcomeStatus::Accepted] << " accepted, "
              << counts[OutcomeStatus::AlreadyEntered] << " already entered, "
              << counts[OutcomeStatus::Rejected] << " refused for credit; " << stored.size()
              << " stored, numbers 1.." << stored.size() << "\n";
}

}  // namespace
}  // namespace order_service
