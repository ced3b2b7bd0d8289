#pragma once
// The component's settings: where its store lives and the demo user's password.
//
// Each comes from an environment variable when set, else from the settings file
// $XDG_CONFIG_HOME/pedidos/service.conf (~/.config/pedidos/service.conf), else a default:
//   PEDIDOS_SERVICE_STORE  / store = PATH           default $XDG_DATA_HOME/pedidos/pedidos.sqlite
//   PEDIDOS_DEMO_PASSWORD  / demo_password = TEXT   default empty
// The store is a SQLite file's path, or a PostgreSQL database's connection: a postgresql:// URI
// or a libpq keyword string, read strictly when the store is opened (StoreSetting).
// The file holds "key = value" lines; blank lines and lines starting with '#' are skipped.
// Blanks around a value are dropped. A value may stand between double quotes, inside which
// \" is a quote and \\ a backslash (and no other backslash sequence is allowed): so
//   store = "postgresql://ana@db.example/pedidos"
// is the same setting as the URI written without the quotes.
// The demo password is only read here and hashed when the store is first made: it is never
// written to the store or to any message.

#include <functional>
#include <string>

namespace order_service {

class ServiceSettings {
  public:
    // Looks a variable up; null when it is not set. Tests pass their own environment.
    using Environment = std::function<const char*(const char*)>;

    // Reads the settings. Raises an Exception naming the file and line for a settings file
    // that cannot be read or holds an unknown key, a line without '=' or a quoted value
    // that does not keep the quoting rules, and when neither a
    // store setting nor a data folder ($XDG_DATA_HOME or $HOME) is there to place the store.
    static ServiceSettings Load(const Environment& environment);
    static ServiceSettings Load();

    // The store's file path, or its PostgreSQL connection as written; a connection may hold a
    // password, so messages never repeat it.
    std::string StorePath;
    std::string DemoPassword;
};

}  // namespace order_service
