#pragma once
// Loading in-process component libraries and asking them for class objects. Private to the
// runtime. A library is loaded once and stays loaded for the life of the process: objects it
// handed out may be alive anywhere, and the platform keeps such libraries too.

#include <string>

#include "com/Unknown.h"

// Not a usable library (the platform's "bad executable format" status).
inline constexpr HRESULT HRESULT_BAD_LIBRARY = MakeHResult(0x800700C1);

// Loads `path` (absolute) and calls its DllGetClassObject(clsid, riid, object).
// HRESULT_MOD_NOT_FOUND when the file, or a library it needs, is missing;
// HRESULT_BAD_LIBRARY when it exists but cannot be loaded; CO_E_ERRORINDLL when it does not
// export DllGetClassObject; otherwise what DllGetClassObject returns (CLASS_E_CLASSNOTAVAILABLE
// for a class it does not serve). `object` is null on failure. The loader's own failures
// leave, as the thread's error object, the status's text, the library's path and the reason
// (the system's, or the dynamic loader's text).
HRESULT GetLibraryClassObject(const std::string& path, REFCLSID clsid, REFIID riid, void** object);
