#pragma once
// The SQLite store's tables and their versions. Version 1 is the first store the service
// made; version 2 lets an administrator disable a company or a user. A store is made or
// brought up to date in one transaction that takes the file's write lock, so two processes
// that meet the same store at once do it once between them.

#include <cstdint>
#include <functional>

#include "components/pedidos/SqliteDb.h"

namespace order_service {

class SqliteSchema {
  public:
    // The version this build makes and reads.
    static constexpr int64_t kVersion = 2;

    // The store's version; 0 for a file with nothing in it.
    static int64_t Version(SqliteDb& db);

    // Makes the tables in an empty file, running `seed` in the same transaction when given,
    // or upgrades an older store keeping every row; leaves a current one alone. Returns the
    // version found (0: empty). Raises an Exception naming the file for a store of a newer
    // version or a database that holds other tables.
    static int64_t CreateOrUpgrade(SqliteDb& db, const std::function<void()>& seed = {});
};

}  // namespace order_service
