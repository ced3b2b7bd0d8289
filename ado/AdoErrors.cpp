#include "ado/AdoErrors.h"

#include <string>

#include "base/Text.h"
#include "com/ErrorInfo.h"

HRESULT ReportAdoError(AdoError error) {
    return ReportAdoFailure(AdoErrorCode(error), AdoErrorDescription(error));
}

HRESULT ReportAdoFailure(HRESULT hr, std::string_view description) {
    if (description.empty()) {
        SetErrorInfo(0, nullptr);
        return hr;
    }
    // ADO's own texts are ASCII; the file layer's may carry UTF-8 (a file name, say).
    return ReportError(hr, Utf8ToUtf16(description), u"ADODB.Recordset");
}
