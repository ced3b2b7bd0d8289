/*
 * Chooses the administration implementation from the store setting. StoreSetting::Read decides the
 * kind, and the setting's value, a connection string or a file path, goes to the matching class.
 */
#include "components/pedidos/StoreAdministration.h"

#include "components/pedidos/PostgresStoreAdministration.h"
#include "components/pedidos/SqliteStoreAdministration.h"
#include "components/pedidos/StoreSetting.h"

namespace order_service {

CatalogueRowError::~CatalogueRowError() = default;

std::unique_ptr<StoreAdministration> StoreAdministration::Open(const ServiceSettings& settings) {
    const StoreSetting setting = StoreSetting::Read(settings.StorePath);
    if (setting.kind == StoreSetting::Kind::Postgres) {
        return std::make_unique<PostgresStoreAdministration>(setting.value);
    }
    // Any setting Read does not classify as PostgreSQL is an SQLite file path.
    return std::make_unique<SqliteStoreAdministration>(setting.value);
}

}  // namespace order_service
