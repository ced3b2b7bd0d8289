/*
 * Chooses which store to open from the store setting, and gives the local date in the store's
 * format.
 */
#include "components/pedidos/OrderStore.h"

#include "components/pedidos/PasswordHash.h"
#include "components/pedidos/PostgresOrderStore.h"
#include "components/pedidos/SqliteOrderStore.h"
#include "components/pedidos/StoreRows.h"
#include "components/pedidos/StoreSetting.h"

namespace order_service {

std::unique_ptr<OrderStore> OrderStore::Open(const ServiceSettings& settings) {
    const StoreSetting setting = StoreSetting::Read(settings.StorePath);
    ServiceSettings read = settings;
    read.StorePath = setting.value;
    // Wipe erases the copied demo password when Open leaves, both when a store was made and when
    // its constructor raised.
    struct Wipe {
        std::string& secret;
        ~Wipe() { PasswordHash::Erase(secret); }
    } wipe{read.DemoPassword};
    if (setting.kind == StoreSetting::Kind::Postgres) {
        return std::make_unique<PostgresOrderStore>(read);
    }
    return std::make_unique<SqliteOrderStore>(read);
}

std::string OrderStore::Today() {
    return StoreRows::LocalToday();
}

}  // namespace order_service
