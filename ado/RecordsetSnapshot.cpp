/*
 * Wraps RecordsetObject::Snapshot for callers that expect exceptions, raising on a failed status.
 */
#include "ado/RecordsetSnapshot.h"

#include "ado/RecordsetObject.h"
#include "com/ErrorInfo.h"

ComPtr<_Recordset> RecordsetSnapshot(_Recordset* rs) {
    if (rs == nullptr) {
        OleCheck(E_POINTER);
    }
    ComPtr<RecordsetObject> snapshot;
    // Clears stale error info so only Snapshot's error is raised.
    SetErrorInfo(0, nullptr);
    const HRESULT hr = RecordsetObject::Snapshot(rs, snapshot);
    if (FAILED(hr)) {
        OleCheckWithErrorInfo(hr);
    }
    return ComPtr<_Recordset>::Attach(static_cast<_Recordset*>(snapshot.Detach()));
}
