#include "components/pedidos/SqliteOrderStore.h"

#include "components/pedidos/DemoSeed.h"
#include "components/pedidos/PasswordHash.h"
#include "components/pedidos/SqliteSchema.h"
#include "components/pedidos/SqliteStoreFile.h"
#include "components/pedidos/StoreRows.h"

namespace order_service {

namespace {

// References looked up by one step of one statement: each step costs about as much as a few
// lookups, so a submission's thousands of references take a few hundred steps, not thousands.
constexpr int kReferencesPerLookup = 64;

std::string FindOrdersSql() {
    std::string sql =
        "SELECT reference, number FROM orders WHERE company_id = ?1 AND reference IN (?2";
    for (int i = 3; i < 2 + kReferencesPerLookup; ++i) {
        sql += ", ?" + std::to_string(i);
    }
    return sql + ")";
}

}  // namespace

// Statements used once per order or line, prepared once per store.
struct SqliteOrderStore::Statements {
    explicit Statements(SqliteDb& db)
        : findOrders(db, FindOrdersSql().c_str()),
          nextNumber(db, "SELECT next_order_number FROM companies WHERE id = ?1"),
          setNextNumber(db, "UPDATE companies SET next_order_number = ?2 WHERE id = ?1"),
          insertOrder(db,
                      "INSERT INTO orders (company_id, number, reference, customer_id, order_date,"
                      " voucher_book_id, price_list_id, sale_condition, notes, total, user_id,"
                      " client_app) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"),
          insertLine(db,
                     "INSERT INTO order_lines (order_id, line_number, article_id, quantity,"
                     " unit_price, discount, amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
          addBalance(db, "UPDATE customers SET balance = balance + ?2 WHERE id = ?1") {}

    SqliteDb::Statement findOrders;
    SqliteDb::Statement nextNumber;
    SqliteDb::Statement setNextNumber;
    SqliteDb::Statement insertOrder;
    SqliteDb::Statement insertLine;
    SqliteDb::Statement addBalance;
};

SqliteOrderStore::SqliteOrderStore(const ServiceSettings& settings)
    : db_(SqliteStoreFile::Prepare(settings.StorePath, true), true) {
    // WAL with FULL synchronisation: a commit is on disk when it returns, and an interrupted
    // transaction is simply absent after a crash.
    db_.Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
    Initialise(settings);
    statements_ = std::make_unique<Statements>(db_);
}

SqliteOrderStore::~SqliteOrderStore() = default;

void SqliteOrderStore::Initialise(const ServiceSettings& settings) {
    // A new store gets the demo company, so the window's default login works at once; an
    // older one is brought up to date as it is.
    SqliteSchema::CreateOrUpgrade(
        db_, [&] { DemoSeed::Write(db_, PasswordHash::Create(settings.DemoPassword)); });
}

std::optional<Account> SqliteOrderStore::Authenticate(std::string_view company,
                                                      std::string_view user,
                                                      std::string_view password) {
    SqliteDb::Statement st(db_,
                           "SELECT c.id, c.name, u.id, u.name, u.password_hash"
                           " FROM companies c JOIN users u ON u.company_id = c.id"
                           " WHERE c.name = ?1 AND u.name = ?2"
                           " AND c.disabled = 0 AND u.disabled = 0");
    st.Bind(1, StoreRows::TrimBlanks(company)).Bind(2, StoreRows::TrimBlanks(user));
    if (!st.Step() || !PasswordHash::Verify(st.Text(4), password)) {
        return std::nullopt;
    }
    return Account{st.Int(0), st.Text(1), st.Int(2), st.Text(3)};
}

namespace {

class SqliteSubmission : public OrderStore::Submission {
  public:
    explicit SqliteSubmission(SqliteDb& db) : transaction_(db) {}
    void Commit() override { transaction_.Commit(); }

