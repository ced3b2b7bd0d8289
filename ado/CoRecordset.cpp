/*
 * Creates a recordset through COM activation and asks it for _Recordset. Every failure becomes an
 * EOleSysError, and a failed creation also carries the class identifier in braced text.
 */
#include "ado/CoRecordset.h"

#include <string>

#include "base/Exception.h"
#include "base/Text.h"
#include "com/Activation.h"
#include "com/ErrorInfo.h"

namespace {

std::string BracedClassId(REFCLSID clsid) {
    OLECHAR text[39];
    if (StringFromGUID2(clsid, text, 39) == 0) {
        return {};
    }
    // The buffer holds the 38 characters of the braced form plus the terminator that
    // StringFromGUID2 writes; the view leaves out the terminator.
    return Utf16ToAnsi(std::u16string_view(text, 38));
}

}  // namespace

ComPtr<_Recordset> CoRecordset::Create() {
    ComPtr<IUnknown> unknown;
    HRESULT hr =
        CoCreateInstance(CLSID_Recordset, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                         IID_IUnknown, reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf()));
    if (FAILED(hr) || !unknown) {
        // A success status that still delivered no object becomes E_POINTER, so the thrown error
        // never carries a success code.
        if (SUCCEEDED(hr)) {
            hr = E_POINTER;
        }
        throw EOleSysError(OleErrorMessage(hr) + ", ClassID: " + BracedClassId(CLSID_Recordset),
                           hr);
    }
    auto recordset = ComPtr<_Recordset>::QueryFrom(unknown);
    if (!recordset) {
        throw EOleSysError("Interface not supported", E_NOINTERFACE);
    }
    return recordset;
}
