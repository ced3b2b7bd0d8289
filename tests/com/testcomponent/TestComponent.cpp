// A small in-process component for the activation tests: two classes, registration through
// the runtime's registry API, and a refusal for a class it does not serve.

#include "tests/com/testcomponent/TestComponent.h"

#include "com/Activation.h"
#include "com/ClassFactory.h"
#include "com/ComRegistry.h"
#include "com/DispatchObject.h"

namespace {

// The automation object. Its member table maps Name to dispid 1 as a property read and Twice to
// dispid 2 as a method.
class TestDispatch : public DispatchObject<TestDispatch> {
  public:
    std::span<const DispatchMember<TestDispatch>> Members() const {
        // The table is static constexpr, so the span returned from Members still points at live
        // data after the function returns.
        static constexpr DispatchMember<TestDispatch> members[] = {
            {u"Name", 1, DispKind::PropertyGet, 0, 0, &TestDispatch::GetName},
            {u"Twice", 2, DispKind::Method, 1, 1, &TestDispatch::Twice},
        };
        return members;
    }

  private:
    HRESULT GetName(DispatchCall& call) {
        call.Return(OleVariant::FromString(u"TestComponent"));
        return S_OK;
    }
    HRESULT Twice(DispatchCall& call) {
        LONG n = 0;
        // Argument 0 is read as a 4-byte integer; any failure code from GetI4 is passed back
        // unchanged.
        if (HRESULT hr = call.GetI4(0, &n); FAILED(hr)) {
            return hr;
        }
        call.Return(OleVariant::FromI4(2 * n));
        return S_OK;
    }
};

class TestPlainUnknown : public UnknownObject<IUnknown> {};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid,
                                                                            REFIID riid,
                                                                            void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    ClassFactory::CreateFn create = nullptr;
    if (clsid == CLSID_TestDispatch) {
        create = &CreateObjectOf<TestDispatch>;
    } else if (clsid == CLSID_TestPlainUnknown) {
        create = &CreateObjectOf<TestPlainUnknown>;
    } else {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    try {
        // The new factory is asked for riid, so an interface it does not offer fails here. Any
        // exception becomes E_OUTOFMEMORY, because it must not escape an extern "C" export.
        return MakeObject<ClassFactory>(create)->QueryInterface(riid, object);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    // The library finds its own file from the address of a function inside it, so the registry
    // records wherever the library was actually loaded from.
    std::string self = ComModuleFileName(reinterpret_cast<const void*>(&DllRegisterServer));
    if (self.empty()) {
        return E_UNEXPECTED;
    }
    HRESULT hr = ComRegisterClass(kTestDispatchProgId, CLSID_TestDispatch, self);
    // Registration stops at the first failure, and the first class stays registered if the second
    // fails.
    if (SUCCEEDED(hr)) {
        hr = ComRegisterClass(kTestPlainUnknownProgId, CLSID_TestPlainUnknown, self);
    }
    return hr;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    HRESULT first = ComUnregisterClass(CLSID_TestDispatch);
    HRESULT second = ComUnregisterClass(CLSID_TestPlainUnknown);
    // Both unregistrations are always attempted, and the first failure is the one reported.
    // S_FALSE comes back only when both calls answered S_FALSE.
    if (FAILED(first) || FAILED(second)) {
        return FAILED(first) ? first : second;
    }
    return first == S_FALSE && second == S_FALSE ? S_FALSE : S_OK;
}
