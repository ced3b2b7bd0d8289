#pragma once
// A thin owner of one PostgreSQL connection (libpq), its statements, its transactions and
// COPY. It mirrors SqliteDb's shape, so the store code both share reads the same way;
// statements may write their parameters as "?1", "?2"..., which become libpq's "$1", "$2".
//
// Every failure raises an Exception that names the database, the server and the port and
// carries the server's own text, but never the connection string as given nor the password:
// whatever libpq found it in (the URI, PGPASSWORD, ~/.pgpass), it stays with libpq.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace order_service {

class PostgresDb {
  public:
    // A statement run with its parameters sent apart from the SQL text, so no value typed by
    // an operator can change what it does. It runs at the first Step or Run.
    class Statement {
      public:
        Statement(PostgresDb& db, const char* sql);
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        Statement(Statement&& other) noexcept;
        ~Statement();

        Statement& Bind(int index, int64_t value);
        Statement& Bind(int index, double value);
        Statement& Bind(int index, std::string_view text);
        Statement& Bind(int index, const std::optional<int64_t>& value);
        Statement& BindNull(int index);

        // True while a row is available; false once every row was read.
        bool Step();
        // Runs a statement that returns no rows, then readies it for the next use.
        void Run();
        // Clears the parameters and the rows read, for the next use of the same statement.
        void Reset();

        // The columns of the rows a statement returns.
        int ColumnCount() const;
        bool IsNull(int column) const;
        int64_t Int(int column) const;
        double Real(int column) const;
        std::string Text(int column) const;
        std::optional<int64_t> OptionalInt(int column) const;

      private:
        const char* Value(int column) const;

        PostgresDb* db_;
        std::string sql_;
        std::vector<std::optional<std::string>> params_;
        pg_result* result_ = nullptr;
        int row_ = -1;
    };

    // Commits when Commit() is called; rolls back if it is destroyed first (an error path).
    // A connection lost before the commit leaves nothing of the transaction: the server
    // rolls it back. Lost during the commit, it is all there or none of it is.
    class Transaction {
      public:
        explicit Transaction(PostgresDb& db);
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        ~Transaction();
        void Commit();

      private:
        PostgresDb& db_;
        bool open_ = true;
    };

    // Connects. Raises an Exception when the string is not one libpq reads (without
    // repeating it: it may hold a password), or when the server cannot be reached or refuses
    // the login; a server that does not answer is given up after a bounded wait.
    explicit PostgresDb(const std::string& connection);
    // Connects as `user` (a role name) with `password` in place of any user or password the
    // connection names; an empty password leaves it to libpq's own sources. None when the
    // server refused the password; raises the connection Exception for any other failure.
    static std::unique_ptr<PostgresDb> LogIn(const std::string& connection, std::string_view user,
                                             std::string_view password);
    // Raises the Exception of the constructor for a string libpq cannot read, without
    // connecting.
    static void CheckConnection(const std::string& connection);
    PostgresDb(const PostgresDb&) = delete;
    PostgresDb& operator=(const PostgresDb&) = delete;
    ~PostgresDb();

    // Runs one or more statements without parameters (schema, locks).
    void Exec(const char* sql);
    Statement Prepare(const char* sql) { return Statement(*this, sql); }
    // Runs "COPY ... FROM STDIN" and sends `rows` in COPY's text format (see CopyField).
    void Copy(const char* copySql, const std::string& rows);
    // Appends one field in COPY's text format: null as \N, and backslash, tab, newline and
    // carriage return escaped.
    static void CopyField(std::string& rows, std::string_view text);

    // A name or a text quoted for a statement that takes no parameters (CREATE ROLE...).
    std::string QuoteIdentifier(std::string_view name) const;
    std::string QuoteLiteral(std::string_view text) const;
    // What the server keeps for a role's password (SCRAM), made here so the password itself
    // never crosses to the server, nor into its statement log.
    std::string PasswordVerifier(std::string_view role, std::string_view password) const;

    // False once the connection was found lost.
    bool Connected() const;
    // Connects again when the connection was lost (a restarted server, a dropped network),
    // so a later call works once the server is back. Raises the connection Exception when
    // it still cannot connect.
    void Reconnect();

    // "la base de datos PostgreSQL 'x' (servidor h, puerto p)", for messages.
    const std::string& Describe() const { return describe_; }
    // The raw connection, for libpq's own calls.
    pg_conn* Handle() const { return conn_; }

    // Raises the Exception for a failed result (which it frees) on this connection.
    [[noreturn]] void Fail(pg_result* result, bool committing = false) const;

  private:
    PostgresDb(const std::string& connection, const char* user, const char* password,
               bool* refused = nullptr);
    std::string ServerText(const char* text) const;
    pg_result* Check(pg_result* result, int expected) const;

    pg_conn* conn_ = nullptr;
    std::string describe_;
    mutable bool lost_ = false;  // a failure showed the connection gone
};

}  // namespace order_service
