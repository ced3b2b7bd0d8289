// Apartment initialisation, ProgID lookup and object creation from every source: classes
// registered in the process, built-in classes, and component libraries named in the
// per-user registry, with each failure status.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/Text.h"
#include "com/AutoCall.h"
#include "com/ClassFactory.h"
#include "com/DispatchObject.h"
#include "tests/com/testcomponent/ActivationTest.h"
#include "tests/com/testcomponent/TestComponent.h"

namespace {

// No test of this program may read or write the user's own class registry: until a test
// names a registry of its own, lookups see an empty temporary one.
class PrivateRegistry : public ::testing::Environment {
  public:
    // Runs once before any test. It creates a temporary folder and points PEDIDOS_COM_REGISTRY at
    // a classes.comreg inside it that does not exist yet, so lookups see an empty registry.
    void SetUp() override {
        folder_.emplace();
        env_.emplace("PEDIDOS_COM_REGISTRY", folder_->File("classes.comreg"));
    }
    // The variable is reset before the folder is removed, undoing SetUp in reverse order.
    void TearDown() override {
        env_.reset();
        folder_.reset();
    }

  private:
    std::optional<TempFolder> folder_;
    std::optional<ScopedEnv> env_;
};
// gtest takes ownership of the environment. The pointer is kept only so the registration runs
// during static initialisation.
[[maybe_unused]] ::testing::Environment* const privateRegistry =
    ::testing::AddGlobalTestEnvironment(new PrivateRegistry);

// Three class ids that differ only in the last byte. kUnknownClass is never given a permanent
// registration. kBuiltinClass is registered as a built-in class below. kRegistryClass is written
// into the registry file by one test.
constexpr CLSID kUnknownClass{0x3C0FFEE0, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr CLSID kBuiltinClass{0x3C0FFEE0, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
constexpr CLSID kRegistryClass{0x3C0FFEE0, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
constexpr const char16_t* kBuiltinProgId = u"Pedidos.TestBuiltin";

// An object whose `Kind` tells which source made it.
class Made : public DispatchObject<Made> {
  public:
    // Objects made by StaticFactory keep the default "builtin"; CreateRegistered passes
    // "registered".
    explicit Made(std::u16string kind = u"builtin") : kind_(std::move(kind)) {}
    // A single member, the read-only property Kind with dispatch id 1, answered by GetKind.
    std::span<const DispatchMember<Made>> Members() const {
        static constexpr DispatchMember<Made> members[] = {
            {u"Kind", 1, DispKind::PropertyGet, 0, 0, &Made::GetKind},
        };
        return members;
    }

  private:
    HRESULT GetKind(DispatchCall& call) {
        call.Return(OleVariant::FromString(kind_));
        return S_OK;
    }
    std::u16string kind_;
};

// Creation function handed to ClassFactory. It makes a Made tagged "registered" and returns the
// requested interface from it.
HRESULT CreateRegistered(REFIID riid, void** object) noexcept {
    return MakeObject<Made>(u"registered")->QueryInterface(riid, object);
}

// A factory with static lifetime, as a library's built-in class has: it is not counted
// among the live objects and ignores reference counting.
struct StaticFactory : IClassFactory {
    // Returns this for the two interfaces a class factory offers, without counting a reference.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts, and Release never deletes: the factory is a global object.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // An outer object is refused; otherwise a Made is created with the default kind.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        *object = nullptr;
        if (outer) {
            return CLASS_E_NOAGGREGATION;
        }
        return CreateObjectOf<Made>(riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};
StaticFactory builtinFactory;

// Runs during static initialisation, before main. The tests check the result through
// builtinRegistered instead of asserting here.
const bool builtinRegistered =
    SUCCEEDED(CoRegisterBuiltinClass(kBuiltinClass, kBuiltinProgId, &builtinFactory));

// Reads Kind through late binding and converts the returned BSTR to narrow text.
std::string KindOf(IUnknown* object) {
    ComPtr<IDispatch> d = ComPtr<IDispatch>::QueryFrom(object);
    OleVariant target = OleVariant::FromDispatch(d.Get());
    OleVariant kind = DispGet(target, "Kind");
    return Utf16ToAnsi(BstrView(kind.Raw().bstrVal));
}

// Runs on a fresh thread, so the main thread's initialisation state neither affects nor is
// affected by the test.
TEST(Apartment, CountsInitialisationsPerThread) {
    std::thread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        // A request for the other model fails and adds no initialisation. Three calls succeeded,
        // so exactly three CoUninitialize calls close the apartment below.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), MakeHResult(0x80010106));
        std::thread([] {
            EXPECT_EQ(CoInitialize(nullptr), S_OK) << "each thread counts alone";
            CoUninitialize();
        }).join();
        void* object = nullptr;
        // After two of the three uninitialisations, one is still open, so creation works.
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(CoCreateInstance(kBuiltinClass, nullptr, 5, IID_IUnknown, &object), S_OK)
            << "one initialisation is still open";
        static_cast<IUnknown*>(object)->Release();
        CoUninitialize();
        EXPECT_EQ(CoCreateInstance(kBuiltinClass, nullptr, 5, IID_IUnknown, &object),
                  CO_E_NOTINITIALIZED);
        CoUninitialize();  // one too many does nothing
        // Once the count has reached zero, the thread may pick a model again, so multithreaded now
        // succeeds.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK)
            << "a new start may choose again";
        CoUninitialize();
        // A non-null reserved pointer and an unknown flag are both refused.
        EXPECT_EQ(CoInitialize(reinterpret_cast<void*>(1)), E_INVALIDARG);
        EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
    }).join();
}

// The thread never initialises. ProgID lookup still works, while creation, class object retrieval
// and class registration all fail with CO_E_NOTINITIALIZED.
TEST(Apartment, CreationNeedsInitialisationButProgIdLookupDoesNot) {
    ASSERT_TRUE(builtinRegistered);
    std::thread([] {
        CLSID clsid = kUnknownClass;
        EXPECT_EQ(CLSIDFromProgID(u"Pedidos.NoSuchClass", &clsid), CO_E_CLASSSTRING);
        // A failed lookup leaves the output CLSID as it was.
        EXPECT_EQ(clsid, kUnknownClass);
        EXPECT_EQ(CLSIDFromProgID(kBuiltinProgId, &clsid), S_OK);
        EXPECT_EQ(clsid, kBuiltinClass);
        // object starts non-null, so the check below shows that a failed creation clears it.
        void* object = &object;
        EXPECT_EQ(CoCreateInstance(kBuiltinClass, nullptr, 5, IID_IUnknown, &object),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, 5, IID_IUnknown, &object),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(CoGetClassObject(kBuiltinClass, 5, nullptr, IID_IClassFactory, &object),
                  CO_E_NOTINITIALIZED);
        DWORD cookie = 7;
        EXPECT_EQ(CoRegisterClassObject(kUnknownClass, &builtinFactory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie),
                  CO_E_NOTINITIALIZED);
    }).join();
}

using Activation = ActivationTest;

// The registry file adds a second ProgID, so case-insensitive matching is checked both for
// built-in classes and for registry entries. Whitespace around a name is not trimmed, and a braced
// CLSID string is not accepted as a ProgID.
TEST_F(Activation, LooksProgIdsUpIgnoringCaseWithoutTrimming) {
    WriteRegistry(
        ClassLines("Pedidos.Registered", kRegistryClass, BinFile("libpedidos_testcomponent.so")));
    const std::pair<const char16_t*, HRESULT> cases[] = {
        {u"Pedidos.TestBuiltin", S_OK},
        {u"PEDIDOS.TESTBUILTIN", S_OK},
        {u"pedidos.testbuiltin", S_OK},
        {u" Pedidos.TestBuiltin", CO_E_CLASSSTRING},
        {u"Pedidos.TestBuiltin ", CO_E_CLASSSTRING},
        {u"Pedidos.Registered", S_OK},
        {u"pedidos.REGISTERED", S_OK},
        {u"Pedidos.Registered\t", CO_E_CLASSSTRING},
        {u"", CO_E_CLASSSTRING},
        {u"{3C0FFEE0-0000-4000-8000-000000000003}", CO_E_CLASSSTRING},
    };
    for (const auto& [progId, expected] : cases) {
        CLSID clsid = kUnknownClass;
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), expected) << Utf16ToAnsi(progId);
        if (expected == S_OK) {
            // Either class may match, depending on which ProgID the case names.
            EXPECT_TRUE(clsid == kBuiltinClass || clsid == kRegistryClass);
        } else {
            EXPECT_EQ(clsid, kUnknownClass);
        }
    }
    CLSID clsid{};
    // A null ProgID or a null output pointer is an invalid argument.
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
    EXPECT_EQ(CLSIDFromProgID(kBuiltinProgId, nullptr), E_INVALIDARG);
}

TEST_F(Activation, ReportsEachFailureOfCreatingAComponentObject) {
    const std::string component = BinFile("libpedidos_testcomponent.so");
    const std::string notALibrary =
        folder_.Write("not-a-library.so", "plain text, not a library\n");
    // These made-up CLSIDs only need to differ from one another and from the real test classes.
    const CLSID missing{0x3C0FFEE1, 0, 0, {1}};
    const CLSID garbage{0x3C0FFEE1, 0, 0, {2}};
    const CLSID noEntry{0x3C0FFEE1, 0, 0, {3}};
    // Each entry fails at a different step of loading: file missing, file not a library, library
    // without the entry point, library not serving the class. The two component classes then check
    // a missing interface and success.
    WriteRegistry(ClassLines("Test.Missing", missing, folder_.File("no-such-library.so")) +
                  ClassLines("Test.Garbage", garbage, notALibrary) +
                  ClassLines("Test.NoEntry", noEntry, BinFile("libpedidos_testnoclassobject.so")) +
                  ClassLines("Test.NotServed", CLSID_TestNotServed, component) +
                  ClassLines("Test.Plain", CLSID_TestPlainUnknown, component) +
                  ClassLines("Test.Dispatch", CLSID_TestDispatch, component));
    struct Case {
        const char* what;
        CLSID clsid;
        IID iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"class registered nowhere", kUnknownClass, IID_IUnknown, REGDB_E_CLASSNOTREG},
        {"library file missing", missing, IID_IUnknown, HRESULT_MOD_NOT_FOUND},
        {"file is not a library", garbage, IID_IUnknown, MakeHResult(0x800700C1)},
        {"library without DllGetClassObject", noEntry, IID_IUnknown, CO_E_ERRORINDLL},
        {"library does not serve the class", CLSID_TestNotServed, IID_IUnknown,
         CLASS_E_CLASSNOTAVAILABLE},
        {"object lacks the interface", CLSID_TestPlainUnknown, IID_IDispatch, E_NOINTERFACE},
        {"object made, IUnknown", CLSID_TestPlainUnknown, IID_IUnknown, S_OK},
        {"object made, IDispatch", CLSID_TestDispatch, IID_IDispatch, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int attempt = 0; attempt < 2; ++attempt) {  // a loaded library serves again
            // object starts pointing at itself, so a failed call is seen to set it to null.
            void* object = &object;
            EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                       c.iid, &object),
                      c.expected);
            // The output is null exactly when the call failed.
            EXPECT_EQ(object == nullptr, FAILED(c.expected));
            if (object) {
                static_cast<IUnknown*>(object)->Release();
            }
        }
    }
}

