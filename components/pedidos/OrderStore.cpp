#include "components/pedidos/OrderStore.h"

#include "components/pedidos/PostgresDb.h"
#include "components/pedidos/PostgresOrderStore.h"
#include "components/pedidos/SqliteOrderStore.h"
#include "components/pedidos/StoreRows.h"

namespace order_service {

std::unique_ptr<OrderStore> OrderStore::Open(const ServiceSettings& settings) {
    if (PostgresDb::IsConnectionString(settings.StorePath)) {
        return std::make_unique<PostgresOrderStore>(settings);
    }
    return std::make_unique<SqliteOrderStore>(settings);
}

std::string OrderStore::Today() {
    return StoreRows::LocalToday();
}

}  // namespace order_service
