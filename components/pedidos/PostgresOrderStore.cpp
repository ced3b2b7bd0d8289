/*
 * Keeps a company's orders in PostgreSQL over one connection at a time. The constructor only
 * checks the setting's form; Authenticate logs in as the user's own role and keeps that
 * connection, and Db() otherwise connects with the setting as it stands. Each connection is
 * refused unless its store is of this build's version. BeginSubmission opens a transaction, and
 * InsertOrders sends the whole batch as parallel arrays to one store function, which returns the
 * next order number. next_ holds what the server last returned and added_ what the batch summed,
 * so SetNextOrderNumber and AddToBalance only compare against them and write nothing.
 */
#include "components/pedidos/PostgresOrderStore.h"

#include <cmath>
#include <cstdio>

#include "base/Exception.h"
#include "components/pedidos/PostgresSchema.h"
#include "components/pedidos/StoreRows.h"

namespace order_service {

namespace {

// Each query takes the company id as ?1, and its truth values cross as 1 or 0.
const StoreRows::CatalogueQueries kCatalogueFunctions = {
    "SELECT id, code, name, credit_limit, balance, CASE WHEN disabled THEN 1 ELSE 0 END"
    " FROM pedidos.customers_of(?1)",
    "SELECT id, code, description, kind FROM pedidos.voucher_books_of(?1)",
    "SELECT id, code, description, CASE WHEN enabled THEN 1 ELSE 0 END"
    " FROM pedidos.price_lists_of(?1)",
    "SELECT id, code, description, price FROM pedidos.articles_of(?1)",
    "SELECT price_list_id, article_id, price FROM pedidos.list_prices_of(?1)",
};

// One array literal of PostgreSQL's text form, built an element at a time.
class ArrayText {
  public:
    // The text starts as the opening brace alone, which is how Separate knows no element came yet:
    // adding 3, then a null, then 5 gives {3,NULL,5}.
    ArrayText() : text_("{") {}

    void Add(int64_t value) {
        Separate();
        text_ += std::to_string(value);
    }
    void Add(const std::optional<int64_t>& value) {
        if (value) {
            Add(*value);
        } else {
            Separate();
            text_ += "NULL";
        }
    }
    void Add(double value) {
        Separate();
        // Non-finite values go as the words PostgreSQL reads for double precision; the others go
        // with 17 significant digits, enough to read back the same value.
        if (std::isnan(value)) {
            text_ += "NaN";
        } else if (std::isinf(value)) {
            text_ += value > 0 ? "Infinity" : "-Infinity";
        } else {
            char digits[32];
            std::snprintf(digits, sizeof digits, "%.17g", value);
            text_ += digits;
        }
    }
    // Every text quoted, its quotes and backslashes escaped.
    void Add(std::string_view text) {
        Separate();
        // A quoted element is always a text, so an empty text or the word NULL stays a text and is
        // not read as a null: a"b becomes "a\"b".
        text_ += '"';
        for (char c : text) {
            if (c == '"' || c == '\\') {
                text_ += '\\';
            }
            text_ += c;
        }
        text_ += '"';
    }

    // Appends a brace on each call, so each array is closed once, when it is bound.
    const std::string& Close() {
        text_ += '}';
        return text_;
    }

  private:
    void Separate() {
        if (text_.size() > 1) {
            text_ += ',';
        }
    }

    std::string text_;
};

class PostgresSubmission : public OrderStore::Submission {
  public:
    // transaction_ is made before the body runs, so begin_submission runs inside it. If the body
    // throws, the transaction is destroyed and rolls back.
    PostgresSubmission(PostgresDb& db, int64_t companyId, int64_t& next) : transaction_(db) {
        // The company's row holds its order counter; locking it first makes the company's
        // submissions wait for one another before any of them reads balances or references.
        auto st = db.Prepare("SELECT pedidos.begin_submission(?1)");
        st.Bind(1, companyId);
        st.Step();
        next = st.Int(0);
    }
    void Commit() override { transaction_.Commit(); }