TEST_F(Activation, CreatesAWorkingObjectFromAComponentByProgId) {
    WriteRegistry(
        ClassLines("Test.Dispatch", CLSID_TestDispatch, BinFile("libpedidos_testcomponent.so")));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"test.dispatch", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestDispatch);
    void* raw = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, 5, IID_IUnknown, &raw), S_OK);
    // Uses object after raw is released, relying on QueryFrom holding its own reference.
    ComPtr<IDispatch> object = ComPtr<IDispatch>::QueryFrom(static_cast<IUnknown*>(raw));
    static_cast<IUnknown*>(raw)->Release();
    ASSERT_TRUE(object);
    OleVariant target = OleVariant::FromDispatch(object.Get());
    EXPECT_EQ(BstrView(DispGet(target, "Name").Raw().bstrVal), u"TestComponent");
    // Late-bound calls on the component: Name returns its text, and Twice of 21 returns 42.
    EXPECT_EQ(DispCall(target, "Twice", {21}).Raw().lVal, 42);

    void* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &factory),
              S_OK);
    void* second = nullptr;
    // Passing the first object as an outer unknown asks for aggregation, which the component's
    // factory refuses.
    IUnknown* outer = object.Get();
    EXPECT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(outer, IID_IUnknown, &second),
              CLASS_E_NOAGGREGATION);
    static_cast<IUnknown*>(factory)->Release();
}

