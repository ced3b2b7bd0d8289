// comreg [-u] LIBRARY
//
// Loads a component library and calls its DllRegisterServer (or, with -u, its
// DllUnregisterServer), which writes (or removes) its classes in the per-user class
// registry. Exit status 0 on success, 1 when the library cannot be used or its
// registration fails, 2 for a wrong command line.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/Text.h"
#include "com/Activation.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "com/ComRegistry.h"
#include "com/ErrorInfo.h"

namespace {

constexpr const char* kUsage =
    "usage: comreg [-u] LIBRARY\n"
    "  Registers the component library LIBRARY for the current user (calls its\n"
    "  DllRegisterServer); with -u, unregisters it (DllUnregisterServer).\n"
    "  The registry is $PEDIDOS_COM_REGISTRY, else $XDG_CONFIG_HOME/pedidos/classes.comreg,\n"
    "  else ~/.config/pedidos/classes.comreg.\n";

// The reason the library gave, from the thread's error object, or the status's text.
std::string FailureText(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    std::string text = OleErrorMessage(hr);
    IErrorInfo* raw = nullptr;
    if (GetErrorInfo(0, &raw) == S_OK) {
        ComPtr<IErrorInfo> info = ComPtr<IErrorInfo>::Attach(raw);
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && SysStringLen(description) > 0) {
            text = Utf16ToAnsi(BstrView(description));
        }
        SysFreeString(description);
    }
    return text + " (" + code + ")";
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0 && !unregister && !library) {
            unregister = true;
        } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!library && argv[i][0] != '-') {
            library = argv[i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!library) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // A name without a folder would make the loader search the system's folders instead of
    // taking the file the user named.
    std::string path = std::strchr(library, '/') ? library : std::string("./") + library;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "comreg: cannot load %s: %s\n", library, dlerror());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    void* symbol = dlsym(handle, entry);
    if (!symbol) {
        std::fprintf(stderr, "comreg: %s does not export %s; it is not a component library\n",
                     library, entry);
        return 1;
    }
    std::string registry = ComUserRegistryPath();
    HRESULT hr = reinterpret_cast<DllRegisterServerFn>(symbol)();
    if (FAILED(hr)) {
        std::fprintf(stderr, "comreg: %s of %s failed: %s\n", entry, library,
                     FailureText(hr).c_str());
        return 1;
    }
    if (unregister) {
        std::printf(hr == S_FALSE ? "%s was not registered in %s\n" : "Unregistered %s from %s\n",
                    library, registry.c_str());
    } else {
        std::printf("Registered %s in %s\n", library, registry.c_str());
    }
    return 0;
}
