#pragma once
// The classes registered inside the process: class objects registered with
// CoRegisterClassObject (by cookie) and the built-in classes that shared libraries bring.
// Private to the runtime. One table for the whole process, safe to use from any thread.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "com/ComPtr.h"
#include "com/Unknown.h"

class ClassTable {
  public:
    // The process's table. It is never destroyed, so libraries registering classes from
    // their static initialisers, and objects released at exit, always find it alive.
    static ClassTable& Instance();

    // Adds a class object; returns its cookie.
    DWORD Register(REFCLSID clsid, IUnknown* object, DWORD context, bool singleUse);
    // False when the cookie names no registration.
    bool Revoke(DWORD cookie);
    // Drops every registration made on `thread`.
    void RevokeThread(std::thread::id thread);
    // The class object registered for `clsid` in a context `context` shares; a single-use
    // registration is found once. Nil when none.
    ComPtr<IUnknown> FindClassObject(REFCLSID clsid, DWORD context);

    void AddBuiltin(REFCLSID clsid, std::u16string progId, IClassFactory* factory);
    std::optional<CLSID> FindBuiltinProgId(std::u16string_view progId);
    ComPtr<IClassFactory> FindBuiltin(REFCLSID clsid);

  private:
    ClassTable() = default;

    struct Registration {
        DWORD cookie;
        CLSID clsid;
        ComPtr<IUnknown> object;
        DWORD context;
        bool singleUse;
        bool used;
        std::thread::id owner;
    };
    struct Builtin {
        CLSID clsid;
        std::u16string progId;
        ComPtr<IClassFactory> factory;
    };

    std::mutex mutex_;
    DWORD nextCookie_ = 1;
    std::vector<Registration> registrations_;
    std::vector<Builtin> builtins_;
};
