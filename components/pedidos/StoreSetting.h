#pragma once
// The store setting read strictly: a setting that is slightly off must never become a
// private SQLite file in silence (a team's numbers, balances and duplicate check would be
// bypassed without a word), so every setting is one of exactly two kinds or refused.
//
//   - a PostgreSQL URI: the scheme "postgresql" or "postgres" in any letter case, then
//     "://", which libpq's own parser accepts;
//   - a libpq keyword string ("host=... dbname=..."), which libpq's own parser accepts;
//   - a SQLite file's path, only when it cannot be meant as a connection: no '=', no "://",
//     and no URI scheme at its start ("postgresql:/x", "file:/x").
//
// Blanks around the setting are dropped first. A connection may hold a password (the URI's
// user part, a password keyword or parameter): no message made here repeats it.

#include <string>
#include <string_view>

namespace order_service {

class StoreSetting {
  public:
    enum class Kind { SqliteFile, Postgres };

    // Reads a setting. Raises an Exception with a Spanish message that says what is wrong
    // and how a correct one looks, the setting quoted with its passwords masked, when it is
    // empty or is neither kind.
    static StoreSetting Read(std::string_view setting);

    // `text` with every password `setting` holds replaced by "***": the password of a URI's
    // user part (as written and decoded), and the value of a password keyword or URI
    // parameter. For messages and logs that may quote a setting or what libpq said of it.
    static std::string Masked(std::string_view text, std::string_view setting);

    Kind kind = Kind::SqliteFile;
    // The setting as the store takes it: trimmed, and a URI's scheme in lower case (libpq
    // knows it only so).
    std::string value;
};

}  // namespace order_service
