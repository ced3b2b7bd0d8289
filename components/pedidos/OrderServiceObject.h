#pragma once
// The order service object, class "Com_Nd.Pedidos". Its members, late bound:
//
//   QvLog        read     the login object; the same object on every read
//   Str_Pedido   method   (headers, lines: recordsets by reference) -> 0. Stores in the two
//                         arguments new, empty, open, updatable header and line recordsets.
//                         DISP_E_EXCEPTION "No hay una sesión iniciada..." without a login;
//                         DISP_E_TYPEMISMATCH when an argument is not by reference.
//   Add_Pedidos  method   (headers, lines, result: recordsets, result by reference;
//                          credit, disabledCustomer, voucherBookType, priceList,
//                          acceptPartial: Booleans, each true when omitted) -> answer code.
//
// Add_Pedidos checks and stores the posted orders (OrderIntake) and stores in `result` a new
// recordset with one row per submitted order (OrderStructures). `acceptPartial`, the eighth
// argument, chooses what happens when some orders are refused: true (what the window always
// passes) stores every valid order anyway; false stores none of the submission, answering the
// valid ones "No ingresado".
//
// Answer codes. 0: the submission was processed, whatever became of each order; the result
// says which were accepted. Non-zero, with `result` left as it was and nothing stored, when
// nothing could be processed:
//   1  no login is open
//   2  the header recordset is nil, not open, or lacks a field an order needs
//   3  the same for the line recordset
//   4  `result` is not passed by reference to an object or variant slot
// A store that fails (unreadable, full, locked past the wait) gives DISP_E_EXCEPTION with the
// store's description; its transaction is then rolled back and nothing is stored.

#include <memory>
#include <span>

#include "com/DispatchObject.h"
#include "components/pedidos/LoginObject.h"
#include "components/pedidos/ServiceSession.h"

namespace order_service {

enum class SubmitAnswer : LONG {
    Processed = 0,
    NotLogged = 1,
    UnusableHeaders = 2,
    UnusableLines = 3,
    ResultNotByReference = 4,
};

class OrderServiceObject : public DispatchObject<OrderServiceObject> {
  public:
    OrderServiceObject();

    std::span<const DispatchMember<OrderServiceObject>> Members() const;
    std::u16string ErrorSource() const;

  private:
    HRESULT GetLogin(DispatchCall& call);
    HRESULT StrPedido(DispatchCall& call);
    HRESULT AddPedidos(DispatchCall& call);

    std::shared_ptr<ServiceSession> session_;
    ComPtr<LoginObject> login_;
};

}  // namespace order_service
