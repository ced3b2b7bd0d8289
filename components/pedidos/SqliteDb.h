#pragma once
// A thin owner of one SQLite connection, its prepared statements and its transactions.
// Every failure raises an Exception whose message names the store file and carries SQLite's
// own text, so the operator can tell a locked, read-only or damaged store apart.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace order_service {

class SqliteDb {
  public:
    // A prepared statement. Parameters are bound by position (from 1) and never spliced into
    // the SQL text, so no value typed by an operator can change what a statement does.
    class Statement {
      public:
        Statement(SqliteDb& db, const char* sql);
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        Statement(Statement&& other) noexcept;
        ~Statement();

        Statement& Bind(int index, int64_t value);
        Statement& Bind(int index, double value);
        Statement& Bind(int index, std::string_view text);
        // Binds text that SQLite reads where it is, without a copy: it must stay as it is
        // until the statement is bound there again or reset.
        Statement& BindInPlace(int index, std::string_view text);
        Statement& Bind(int index, const std::optional<int64_t>& value);
        Statement& BindNull(int index);

        // True while a row is available; false once the statement is done.
        bool Step();
        // Runs a statement that returns no rows, then readies it for the next use.
        void Run();
        // The same, keeping the bindings (SQLite holds copies of bound text): for a statement
        // run many times in a row, which binds only the parameters that change.
        void RunKeepingBindings();
        // Clears the bindings and rewinds, for the next use of the same statement.
        void Reset();

        // The columns of the rows a statement returns.
        int ColumnCount() const;
        bool IsNull(int column) const;
        int64_t Int(int column) const;
        double Real(int column) const;
        std::string Text(int column) const;
        std::optional<int64_t> OptionalInt(int column) const;

      private:
        void Check(int rc) const;

        SqliteDb* db_;
        sqlite3_stmt* stmt_ = nullptr;
    };

    // Commits when Commit() is called; rolls back if it is destroyed first (an error path).
    class Transaction {
      public:
        // IMMEDIATE takes the write lock at once, so what is read inside the transaction
        // cannot be changed by another process before the transaction writes.
        explicit Transaction(SqliteDb& db);
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        ~Transaction();
        void Commit();

      private:
        SqliteDb& db_;
        bool open_ = true;
    };

    // Opens the database file, creating it when `create` is true. Raises an Exception naming
    // the file when it cannot be opened, is not a database or is locked past the wait.
    SqliteDb(const std::string& path, bool create);
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    ~SqliteDb();

    // Runs one or more statements without parameters (schema, pragmas).
    void Exec(const char* sql);
    Statement Prepare(const char* sql) { return Statement(*this, sql); }
    int64_t LastInsertRowId() const;
    // The same value as "PRAGMA user_version"; the schema's version number.
    int64_t UserVersion();

    const std::string& Path() const { return path_; }
    // The raw connection, for SQLite's own hooks.
    sqlite3* Handle() const { return db_; }

    // Raises the Exception for a failed SQLite result code on this connection.
    [[noreturn]] void Fail(int rc) const;

  private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

}  // namespace order_service
