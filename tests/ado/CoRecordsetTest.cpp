// Creating recordsets through activation: CoRecordset, CoCreateInstance by class identifier
// and by ProgID, and CoRecordset's two messages when the registered class misbehaves.

#include <thread>

#include "RecordsetTestSupport.h"
#include "ado/CoRecordset.h"
#include "base/Exception.h"
#include "com/UnknownObject.h"

namespace {

// Expected messages end with ", ClassID: " followed by this text, so the constant is written
// exactly as CoRecordset prints the class identifier.
constexpr char kClassId[] = "{00000535-0000-0010-8000-00AA006D2EA4}";

// An interface that the recordset class does not answer, so asking the real class for it must give
// E_NOINTERFACE.
struct IPlain : IUnknown {
    static constexpr IID Iid{
        0x6a1d3f10, 0x2c4b, 0x4e59, {0x9a, 0x1e, 0x3b, 0x5c, 0x7d, 0x90, 0x12, 0x34}};
};

// An object that is no recordset.
class Plain : public UnknownObject<IPlain> {};

// A stand-in for the recordset class: fails with `failure`, or makes a Plain object.
class FakeFactory : public UnknownObject<IClassFactory> {
  public:
    explicit FakeFactory(HRESULT failure) : failure_(failure) {}
    // The out pointer is cleared first so that a failing call leaves it null, whatever path
    // returns.
    HRESULT CreateInstance(IUnknown* /*outer*/, REFIID riid, void** object) override {
        *object = nullptr;
        // A success code such as S_OK skips this branch and hands out a Plain object, and a Plain
        // object has no _Recordset for CoRecordset to find.
        if (FAILED(failure_)) {
            return failure_;
        }
        // The Plain object's own QueryInterface decides the result, so asking for _Recordset is
        // what makes ObjectWithoutTheInterfaceIsRefused see E_NOINTERFACE.
        return MakeObject<Plain>()->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL /*lock*/) override { return S_OK; }

  private:
    HRESULT failure_;
};

// Puts a fake in front of the built-in class for one test.
class ReplacedClass {
  public:
    // Registers a new fake as the class object for CLSID_Recordset with REGCLS_MULTIPLEUSE, so
    // every activation made while this object lives reaches the fake.
    explicit ReplacedClass(HRESULT failure) {
        ComPtr<FakeFactory> factory = MakeObject<FakeFactory>(failure);
        EXPECT_EQ(CoRegisterClassObject(CLSID_Recordset, factory.Get(), CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
    }
    // Revoking at scope end brings the built-in class back, so each test and each loop pass starts
    // from the real registration.
    ~ReplacedClass() { CoRevokeClassObject(cookie_); }

  private:
    DWORD cookie_ = 0;
};

// Turns the EOleSysError thrown by Create into its message, or "(no error)" when creation
// succeeds, so that tests compare one string; exceptions of any other type pass through and fail
// the test.
std::string CreateMessage() {
    try {
        CoRecordset::Create();
    } catch (const EOleSysError& e) {
        return e.Message;
    }
    return "(no error)";
}

using CoRecordsetTest = RecordsetTest;

TEST_F(CoRecordsetTest, CreatesAClosedRecordset) {
    ComPtr<_Recordset> rs = CoRecordset::Create();
    ASSERT_TRUE(rs);
    LONG state = -1;
    EXPECT_EQ(rs->get_State(&state), S_OK);
    EXPECT_EQ(state, adStateClosed);
    LockTypeEnum lock = adLockUnspecified;
    EXPECT_EQ(rs->get_LockType(&lock), S_OK);
    EXPECT_EQ(lock, adLockReadOnly);
}

// The ProgID lookup ignores case; only the status of the lower-case call is checked.
TEST_F(CoRecordsetTest, ClassIsFoundByIdentifierAndProgId) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"ADODB.Recordset", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Recordset);
    EXPECT_EQ(CLSIDFromProgID(u"adodb.recordset", &clsid), S_OK);

    // All three interfaces must come from the same class; each object is released at once because
    // only its creation is under test.
    for (REFIID iid : {IID_IUnknown, _Recordset::Iid, IID_IDispatch}) {
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_Recordset, nullptr,
                                   CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, iid, &object),
                  S_OK);
        ASSERT_NE(object, nullptr);
        static_cast<IUnknown*>(object)->Release();
    }
    void* object = nullptr;
    EXPECT_EQ(
        CoCreateInstance(CLSID_Recordset, nullptr, CLSCTX_INPROC_SERVER, IPlain::Iid, &object),
        E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

// Two creations give two objects, and IUnknown asked through IDispatch is the same pointer as
// through _Recordset, which is COM's identity rule.
TEST_F(CoRecordsetTest, EachObjectIsItsOwnRecordset) {
    ComPtr<_Recordset> a = CoRecordset::Create();
    ComPtr<_Recordset> b = CoRecordset::Create();
    EXPECT_NE(a.Get(), b.Get());
    ComPtr<IUnknown> identity = ComPtr<IUnknown>::QueryFrom(a);
    ComPtr<IDispatch> dispatch = ComPtr<IDispatch>::QueryFrom(a);
    EXPECT_EQ(ComPtr<IUnknown>::QueryFrom(dispatch), identity);
}

// A status the system knows gets its text; any other gets "OLE error" and eight hex digits, so
// 0x80041234 becomes "OLE error 80041234".
TEST_F(CoRecordsetTest, CreationFailureNamesTheStatusAndTheClass) {
    struct Case {
        HRESULT failure;
        std::string message;
    };
    const Case cases[] = {
        {E_OUTOFMEMORY,
         std::string("Not enough memory resources are available to complete this operation, "
                     "ClassID: ") +
             kClassId},
        {MakeHResult(0x80041234), std::string("OLE error 80041234, ClassID: ") + kClassId},
    };
    for (const Case& c : cases) {
        ReplacedClass fake(c.failure);
        EXPECT_EQ(CreateMessage(), c.message);
    }
}

TEST_F(CoRecordsetTest, ObjectWithoutTheInterfaceIsRefused) {
    ReplacedClass fake(S_OK);
    try {
        CoRecordset::Create();
        FAIL() << "created a recordset from an object that is none";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.Message, "Interface not supported");
        EXPECT_EQ(e.ErrorCode, E_NOINTERFACE);
    }
}

// A plain TEST with no fixture; the new thread never called CoInitialize, and join() makes the
// captured message ready to read.
TEST(CoRecordsetWithoutApartment, NeedsCoInitialize) {
    std::string message;
    // A thread of its own never called CoInitialize.
    std::thread([&] { message = CreateMessage(); }).join();
    EXPECT_EQ(message, std::string("CoInitialize has not been called, ClassID: ") + kClassId);
}

}  // namespace
