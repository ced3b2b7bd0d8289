#pragma once
// How the service's members turn a failure into what its caller sees: the failure's text as
// the thread's error object, so the runtime answers DISP_E_EXCEPTION with that description
// in EXCEPINFO and the service's ProgID as its source. No exception leaves a member.

#include <string_view>
#include <utility>

#include "base/Exception.h"
#include "com/Types.h"

namespace order_service {

// Records `message` (UTF-8, the service's own texts) and returns E_FAIL.
HRESULT ReportServiceError(std::string_view message);

// Records an error of the general class. The runtime's and the recordset's own errors carry
// the program's 8-bit text; the service's carry UTF-8. A store's failure (StoreError) also
// goes to the system log with the store's own text.
HRESULT ReportException(const Exception& error);

// Runs a member's body, reporting an error of the general class it raises.
template <class Body>
HRESULT Guarded(Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (const Exception& error) {
        return ReportException(error);
    }
}

}  // namespace order_service
