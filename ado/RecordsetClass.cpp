// ADO's recordset class, {00000535-0000-0010-8000-00AA006D2EA4} / "ADODB.Recordset", made
// known to the activation runtime when this library is loaded, so any code in the process
// creates recordsets with CoCreateInstance or CoRecordset as it would on the platform.

#include "ado/Recordset.h"
#include "ado/RecordsetObject.h"
#include "com/Activation.h"

namespace {

// One factory for the life of the process. It is not reference counted and not counted
// among the live objects: it is part of the library, not something a caller made, and the
// runtime may still release it while the process ends.
class RecordsetFactory final : public IClassFactory {
  public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (riid == IUnknown::Iid || riid == IClassFactory::Iid) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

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

// Never destroyed, so a release from the runtime's own teardown still finds it.
RecordsetFactory* const factory = new RecordsetFactory;

const HRESULT registered = CoRegisterBuiltinClass(CLSID_Recordset, u"ADODB.Recordset", factory);

}  // namespace
