#include "components/pedidos/OrderStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/Exception.h"
#include "components/pedidos/DemoSeed.h"
#include "components/pedidos/PasswordHash.h"

namespace order_service {

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE companies (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    next_order_number INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    company_id INTEGER NOT NULL REFERENCES companies(id),
    name TEXT NOT NULL COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    UNIQUE (company_id, name)
);
CREATE TABLE customers (
    id INTEGER PRIMARY KEY,
    company_id INTEGER NOT NULL REFERENCES companies(id),
    code TEXT NOT NULL COLLATE NOCASE,
    name TEXT NOT NULL,
    credit_limit INTEGER,
    balance INTEGER NOT NULL DEFAULT 0,
    disabled INTEGER NOT NULL DEFAULT 0,
    UNIQUE (company_id, code)
);
CREATE TABLE voucher_books (
    id INTEGER PRIMARY KEY,
    company_id INTEGER NOT NULL REFERENCES companies(id),
    code INTEGER NOT NULL,
    description TEXT NOT NULL,
    kind TEXT NOT NULL,
    UNIQUE (company_id, code)
);
CREATE TABLE price_lists (
    id INTEGER PRIMARY KEY,
    company_id INTEGER NOT NULL REFERENCES companies(id),
    code INTEGER NOT NULL,
    description TEXT NOT NULL,
    enabled INTEGER NOT NULL,
    UNIQUE (company_id, code)
);
CREATE TABLE articles (
    id INTEGER PRIMARY KEY,
    company_id INTEGER NOT NULL REFERENCES companies(id),
    code TEXT NOT NULL COLLATE NOCASE,
    description TEXT NOT NULL,
    price INTEGER NOT NULL,
    UNIQUE (company_id, code)
);
CREATE TABLE price_list_items (
    price_list_id INTEGER NOT NULL REFERENCES price_lists(id),
    article_id INTEGER NOT NULL REFERENCES articles(id),
    price INTEGER NOT NULL,
    PRIMARY KEY (price_list_id, article_id)
);
CREATE TABLE orders (
    id INTEGER PRIMARY KEY,
    company_id INTEGER NOT NULL REFERENCES companies(id),
    number INTEGER NOT NULL,
    reference TEXT NOT NULL COLLATE NOCASE,
    customer_id INTEGER NOT NULL REFERENCES customers(id),
    order_date TEXT NOT NULL,
    voucher_book_id INTEGER NOT NULL REFERENCES voucher_books(id),
    price_list_id INTEGER NOT NULL REFERENCES price_lists(id),
    sale_condition INTEGER,
    notes TEXT NOT NULL,
    total INTEGER NOT NULL,
    user_id INTEGER NOT NULL REFERENCES users(id),
    client_app TEXT NOT NULL,
    entered_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE (company_id, reference),
    UNIQUE (company_id, number)
);
CREATE TABLE order_lines (
    order_id INTEGER NOT NULL REFERENCES orders(id),
    line_number INTEGER NOT NULL,
    article_id INTEGER NOT NULL REFERENCES articles(id),
    quantity REAL NOT NULL,
    unit_price INTEGER NOT NULL,
    discount REAL NOT NULL,
    amount INTEGER NOT NULL,
    PRIMARY KEY (order_id, line_number)
) WITHOUT ROWID;
)sql";

// Makes each missing folder of `path` private to the user (the store holds password hashes
// and customer data), as the XDG rules ask for data folders.
const std::string& PrepareFolder(const std::string& path) {
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        std::string folder = path.substr(0, pos);
        if (mkdir(folder.c_str(), 0700) == 0) {
            continue;
        }
        int error = errno;
        struct stat st {};
        if (error == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            continue;
        }
        throw Exception("No se puede crear la carpeta del almacén de pedidos '" + folder +
                        "': " + std::strerror(error == EEXIST ? ENOTDIR : error));
    }
    return path;
}

