#include "com/LibraryLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string_view>

#include "com/Activation.h"

namespace {

std::mutex loadMutex;

// Loaded libraries by path; never unloaded.
std::map<std::string, void*>& LoadedLibraries() {
    static auto* libraries = new std::map<std::string, void*>();
    return *libraries;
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
        return HRESULT_MOD_NOT_FOUND;
    }
    void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded) {
        // The loader names a missing dependency this way; any other refusal means the file
        // itself is not a library this process can use.
        const char* why = dlerror();
        if (why && std::string_view(why).find("cannot open shared object file") !=
                       std::string_view::npos) {
            return HRESULT_MOD_NOT_FOUND;
        }
        return HRESULT_BAD_LIBRARY;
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
        return CO_E_ERRORINDLL;
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(symbol);
    HRESULT hr = getClassObject(clsid, riid, object);
    if (FAILED(hr)) {
        // What a failing component left in the slot is not an object the caller owns.
        *object = nullptr;
    } else if (!*object) {
        // Success without an object would crash the caller later; report it here.
        hr = E_UNEXPECTED;
    }
    return hr;
}
