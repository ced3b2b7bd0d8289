#include "components/pedidos/PostgresDb.h"

#include <libpq-fe.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/Exception.h"
#include "components/pedidos/StoreError.h"

namespace order_service {

namespace {

// Defaults a setting may override (libpq lets later options win, and the setting comes
// last): a server that does not answer gives the operator an answer within this many
// seconds, and a connection that silently died is noticed instead of waited on forever.
const char* const kDefaultKeywords[] = {"connect_timeout", "application_name", "keepalives_idle",
                                        "keepalives_interval", "keepalives_count"};
const char* const kDefaultValues[] = {"10", "pedidos", "60", "10", "3"};

// Every number and date crosses as text in these forms, whatever the server's defaults.
constexpr const char* kSessionSettings =
    "SET client_encoding = 'UTF8'; SET DateStyle = 'ISO, YMD'; SET extra_float_digits = 3";

// libpq's texts end in a newline and may span lines; a message shows them on one line.
std::string OneLine(const char* text) {
    std::string line;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\n' || *p == '\r' || *p == '\t') {
            if (!line.empty() && line.back() != ' ') {
                line += ' ';
            }
        } else {
            line += *p;
        }
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

std::string DescribeConnection(PGconn* conn) {
    auto value = [](const char* text) { return std::string(text && *text ? text : "?"); };
    return "la base de datos PostgreSQL '" + value(PQdb(conn)) + "' (servidor " +
           value(PQhost(conn)) + ", puerto " + value(PQport(conn)) + ")";
}

// "?3" becomes "$3" outside quoted text, so one statement text serves both stores.
std::string PostgresPlaceholders(const char* sql) {
    std::string out(sql);
    char quote = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        char c = out[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?' && i + 1 < out.size() &&
                   std::isdigit(static_cast<unsigned char>(out[i + 1]))) {
            out[i] = '$';
        }
    }
    return out;
}

// What a statement's failure means to an operator, by its SQLSTATE.
std::string Meaning(std::string_view code) {
    if (code == "42501") {
        return "el usuario de la base de datos no tiene permiso para esta operación";
    }
    struct {
        std::string_view prefix;
        const char* meaning;
    } const kClasses[] = {
        {"23", "el almacén rechazó datos que no cumplen sus reglas"},
        {"22", "el almacén rechazó un valor que no puede guardar"},
        {"40", "la operación chocó con otra hecha al mismo tiempo; vuelva a intentarla"},
        {"42", "el almacén no tiene la forma que este programa espera (¿es de otra versión?)"},
        {"53", "el servidor no tiene recursos (disco o memoria) para la operación"},
        {"55", "la operación esperó demasiado a otra; vuelva a intentarla"},
        {"57014", "la operación fue cancelada"},
    };
    for (const auto& c : kClasses) {
        if (code.starts_with(c.prefix)) {
            return c.meaning;
        }
    }
    return "el almacén no pudo completar la operación";
}

}  // namespace

void PostgresDb::CheckConnection(const std::string& connection) {
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(connection.c_str(), &error);
    PQfreemem(error);  // it may quote the string, password and all
    if (!parsed) {
        throw Exception(
            "La conexión del almacén de pedidos a PostgreSQL no tiene una forma válida: escriba "
            "una URI como postgresql://servidor:5432/base o palabras clave como "
            "'host=servidor dbname=base'");
    }
    PQconninfoFree(parsed);
}

PostgresDb::PostgresDb(const std::string& connection) : PostgresDb(connection, nullptr, nullptr) {}

std::unique_ptr<PostgresDb> PostgresDb::LogIn(const std::string& connection, std::string_view user,
                                              std::string_view password) {
    std::string role(user);
    std::string secret(password);
    bool refused = false;
    std::unique_ptr<PostgresDb> db;
    try {
        db.reset(new PostgresDb(connection, role.c_str(), secret.empty() ? nullptr : secret.c_str(),
                                &refused));
    } catch (...) {
        std::fill(secret.begin(), secret.end(), '\0');
        if (refused) {
            return nullptr;
        }
        throw;
    }
    std::fill(secret.begin(), secret.end(), '\0');
    return db;
}

