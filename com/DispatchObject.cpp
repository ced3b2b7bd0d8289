/*
 * Helpers that DispatchObject::Invoke calls outside its template. They pick one row among rows
 * that share a DISPID and check named arguments. They also turn a handler's failed status, or an
 * exception it threw, into Invoke's result, EXCEPINFO and argErr. They pass descriptions between
 * the handler and Invoke through the thread's error object, which is cleared before the handler
 * runs and read once afterwards.
 */
#include "com/DispatchObject.h"

#include <cstring>
#include <exception>
#include <new>

#include "base/Exception.h"
#include "base/Text.h"
#include "com/ErrorInfo.h"
#include "com/TextCase.h"

namespace dispatch_detail {

namespace {

bool IsArgumentStatus(HRESULT hr) {
    return hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == DISP_E_PARAMNOTFOUND ||
           hr == DISP_E_BADVARTYPE;
}

BSTR AllocOrNull(std::u16string_view text) {
    return text.empty() ? nullptr : SysAllocStringFrom(text);
}

// Records `message` (8-bit text) as the thread's error object. The conversion itself may
// fail; the status still stands then, without a description.
HRESULT ReportText(HRESULT hr, std::string_view message, std::string_view source = {}) {
    try {
        return ReportError(hr, AnsiToUtf16(message), AnsiToUtf16(source));
    } catch (...) {
        // Clearing here means FinishFailure finds no description, so it will not report an
        // earlier, unrelated error object instead.
        ClearErrorObject();
        return hr;
    }
}

}  // namespace

bool NameMatches(std::u16string_view name, const OLECHAR* asked) {
    std::u16string_view other(asked);
    return EqualsIgnoreCase(name, other);
}

int KindRank(DispKind kind, WORD flags) {
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        // A put request matches only PropertyPut rows, even when other flag bits are also set. For
        // example, flags METHOD|PROPERTYGET against a Method row and a PropertyGet row of one
        // DISPID picks the Method row, rank 2 over 1.
        return kind == DispKind::PropertyPut ? 3 : 0;
    }
    if (kind == DispKind::Method && (flags & DISPATCH_METHOD)) {
        return 2;
    }
    if (kind == DispKind::PropertyGet && (flags & DISPATCH_PROPERTYGET)) {
        return 1;
    }
    return 0;
}

HRESULT CheckNamedArgs(DispKind kind, const DISPPARAMS& params) {
    if (kind == DispKind::PropertyPut) {
        // A put must carry its value as the single named argument DISPID_PROPERTYPUT.
        if (params.cNamedArgs != 1 || params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
            return DISP_E_PARAMNOTFOUND;
        }
        return S_OK;
    }
    return params.cNamedArgs == 0 ? S_OK : DISP_E_NONAMEDARGS;
}

HRESULT FinishFailure(HRESULT hr, long argErrPosition, std::u16string_view defaultSource,
                      EXCEPINFO* excepInfo, UINT* argErr) {
    IErrorInfo* raw = nullptr;
    GetErrorInfo(0, &raw);
    ComPtr<IErrorInfo> info = ComPtr<IErrorInfo>::Attach(raw);
    // With no error object, an argument status is returned as it is, and argErr is set only when
    // an accessor recorded a position (not -1). An argument status that comes with an error object
    // still becomes DISP_E_EXCEPTION.
    if (!info && IsArgumentStatus(hr)) {
        if (argErr && argErrPosition >= 0) {
            *argErr = static_cast<UINT>(argErrPosition);
        }
        return hr;
    }
    if (excepInfo) {
        // The structure is zeroed so that any field not set here reads as zero or null for the
        // caller.
        std::memset(excepInfo, 0, sizeof(*excepInfo));
        excepInfo->scode = hr;
        BSTR source = nullptr;
        if (info) {
            info->GetSource(&source);
            info->GetDescription(&excepInfo->bstrDescription);
            info->GetHelpFile(&excepInfo->bstrHelpFile);
            info->GetHelpContext(&excepInfo->dwHelpContext);
        }
        // A null BSTR has length 0, so a missing source and an empty one both fall back to
        // defaultSource; an empty default leaves bstrSource null.
        if (SysStringLen(source) == 0) {
            SysFreeString(source);
            source = AllocOrNull(defaultSource);
        }
        excepInfo->bstrSource = source;
    }
    return DISP_E_EXCEPTION;
}

HRESULT ReportCurrentException() {
    try {
        throw;
    } catch (const EOleException& e) {
        // An exception whose code does not mark a failure still gives E_FAIL, so a throw never
        // comes back from Invoke as success.
        return ReportText(FAILED(e.ErrorCode) ? e.ErrorCode : E_FAIL, e.Message, e.Source);
    } catch (const EOleSysError& e) {
        return ReportText(FAILED(e.ErrorCode) ? e.ErrorCode : E_FAIL, e.Message);
    } catch (const Exception& e) {
        return ReportText(E_FAIL, e.Message);
    } catch (const std::bad_alloc&) {
        // No error object is built while memory is short; the stale one is cleared, so the result
        // carries the status without a description.
        ClearErrorObject();
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        return ReportText(E_UNEXPECTED, e.what());
    } catch (...) {
        ClearErrorObject();
        return E_UNEXPECTED;
    }
}

void ClearErrorObject() {
    SetErrorInfo(0, nullptr);
}

}  // namespace dispatch_detail
