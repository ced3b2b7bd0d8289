/*
 * Defines StoreError's destructor here rather than inline in its header.
 */
#include "components/pedidos/StoreError.h"

namespace order_service {

StoreError::~StoreError() = default;

}  // namespace order_service