// An automation date as the store keeps it, "yyyy-mm-dd"; the time of day is dropped.
std::string DateText(double date) {
    using namespace std::chrono;
    sys_days day = sys_days(year{1899} / December / 30) + days(static_cast<int>(std::floor(date)));
    year_month_day ymd(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

std::string LocalToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string TrimBlanks(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace

// Statements used once per order or line, prepared once per store.
struct OrderStore::Statements {
    explicit Statements(SqliteDb& db)
        : findOrder(db, "SELECT number FROM orders WHERE company_id = ?1 AND reference = ?2"),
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

    SqliteDb::Statement findOrder;
    SqliteDb::Statement nextNumber;
    SqliteDb::Statement setNextNumber;
    SqliteDb::Statement insertOrder;
    SqliteDb::Statement insertLine;
    SqliteDb::Statement addBalance;
};

OrderStore::OrderStore(const ServiceSettings& settings)
    : db_(PrepareFolder(settings.StorePath), true) {
    // WAL with FULL synchronisation: a commit is on disk when it returns, and an interrupted
    // transaction is simply absent after a crash.
    db_.Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
    Initialise(settings);
    statements_ = std::make_unique<Statements>(db_);
}

OrderStore::~OrderStore() = default;

void OrderStore::Initialise(const ServiceSettings& settings) {
    if (db_.UserVersion() == kSchemaVersion) {
        return;
    }
    // Two processes may meet a new store at once: the write lock makes one of them create it
    // and the other find it made.
    SqliteDb::Transaction transaction(db_);
    int64_t version = db_.UserVersion();
    if (version == kSchemaVersion) {
        return;
    }
    if (version > kSchemaVersion) {
        throw Exception("El almacén de pedidos '" + db_.Path() +
                        "' es de una versión más nueva del servicio (versión " +
                        std::to_string(version) + ")");
    }
    SqliteDb::Statement tables(db_, "SELECT count(*) FROM sqlite_schema");
    if (tables.Step() && tables.Int(0) != 0) {
        throw Exception("El archivo '" + db_.Path() +
                        "' es una base de datos, pero no un almacén de pedidos");
    }
    db_.Exec(kSchema);
    DemoSeed::Write(db_, PasswordHash::Create(settings.DemoPassword));
    db_.Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    transaction.Commit();
}

std::optional<Account> OrderStore::Authenticate(std::string_view company, std::string_view user,
                                                std::string_view password) {
    SqliteDb::Statement st(db_,
                           "SELECT c.id, c.name, u.id, u.name, u.password_hash"
                           " FROM companies c JOIN users u ON u.company_id = c.id"
                           " WHERE c.name = ?1 AND u.name = ?2");
    st.Bind(1, TrimBlanks(company)).Bind(2, TrimBlanks(user));
    if (!st.Step() || !PasswordHash::Verify(st.Text(4), password)) {
        return std::nullopt;
    }
    return Account{st.Int(0), st.Text(1), st.Int(2), st.Text(3)};
}

Catalogue OrderStore::LoadCatalogue(int64_t companyId) {
    Catalogue catalogue;
    SqliteDb::Statement customers(db_,
                                  "SELECT id, code, name, credit_limit, balance, disabled"
                                  " FROM customers WHERE company_id = ?1");
    customers.Bind(1, companyId);
    while (customers.Step()) {
        catalogue.Add(Customer{customers.Int(0), customers.Text(1), customers.Text(2),
                               customers.OptionalInt(3), customers.Int(4), customers.Int(5) != 0});
    }
    SqliteDb::Statement books(
        db_, "SELECT id, code, description, kind FROM voucher_books WHERE company_id = ?1");
    books.Bind(1, companyId);
    while (books.Step()) {
        catalogue.Add(VoucherBook{books.Int(0), static_cast<int32_t>(books.Int(1)), books.Text(2),
                                  books.Text(3) == DemoSeed::kOrderVoucherKind});
    }
    SqliteDb::Statement lists(
        db_, "SELECT id, code, description, enabled FROM price_lists WHERE company_id = ?1");
    lists.Bind(1, companyId);
    while (lists.Step()) {
        catalogue.Add(PriceList{lists.Int(0),
                                static_cast<int32_t>(lists.Int(1)),
                                lists.Text(2),
                                lists.Int(3) != 0,
                                {}});
    }
    SqliteDb::Statement articles(
        db_, "SELECT id, code, description, price FROM articles WHERE company_id = ?1");
    articles.Bind(1, companyId);
    while (articles.Step()) {
        catalogue.Add(
            Article{articles.Int(0), articles.Text(1), articles.Text(2), articles.Int(3)});
    }
    SqliteDb::Statement prices(
        db_,
        "SELECT i.price_list_id, i.article_id, i.price"
        " FROM price_list_items i JOIN price_lists l ON l.id = i.price_list_id"
        " WHERE l.company_id = ?1");
    prices.Bind(1, companyId);
    while (prices.Step()) {
        catalogue.AddListPrice(prices.Int(0), prices.Int(1), prices.Int(2));
    }
    return catalogue;
}

std::optional<int64_t> OrderStore::FindOrderNumber(int64_t companyId, std::string_view reference) {
    SqliteDb::Statement& st = statements_->findOrder;
    st.Bind(1, companyId).Bind(2, TrimBlanks(reference));
    std::optional<int64_t> number;
    if (st.Step()) {
        number = st.Int(0);
    }
    st.Reset();
    return number;
}

int64_t OrderStore::NextOrderNumber(int64_t companyId) {
    SqliteDb::Statement& st = statements_->nextNumber;
    st.Bind(1, companyId);
    int64_t next = st.Step() ? st.Int(0) : 1;
    st.Reset();
    return next;
}

void OrderStore::SetNextOrderNumber(int64_t companyId, int64_t next) {
    statements_->setNextNumber.Bind(1, companyId).Bind(2, next).Run();
}

std::string OrderStore::Today() {
    return LocalToday();
}

void OrderStore::InsertOrder(const Account& account, const PricedOrder& order, int64_t number,
                             std::string_view clientApp, std::string_view defaultDate) {
    const OrderHeader& header = *order.header;
    SqliteDb::Statement& st = statements_->insertOrder;
    st.Bind(1, account.companyId)
        .Bind(2, number)
        .Bind(3, TrimBlanks(header.reference))
        .Bind(4, order.customer->id)
        .Bind(5, header.date ? DateText(*header.date) : std::string(defaultDate))
        .Bind(6, order.voucherBook->id)
        .Bind(7, order.priceList->id);
    if (header.saleCondition) {
        st.Bind(8, static_cast<int64_t>(*header.saleCondition));
    } else {
        st.BindNull(8);
    }
    st.Bind(9, header.notes).Bind(10, order.total).Bind(11, account.userId).Bind(12, clientApp);
    st.Run();
    int64_t orderId = db_.LastInsertRowId();

    SqliteDb::Statement& line = statements_->insertLine;
    for (const PricedLine& l : order.lines) {
        line.Bind(1, orderId)
            .Bind(2, static_cast<int64_t>(l.lineNumber))
            .Bind(3, l.article->id)
            .Bind(4, l.quantity)
            .Bind(5, l.unitPrice)
            .Bind(6, l.discount)
            .Bind(7, l.amount)
            .Run();
    }
}

void OrderStore::AddToBalance(int64_t customerId, Money amount) {
    statements_->addBalance.Bind(1, customerId).Bind(2, amount).Run();
}

}  // namespace order_service
