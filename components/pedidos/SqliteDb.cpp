/*
 * Wraps one SQLite connection, with RAII statements and transactions, and turns failing result
 * codes into exceptions. A Statement prepares against a SqliteDb and reaches back to its handle
 * and path to report failures. A Transaction takes the write lock when it is made and rolls back
 * in its destructor unless Commit succeeded. Failures after opening become a StoreError: its
 * message carries the path, an operator's meaning and SQLite's generic text, and its detail
 * carries the connection's own message.
 */
#include "components/pedidos/SqliteDb.h"

#include <sqlite3.h>

#include <utility>

#include "base/Exception.h"
#include "components/pedidos/StoreError.h"

namespace order_service {

namespace {

// Long enough for another process's submission to finish; short enough that a store held by
// a hung process gives the operator an answer.
constexpr int kBusyTimeoutMs = 10000;

// What a failure means to an operator, by SQLite's primary result code.
const char* Meaning(int rc) {
    // Extended result codes are on, so the low byte is masked to reach the primary code;
    // SQLITE_BUSY_SNAPSHOT, for example, maps to SQLITE_BUSY's meaning.
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "otro programa lo tiene ocupado y no lo liberó a tiempo; vuelva a intentarlo";
        case SQLITE_FULL:
            return "no queda lugar en el disco";
        case SQLITE_READONLY:
            return "no se puede escribir en él";
        case SQLITE_IOERR:
            return "falló la lectura o la escritura del disco";
        case SQLITE_CORRUPT:
            return "el archivo está dañado";
        case SQLITE_NOTADB:
            return "el archivo no es una base de datos";
        case SQLITE_CANTOPEN:
            return "no se puede abrir el archivo";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "no hay permiso para la operación";
        case SQLITE_NOMEM:
            return "no hay memoria suficiente";
        case SQLITE_CONSTRAINT:
            return "el almacén rechazó datos que no cumplen sus reglas";
        default:
            return "el almacén no pudo completar la operación";
    }
}

// The message names the store and what happened, with SQLite's generic text for the code
// (never a statement's own words); `detail`, SQLite's full text, goes to the log.
StoreError StoreFailure(const std::string& path, int rc, std::string detail) {
    return StoreError("Error en el almacén de pedidos '" + path + "': " + Meaning(rc) + " (" +
                          sqlite3_errstr(rc) + ")",
                      std::move(detail));
}

}  // namespace

SqliteDb::SqliteDb(const std::string& path, bool create) : path_(path) {
    // Without `create`, a missing file fails with CANTOPEN instead of becoming an empty database.
    // With NOMUTEX, the connection must not be used from two threads at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails; that handle carries the detailed
        // text and must still be closed. This failure raises a plain Exception, not a StoreError.
        std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw Exception("No se puede abrir el almacén de pedidos '" + path + "': " + text);
    }
    sqlite3_extended_result_codes(db_, 1);
    // While another connection holds a lock, calls retry until the timeout before they answer
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

SqliteDb::~SqliteDb() {
    // close_v2 defers the real close while statements are still unfinalized, so the order in which
    // objects are destroyed does not leak the handle.
    sqlite3_close_v2(db_);
}

void SqliteDb::Fail(int rc) const {
    throw StoreFailure(path_, rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
}

void SqliteDb::Exec(const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // SQLite allocates the error buffer, so it is freed with sqlite3_free before the throw.
        std::string text = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw StoreFailure(path_, rc, text);
    }
}

int64_t SqliteDb::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

int64_t SqliteDb::UserVersion() {
    Statement st(*this, "PRAGMA user_version");
    // Returns 0 when no row comes back; a database whose version was never set also reads 0.
    return st.Step() ? st.Int(0) : 0;
}

SqliteDb::Statement::Statement(SqliteDb& db, const char* sql) : db_(&db) {
    int rc = sqlite3_prepare_v2(db.db_, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        db.Fail(rc);
    }
}

// The moved-from statement holds null, so its destructor's finalize does nothing.
SqliteDb::Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteDb::Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void SqliteDb::Statement::Check(int rc) const {
    if (rc != SQLITE_OK) {
        db_->Fail(rc);
    }
}

SqliteDb::Statement& SqliteDb::Statement::Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

SqliteDb::Statement& SqliteDb::Statement::Bind(int index, double value) {
    Check(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

SqliteDb::Statement& SqliteDb::Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end right after Bind.
    Check(
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteDb::Statement& SqliteDb::Statement::BindInPlace(int index, std::string_view text) {
    // With SQLITE_STATIC, SQLite reads the caller's bytes when the statement steps. They must stay
    // alive and unchanged until the bindings are cleared, replaced, or the statement is finalized.
    Check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
}

SqliteDb::Statement& SqliteDb::Statement::Bind(int index, const std::optional<int64_t>& value) {
    // An empty optional binds SQL NULL.
    return value ? Bind(index, *value) : BindNull(index);
}

SqliteDb::Statement& SqliteDb::Statement::BindNull(int index) {
    Check(sqlite3_bind_null(stmt_, index));
    return *this;
}

bool SqliteDb::Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The statement must be usable again after a failure (a constraint, a busy store), and
    // SQLite keeps the error text on the connection until the next call.
    std::string text = sqlite3_errmsg(db_->db_);
    sqlite3_reset(stmt_);
    throw StoreFailure(db_->path_, rc, text);
}

void SqliteDb::Statement::Run() {
    while (Step()) {
    }
    // Reset also clears the bindings, which releases any text bound in place.
    Reset();
}

void SqliteDb::Statement::RunKeepingBindings() {
    while (Step()) {
    }
    // Only reset: the bound values stay for the next run, so any text bound in place must remain
    // valid.
    sqlite3_reset(stmt_);
}

void SqliteDb::Statement::Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqliteDb::Statement::ColumnCount() const {
    return sqlite3_column_count(stmt_);
}

bool SqliteDb::Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int64_t SqliteDb::Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double SqliteDb::Statement::Real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string SqliteDb::Statement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (!text) {
        return {};
    }
    // The copy uses the byte count, so embedded NULs survive; a NULL cell reads as an empty
    // string.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<int64_t> SqliteDb::Statement::OptionalInt(int column) const {
    if (IsNull(column)) {
        return std::nullopt;
    }
    return Int(column);
}

SqliteDb::Transaction::Transaction(SqliteDb& db) : db_(db) {
    // IMMEDIATE takes the write lock at once, so a busy store is met here, within the busy
    // timeout, and not halfway through the work.
    db_.Exec("BEGIN IMMEDIATE");
}

SqliteDb::Transaction::~Transaction() {
    if (open_) {
        // Nothing of a failed transaction may stay; a rollback that fails itself leaves
        // SQLite to discard the journal when the connection closes.
        sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void SqliteDb::Transaction::Commit() {
    // When COMMIT throws, open_ stays true and the destructor rolls back.
    db_.Exec("COMMIT");
    open_ = false;
}

}  // namespace order_service