// The context must include the in-process server. Local-only finds no built-in class, and 0 is an
// invalid argument.
TEST_F(Activation, AcceptsServerContextsThatIncludeInProcess) {
    const std::pair<DWORD, HRESULT> cases[] = {
        {CLSCTX_INPROC_SERVER, S_OK},
        {CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, S_OK},
        {CLSCTX_ALL, S_OK},
        {CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
        {0, E_INVALIDARG},
    };
    for (const auto& [context, expected] : cases) {
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(kBuiltinClass, nullptr, context, IID_IUnknown, &object),
                  expected)
            << context;
        if (object) {
            static_cast<IUnknown*>(object)->Release();
        }
    }
    void* object = nullptr;
    // A null output pointer gives E_POINTER. A class object asked for IDispatch gives
    // E_NOINTERFACE, because StaticFactory offers only IUnknown and IClassFactory.
    EXPECT_EQ(CoCreateInstance(kBuiltinClass, nullptr, 5, IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(CoGetClassObject(kBuiltinClass, 5, nullptr, IID_IDispatch, &object), E_NOINTERFACE);
}

// A class object registered in the process takes precedence over the built-in class with the same
// CLSID until it is revoked. A cookie already revoked is rejected.
TEST_F(Activation, ProcessRegistrationsComeFirstAndCanBeRevoked) {
    ComPtr<ClassFactory> factory = MakeObject<ClassFactory>(&CreateRegistered);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kBuiltinClass, factory.Get(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    for (int i = 0; i < 2; ++i) {
        void* object = nullptr;
        ASSERT_EQ(CoCreateInstance(kBuiltinClass, nullptr, 5, IID_IUnknown, &object), S_OK);
        EXPECT_EQ(KindOf(static_cast<IUnknown*>(object)), "registered");
        static_cast<IUnknown*>(object)->Release();
    }
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    void* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kBuiltinClass, nullptr, 5, IID_IUnknown, &object), S_OK);
    EXPECT_EQ(KindOf(static_cast<IUnknown*>(object)), "builtin");
    static_cast<IUnknown*>(object)->Release();
}

// A single-use registration serves one creation, then reports the class as not registered, yet it
// still has to be revoked. An unknown flag or a null factory is refused.
TEST_F(Activation, ServesASingleUseRegistrationOnce) {
    ComPtr<ClassFactory> factory = MakeObject<ClassFactory>(&CreateRegistered);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kUnknownClass, factory.Get(), CLSCTX_LOCAL_SERVER,
                                    REGCLS_SINGLEUSE, &cookie),
              S_OK);
    void* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
              S_OK);
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(
        CoRegisterClassObject(kUnknownClass, factory.Get(), CLSCTX_INPROC_SERVER, 0x40, &cookie),
        E_INVALIDARG);
    EXPECT_EQ(CoRegisterClassObject(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              E_INVALIDARG);
}

