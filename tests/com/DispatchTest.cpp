// The automation object base: identity, member lookup, the Invoke rules, arguments in
// declared order, by-reference writes and failures turned into EXCEPINFO.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "com/DispatchObject.h"
#include "com/ErrorInfo.h"
#include "tests/com/testcomponent/LiveObjectsTest.h"

namespace {

// A dual interface: callable through IDispatch and directly through its own vtable method Ping.
struct ITestDual : IDispatch {
    static constexpr IID Iid{
        0x7E3A0001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
    virtual HRESULT Ping(LONG* out) = 0;
};
// Derives from ITestDual, so Sample answers QueryInterface for both interfaces of the chain.
struct ITestDualEx : ITestDual {
    static constexpr IID Iid{
        0x7E3A0002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
    virtual HRESULT Pong() = 0;
};
// Named by no interface of Sample; used to see a refused QueryInterface.
constexpr IID kUnrelatedIid{
    0x7E3A0003, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};

// Dispatch ids counting up from 1: kReadOnly is 2 and so on up to kTwice, which is 7.
enum : DISPID { kValue = 1, kReadOnly, kJoin, kStore, kFail, kNumber, kTwice };

// Chooses Fail's failure path, numbered from 1. kPlainTypeMismatch (8) has no case of its own, so
// it reaches the default branch and returns DISP_E_TYPEMISMATCH.
enum FailKind : LONG {
    kReportWithSource = 1,
    kReportWithoutSource,
    kPlainFailure,
    kThrowException,
    kThrowOleSysError,
    kThrowBadAlloc,
    kThrowOther,
    kPlainTypeMismatch,
};

// The test object. DispatchObject is given the object's own type plus the interface chain, and
// dispatches through the member table.
class Sample : public DispatchObject<Sample, ITestDualEx, ITestDual> {
  public:
    // Each entry gives a name, a dispatch id, a kind, the minimum and maximum argument counts, and
    // a handler. "Value" appears twice under one id, as a get and a put. "ReadOnly" has only a
    // get, so putting it fails with DISP_E_MEMBERNOTFOUND. Join accepts 1 to 3 arguments. The
    // array is static, so the returned span stays valid.
    std::span<const DispatchMember<Sample>> Members() const {
        static constexpr DispatchMember<Sample> members[] = {
            {u"Value", kValue, DispKind::PropertyGet, 0, 0, &Sample::GetValue},
            {u"Value", kValue, DispKind::PropertyPut, 1, 1, &Sample::PutValue},
            {u"ReadOnly", kReadOnly, DispKind::PropertyGet, 0, 0, &Sample::GetValue},
            {u"Join", kJoin, DispKind::Method, 1, 3, &Sample::Join},
            {u"Store", kStore, DispKind::Method, 2, 2, &Sample::Store},
            {u"Fail", kFail, DispKind::Method, 1, 1, &Sample::Fail},
            {u"N\u00famero", kNumber, DispKind::Method, 0, 0, &Sample::GetValue},
            {u"Twice", kTwice, DispKind::Method, 1, 1, &Sample::Twice},
        };
        return members;
    }
    // The tests show this text as the EXCEPINFO source whenever a failing handler reported no
    // source of its own.
    std::u16string ErrorSource() const { return u"Sample"; }

    // A direct vtable path to value_, so a test can confirm that a put made through Invoke changed
    // the same state.
    HRESULT Ping(LONG* out) override {
        *out = value_;
        return S_OK;
    }
    HRESULT Pong() override { return S_OK; }

