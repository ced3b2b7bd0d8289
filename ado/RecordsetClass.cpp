// ADO's recordset class, {00000535-0000-0010-8000-00AA006D2EA4} / "ADODB.Recordset", made
// known to the activation runtime when this library is loaded, so any code in the process
// creates recordsets with CoCreateInstance or CoRecordset as it would on the platform.

#include "ado/Recordset.h"
#include "ado/RecordsetObject.h"
#include "com/Activation.h"
#include "com/UnknownObject.h"

namespace {

class RecordsetFactory : public UnknownObject<IClassFactory> {
  public:
    // CLASS_E_NOAGGREGATION for an outer object; E_NOINTERFACE (and null) when the
    // recordset lacks `riid`.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer) {
            return CLASS_E_NOAGGREGATION;
        }
        ComPtr<RecordsetObject> recordset = MakeObject<RecordsetObject>();
        return recordset->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL /*lock*/) override { return S_OK; }
};

// The registration keeps its own reference to the factory for the life of the process.
const HRESULT registered = [] {
    ComPtr<RecordsetFactory> factory = MakeObject<RecordsetFactory>();
    return CoRegisterBuiltinClass(CLSID_Recordset, u"ADODB.Recordset", factory.Get());
}();

}  // namespace
