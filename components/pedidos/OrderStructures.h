#pragma once
// The three recordsets the service hands out: the empty order headers and order lines the
// operator fills in, and the answer to a submission. All are made through the runtime's
// activation of ADO's recordset class, without a source, open and updatable.
//
// Headers:  IdPedido (integer key tying lines to their header), Referencia (the operator's
//           own reference, text 30), Cliente (customer code, text 15), Fecha (date),
//           Talonario (voucher book, integer), ListaPrecios (price list, integer),
//           CondVenta (sale condition, integer), Observaciones (notes, text 250).
// Lines:    IdPedido, Renglon (line number), Articulo (article code, text 20), Cantidad
//           (quantity, double), Precio (unit price, currency; empty takes the list's),
//           Descuento (discount percentage, double).
// Result:   IdPedido, Referencia, Estado ("Aceptado", "Rechazado", "Ya ingresado",
//           "No ingresado"), NroPedido (order number, or null), Mensaje (text 1024).

#include <vector>

#include "ado/Recordset.h"
#include "com/ComPtr.h"
#include "components/pedidos/OrderTypes.h"

namespace order_service {

class OrderStructures {
  public:
    // Each raises an Exception carrying the runtime's or the recordset's description when the
    // recordset class cannot be created or refuses a field.
    static ComPtr<_Recordset> NewHeaders();
    static ComPtr<_Recordset> NewLines();
    // The answer, made before a submission is processed so that nothing that can fail is
    // left for after its orders are stored.
    static ComPtr<_Recordset> NewResult();
    // Adds one row per outcome, in order, and makes the first row current. Texts longer than
    // their field are cut to fit.
    static void FillResult(_Recordset* result, const std::vector<OrderOutcome>& outcomes);

    // The Estado text of a status.
    static const char* StatusText(OutcomeStatus status);
};

}  // namespace order_service
