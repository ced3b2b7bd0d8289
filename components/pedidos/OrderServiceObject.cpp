#include "components/pedidos/OrderServiceObject.h"

#include "ado/Recordset.h"
#include "components/pedidos/OrderRecordsetReader.h"
#include "components/pedidos/OrderStructures.h"
#include "components/pedidos/ServiceErrors.h"
#include "components/pedidos/ServiceIds.h"

namespace order_service {

namespace {

enum : DISPID { kQvLog = 1, kStrPedido, kAddPedidos };

constexpr UINT kHeadersArg = 0;
constexpr UINT kLinesArg = 1;
constexpr UINT kResultArg = 2;
constexpr UINT kFirstSwitchArg = 3;
constexpr UINT kAcceptPartialArg = 7;
// The four switches come first, then the eighth argument, read in one loop.
static_assert(kFirstSwitchArg + 4 == kAcceptPartialArg);

// A switch left out counts as ticked: the checks are on unless the caller turns them off.
HRESULT GetSwitch(DispatchCall& call, UINT i, bool* out) {
    if (!call.Has(i)) {
        *out = true;
        return S_OK;
    }
    return call.GetBool(i, out);
}

ComPtr<_Recordset> RecordsetArg(DispatchCall& call, UINT i) {
    ComPtr<IUnknown> object;
    if (!call.Has(i) || FAILED(call.GetUnknown(i, &object))) {
        return nullptr;
    }
    return ComPtr<_Recordset>::QueryFrom(object);
}

// The result must come back through a slot that can hold an object.
bool IsObjectSlot(const VARIANT& arg) {
    return arg.vt == (VT_BYREF | VT_DISPATCH) || arg.vt == (VT_BYREF | VT_UNKNOWN) ||
           arg.vt == (VT_BYREF | VT_VARIANT);
}

HRESULT Answer(DispatchCall& call, SubmitAnswer answer) {
    call.Return(OleVariant::FromI4(static_cast<LONG>(answer)));
    return S_OK;
}

}  // namespace

OrderServiceObject::OrderServiceObject()
    : session_(std::make_shared<ServiceSession>()), login_(MakeObject<LoginObject>(session_)) {}

std::u16string OrderServiceObject::ErrorSource() const {
    return kProgId;
}

std::span<const DispatchMember<OrderServiceObject>> OrderServiceObject::Members() const {
    using M = DispatchMember<OrderServiceObject>;
    static constexpr M kMembers[] = {
        {u"QvLog", kQvLog, DispKind::PropertyGet, 0, 0, &OrderServiceObject::GetLogin},
        {u"Str_Pedido", kStrPedido, DispKind::Method, 2, 2, &OrderServiceObject::StrPedido},
        {u"Add_Pedidos", kAddPedidos, DispKind::Method, 3, 8, &OrderServiceObject::AddPedidos},
    };
    return kMembers;
}

HRESULT OrderServiceObject::GetLogin(DispatchCall& call) {
    call.Return(OleVariant::FromDispatch(login_.Get()));
    return S_OK;
}

HRESULT OrderServiceObject::StrPedido(DispatchCall& call) {
    if (!session_->IsLogged()) {
        return ReportServiceError(
            "No hay una sesión iniciada en el servicio de pedidos: ingrese con Login antes de "
            "pedir las estructuras");
    }
    if (!call.IsByRef(kHeadersArg) || !call.IsByRef(kLinesArg)) {
        return ReportServiceError(
            "Str_Pedido necesita los dos recordsets por referencia, para devolver en ellos las "
            "estructuras");
    }
    return Guarded([&] {
        // Both are made before either is stored, so a failure leaves both arguments alone.
        ComPtr<_Recordset> headers = OrderStructures::NewHeaders();
        ComPtr<_Recordset> lines = OrderStructures::NewLines();
        OleVariant headersValue = OleVariant::FromDispatch(headers.Get());
        OleVariant linesValue = OleVariant::FromDispatch(lines.Get());
        if (HRESULT hr = call.SetByRef(kHeadersArg, headersValue.Raw()); FAILED(hr)) {
            return hr;
        }
        if (HRESULT hr = call.SetByRef(kLinesArg, linesValue.Raw()); FAILED(hr)) {
            return hr;
        }
        call.Return(OleVariant::FromI4(0));
        return S_OK;
    });
}

HRESULT OrderServiceObject::AddPedidos(DispatchCall& call) {
    ValidationSwitches switches;
    bool acceptPartial = true;
    bool* flags[] = {&switches.creditLimit, &switches.disabledCustomer, &switches.voucherBookType,
                     &switches.priceListEnabled, &acceptPartial};
    for (UINT i = 0; i < std::size(flags); ++i) {
        if (HRESULT hr = GetSwitch(call, kFirstSwitchArg + i, flags[i]); FAILED(hr)) {
            return hr;
        }
    }
    if (!session_->IsLogged()) {
        return Answer(call, SubmitAnswer::NotLogged);
    }
    if (!IsObjectSlot(call.Raw(kResultArg))) {
        return Answer(call, SubmitAnswer::ResultNotByReference);
    }
    return Guarded([&] {
        ComPtr<_Recordset> headerSet = RecordsetArg(call, kHeadersArg);
        OrderHeaderReader headerReader(headerSet.Get());
        if (!headerReader.Usable()) {
            return Answer(call, SubmitAnswer::UnusableHeaders);
        }
        ComPtr<_Recordset> lineSet = RecordsetArg(call, kLinesArg);
        OrderLineReader lineReader(lineSet.Get());
        std::vector<OrderHeader> headers;
        std::vector<OrderLine> lines;
        if (!lineReader.Usable()) {
            // The headers are still read: a failure moving through them is raised first.
            headerReader.Read(headers);
            return Answer(call, SubmitAnswer::UnusableLines);
        }
        // The caller's recordsets are read on the caller's thread, headers first: they are the
        // caller's objects, not the service's.
        headerReader.Read(headers);
        lineReader.Read(lines);
        // The answer is written while the store writes the orders. The recordset is the
        // service's own and nothing else touches it meanwhile.
        ComPtr<_Recordset> result = OrderStructures::NewResult();
        session_->Submit(headers, lines, switches, acceptPartial,
                         [&result](const std::vector<OrderOutcome>& outcomes) {
                             OrderStructures::FillResult(result.Get(), outcomes);
                         });
        OleVariant resultValue = OleVariant::FromDispatch(result.Get());
        if (HRESULT hr = call.SetByRef(kResultArg, resultValue.Raw()); FAILED(hr)) {
            return hr;
        }
        return Answer(call, SubmitAnswer::Processed);
    });
}

}  // namespace order_service