  private:
    HRESULT GetValue(DispatchCall& call) {
        call.Return(OleVariant::FromI4(value_));
        return S_OK;
    }
    // Returns the argument conversion status as is, so a non-numeric value fails the put.
    HRESULT PutValue(DispatchCall& call) { return call.GetI4(0, &value_); }
    // Joins its text arguments with '|'; an omitted one shows as '-'.
    HRESULT Join(DispatchCall& call) {
        std::u16string joined;
        // Count is the number of passed arguments, indexed in declared order. Has is false for an
        // omitted one. For example, ("a", Missing, "c") gives "a|-|c".
        for (UINT i = 0; i < call.Count(); ++i) {
            std::u16string part = u"-";
            if (call.Has(i) && FAILED(call.GetString(i, &part))) {
                return DISP_E_TYPEMISMATCH;
            }
            // The separator goes before every part but the first.
            joined += (i ? u"|" : u"") + part;
        }
        call.Return(OleVariant::FromString(joined));
        return S_OK;
    }
    // Store(target, value): writes the value through the by-reference target.
    HRESULT Store(DispatchCall& call) {
        // Index 1 is the second declared argument; index 0 is the by-reference target.
        OleVariant value = call.Value(1);
        // Converts the value to the target's by-reference type and writes it there. A by-value
        // target makes this fail.
        return call.SetByRef(0, value.Raw());
    }
    HRESULT Fail(DispatchCall& call) {
        LONG kind = 0;
        // The status is ignored: when the conversion fails, kind stays 0 and the default branch
        // answers.
        call.GetI4(0, &kind);
        switch (kind) {
            case kReportWithSource:
                // The trailing period, blanks and line break reach EXCEPINFO as they are. Trimming
                // happens only in OleCheckWithErrorInfo.
                return ReportError(MakeHResult(0x800A0BB9), u"Falta el cliente.  \r\n", u"Pedidos");
            case kReportWithoutSource:
                return ReportError(E_FAIL, u"Sin origen");
            case kPlainFailure:
                // A failed status with no error object gives EXCEPINFO an empty description and
                // Sample's source.
                return MakeHResult(0x800A0001);
            case kThrowException:
                throw Exception("Exception text");
            case kThrowOleSysError:
                throw EOleSysError("Carried status", MakeHResult(0x800A0002));
            case kThrowBadAlloc:
                throw std::bad_alloc();
            case kThrowOther:
                // A thrown non-exception value; the tests expect E_UNEXPECTED for it.
                throw 42;
            default:
                return DISP_E_TYPEMISMATCH;
        }
    }
    HRESULT Twice(DispatchCall& call) {
        LONG n = 0;
        // Returning the conversion status lets Invoke report DISP_E_TYPEMISMATCH directly with the
        // argument's position.
        if (HRESULT hr = call.GetI4(0, &n); FAILED(hr)) {
            return hr;
        }
        call.Return(OleVariant::FromI4(2 * n));
        return S_OK;
    }

    // Each test's fresh object starts at 7.
    LONG value_ = 7;
};

// One Invoke with the arguments given in declared order (reversed here, as callers must).
struct InvokeOutcome {
    // Status returned by Invoke.
    HRESULT hr;
    OleVariant result;
    // Zero-initialized in Call, so FreeExcepInfo is harmless when Invoke filled nothing in, since
    // SysFreeString ignores null.
    EXCEPINFO excep;
    // Call presets this to 99, so a test can tell whether Invoke wrote it.
    UINT argErr;
};

class DispatchTest : public LiveObjectsTest {
  protected:
    // DISPPARAMS holds the last argument first, so the declared {a, b, c} becomes {c, b, a}. The
    // VARIANTs are copied bitwise; args still owns their contents for the length of the call. With
    // namedPut set, the single named argument DISPID_PROPERTYPUT is passed, which a property put
    // requires.
    InvokeOutcome Call(DISPID id, WORD flags, std::vector<OleVariant> args = {},
                       bool namedPut = false) {
        std::vector<VARIANT> reversed(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            reversed[args.size() - 1 - i] = args[i].Raw();
        }
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), namedPut ? &putId : nullptr,
                          static_cast<UINT>(args.size()), namedPut ? 1u : 0u};
        InvokeOutcome out{};
        out.argErr = 99;
        // ReleaseAndGetAddressOf empties result before Invoke writes into it.
        out.hr = object_->Invoke(id, GUID_NULL, 0, flags, &params,
                                 out.result.ReleaseAndGetAddressOf(), &out.excep, &out.argErr);
        return out;
    }
    // The caller owns these strings after Invoke and must free all three.
    static void FreeExcepInfo(EXCEPINFO& e) {
        SysFreeString(e.bstrSource);
        SysFreeString(e.bstrDescription);
        SysFreeString(e.bstrHelpFile);
    }

