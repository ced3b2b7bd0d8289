#pragma once
// Activation: finding a class by its ProgID or class identifier and creating an object.
//
// A class is found in this order: class objects registered in the process
// (CoRegisterClassObject; tests and libraries that bring built-in classes use this),
// registration files beside the executable (components shipped with the program), those of
// the installation's registration folder (the private library folder of an installed program,
// lib/<multiarch>/pedidos/ beside bin/), then the per-user registry written by the
// registration tool. In-process component libraries are
// loaded with dlopen and asked for their class object through `DllGetClassObject`.

#include "com/Unknown.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_SERVER =
    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// S_OK the first time on a thread, S_FALSE on later calls (each needs a CoUninitialize).
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
void CoUninitialize();

// CO_E_CLASSSTRING when the ProgID is not registered (also before CoInitialize). The
// lookup ignores case and does not trim. `clsid` is untouched on failure. The thread's error
// object is cleared first and, when registration lines that may have named this ProgID were
// refused, describes them: "Invalid class string: FILE, line N: REASON; ...".
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

// CO_E_NOTINITIALIZED before CoInitialize on this thread; REGDB_E_CLASSNOTREG for an
// unknown class; the library's failure when it cannot be loaded (the "module not found"
// status for a missing file); CLASS_E_CLASSNOTAVAILABLE when the library has no class
// object for the class; E_NOINTERFACE when the object lacks `riid`.
// A library that cannot be loaded for another reason gives 0x800700C1 (not a usable
// library); one without DllGetClassObject gives CO_E_ERRORINDLL. The class is looked for only
// when `clsContext` includes CLSCTX_INPROC_SERVER (every class here is in-process; other
// contexts find only objects registered with CoRegisterClassObject for them); E_INVALIDARG
// for a context naming no server kind. `object` is null on failure.
// The thread's error object is cleared first; when the class was not found, or its library
// could not be used, it says why: the registration files and lines that were refused for
// this class, or the library's path and the loader's reason.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid,
                         void** object);

// The class object for `clsid`, asked for `riid`. CO_E_NOTINITIALIZED, REGDB_E_CLASSNOTREG,
// the library failures and CLASS_E_CLASSNOTAVAILABLE as for CoCreateInstance; E_NOINTERFACE
// when the class object lacks `riid`.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, void* serverInfo, REFIID riid,
                         void** object);

// Registers a class object for this process; `cookie` identifies it for the revocation.
// Such a registration comes before every other source of the class (a test may so replace
// a built-in class). CO_E_NOTINITIALIZED before CoInitialize on this thread; E_INVALIDARG
// for a null object or cookie. With REGCLS_SINGLEUSE the object serves one
// CoGetClassObject / CoCreateInstance and is then no longer found. Registrations are for the
// whole process; a thread's last CoUninitialize revokes those it made.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD clsContext, DWORD flags,
                              DWORD* cookie);
// E_INVALIDARG for a cookie that names no registration.
HRESULT CoRevokeClassObject(DWORD cookie);

// Makes a class that a shared library brings along findable by `progId` (may be null) and
// `clsid` in every thread, for the life of the process, without CoInitialize: a library
// calls it from a static initialiser. The factory gets an added reference, kept until the
// process ends; a later registration of the same class identifier replaces the earlier one.
// Creating an object still needs CoInitialize on the calling thread. E_INVALIDARG for a null
// factory.
HRESULT CoRegisterBuiltinClass(REFCLSID clsid, LPCOLESTR progId, IClassFactory* factory);

// What a component library exports (extern "C"):
//   HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
//   HRESULT DllRegisterServer();    // writes its classes with ComRegisterClass (ComRegistry.h)
//   HRESULT DllUnregisterServer();
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using DllRegisterServerFn = HRESULT (*)();
