/*
 * Gives the gate its identity, its own reference count and its two gated calls; the other calls
 * forward to the inner recordset.
 */
#include "GatedRecordset.h"

ComPtr<GatedRecordset> GatedRecordset::Over(ComPtr<_Recordset> inner) {
    return ComPtr<GatedRecordset>(new GatedRecordset(std::move(inner)));
}

HRESULT GatedRecordset::QueryInterface(REFIID riid, void** object) {
    // Only these three identities answer, each with the gate itself, so a caller never reaches the
    // inner recordset this way.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == _Recordset::Iid) {
        *object = static_cast<_Recordset*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG GatedRecordset::Release() {
    // Reaching zero deletes the gate, and its hold on the inner recordset goes with it.
    const ULONG left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT GatedRecordset::Supports(CursorOptionEnum option, VARIANT_BOOL* supported) {
    // The high bit is shared by several options; adAddNew is told by its own low bits.
    constexpr LONG kAddNewBits = adAddNew & 0xFFFFFF;
    if (!addsRows && (option & kAddNewBits) != 0) {
        *supported = VARIANT_FALSE;
        return S_OK;
    }
    return inner_->Supports(option, supported);
}

HRESULT GatedRecordset::Update(VARIANT fields, VARIANT values) {
    // The gate refuses exactly once: 0 fails and becomes -1. With 1 set, the first Update passes,
    // the second fails and later ones pass.
    if (updatesBeforeRefusal == 0) {
        updatesBeforeRefusal = -1;
        return E_FAIL;
    }
    if (updatesBeforeRefusal > 0) {
        --updatesBeforeRefusal;
    }
    return inner_->Update(fields, values);
}