// The thread registers a class object and never revokes it. Its last CoUninitialize must revoke
// the registration and release the factory, so the live-object count returns to its start and
// other threads no longer find the class.
TEST_F(Activation, AThreadsLastUninitialiseRevokesItsRegistrations) {
    long before = LiveObjects::Count();
    std::thread([] {
        CoInitialize(nullptr);
        ComPtr<ClassFactory> factory = MakeObject<ClassFactory>(&CreateRegistered);
        DWORD cookie = 0;
        CoRegisterClassObject(kUnknownClass, factory.Get(), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &cookie);
        CoUninitialize();
    }).join();
    EXPECT_EQ(LiveObjects::Count(), before);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, 5, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
}

// Built-in classes are registered for the whole process, so a thread started later finds them by
// ProgID. Registering one with a null factory is refused.
TEST_F(Activation, MakesBuiltinClassesVisibleToEveryThread) {
    std::atomic<HRESULT> created{E_FAIL};
    std::thread([&] {
        CoInitialize(nullptr);
        CLSID clsid{};
        void* object = nullptr;
        if (SUCCEEDED(CLSIDFromProgID(u"PEDIDOS.TESTBUILTIN", &clsid))) {
            created = CoCreateInstance(clsid, nullptr, 5, IID_IDispatch, &object);
        }
        if (object) {
            static_cast<IUnknown*>(object)->Release();
        }
        CoUninitialize();
    }).join();
    EXPECT_EQ(created.load(), S_OK);
    // Registering a built-in class with a null factory is refused.
    EXPECT_EQ(CoRegisterBuiltinClass(kBuiltinClass, kBuiltinProgId, nullptr), E_INVALIDARG);
}

}  // namespace
