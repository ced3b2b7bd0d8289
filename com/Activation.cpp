// Apartment initialisation per thread, ProgID lookup and object creation.

#include "com/Activation.h"

#include <new>
#include <string>
#include <thread>

#include "base/Text.h"
#include "com/ClassLocator.h"
#include "com/ClassTable.h"
#include "com/ErrorInfo.h"
#include "com/LibraryLoader.h"

namespace {

// Returned when a thread asks for a threading model other than the one of its first
// initialisation.
inline constexpr HRESULT RPC_E_CHANGED_MODE = MakeHResult(0x80010106);
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;
// Any other bit makes CoInitializeEx fail with E_INVALIDARG. COINIT_MULTITHREADED is 0, so it
// passes.
inline constexpr DWORD kKnownCoinit =
    COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
inline constexpr DWORD REGCLS_MULTI_SEPARATE = 2;

// The thread's initialisation count and the threading model of its first initialisation.
struct ThreadApartment {
    unsigned count = 0;
    DWORD model = 0;
};
// Per thread: initialising one thread does not make Initialised() true on another.
thread_local ThreadApartment apartment;

bool Initialised() {
    return apartment.count > 0;
}

// A failed lookup: the status, and what was refused on the way as the thread's error object,
// so the caller can tell the user which file and line to correct.
HRESULT ReportRefusals(HRESULT hr, const std::string& refusals) {
    // With nothing refused, the status is returned alone and the error object stays cleared.
    if (refusals.empty()) {
        return hr;
    }
    return ReportError(hr, Utf8ToUtf16(OleErrorMessage(hr) + ": " + refusals), u"Activation");
}

}  // namespace

HRESULT CoInitializeEx(void* reserved, DWORD coinit) {
    if (reserved || (coinit & ~kKnownCoinit) != 0) {
        return E_INVALIDARG;
    }
    // Only the apartment bit counts as the model. Apartment-threaded plus 0x4 after CoInitialize
    // gives S_FALSE, while COINIT_MULTITHREADED then gives RPC_E_CHANGED_MODE and leaves the count
    // unchanged.
    DWORD model = coinit & COINIT_APARTMENTTHREADED;
    if (apartment.count > 0 && apartment.model != model) {
        return RPC_E_CHANGED_MODE;
    }
    apartment.model = model;
    // Every successful call raises the count: S_OK for the first, S_FALSE for later ones.
    return ++apartment.count == 1 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    // An extra CoUninitialize is ignored rather than taking the count below zero.
    if (apartment.count == 0) {
        return;
    }
    if (--apartment.count == 0) {
        // Only the last matching CoUninitialize revokes the registrations this thread made.
        ClassTable::Instance().RevokeThread(std::this_thread::get_id());
    }
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (!progId || !clsid) {
        return E_INVALIDARG;
    }
    std::u16string_view name(progId);
    // Cleared first, so a stale error from an earlier call is never reported for this lookup.
    SetErrorInfo(0, nullptr);
    try {
        // Built-in ProgIDs are found before registration files; this lookup has no Initialised()
        // check.
        if (std::optional<CLSID> builtin = ClassTable::Instance().FindBuiltinProgId(name)) {
            *clsid = *builtin;
            return S_OK;
        }
        std::string refusals;
        if (std::optional<ComClassEntry> entry = FindRegisteredProgId(name, &refusals)) {
            *clsid = entry->Clsid;
            return S_OK;
        }
        return ReportRefusals(CO_E_CLASSSTRING, refusals);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, void* /*serverInfo*/, REFIID riid,
                         void** object) {
    if (!object) {
        return E_INVALIDARG;
    }
    *object = nullptr;
    if (!Initialised()) {
        return CO_E_NOTINITIALIZED;
    }
    if ((clsContext & CLSCTX_ALL) == 0) {
        return E_INVALIDARG;
    }
    SetErrorInfo(0, nullptr);
    try {
        // Process registrations win over every other source, filtered by the requested context.
        if (ComPtr<IUnknown> registered =
                ClassTable::Instance().FindClassObject(clsid, clsContext)) {
            return registered->QueryInterface(riid, object);
        }
        // Built-ins and registration files are searched only for in-process requests.
        if (!(clsContext & CLSCTX_INPROC_SERVER)) {
            return REGDB_E_CLASSNOTREG;
        }
        if (ComPtr<IClassFactory> builtin = ClassTable::Instance().FindBuiltin(clsid)) {
            return builtin->QueryInterface(riid, object);
        }
        std::string refusals;
        if (std::optional<ComClassEntry> entry = FindRegisteredClass(clsid, &refusals)) {
            return GetLibraryClassObject(entry->Library, clsid, riid, object);
        }
        return ReportRefusals(REGDB_E_CLASSNOTREG, refusals);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid,
                         void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    void* rawFactory = nullptr;
    // The class object is always asked for IClassFactory, whatever riid the caller wants.
    HRESULT hr = CoGetClassObject(clsid, clsContext, nullptr, IID_IClassFactory, &rawFactory);
    if (FAILED(hr)) {
        return hr;
    }
    // Attach takes over the reference CoGetClassObject returned, so the factory is released on
    // return.
    auto factory = ComPtr<IClassFactory>::Attach(static_cast<IClassFactory*>(rawFactory));
    hr = factory->CreateInstance(outer, riid, object);
    if (FAILED(hr)) {
        *object = nullptr;
    }
    return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD clsContext, DWORD flags,
                              DWORD* cookie) {
    if (!classObject || !cookie) {
        return E_INVALIDARG;
    }
    *cookie = 0;
    if (!Initialised()) {
        return CO_E_NOTINITIALIZED;
    }
    // REGCLS_MULTI_SEPARATE is accepted; only REGCLS_SINGLEUSE reaches the table, as a flag.
    if (flags != REGCLS_SINGLEUSE && flags != REGCLS_MULTIPLEUSE &&
        flags != REGCLS_MULTI_SEPARATE) {
        return E_INVALIDARG;
    }
    try {
        *cookie = ClassTable::Instance().Register(clsid, classObject, clsContext,
                                                  flags == REGCLS_SINGLEUSE);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    // Revoke reports false for a cookie that names no registration.
    return ClassTable::Instance().Revoke(cookie) ? S_OK : E_INVALIDARG;
}

HRESULT CoRegisterBuiltinClass(REFCLSID clsid, LPCOLESTR progId, IClassFactory* factory) {
    if (!factory) {
        return E_INVALIDARG;
    }
    try {
        // A null ProgID is stored as an empty string; no Initialised() check applies here.
        ClassTable::Instance().AddBuiltin(clsid, progId ? std::u16string(progId) : std::u16string(),
                                          factory);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