  private:
    SqliteDb::Transaction transaction_;
};

}  // namespace

std::unique_ptr<OrderStore::Submission> SqliteOrderStore::BeginSubmission(int64_t) {
    // The write lock of the whole file, taken at once: one submission at a time, from any
    // process.
    return std::make_unique<SqliteSubmission>(db_);
}

Catalogue SqliteOrderStore::LoadCatalogue(int64_t companyId) {
    return StoreRows::ReadCatalogue(db_, companyId);
}

std::unordered_map<std::string, int64_t> SqliteOrderStore::FindOrderNumbers(
    int64_t companyId, const std::vector<std::string>& referenceKeys) {
    std::unordered_map<std::string, int64_t> numbers;
    SqliteDb::Statement& st = statements_->findOrders;
    for (size_t first = 0; first < referenceKeys.size(); first += kReferencesPerLookup) {
        st.Bind(1, companyId);
        for (size_t i = 0; i < kReferencesPerLookup; ++i) {
            // Null matches no reference: it fills the places of the last, shorter batch. Every
            // place is bound again before each step, so the keys bound where they lie are never
            // read once this returns.
            int place = static_cast<int>(i) + 2;
            if (first + i < referenceKeys.size()) {
                st.BindInPlace(place, referenceKeys[first + i]);
            } else {
                st.BindNull(place);
            }
        }
        // The stored reference equals its key but for case, which is how it was found.
        while (st.Step()) {
            numbers.emplace(Catalogue::CodeKey(st.Text(0)), st.Int(1));
        }
        st.Reset();
    }
    return numbers;
}

int64_t SqliteOrderStore::NextOrderNumber(int64_t companyId) {
    SqliteDb::Statement& st = statements_->nextNumber;
    st.Bind(1, companyId);
    int64_t next = st.Step() ? st.Int(0) : 1;
    st.Reset();
    return next;
}

void SqliteOrderStore::SetNextOrderNumber(int64_t companyId, int64_t next) {
    statements_->setNextNumber.Bind(1, companyId).Bind(2, next).Run();
}

void SqliteOrderStore::InsertOrders(const Account& account,
                                    const std::vector<NumberedOrder>& orders,
                                    std::string_view clientApp, std::string_view defaultDate) {
    SqliteDb::Statement& st = statements_->insertOrder;
    SqliteDb::Statement& line = statements_->insertLine;
    // Text is bound where it lies, so the statements let go of it however this ends.
    struct Unbind {
        SqliteDb::Statement& order;
        SqliteDb::Statement& line;
        ~Unbind() {
            order.Reset();
            line.Reset();
        }
    } unbind{st, line};
    // What every order of the submission shares is bound once; each run binds the rest again.
    st.Bind(1, account.companyId).Bind(11, account.userId).BindInPlace(12, clientApp);
    std::string reference;
    std::string date;
    for (const NumberedOrder& numbered : orders) {
        const PricedOrder& order = *numbered.order;
        const OrderHeader& header = *order.header;
        reference = StoreRows::TrimBlanks(header.reference);
        date = header.date ? StoreRows::DateText(*header.date) : std::string(defaultDate);
        st.Bind(2, numbered.number)
            .BindInPlace(3, reference)
            .Bind(4, order.customer->id)
            .BindInPlace(5, date)
            .Bind(6, order.voucherBook->id)
            .Bind(7, order.priceList->id);
        if (header.saleCondition) {
            st.Bind(8, static_cast<int64_t>(*header.saleCondition));
        } else {
            st.BindNull(8);
        }
        st.BindInPlace(9, header.notes).Bind(10, order.total);
        st.RunKeepingBindings();
        int64_t orderId = db_.LastInsertRowId();

        for (const PricedLine& l : order.lines) {
            line.Bind(1, orderId)
                .Bind(2, static_cast<int64_t>(l.lineNumber))
                .Bind(3, l.article->id)
                .Bind(4, l.quantity)
                .Bind(5, l.unitPrice)
                .Bind(6, l.discount)
                .Bind(7, l.amount)
                .RunKeepingBindings();
        }
    }
}

void SqliteOrderStore::AddToBalance(int64_t customerId, Money amount) {
    statements_->addBalance.Bind(1, customerId).Bind(2, amount).Run();
}

}  // namespace order_service