PostgresDb::PostgresDb(const std::string& connection, const char* user, const char* password,
                       bool* refused) {
    CheckConnection(connection);
    std::vector<const char*> keywords(std::begin(kDefaultKeywords), std::end(kDefaultKeywords));
    std::vector<const char*> values(std::begin(kDefaultValues), std::end(kDefaultValues));
    keywords.push_back("dbname");
    values.push_back(connection.c_str());
    // After the setting, so they take the place of a user or password written in it.
    if (user) {
        keywords.push_back("user");
        values.push_back(user);
    }
    if (password) {
        keywords.push_back("password");
        values.push_back(password);
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (!conn_) {
        throw Exception("No hay memoria para conectar con el almacén de pedidos en PostgreSQL");
    }
    describe_ = DescribeConnection(conn_);
    // The server's notices (a session ended by a shutdown...) are not the operator's
    // business, and a component has no console to print them on.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The server asked for a password and did not take it: a wrong password, a role that
        // does not exist or may not log in all look alike, as the server means them to.
        if (refused) {
            *refused = PQconnectionUsedPassword(conn_) != 0;
        }
        std::string text = ServerText(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw Exception("No se puede conectar con el almacén de pedidos en " + describe_ + ": " +
                        text);
    }
    Exec(kSessionSettings);
}

std::string PostgresDb::QuoteIdentifier(std::string_view name) const {
    char* quoted = PQescapeIdentifier(conn_, name.data(), name.size());
    if (!quoted) {
        throw Exception("El nombre '" + std::string(name) + "' no sirve en " + describe_ + ": " +
                        ServerText(PQerrorMessage(conn_)));
    }
    std::string out(quoted);
    PQfreemem(quoted);
    return out;
}

std::string PostgresDb::QuoteLiteral(std::string_view text) const {
    char* quoted = PQescapeLiteral(conn_, text.data(), text.size());
    if (!quoted) {
        throw Exception("Un texto no sirve en " + describe_ + ": " +
                        ServerText(PQerrorMessage(conn_)));
    }
    std::string out(quoted);
    PQfreemem(quoted);
    return out;
}

std::string PostgresDb::PasswordVerifier(std::string_view role, std::string_view password) const {
    std::string user(role);
    std::string secret(password);
    char* verifier = PQencryptPasswordConn(conn_, secret.c_str(), user.c_str(), "scram-sha-256");
    std::fill(secret.begin(), secret.end(), '\0');
    if (!verifier) {
        throw Exception("No se puede preparar la contraseña para " + describe_ + ": " +
                        ServerText(PQerrorMessage(conn_)));
    }
    std::string out(verifier);
    PQfreemem(verifier);
    return out;
}

PostgresDb::~PostgresDb() {
    PQfinish(conn_);
}

bool PostgresDb::Connected() const {
    return !lost_ && PQstatus(conn_) == CONNECTION_OK;
}

void PostgresDb::Reconnect() {
    if (Connected()) {
        return;
    }
    lost_ = false;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        throw Exception("No se puede conectar con el almacén de pedidos en " + describe_ + ": " +
                        ServerText(PQerrorMessage(conn_)));
    }
    Exec(kSessionSettings);
}

std::string PostgresDb::ServerText(const char* text) const {
    std::string line = OneLine(text);
    // The server never repeats a password, but a password written by mistake in another
    // option could come back quoted: it is not shown.
    const char* password = conn_ ? PQpass(conn_) : nullptr;
    if (password && *password) {
        for (size_t at = line.find(password); at != std::string::npos; at = line.find(password)) {
            line.replace(at, std::char_traits<char>::length(password), "***");
        }
    }
    return line;
}

void PostgresDb::Fail(PGresult* result, bool committing) const {
    std::string text = ServerText(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
    if (text.empty()) {
        text = ServerText(PQerrorMessage(conn_));
    }
    // A server's own error carries its SQLSTATE; one libpq made up (the socket closed under
    // it) has none. Class 08 is a connection failure, 57P a server shutting down.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string code = state ? state : "";
    const char* primaryText =
        result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::optional<std::string> primary;
    if (primaryText) {
        primary = ServerText(primaryText);
    }
    lost_ = lost_ || PQstatus(conn_) != CONNECTION_OK || code.empty() || code.starts_with("08") ||
            code.starts_with("57P");
    PQclear(result);
    if (lost_) {
        throw Exception(
            "Se perdió la conexión con el almacén de pedidos en " + describe_ + " (" + text +
            (committing ? "): el envío quedó guardado completo o no quedó nada de él; envíelo de "
                          "nuevo, los pedidos ya guardados se responderán 'Ya ingresado'"
                        : "): no quedó guardado nada de la operación en curso"));
    }
    // A statement's own failure: its text may quote SQL, COPY lines and the values at fault,
    // so the operator gets what it means and the log gets the text. A function of the
    // store's raising its own refusal (class P0) speaks to the operator already.
    if (code.starts_with("P0") && primary) {
        throw StoreError("Error en el almacén de pedidos en " + describe_ + ": " + *primary, text);
    }
    throw StoreError("Error en el almacén de pedidos en " + describe_ + ": " + Meaning(code) +
                         " (SQLSTATE " + std::string(code) +
                         "); no quedó guardado nada de la operación en curso",
                     text);
}

PGresult* PostgresDb::Check(PGresult* result, int expected) const {
    if (!result || PQresultStatus(result) != expected) {
        Fail(result);
    }
    return result;
}

void PostgresDb::Exec(const char* sql) {
    PGresult* result = PQexec(conn_, sql);
    if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK) {
        Fail(result);
    }
    PQclear(result);
}

