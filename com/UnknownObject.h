#pragma once
// A reference-counted base for objects that implement automation interfaces in C++.
//
//     class ErrorObject : public UnknownObject<IErrorInfo> { ... };
//     ComPtr<ErrorObject> e = MakeObject<ErrorObject>(...);
//
// `Interface` is the most derived interface the class implements; `Also` lists the other
// interfaces of its chain that QueryInterface must answer (each must be a base of
// `Interface`, so every answer is the same pointer and the object keeps one identity).
// IUnknown is always answered. An object starts with no references: the first ComPtr (or
// QueryInterface) takes the first one, and the last Release deletes it. Every instance
// counts in LiveObjects while it exists.
//
// QueryInterface gives E_POINTER for a null out-pointer and E_NOINTERFACE (out set to null)
// for any other interface, unless the derived class answers it in QueryOther.

#include <atomic>
#include <type_traits>
#include <utility>

#include "com/ComPtr.h"
#include "com/LiveObjects.h"
#include "com/Unknown.h"

template <class Interface, class... Also>
class UnknownObject : public Interface {
    static_assert(std::is_base_of_v<IUnknown, Interface>, "Interface must derive from IUnknown");
    static_assert((std::is_base_of_v<Also, Interface> && ...),
                  "every listed interface must be a base of Interface");

  public:
    UnknownObject(const UnknownObject&) = delete;
    UnknownObject& operator=(const UnknownObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        Interface* self = this;
        if (riid == IUnknown::Iid || riid == Interface::Iid || ((riid == Also::Iid) || ...)) {
            *object = self;
        } else {
            *object = QueryOther(riid);
        }
        if (!*object) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
        ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  protected:
    UnknownObject() { LiveObjects::Created(); }
    ~UnknownObject() override { LiveObjects::Destroyed(); }

    // Another interface the object answers, without an added reference (QueryInterface adds
    // it); null when the object lacks it.
    virtual void* QueryOther(REFIID /*riid*/) { return nullptr; }

  private:
    std::atomic<ULONG> refs_{0};
};

// Creates an object of an UnknownObject-derived class and hands out its first reference.
template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}
