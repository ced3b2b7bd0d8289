/*
 * Creation leaves the out-pointer null on every failure, even when the creation function wrote
 * something before failing.
 */
#include "com/ClassFactory.h"

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer) {
        return CLASS_E_NOAGGREGATION;
    }
    HRESULT hr = create_(riid, object);
    if (FAILED(hr)) {
        *object = nullptr;
    }
    return hr;
}

HRESULT ClassFactory::LockServer(BOOL /*lock*/) {
    return S_OK;
}
