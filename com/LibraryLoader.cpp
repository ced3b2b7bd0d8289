#include "com/LibraryLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

#include "base/Text.h"
#include "com/Activation.h"
#include "com/ErrorInfo.h"

namespace {

std::mutex loadMutex;

// Loaded libraries by path; never unloaded.
std::map<std::string, void*>& LoadedLibraries() {
    static auto* libraries = new std::map<std::string, void*>();
    return *libraries;
}

// The status, with the library's path and the loader's reason as the thread's error object.
HRESULT Refuse(HRESULT hr, const std::string& path, const std::string& why) {
    try {
        // The dynamic loader's texts mostly start with the path already.
        const std::string detail = why.starts_with(path) ? why : path + ": " + why;
        return ReportError(hr, Utf8ToUtf16(OleErrorMessage(hr) + ": " + detail), u"Activation");
    } catch (...) {
        return hr;
    }
}

HRESULT Load(const std::string& path, void** handle) {
    std::lock_guard lock(loadMutex);
    auto& libraries = LoadedLibraries();
    if (auto it = libraries.find(path); it != libraries.end()) {
        *handle = it->second;
        return S_OK;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return Refuse(HRESULT_MOD_NOT_FOUND, path, std::strerror(errno));
    }
    void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded) {
        // The loader names a missing dependency this way; any other refusal means the file
        // itself is not a library this process can use.
        const char* error = dlerror();
        const std::string why = error ? error : "the loader gave no reason";
        if (why.find("cannot open shared object file") != std::string::npos) {
            return Refuse(HRESULT_MOD_NOT_FOUND, path, why);
        }
        return Refuse(HRESULT_BAD_LIBRARY, path, why);
    }
    libraries.emplace(path, loaded);
    *handle = loaded;
    return S_OK;
}

}  // namespace

HRESULT GetLibraryClassObject(const std::string& path, REFCLSID clsid, REFIID riid, void** object) {
    *object = nullptr;
    void* handle = nullptr;
    if (HRESULT hr = Load(path, &handle); FAILED(hr)) {
        return hr;
    }
    void* symbol = dlsym(handle, "DllGetClassObject");
    if (!symbol) {
        return Refuse(CO_E_ERRORINDLL, path, "it does not export DllGetClassObject");
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(symbol);
    HRESULT hr = getClassObject(clsid, riid, object);
    if (FAILED(hr)) {
        // What a failing component left in the slot is not an object the caller owns.
        *object = nullptr;
    } else if (!*object) {
        // Success without an object would crash the caller later; report it here.
        hr = Refuse(E_UNEXPECTED, path, "DllGetClassObject succeeded without an object");
    }
    return hr;
}