  private:
    PostgresDb::Transaction transaction_;
};

}  // namespace

template <class Step>
auto PostgresOrderStore::OnLiveConnection(Step step) {
    PostgresDb& db = Db();
    // A connection found lost is reopened before the step; Reconnect does nothing on a live one.
    db.Reconnect();
    try {
        return step(db);
    } catch (const Exception&) {
        // A failure with the connection still up is the step's own and is not repeated. One that
        // lost the connection runs the step once more after reconnecting, and a second failure
        // reaches the caller.
        if (db.Connected()) {
            throw;
        }
    }
    db.Reconnect();
    return step(db);
}

PostgresOrderStore::PostgresOrderStore(const ServiceSettings& settings)
    : connection_(settings.StorePath) {
    // No connection is made until Db() or Authenticate needs one.
    PostgresDb::CheckConnection(connection_);
}

PostgresOrderStore::~PostgresOrderStore() = default;

PostgresDb& PostgresOrderStore::Db() {
    // The connection is kept only after its version passes, so a store that fails the check is
    // tried again on the next call.
    if (!db_) {
        auto db = std::make_unique<PostgresDb>(connection_);
        CheckVersion(*db);
        db_ = std::move(db);
    }
    return *db_;
}

void PostgresOrderStore::CheckVersion(PostgresDb& db) {
    // The store's version function marks a current store, and a schema_version table without it
    // counts as version 1; neither means version 0, an empty database.
    auto st = db.Prepare(
        "SELECT to_regprocedure('pedidos.store_version()') IS NOT NULL,"
        " to_regclass('schema_version') IS NOT NULL");
    st.Step();
    bool current = st.Int(0) != 0;
    bool older = st.Int(1) != 0;
    st.Reset();
    int64_t version = 0;
    if (current) {
        auto v = db.Prepare("SELECT pedidos.store_version()");
        version = v.Step() ? v.Int(0) : 0;
    } else if (older) {
        version = 1;
    }
    if (version == PostgresSchema::kVersion) {
        return;
    }
    if (version > PostgresSchema::kVersion) {
        throw Exception("El almacén de pedidos en " + db.Describe() +
                        " es de una versión más nueva del servicio (versión " +
                        std::to_string(version) + ")");
    }
    if (version != 0) {
        throw Exception("El almacén de pedidos en " + db.Describe() + " es de la versión " +
                        std::to_string(version) +
                        ": un administrador debe actualizarlo con pedidos-admin antes de usarlo");
    }
    throw Exception("En " + db.Describe() +
                    " no hay un almacén de pedidos: un administrador debe crearlo con "
                    "pedidos-admin");
}

std::optional<Account> PostgresOrderStore::Authenticate(std::string_view company,
                                                        std::string_view user,
                                                        std::string_view password) {
    // Whatever the outcome, the login before this one is over.
    db_.reset();
    std::string role = PostgresSchema::RoleOf(user);
    if (role.empty()) {
        return std::nullopt;
    }
    // A refused password gives null, the same answer as a missing role or no row from log_in, so
    // the caller cannot tell which was wrong.
    std::unique_ptr<PostgresDb> db = PostgresDb::LogIn(connection_, role, password);
    if (!db) {
        return std::nullopt;
    }
    CheckVersion(*db);
    auto st =
        db->Prepare("SELECT company_id, company_name, user_id, user_name FROM pedidos.log_in(?1)");
    st.Bind(1, company);
    if (!st.Step()) {
        return std::nullopt;
    }
    Account account{st.Int(0), st.Text(1), st.Int(2), st.Text(3)};
    st.Reset();
    // Db() uses this role's connection from now until the next Authenticate.
    db_ = std::move(db);
    return account;
}

std::unique_ptr<OrderStore::Submission> PostgresOrderStore::BeginSubmission(int64_t companyId) {
    // added_ starts empty for each submission, so AddToBalance sees only what this submission's
    // InsertOrders summed.
    added_.clear();
    return OnLiveConnection([&](PostgresDb& db) -> std::unique_ptr<Submission> {
        return std::make_unique<PostgresSubmission>(db, companyId, next_);
    });
}

Catalogue PostgresOrderStore::LoadCatalogue(int64_t companyId) {
    return StoreRows::ReadCatalogue(Db(), companyId, kCatalogueFunctions);
}

std::unordered_map<std::string, int64_t> PostgresOrderStore::FindOrderNumbers(
    int64_t companyId, const std::vector<std::string>& referenceKeys) {
    std::unordered_map<std::string, int64_t> numbers;
    // No keys means no query, and no connection is made for them.
    if (referenceKeys.empty()) {
        return numbers;
    }
    ArrayText keys;
    for (const std::string& key : referenceKeys) {
        keys.Add(key);
    }
    auto st = Db().Prepare(
        "SELECT reference_key, number FROM pedidos.order_numbers(?1, CAST(?2 AS text[]))");
    // All keys cross as one text[] parameter. A key returned twice keeps its first number, because
    // emplace does not overwrite.
    st.Bind(1, companyId).Bind(2, keys.Close());
    while (st.Step()) {
        numbers.emplace(st.Text(0), st.Int(1));
    }
    return numbers;
}

int64_t PostgresOrderStore::NextOrderNumber(int64_t companyId) {
    auto st = Db().Prepare("SELECT pedidos.begin_submission(?1)");
    st.Bind(1, companyId);
    st.Step();
    next_ = st.Int(0);
    return next_;
}

void PostgresOrderStore::SetNextOrderNumber(int64_t /*companyId*/, int64_t next) {
    // next_ is what begin_submission or store_orders last returned, so any other value means the
    // caller's count differs from the server's and is refused.
    if (next != next_) {
        throw Exception("El contador de pedidos de " + Db().Describe() + " quedó en " +
                        std::to_string(next_) + " y no en " + std::to_string(next) +
                        ": no se guardó nada");
    }
}

void PostgresOrderStore::InsertOrders(const Account& account,
                                      const std::vector<NumberedOrder>& orders,
                                      std::string_view clientApp, std::string_view defaultDate) {
    // An empty batch calls nothing and leaves next_ as begin_submission set it.
    if (orders.empty()) {
        return;
    }
    ArrayText numbers, references, customers, dates, books, lists, conditions, notes, totals;
    ArrayText positions, lineNumbers, articles, quantities, prices, discounts, amounts;
    // position is the order's 1-based place in the batch, and each line repeats it: orders of 2
    // and 1 lines give positions {1,1,2}, tying each line to its order.
    int64_t position = 0;
    for (const NumberedOrder& numbered : orders) {
        const PricedOrder& order = *numbered.order;
        const OrderHeader& header = *order.header;
        ++position;
        numbers.Add(numbered.number);
        references.Add(StoreRows::TrimBlanks(header.reference));
        customers.Add(order.customer->id);
        dates.Add(header.date ? StoreRows::DateText(*header.date) : std::string(defaultDate));
        books.Add(order.voucherBook->id);
        lists.Add(order.priceList->id);
        conditions.Add(header.saleCondition ? std::optional<int64_t>(*header.saleCondition)
                                            : std::nullopt);
        notes.Add(header.notes);
        totals.Add(order.total);
        // These per-customer sums are what AddToBalance later checks.
        added_[order.customer->id] += order.total;
        for (const PricedLine& l : order.lines) {
            positions.Add(position);
            lineNumbers.Add(int64_t{l.lineNumber});
            articles.Add(l.article->id);
            quantities.Add(l.quantity);
            prices.Add(l.unitPrice);
            discounts.Add(l.discount);
            amounts.Add(l.amount);
        }
    }
    auto st = Db().Prepare(
        "SELECT pedidos.store_orders(?1, ?2, ?3, CAST(?4 AS bigint[]), CAST(?5 AS text[]),"
        " CAST(?6 AS bigint[]), CAST(?7 AS date[]), CAST(?8 AS bigint[]), CAST(?9 AS bigint[]),"
        " CAST(?10 AS integer[]), CAST(?11 AS text[]), CAST(?12 AS bigint[]),"
        " CAST(?13 AS integer[]), CAST(?14 AS integer[]), CAST(?15 AS bigint[]),"
        " CAST(?16 AS double precision[]), CAST(?17 AS bigint[]),"
        " CAST(?18 AS double precision[]), CAST(?19 AS bigint[]))");
    st.Bind(1, account.companyId).Bind(2, account.userId).Bind(3, clientApp);
    st.Bind(4, numbers.Close()).Bind(5, references.Close()).Bind(6, customers.Close());
    st.Bind(7, dates.Close()).Bind(8, books.Close()).Bind(9, lists.Close());
    st.Bind(10, conditions.Close()).Bind(11, notes.Close()).Bind(12, totals.Close());
    st.Bind(13, positions.Close()).Bind(14, lineNumbers.Close()).Bind(15, articles.Close());
    st.Bind(16, quantities.Close()).Bind(17, prices.Close()).Bind(18, discounts.Close());
    st.Bind(19, amounts.Close());
    // store_orders returns the counter after the batch, kept for SetNextOrderNumber.
    st.Step();
    next_ = st.Int(0);
}

void PostgresOrderStore::AddToBalance(int64_t customerId, Money amount) {
    auto it = added_.find(customerId);
    // Nothing is written here: a customer not in this batch, or an amount other than its summed
    // totals, is refused.
    if (it == added_.end() || it->second != amount) {
        throw Exception("El saldo de un cliente en " + Db().Describe() +
                        " no creció en lo que suman sus pedidos: no se guardó nada");
    }
}

}  // namespace order_service
