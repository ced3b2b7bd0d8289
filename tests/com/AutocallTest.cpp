// The late-bound call rules, checked against a fake object that records every lookup and
// every call: a lookup per call in the thread locale, Invoke with locale 0, the flags of
// reads, writes and methods, argument order and types, by-reference writes, and the error
// messages.

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <vector>

#include "base/Exception.h"
#include "com/AutoCall.h"
#include "com/DispatchObject.h"
#include "com/ErrorInfo.h"
#include "tests/com/testcomponent/LiveObjectsTest.h"

namespace {

// FakeRecordset implements this interface and Other does not. That difference shows whether a
// by-reference write-back asks for the reference's declared interface.
struct ITestRecordset : IDispatch {
    static constexpr IID Iid{
        0x7E3A0101, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
};

// A plain object that offers IDispatch but not ITestRecordset.
class Other : public DispatchObject<Other> {
  public:
    std::span<const DispatchMember<Other>> Members() const { return {}; }
};

class FakeRecordset : public DispatchObject<FakeRecordset, ITestRecordset> {
  public:
    std::span<const DispatchMember<FakeRecordset>> Members() const { return {}; }
};

// Records lookups and calls; every member runs `behaviour`.
class Recorder : public DispatchObject<Recorder> {
  public:
    struct Lookup {
        std::u16string name;
        LCID lcid;
    };
    // One Invoke, recorded before any member runs, so failing calls are listed too.
    struct Call {
        DISPID id;
        WORD flags;
        LCID lcid;
        std::vector<VARTYPE> rawTypes;  // as DISPPARAMS holds them, last argument first
        std::vector<OleVariant> args;   // in declared order, by-reference ones read through
        // Dispatch ids of the named arguments, as DISPPARAMS lists them.
        std::vector<DISPID> named;
        // Whether the caller passed a result variant.
        bool wantsResult;
        // The first by-reference object met while scanning DISPPARAMS, that is, the last such
        // argument in declared order.
        IDispatch* byRefAtEntry = nullptr;
    };

    // Every member runs Run, so behaviour decides the outcome of any call. The read and the write
    // of Value share id 1.
    std::span<const DispatchMember<Recorder>> Members() const {
        static constexpr DispatchMember<Recorder> members[] = {
            {u"Value", 1, DispKind::PropertyGet, 0, 0, &Recorder::Run},
            {u"Value", 1, DispKind::PropertyPut, 1, 1, &Recorder::Run},
            {u"Method", 2, DispKind::Method, 0, 8, &Recorder::Run},
            {u"Str_Pedido", 3, DispKind::Method, 2, 2, &Recorder::Run},
            {u"Raw", 4, DispKind::Method, 0, 0, &Recorder::Run},
        };
        return members;
    }
    // The source name that a reported error carries, as the error test expects.
    std::u16string ErrorSource() const { return u"Recorder"; }

    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                          DISPID* ids) override {
        // Records only the first name and the locale, then looks the name up as usual.
        lookups.push_back({names[0], lcid});
        return DispatchObject::GetIDsOfNames(riid, names, count, lcid, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excep, UINT* argErr) override {
        Call call{id, flags, lcid, {}, {}, {}, result != nullptr};
        for (UINT i = 0; i < params->cArgs; ++i) {
            call.rawTypes.push_back(params->rgvarg[i].vt);
            OleVariant arg;
            // DISPPARAMS stores arguments in reverse, so declared argument i sits at cArgs-1-i.
            // With two arguments, argument 0 is rgvarg[1]. VariantCopyInd reads through a
            // reference, so args holds values.
            VariantCopyInd(arg.Ptr(), &params->rgvarg[params->cArgs - 1 - i]);
            call.args.push_back(arg);
            if (params->rgvarg[i].vt == (VT_BYREF | VT_DISPATCH) && !call.byRefAtEntry) {
                call.byRefAtEntry = *params->rgvarg[i].ppdispVal;
            }
        }
        call.named.assign(params->rgdispidNamedArgs,
                          params->rgdispidNamedArgs + params->cNamedArgs);
        calls.push_back(std::move(call));
        // A call to Raw while rawInvoke is set skips the normal dispatch. The test fills EXCEPINFO
        // and picks the status itself.
        if (id == 4 && rawInvoke) {
            return rawInvoke(excep);
        }
        return DispatchObject::Invoke(id, riid, lcid, flags, params, result, excep, argErr);
    }

    std::vector<Lookup> lookups;
    std::vector<Call> calls;
    // By default a member succeeds and returns nothing.
    std::function<HRESULT(DispatchCall&)> behaviour = [](DispatchCall&) { return S_OK; };
    std::function<HRESULT(EXCEPINFO*)> rawInvoke;

  private:
    HRESULT Run(DispatchCall& call) { return behaviour(call); }
};

class AutoCallTest : public LiveObjectsTest {
  protected:
    void TearDown() override {
        recorder_->calls.clear();  // the recorded arguments hold references of their own
        LiveObjectsTest::TearDown();
    }

