/*
 * Turns a failure into the thread's error object under the service's ProgID. ReportException
 * chooses the code and the text conversion by the exception's class.
 */
#include "components/pedidos/ServiceErrors.h"

#include <syslog.h>

#include "base/Text.h"
#include "com/ErrorInfo.h"
#include "components/pedidos/ServiceIds.h"
#include "components/pedidos/StoreError.h"

namespace order_service {

HRESULT ReportServiceError(std::string_view message) {
    return ReportError(E_FAIL, Utf8ToUtf16(message), kProgId);
}

HRESULT ReportException(const Exception& error) {
    // A runtime error keeps its HRESULT only when that is a failure code, otherwise E_FAIL; its
    // text is converted from the 8-bit code page.
    if (const auto* ole = dynamic_cast<const EOleSysError*>(&error)) {
        return ReportError(FAILED(ole->ErrorCode) ? ole->ErrorCode : E_FAIL,
                           AnsiToUtf16(ole->Message), kProgId);
    }
    if (const auto* store = dynamic_cast<const StoreError*>(&error)) {
        // The store's own words are for whoever looks after it, not for the operator.
        syslog(LOG_ERR, "Com_Nd.Pedidos: %s (%s)", store->Message.c_str(), store->Detail.c_str());
    }
    // All other errors, StoreError included, report their UTF-8 Message with E_FAIL.
    return ReportServiceError(error.Message);
}

}  // namespace order_service
