/*
 * Keeps both lists behind one mutex, searched in the order entries were added, so the first match
 * wins. A reference that leaves the table is moved out and dropped only after the mutex is
 * unlocked, because a destructor may call back into the runtime.
 */
#include "com/ClassTable.h"

#include <algorithm>

#include "com/TextCase.h"

ClassTable& ClassTable::Instance() {
    static ClassTable* table = new ClassTable();
    return *table;
}

DWORD ClassTable::Register(REFCLSID clsid, IUnknown* object, DWORD context, bool singleUse) {
    std::lock_guard lock(mutex_);
    // Cookies count up from 1; after 0xFFFFFFFF the counter wraps to 0 and is bumped to 1, so 0 is
    // never handed out.
    DWORD cookie = nextCookie_++;
    if (nextCookie_ == 0) {
        nextCookie_ = 1;
    }
    registrations_.push_back({cookie, clsid, ComPtr<IUnknown>(object), context, singleUse, false,
                              std::this_thread::get_id()});
    return cookie;
}

bool ClassTable::Revoke(DWORD cookie) {
    // The object is released after the lock is dropped: its destructor may call back into
    // the runtime.
    ComPtr<IUnknown> released;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(registrations_.begin(), registrations_.end(),
                               [&](const Registration& r) { return r.cookie == cookie; });
        if (it == registrations_.end()) {
            return false;
        }
        released = std::move(it->object);
        registrations_.erase(it);
    }
    return true;
}

void ClassTable::RevokeThread(std::thread::id thread) {
    std::vector<Registration> released;
    {
        std::lock_guard lock(mutex_);
        // stable_partition keeps the other threads' registrations in order, as first-match lookups
        // need. The tail goes into `released`, whose references drop on return, after unlocking.
        auto keep = std::stable_partition(registrations_.begin(), registrations_.end(),
                                          [&](const Registration& r) { return r.owner != thread; });
        std::move(keep, registrations_.end(), std::back_inserter(released));
        registrations_.erase(keep, registrations_.end());
    }
}

ComPtr<IUnknown> ClassTable::FindClassObject(REFCLSID clsid, DWORD context) {
    std::lock_guard lock(mutex_);
    for (Registration& r : registrations_) {
        // Contexts are bit masks that match on any shared bit, e.g. registered 0x5, asked 0x4.
        // `used` is set on every hit but only blocks single-use entries.
        if (r.clsid == clsid && (r.context & context) != 0 && !(r.singleUse && r.used)) {
            r.used = true;
            return r.object;
        }
    }
    return nullptr;
}

void ClassTable::AddBuiltin(REFCLSID clsid, std::u16string progId, IClassFactory* factory) {
    // Declared before the lock guard, so it is destroyed after it: a replaced factory is released
    // with the mutex unlocked.
    ComPtr<IClassFactory> replaced;
    std::lock_guard lock(mutex_);
    for (Builtin& b : builtins_) {
        if (b.clsid == clsid) {
            replaced = std::exchange(b.factory, ComPtr<IClassFactory>(factory));
            b.progId = std::move(progId);
            return;
        }
    }
    builtins_.push_back({clsid, std::move(progId), ComPtr<IClassFactory>(factory)});
}

std::optional<CLSID> ClassTable::FindBuiltinProgId(std::u16string_view progId) {
    std::lock_guard lock(mutex_);
    for (const Builtin& b : builtins_) {
        // An empty ProgID registers the class by identifier only.
        if (!b.progId.empty() && EqualsIgnoreCase(b.progId, progId)) {
            return b.clsid;
        }
    }
    return std::nullopt;
}

ComPtr<IClassFactory> ClassTable::FindBuiltin(REFCLSID clsid) {
    std::lock_guard lock(mutex_);
    for (const Builtin& b : builtins_) {
        if (b.clsid == clsid) {
            return b.factory;
        }
    }
    return nullptr;
}