    // Each test gets a new Sample, so value_ starts at 7.
    ComPtr<Sample> object_ = MakeObject<Sample>();
};

// COM identity: asking any interface of the chain for IUnknown gives back the same pointer. An
// unknown IID gives E_NOINTERFACE and nulls the out pointer; a null out pointer gives E_POINTER.
TEST_F(DispatchTest, AnswersEveryInterfaceOfItsChainWithOneIdentity) {
    void* unknown = nullptr;
    ASSERT_EQ(object_->QueryInterface(IID_IUnknown, &unknown), S_OK);
    for (const IID& iid : {IID_IDispatch, ITestDual::Iid, ITestDualEx::Iid}) {
        void* other = nullptr;
        ASSERT_EQ(object_->QueryInterface(iid, &other), S_OK);
        void* back = nullptr;
        static_cast<IUnknown*>(other)->QueryInterface(IID_IUnknown, &back);
        EXPECT_EQ(back, unknown);
        static_cast<IUnknown*>(back)->Release();
        static_cast<IUnknown*>(other)->Release();
    }
    // Points at itself so it is non-null, proving the refusal writes nullptr.
    void* none = &none;
    EXPECT_EQ(object_->QueryInterface(kUnrelatedIid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object_->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    static_cast<IUnknown*>(unknown)->Release();
}

// The count tracks objects, not references: a second interface pointer to the same object leaves
// it unchanged.
TEST_F(DispatchTest, CountsItselfWhileAlive) {
    long before = LiveObjects::Count();
    {
        ComPtr<Sample> another = MakeObject<Sample>();
        EXPECT_EQ(LiveObjects::Count(), before + 1);
        ComPtr<IDispatch> alias = ComPtr<IDispatch>::QueryFrom(another);
        EXPECT_EQ(LiveObjects::Count(), before + 1);
    }
    EXPECT_EQ(LiveObjects::Count(), before);
}

// Matching ignores case, non-ASCII letters included ("NÚMERO" finds "Número"), but the length must
// match exactly. A failed name yields DISPID_UNKNOWN and DISP_E_UNKNOWNNAME.
TEST_F(DispatchTest, FindsNamesIgnoringCase) {
    const std::pair<const char16_t*, DISPID> cases[] = {
        {u"Value", kValue},        {u"VALUE", kValue},          {u"value", kValue},
        {u"jOiN", kJoin},          {u"N\u00famero", kNumber},   {u"N\u00daMERO", kNumber},
        {u"Valu", DISPID_UNKNOWN}, {u"Value ", DISPID_UNKNOWN}, {u"", DISPID_UNKNOWN},
    };
    for (const auto& [name, expected] : cases) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 12345;
        HRESULT hr = object_->GetIDsOfNames(GUID_NULL, names, 1, 0x0409, &id);
        EXPECT_EQ(hr, expected == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK);
        EXPECT_EQ(id, expected);
    }
}

// A second name would be a named argument, which lookup refuses. The member name still resolves,
// the extra name gets DISPID_UNKNOWN and the call returns DISP_E_UNKNOWNNAME. Any riid other than
// GUID_NULL gives DISP_E_UNKNOWNINTERFACE.
TEST_F(DispatchTest, LookupRefusesNamedArgumentsAndForeignInterfaces) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Join"), const_cast<LPOLESTR>(u"First")};
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(object_->GetIDsOfNames(GUID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], kJoin);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    EXPECT_EQ(object_->GetIDsOfNames(ITestDual::Iid, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

// A property get needs DISPATCH_PROPERTYGET, with or without DISPATCH_METHOD, and a method needs
// DISPATCH_METHOD. A put needs the named DISPID_PROPERTYPUT argument. A method refuses named
// arguments, and a count outside a member's minimum and maximum gives DISP_E_BADPARAMCOUNT. For
// example, Store needs exactly 2 and Join at most 3.
TEST_F(DispatchTest, ChoosesTheMemberKindByFlagsAsThePlatformDoes) {
    const OleVariant text = OleVariant::FromString(u"a");
    const OleVariant five = OleVariant::FromI4(5);
    struct Case {
        const char* what;
        DISPID id;
        WORD flags;
        std::vector<OleVariant> args;
        bool namedPut;
        HRESULT expected;
    };
    const Case cases[] = {
        {"property read as method and get",
         kValue,
         DISPATCH_METHOD | DISPATCH_PROPERTYGET,
         {},
         false,
         S_OK},
        {"property read as get", kValue, DISPATCH_PROPERTYGET, {}, false, S_OK},
        {"property with the method flag alone",
         kValue,
         DISPATCH_METHOD,
         {},
         false,
         DISP_E_MEMBERNOTFOUND},
        {"method called as a get alone",
         kJoin,
         DISPATCH_PROPERTYGET,
         {text},
         false,
         DISP_E_MEMBERNOTFOUND},
        {"method called as method and get",
         kJoin,
         DISPATCH_METHOD | DISPATCH_PROPERTYGET,
         {text},
         false,
         S_OK},
        {"put on a read-only property",
         kReadOnly,
         DISPATCH_PROPERTYPUT,
         {five},
         true,
         DISP_E_MEMBERNOTFOUND},
        {"put without its named argument",
         kValue,
         DISPATCH_PROPERTYPUT,
         {five},
         false,
         DISP_E_PARAMNOTFOUND},
        {"put", kValue, DISPATCH_PROPERTYPUT, {five}, true, S_OK},
        {"named argument on a method", kJoin, DISPATCH_METHOD, {text}, true, DISP_E_NONAMEDARGS},
        {"unknown member",
         999,
         DISPATCH_METHOD | DISPATCH_PROPERTYGET,
         {},
         false,
         DISP_E_MEMBERNOTFOUND},
        {"no flags", kValue, 0, {}, false, DISP_E_MEMBERNOTFOUND},
        {"too few arguments", kStore, DISPATCH_METHOD, {text}, false, DISP_E_BADPARAMCOUNT},
        {"too many arguments",
         kJoin,
         DISPATCH_METHOD,
         {text, text, text, text},
         false,
         DISP_E_BADPARAMCOUNT},
        {"arguments to a property read",
         kValue,
         DISPATCH_PROPERTYGET,
         {five},
         false,
         DISP_E_BADPARAMCOUNT},
    };
    for (const Case& c : cases) {
        InvokeOutcome out = Call(c.id, c.flags, c.args, c.namedPut);
        EXPECT_EQ(out.hr, c.expected) << c.what;
        // Failing cases may have filled EXCEPINFO, so each pass frees it.
        FreeExcepInfo(out.excep);
    }
}

// The put goes through Invoke and the read back through both Invoke and the vtable, showing both
// paths share value_.
TEST_F(DispatchTest, ReadsAndWritesAProperty) {
    InvokeOutcome put = Call(kValue, DISPATCH_PROPERTYPUT, {OleVariant::FromI4(41)}, true);
    ASSERT_EQ(put.hr, S_OK);
    InvokeOutcome got = Call(kValue, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    ASSERT_EQ(got.hr, S_OK);
    EXPECT_EQ(got.result.Type(), VT_I4);
    EXPECT_EQ(got.result.Raw().lVal, 41);
    LONG direct = 0;
    object_->Ping(&direct);
    EXPECT_EQ(direct, 41);
}

TEST_F(DispatchTest, DeliversArgumentsInDeclaredOrderAndKnowsOmittedOnes) {
    auto s = [](const char16_t* t) { return OleVariant::FromString(t); };
    InvokeOutcome three = Call(kJoin, DISPATCH_METHOD, {s(u"first"), s(u"second"), s(u"third")});
    ASSERT_EQ(three.hr, S_OK);
    EXPECT_EQ(BstrView(three.result.Raw().bstrVal), u"first|second|third");
    InvokeOutcome omitted = Call(kJoin, DISPATCH_METHOD, {s(u"a"), OleVariant::Missing(), s(u"c")});
    ASSERT_EQ(omitted.hr, S_OK);
    EXPECT_EQ(BstrView(omitted.result.Raw().bstrVal), u"a|-|c");
    // The lambda keeps the inner VARIANT alive only through the call. Call only borrows it, so it
    // is cleared here afterwards.
    InvokeOutcome byRef = [&] {
        VARIANT inner;
        VariantInit(&inner);
        inner.vt = VT_BSTR;
        inner.bstrVal = SysAllocString(u"through");
        OleVariant ref;
        ref.Ptr()->vt = VT_BYREF | VT_VARIANT;
        ref.Ptr()->pvarVal = &inner;
        InvokeOutcome out = Call(kJoin, DISPATCH_METHOD, {ref});
        VariantClear(&inner);
        return out;
    }();
    ASSERT_EQ(byRef.hr, S_OK);
    EXPECT_EQ(BstrView(byRef.result.Raw().bstrVal), u"through");
}

TEST_F(DispatchTest, WritesThroughByReferenceArguments) {
    // An object slot: the old object is released, the new one held by the caller's slot.
    ComPtr<Sample> first = MakeObject<Sample>();
    ComPtr<Sample> second = MakeObject<Sample>();
    // Detach hands one reference to the raw slot, which the test now owns like a caller's
    // variable.
    IDispatch* slot = ComPtr<IDispatch>::QueryFrom(first).Detach();
    OleVariant slotRef;
    slotRef.Ptr()->vt = VT_BYREF | VT_DISPATCH;
    slotRef.Ptr()->ppdispVal = &slot;
    long before = LiveObjects::Count();
    // Only the local reference is dropped; the object lives on through the slot.
    first = nullptr;
    EXPECT_EQ(LiveObjects::Count(), before);  // the slot still holds it
    ASSERT_EQ(Call(kStore, DISPATCH_METHOD, {slotRef, OleVariant::FromDispatch(second.Get())}).hr,
              S_OK);
    // Store released the reference the slot held on the first object, so the count drops by one.
    EXPECT_EQ(LiveObjects::Count(), before - 1);  // the old object went with the slot's reference
    EXPECT_EQ(slot, static_cast<IDispatch*>(second.Get()));
    // An empty variant stored into an object slot leaves it null.
    ASSERT_EQ(Call(kStore, DISPATCH_METHOD, {slotRef, OleVariant()}).hr, S_OK);
    EXPECT_EQ(slot, nullptr);

    // Typed scalar and text slots take the value converted to their type.
    LONG number = 0;
    OleVariant numberRef;
    numberRef.Ptr()->vt = VT_BYREF | VT_I4;
    numberRef.Ptr()->plVal = &number;
    // The text "12" is converted to the slot's VT_I4 type.
    ASSERT_EQ(Call(kStore, DISPATCH_METHOD, {numberRef, OleVariant::FromString(u"12")}).hr, S_OK);
    EXPECT_EQ(number, 12);
    BSTR text = SysAllocString(u"old");
    OleVariant textRef;
    textRef.Ptr()->vt = VT_BYREF | VT_BSTR;
    textRef.Ptr()->pbstrVal = &text;
    // The number 5 is converted to text for the VT_BSTR slot.
    ASSERT_EQ(Call(kStore, DISPATCH_METHOD, {textRef, OleVariant::FromI4(5)}).hr, S_OK);
    EXPECT_EQ(BstrView(text), u"5");
    SysFreeString(text);

    // A variant slot takes a copy of whatever is stored.
    VARIANT any;
    VariantInit(&any);
    OleVariant anyRef;
    anyRef.Ptr()->vt = VT_BYREF | VT_VARIANT;
    anyRef.Ptr()->pvarVal = &any;
    ASSERT_EQ(Call(kStore, DISPATCH_METHOD, {anyRef, OleVariant::FromDispatch(second.Get())}).hr,
              S_OK);
    EXPECT_EQ(any.vt, VT_DISPATCH);
    EXPECT_EQ(any.pdispVal, static_cast<IDispatch*>(second.Get()));
    // Clears what Store put into the variant slot.
    VariantClear(&any);

    // A value passed by value cannot be written: the status names the argument.
    InvokeOutcome byValue =
        Call(kStore, DISPATCH_METHOD, {OleVariant::FromI4(1), OleVariant::FromI4(2)});
    EXPECT_EQ(byValue.hr, DISP_E_TYPEMISMATCH);
    // For example, Store(1, 2) is passed as rgvarg {2, 1}, so the declared target sits at index 1.
    EXPECT_EQ(byValue.argErr, 1u);  // reversed position of the first declared argument
}

// Any failure from a handler, whether a failed status, a report or a thrown value, becomes
// DISP_E_EXCEPTION with the status in scode. The source is the reported one, or else ErrorSource.
// A description is reported verbatim, or taken from the exception message. std::bad_alloc maps to
// E_OUTOFMEMORY and other thrown values to E_UNEXPECTED. The thread's slot is empty afterwards.
TEST_F(DispatchTest, TurnsHandlerFailuresIntoExceptionInfo) {
    struct Case {
        LONG kind;
        HRESULT scode;
        std::u16string source;
        std::u16string description;
    };
    const Case cases[] = {
        {kReportWithSource, MakeHResult(0x800A0BB9), u"Pedidos", u"Falta el cliente.  \r\n"},
        {kReportWithoutSource, E_FAIL, u"Sample", u"Sin origen"},
        {kPlainFailure, MakeHResult(0x800A0001), u"Sample", u""},
        {kThrowException, E_FAIL, u"Sample", u"Exception text"},
        {kThrowOleSysError, MakeHResult(0x800A0002), u"Sample", u"Carried status"},
        {kThrowBadAlloc, E_OUTOFMEMORY, u"Sample", u""},
        {kThrowOther, E_UNEXPECTED, u"Sample", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        InvokeOutcome out = Call(kFail, DISPATCH_METHOD, {OleVariant::FromI4(c.kind)});
        EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
        EXPECT_EQ(out.excep.scode, c.scode);
        EXPECT_EQ(BstrView(out.excep.bstrSource), c.source);
        EXPECT_EQ(BstrView(out.excep.bstrDescription), c.description);
        FreeExcepInfo(out.excep);
        IErrorInfo* left = nullptr;
        EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE) << "the error object is handed over, not kept";
    }
}

// DISP_E_TYPEMISMATCH from a handler is returned as the Invoke status, not wrapped in
// DISP_E_EXCEPTION. A failed conversion names argument 0; "21" converts and doubles to 42.
TEST_F(DispatchTest, ReturnsArgumentStatusesDirectly) {
    InvokeOutcome plain = Call(kFail, DISPATCH_METHOD, {OleVariant::FromI4(kPlainTypeMismatch)});
    EXPECT_EQ(plain.hr, DISP_E_TYPEMISMATCH);
    InvokeOutcome converted = Call(kTwice, DISPATCH_METHOD, {OleVariant::FromString(u"abc")});
    EXPECT_EQ(converted.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(converted.argErr, 0u);
    InvokeOutcome fine = Call(kTwice, DISPATCH_METHOD, {OleVariant::FromString(u"21")});
    ASSERT_EQ(fine.hr, S_OK);
    EXPECT_EQ(fine.result.Raw().lVal, 42);
}

// An error object reported before the call does not lend its description to a later failure that
// reported none.
TEST_F(DispatchTest, IgnoresAStaleErrorObjectFromAnEarlierCall) {
    ReportError(E_FAIL, u"stale");
    InvokeOutcome out = Call(kFail, DISPATCH_METHOD, {OleVariant::FromI4(kPlainFailure)});
    EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(BstrView(out.excep.bstrDescription), u"");
    FreeExcepInfo(out.excep);
}

// A non-null riid, a null DISPPARAMS, or a positive count with no argument array is refused before
// any handler runs. Null result, EXCEPINFO and argErr pointers are accepted.
TEST_F(DispatchTest, RefusesMalformedCalls) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(object_->Invoke(kValue, ITestDual::Iid, 0, DISPATCH_PROPERTYGET, &none, nullptr,
                              nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(object_->Invoke(kValue, GUID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr,
                              nullptr),
              E_INVALIDARG);
    DISPPARAMS missingArray{nullptr, nullptr, 1, 0};
    EXPECT_EQ(object_->Invoke(kJoin, GUID_NULL, 0, DISPATCH_METHOD, &missingArray, nullptr, nullptr,
                              nullptr),
              E_INVALIDARG);
    // Without a result slot or exception info a call still runs and fails cleanly.
    EXPECT_EQ(object_->Invoke(kValue, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr,
                              nullptr),
              S_OK);
    VARIANT kind;
    VariantInit(&kind);
    kind.vt = VT_I4;
    kind.lVal = kReportWithSource;
    DISPPARAMS one{&kind, nullptr, 1, 0};
    // Even with no EXCEPINFO to fill in, a failure that reported an error still comes back as
    // DISP_E_EXCEPTION.
    EXPECT_EQ(
        object_->Invoke(kFail, GUID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr),
        DISP_E_EXCEPTION);
    // Preset to 5 so the check proves it is written as 0: the object offers no type information.
    UINT count = 5;
    EXPECT_EQ(object_->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
}

}  // namespace
