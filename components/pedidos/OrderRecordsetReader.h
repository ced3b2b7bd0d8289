#pragma once
// Reads the posted rows of the caller's header and line recordsets into plain values. A
// value that cannot be read as its field's type is kept as a problem of its row, so its order
// is refused with a message instead of the whole submission failing. The caller's current
// row is put back afterwards, so its grids stay where they were.

#include <vector>

#include "ado/Recordset.h"
#include "components/pedidos/OrderTypes.h"

namespace order_service {

class OrderRecordsetReader {
  public:
    // False, reading nothing, when the recordset cannot be read at all: nil, not open, or
    // lacking a field an order needs (headers: IdPedido, Referencia, Cliente, Talonario,
    // ListaPrecios; lines: IdPedido, Articulo, Cantidad). The other fields may be absent.
    // Raises the recordset's error when moving through its rows fails.
    static bool ReadHeaders(_Recordset* rs, std::vector<OrderHeader>& headers);
    static bool ReadLines(_Recordset* rs, std::vector<OrderLine>& lines);
};

}  // namespace order_service
