// The component library's entry points, the only symbols it exports. None lets an exception
// out: each answers with an HRESULT.

#include "com/Activation.h"
#include "com/ClassFactory.h"
#include "com/ComRegistry.h"
#include "components/pedidos/OrderServiceObject.h"
#include "components/pedidos/ServiceIds.h"

// The class object for "Com_Nd.Pedidos". E_POINTER for a null out-pointer;
// CLASS_E_CLASSNOTAVAILABLE for any other class; E_NOINTERFACE when the class object lacks
// `riid`; E_OUTOFMEMORY when it cannot be made.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid,
                                                                            REFIID riid,
                                                                            void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (clsid != order_service::kClsid) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    try {
        ComPtr<ClassFactory> factory =
            MakeObject<ClassFactory>(&CreateObjectOf<order_service::OrderServiceObject>);
        return factory->QueryInterface(riid, object);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Writes the class into the per-user registry, naming this library by its absolute path.
// E_FAIL when the library cannot find its own file; otherwise what ComRegisterClass answers
// (REGDB_E_WRITEREGDB, with a description, when the registry cannot be written).
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    try {
        std::string library = ComModuleFileName(reinterpret_cast<const void*>(&DllRegisterServer));
        if (library.empty()) {
            return E_FAIL;
        }
        return ComRegisterClass(order_service::kProgId, order_service::kClsid, library);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Removes the class from the per-user registry; S_FALSE when it was not there.
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    try {
        return ComUnregisterClass(order_service::kClsid);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