void PostgresDb::Copy(const char* copySql, const std::string& rows) {
    PQclear(Check(PQexec(conn_, copySql), PGRES_COPY_IN));
    // On a failed send the server's own error arrives as the COPY's result below.
    if (PQputCopyData(conn_, rows.data(), static_cast<int>(rows.size())) == 1) {
        PQputCopyEnd(conn_, nullptr);
    }
    PGresult* result = PQgetResult(conn_);
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    // libpq wants every result read before the next command.
    for (PGresult* more = PQgetResult(conn_); more; more = PQgetResult(conn_)) {
        PQclear(more);
    }
    if (!ok) {
        Fail(result);
    }
    PQclear(result);
}

void PostgresDb::CopyField(std::string& rows, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\\':
                rows += "\\\\";
                break;
            case '\t':
                rows += "\\t";
                break;
            case '\n':
                rows += "\\n";
                break;
            case '\r':
                rows += "\\r";
                break;
            default:
                rows += c;
        }
    }
}

PostgresDb::Statement::Statement(PostgresDb& db, const char* sql)
    : db_(&db), sql_(PostgresPlaceholders(sql)) {}

PostgresDb::Statement::Statement(Statement&& other) noexcept
    : db_(other.db_),
      sql_(std::move(other.sql_)),
      params_(std::move(other.params_)),
      result_(std::exchange(other.result_, nullptr)),
      row_(other.row_) {}

PostgresDb::Statement::~Statement() {
    PQclear(result_);
}

PostgresDb::Statement& PostgresDb::Statement::Bind(int index, int64_t value) {
    return Bind(index, std::string_view(std::to_string(value)));
}

PostgresDb::Statement& PostgresDb::Statement::Bind(int index, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return Bind(index, std::string_view(text));
}

PostgresDb::Statement& PostgresDb::Statement::Bind(int index, std::string_view text) {
    if (params_.size() < static_cast<size_t>(index)) {
        params_.resize(static_cast<size_t>(index));
    }
    params_[static_cast<size_t>(index) - 1] = std::string(text);
    return *this;
}

PostgresDb::Statement& PostgresDb::Statement::Bind(int index, const std::optional<int64_t>& value) {
    return value ? Bind(index, *value) : BindNull(index);
}

PostgresDb::Statement& PostgresDb::Statement::BindNull(int index) {
    if (params_.size() < static_cast<size_t>(index)) {
        params_.resize(static_cast<size_t>(index));
    }
    params_[static_cast<size_t>(index) - 1].reset();
    return *this;
}

bool PostgresDb::Statement::Step() {
    if (!result_) {
        std::vector<const char*> values;
        values.reserve(params_.size());
        for (const auto& p : params_) {
            values.push_back(p ? p->c_str() : nullptr);
        }
        PGresult* result = PQexecParams(db_->conn_, sql_.c_str(), static_cast<int>(values.size()),
                                        nullptr, values.data(), nullptr, nullptr, 0);
        ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            db_->Fail(result);
        }
        result_ = result;
        row_ = -1;
    }
    return ++row_ < PQntuples(result_);
}

void PostgresDb::Statement::Run() {
    Step();
    Reset();
}

void PostgresDb::Statement::Reset() {
    PQclear(std::exchange(result_, nullptr));
    params_.clear();
    row_ = -1;
}

const char* PostgresDb::Statement::Value(int column) const {
    return PQgetisnull(result_, row_, column) ? nullptr : PQgetvalue(result_, row_, column);
}

int PostgresDb::Statement::ColumnCount() const {
    return result_ ? PQnfields(result_) : 0;
}

bool PostgresDb::Statement::IsNull(int column) const {
    return Value(column) == nullptr;
}

int64_t PostgresDb::Statement::Int(int column) const {
    const char* text = Value(column);
    if (!text) {
        return 0;
    }
    // Truth values arrive as "t" and "f".
    if (text[0] == 't' || text[0] == 'f') {
        return text[0] == 't';
    }
    int64_t value = 0;
    std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

double PostgresDb::Statement::Real(int column) const {
    const char* text = Value(column);
    return text ? std::strtod(text, nullptr) : 0.0;
}

std::string PostgresDb::Statement::Text(int column) const {
    const char* text = Value(column);
    return text ? std::string(text, static_cast<size_t>(PQgetlength(result_, row_, column)))
                : std::string();
}

std::optional<int64_t> PostgresDb::Statement::OptionalInt(int column) const {
    if (IsNull(column)) {
        return std::nullopt;
    }
    return Int(column);
}

PostgresDb::Transaction::Transaction(PostgresDb& db) : db_(db) {
    db_.Exec("BEGIN");
}

PostgresDb::Transaction::~Transaction() {
    if (open_ && db_.Connected()) {
        PQclear(PQexec(db_.conn_, "ROLLBACK"));
    }
}

void PostgresDb::Transaction::Commit() {
    open_ = false;
    PGresult* result = PQexec(db_.conn_, "COMMIT");
    if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        db_.Fail(result, true);
    }
    PQclear(result);
}

}  // namespace order_service
