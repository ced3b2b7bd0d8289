#pragma once
// Activation: finding a class by its ProgID or class identifier and creating an object.
//
// A class is found in this order: class objects registered in the process
// (CoRegisterClassObject; tests and libraries that bring built-in classes use this),
// registration files beside the executable (components shipped with the program), then the
// per-user registry written by the registration tool. In-process component libraries are
// loaded with dlopen and asked for their class object through `DllGetClassObject`.

#include "com/Unknown.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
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
// lookup ignores case and does not trim. `clsid` is untouched on failure.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

// CO_E_NOTINITIALIZED before CoInitialize on this thread; REGDB_E_CLASSNOTREG for an
// unknown class; the library's failure when it cannot be loaded (the "module not found"
// status for a missing file); CLASS_E_CLASSNOTAVAILABLE when the library has no class
// object for the class; E_NOINTERFACE when the object lacks `riid`.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid,
                         void** object);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, void* serverInfo, REFIID riid,
                         void** object);

// Registers a class object for this process; `cookie` identifies it for the revocation.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD clsContext,
                              DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// What a component library exports (extern "C"):
//   HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
//   HRESULT DllRegisterServer();    // writes its classes with ComRegisterClass
//   HRESULT DllUnregisterServer();
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using DllRegisterServerFn = HRESULT (*)();
