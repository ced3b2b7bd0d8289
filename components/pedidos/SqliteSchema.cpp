/*
 * Creates the order store's tables in an empty SQLite file, or brings an older store up to this
 * build's version, and records that version in the file's user_version. CreateOrUpgrade first
 * checks the version without the write lock. It then checks again inside a transaction that holds
 * the lock, and either runs kSchema plus the optional seed or runs the kUpgrades steps from the
 * version found up to kVersion. Everything, including the new version number, commits together, or
 * is rolled back together when an Exception leaves the transaction.
 */
#include "components/pedidos/SqliteSchema.h"

#include <string>

#include "base/Exception.h"

namespace order_service {

namespace {

// The whole current schema, so a new store is made at kVersion directly and never runs the upgrade
// steps. Columns declared COLLATE NOCASE compare without regard to case, both in lookups and in
// their UNIQUE constraints.
constexpr const char* kSchema = R"sql(
CREATE TABLE companies (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    next_order_number INTEGER NOT NULL DEFAULT 1,
    disabled INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    company_id INTEGER NOT NULL REFERENCES companies(id),
    name TEXT NOT NULL COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    disabled INTEGER NOT NULL DEFAULT 0,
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

// Each step takes a store from the version before it to its own.
constexpr const char* kUpgrades[] = {
    nullptr,  // to version 1: the tables made anew
    "ALTER TABLE companies ADD COLUMN disabled INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE users ADD COLUMN disabled INTEGER NOT NULL DEFAULT 0;",
};
// Keeps one entry per version: raising kVersion without adding its step here does not compile.
static_assert(std::size(kUpgrades) == SqliteSchema::kVersion);

}  // namespace

int64_t SqliteSchema::Version(SqliteDb& db) {
    return db.UserVersion();
}

int64_t SqliteSchema::CreateOrUpgrade(SqliteDb& db, const std::function<void()>& seed) {
    // A first check that takes no write lock, so opening a store that is already current does not
    // need the lock.
    if (db.UserVersion() == kVersion) {
        return kVersion;
    }
    SqliteDb::Transaction transaction(db);
    // Read again under the lock: another process may have made or upgraded the store since the
    // check above, and then nothing is left to do.
    const int64_t found = db.UserVersion();
    if (found == kVersion) {
        return found;
    }
    // Throwing here leaves the transaction uncommitted, so it rolls back and the newer store is
    // left untouched.
    if (found > kVersion) {
        throw Exception("El almacén de pedidos '" + db.Path() +
                        "' es de una versión más nueva del servicio (versión " +
                        std::to_string(found) + ")");
    }
    if (found == 0) {
        // A file that was never given a user_version also reports 0, so a file that already holds
        // any tables, indexes or views is refused rather than mixed with these tables.
        SqliteDb::Statement tables(db, "SELECT count(*) FROM sqlite_schema");
        if (tables.Step() && tables.Int(0) != 0) {
            throw Exception("El archivo '" + db.Path() +
                            "' es una base de datos, pero no un almacén de pedidos");
        }
        db.Exec(kSchema);
        // The seed runs inside the same transaction, so a failing seed also undoes the tables.
        if (seed) {
            seed();
        }
    } else {
        // Step next is kUpgrades[next - 1]; from version 1 this runs only kUpgrades[1], which adds
        // the disabled columns. Index 0 is never reached, because found is at least 1 here.
        for (int64_t next = found + 1; next <= kVersion; ++next) {
            db.Exec(kUpgrades[next - 1]);
        }
    }
    db.Exec(("PRAGMA user_version = " + std::to_string(kVersion)).c_str());
    transaction.Commit();
    // The version before the change, e.g. 1 after an upgrade to 2, so the caller can tell what was
    // done.
    return found;
}

}  // namespace order_service
