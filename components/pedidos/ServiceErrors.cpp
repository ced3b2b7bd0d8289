#include "components/pedidos/ServiceErrors.h"

#include "base/Text.h"
#include "com/ErrorInfo.h"
#include "components/pedidos/ServiceIds.h"

namespace order_service {

HRESULT ReportServiceError(std::string_view message) {
    return ReportError(E_FAIL, Utf8ToUtf16(message), kProgId);
}

HRESULT ReportException(const Exception& error) {
    if (const auto* ole = dynamic_cast<const EOleSysError*>(&error)) {
        return ReportError(FAILED(ole->ErrorCode) ? ole->ErrorCode : E_FAIL,
                           AnsiToUtf16(ole->Message), kProgId);
    }
    return ReportServiceError(error.Message);
}

}  // namespace order_service