    ComPtr<Recorder> recorder_ = MakeObject<Recorder>();
    OleVariant target_ = OleVariant::FromDispatch(recorder_.Get());
};

// Four calls make four lookups, so no dispatch id is cached. The lookup passes the thread locale,
// while Invoke always gets 0.
TEST_F(AutoCallTest, LooksTheNameUpOnEveryCall) {
    DispGet(target_, "Value");
    DispGet(target_, "value");
    DispPut(target_, "Value", 3);
    DispCall(target_, "Method", {});
    ASSERT_EQ(recorder_->lookups.size(), 4u);
    EXPECT_EQ(recorder_->lookups[1].name, u"value") << "the name is passed as given";
    for (const auto& lookup : recorder_->lookups) {
        EXPECT_EQ(lookup.lcid, GetThreadLocale());
    }
    for (const auto& call : recorder_->calls) {
        EXPECT_EQ(call.lcid, 0u);
    }
}

// A read sends method-or-get and asks for a result. A write sends one argument named
// DISPID_PROPERTYPUT and asks for none. A method call sends DISPATCH_METHOD with no named
// arguments.
TEST_F(AutoCallTest, UsesTheFlagsOfReadsWritesAndMethods) {
    recorder_->behaviour = [](DispatchCall& c) {
        c.Return(OleVariant::FromI4(5));
        return S_OK;
    };
    EXPECT_EQ(DispGet(target_, "Value").Raw().lVal, 5);
    DispPut(target_, "Value", "x");
    EXPECT_EQ(DispCall(target_, "Method", {}).Raw().lVal, 5);
    ASSERT_EQ(recorder_->calls.size(), 3u);
    const auto& get = recorder_->calls[0];
    EXPECT_EQ(get.flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    EXPECT_TRUE(get.wantsResult);
    EXPECT_TRUE(get.args.empty());
    const auto& put = recorder_->calls[1];
    EXPECT_EQ(put.flags, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(put.named, std::vector<DISPID>{DISPID_PROPERTYPUT});
    EXPECT_EQ(put.args.size(), 1u);
    EXPECT_FALSE(put.wantsResult);
    EXPECT_EQ(recorder_->calls[2].flags, DISPATCH_METHOD);
    EXPECT_TRUE(recorder_->calls[2].named.empty());
}

TEST_F(AutoCallTest, PassesArgumentsInOrderWithTheirAutomationTypes) {
    // The UTF-8 locale makes the narrow string below convert to UTF-16 as intended.
    std::setlocale(LC_ALL, "C.UTF-8");
    DispCall(target_, "Method",
             {std::string("Empresa"), "", true, false, 0, -7, "A\xc3\xb1o", OleVariant::Missing()});
    ASSERT_EQ(recorder_->calls.size(), 1u);
    const auto& call = recorder_->calls[0];
    ASSERT_EQ(call.args.size(), 8u);
    // Missing travels as VT_ERROR holding DISP_E_PARAMNOTFOUND, integers as VT_I4, booleans as
    // VT_BOOL and text as VT_BSTR.
    EXPECT_EQ(call.rawTypes, (std::vector<VARTYPE>{VT_ERROR, VT_BSTR, VT_I4, VT_I4, VT_BOOL,
                                                   VT_BOOL, VT_BSTR, VT_BSTR}))
        << "DISPPARAMS holds the last argument first";
    EXPECT_EQ(BstrView(call.args[0].Raw().bstrVal), u"Empresa");
    EXPECT_EQ(call.args[1].Raw().bstrVal, nullptr) << "empty text travels as a null string";
    EXPECT_EQ(call.args[2].Raw().boolVal, VARIANT_TRUE);
    EXPECT_EQ(call.args[3].Raw().boolVal, VARIANT_FALSE);
    EXPECT_EQ(call.args[4].Raw().lVal, 0);
    EXPECT_EQ(call.args[5].Raw().lVal, -7);
    EXPECT_EQ(BstrView(call.args[6].Raw().bstrVal), u"A\u00f1o");
    EXPECT_EQ(call.args[7].Raw().scode, DISP_E_PARAMNOTFOUND);
}

// Both arguments travel as VT_BYREF|VT_DISPATCH. The callee stores a new object in the first and
// nil in the second, and afterwards the caller's ComPtrs hold exactly those.
TEST_F(AutoCallTest, LetsTheCalleeReplaceObjectsPassedByReference) {
    ComPtr<FakeRecordset> made = MakeObject<FakeRecordset>();
    ComPtr<ITestRecordset> headers;  // nil on entry
    ComPtr<ITestRecordset> lines = ComPtr<ITestRecordset>::QueryFrom(MakeObject<FakeRecordset>());
    IDispatch* linesAtEntry = lines.Get();
    recorder_->behaviour = [&](DispatchCall& c) {
        EXPECT_TRUE(c.IsByRef(0));
        EXPECT_TRUE(c.IsByRef(1));
        HRESULT hr = c.SetByRef(0, OleVariant::FromDispatch(made.Get()).Raw());
        return SUCCEEDED(hr) ? c.SetByRef(1, OleVariant().Raw()) : hr;
    };
    DispCall(target_, "Str_Pedido", {DispArg::ByRef(headers), DispArg::ByRef(lines)});
    const auto& call = recorder_->calls[0];
    EXPECT_EQ(call.rawTypes,
              (std::vector<VARTYPE>{VT_BYREF | VT_DISPATCH, VT_BYREF | VT_DISPATCH}));
    EXPECT_EQ(call.byRefAtEntry, linesAtEntry) << "the callee sees the caller's object";
    EXPECT_EQ(headers.Get(), static_cast<ITestRecordset*>(made.Get()));
    EXPECT_FALSE(lines) << "the callee stored nil";
}

// The references are written back although the call throws. The second one receives an object
// without ITestRecordset, so it ends up nil rather than holding an object of the wrong type.
TEST_F(AutoCallTest, WritesReferencesBackAlsoWhenTheCallFails) {
    ComPtr<FakeRecordset> made = MakeObject<FakeRecordset>();
    ComPtr<Other> other = MakeObject<Other>();
    ComPtr<ITestRecordset> first;
    ComPtr<ITestRecordset> second = ComPtr<ITestRecordset>::QueryFrom(MakeObject<FakeRecordset>());
    recorder_->behaviour = [&](DispatchCall& c) {
        c.SetByRef(0, OleVariant::FromDispatch(made.Get()).Raw());
        c.SetByRef(1, OleVariant::FromDispatch(other.Get()).Raw());  // lacks ITestRecordset
        return ReportError(E_FAIL, u"Fallo después de guardar");
    };
    EXPECT_THROW(DispCall(target_, "Str_Pedido", {DispArg::ByRef(first), DispArg::ByRef(second)}),
                 EOleException);
    EXPECT_EQ(first.Get(), static_cast<ITestRecordset*>(made.Get()));
    EXPECT_FALSE(second) << "an object without the interface leaves the reference nil";
}

// None of these holds a usable dispatch object. This includes the IUnknown-typed variant, which is
// refused although the object behind it offers IDispatch. Every call fails before any lookup.
TEST_F(AutoCallTest, RefusesCallsOnValuesThatAreNoObject) {
    const OleVariant values[] = {OleVariant(),
                                 OleVariant::Null(),
                                 OleVariant::FromI4(1),
                                 OleVariant::FromString(u"Com_Nd.Pedidos"),
                                 OleVariant::FromDispatch(nullptr),
                                 OleVariant::FromUnknown(recorder_.Get())};
    for (const OleVariant& v : values) {
        try {
            DispGet(v, "QvLog");
            ADD_FAILURE() << "no error for type " << v.Type();
        } catch (const EVariantError& e) {
            EXPECT_EQ(e.Message, "Invalid variant operation");
        }
        EXPECT_THROW(DispPut(v, "wsTitleApp", "x"), EVariantError);
        EXPECT_THROW(DispCall(v, "Login", {"", ""}), EVariantError);
    }
    EXPECT_TRUE(recorder_->lookups.empty());
}

// An unknown name fails at the lookup, so Invoke is never reached, and the message names the
// member.
TEST_F(AutoCallTest, NamesAMemberTheObjectLacks) {
    try {
        DispCall(target_, "Set_wsPassword", {"secreto"});
        FAIL() << "no error";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.Message, "Method 'Set_wsPassword' not supported by automation object");
        EXPECT_EQ(e.ErrorCode, DISP_E_UNKNOWNNAME);
    }
    EXPECT_TRUE(recorder_->calls.empty());
}

// A fill-in the callee defers until the caller asks.
HRESULT FillInLater(EXCEPINFO* e) {
    // Deferred fill-in sets only a description and an scode, so the raised error carries no
    // source.
    e->bstrDescription = SysAllocString(u"Descripción diferida.");
    e->scode = MakeHResult(0x800A0005);
    return S_OK;
}

TEST_F(AutoCallTest, BuildsTheMessageOfAFailedCall) {
    struct Case {
        const char* what;
        std::function<HRESULT(EXCEPINFO*)> invoke;
        bool componentError;
        HRESULT code;
        std::string message;
        std::string source;
    };
    // Builds a raw Invoke that fills EXCEPINFO with source Com_Nd, the description (null when
    // empty), scode and wCode, then returns DISP_E_EXCEPTION.
    auto exception = [](std::u16string description, HRESULT scode, WORD wCode = 0) {
        return [=](EXCEPINFO* e) {
            e->bstrSource = SysAllocString(u"Com_Nd");
            e->bstrDescription = description.empty() ? nullptr : SysAllocStringFrom(description);
            e->scode = scode;
            e->wCode = wCode;
            return DISP_E_EXCEPTION;
        };
    };
    // Trailing blanks, line breaks and periods are cut from the description. A description left
    // empty falls back to the system text for the code, or to "OLE error" with the code in
    // hexadecimal. A failure other than DISP_E_EXCEPTION raises EOleSysError instead of
    // EOleException.
    const Case cases[] = {
        {"description trimmed", exception(u"Usuario inexistente.  \r\n", E_FAIL), true, E_FAIL,
         "Usuario inexistente", "Com_Nd"},
        {"only control characters and periods", exception(u"...\t\r\n", REGDB_E_CLASSNOTREG), true,
         REGDB_E_CLASSNOTREG, "Class not registered", "Com_Nd"},
        {"no description, system text", exception(u"", DISP_E_TYPEMISMATCH), true,
         DISP_E_TYPEMISMATCH, "Type mismatch", "Com_Nd"},
        {"no description, no system text", exception(u"", MakeHResult(0x800A0BB9)), true,
         MakeHResult(0x800A0BB9), "OLE error 800A0BB9", "Com_Nd"},
        {"wCode only", exception(u"", 0, 1001), true, MakeHResult(0x800405E9), "OLE error 800405E9",
         "Com_Nd"},
        {"deferred fill-in",
         [](EXCEPINFO* e) {
             e->pfnDeferredFillIn = &FillInLater;
             return DISP_E_EXCEPTION;
         },
         true, MakeHResult(0x800A0005), "Descripción diferida", ""},
        {"other failure with system text", [](EXCEPINFO*) { return DISP_E_BADPARAMCOUNT; }, false,
         DISP_E_BADPARAMCOUNT, "Invalid number of parameters", ""},
        {"other failure without system text", [](EXCEPINFO*) { return MakeHResult(0x800A0001); },
         false, MakeHResult(0x800A0001), "OLE error 800A0001", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder_->rawInvoke = c.invoke;
        try {
            DispCall(target_, "Raw", {});
            ADD_FAILURE() << "no error";
        } catch (const EOleException& e) {
            EXPECT_TRUE(c.componentError);
            EXPECT_EQ(e.Message, c.message);
            EXPECT_EQ(e.ErrorCode, c.code);
            EXPECT_EQ(e.Source, c.source);
        } catch (const EOleSysError& e) {
            EXPECT_FALSE(c.componentError);
            EXPECT_EQ(e.Message, c.message);
            EXPECT_EQ(e.ErrorCode, c.code);
        }
    }
}

TEST_F(AutoCallTest, ReportsAnObjectsErrorObjectThroughExceptionInfo) {
    // ReportError inside the member reaches the caller through EXCEPINFO: the message loses its
    // final period, and the source comes from ErrorSource.
    recorder_->behaviour = [](DispatchCall&) {
        return ReportError(MakeHResult(0x800A0001), u"No hay una sesión iniciada.");
    };
    try {
        DispGet(target_, "Value");
        FAIL() << "no error";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message, "No hay una sesión iniciada");
        EXPECT_EQ(e.Source, "Recorder");
        EXPECT_EQ(e.ErrorCode, MakeHResult(0x800A0001));
    }
}

TEST_F(AutoCallTest, KeepsTheTargetAliveThroughTheCall) {
    // The callee drops the caller's only reference during the call.
    ComPtr<Recorder> lone = MakeObject<Recorder>();
    // After lone is cleared, holder has the only reference. behaviour clears holder mid-call, so
    // the call completes only if DispCall keeps its own reference until it returns.
    OleVariant holder = OleVariant::FromDispatch(lone.Get());
    lone = nullptr;
    Recorder* raw = static_cast<Recorder*>(holder.Raw().pdispVal);
    raw->behaviour = [&](DispatchCall& c) {
        holder.Clear();
        c.Return(OleVariant::FromI4(1));
        return S_OK;
    };
    EXPECT_EQ(DispCall(holder, "Method", {}).Raw().lVal, 1);
    EXPECT_TRUE(holder.IsEmpty());
}

}  // namespace
