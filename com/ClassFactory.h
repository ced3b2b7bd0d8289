#pragma once
// A class factory for objects of one class, for components and libraries that bring classes:
//
//     ComPtr<ClassFactory> f = MakeObject<ClassFactory>(&CreateObjectOf<RecordsetObject>);
//     CoRegisterBuiltinClass(CLSID_Recordset, u"ADODB.Recordset", f.Get());
//
// CreateInstance gives E_POINTER for a null out-pointer, CLASS_E_NOAGGREGATION when an outer
// object is given (no class here supports aggregation), else what the creation function
// returns. LockServer only answers S_OK: libraries are never unloaded.

#include <new>

#include "com/UnknownObject.h"

class ClassFactory : public UnknownObject<IClassFactory> {
  public:
    // Makes a new object and asks it for `riid`; must not throw.
    using CreateFn = HRESULT (*)(REFIID riid, void** object);

    explicit ClassFactory(CreateFn create) : create_(create) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

  private:
    CreateFn create_;
};

// The creation function for a default-constructible UnknownObject-derived class `T`.
// E_OUTOFMEMORY when memory runs out, E_UNEXPECTED when the constructor throws otherwise,
// E_NOINTERFACE when `T` lacks `riid`.
template <class T>
HRESULT CreateObjectOf(REFIID riid, void** object) noexcept {
    try {
        ComPtr<T> created = MakeObject<T>();
        return created->QueryInterface(riid, object);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
