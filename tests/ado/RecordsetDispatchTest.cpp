// Late-bound use of the recordset, the way a component or a script reaches it: every member
// looked up by name, called through IDispatch::Invoke.

#include <vector>

#include "RecordsetTestSupport.h"

namespace {

// Everything one Invoke returns: its HRESULT, the result variant, and the description, source and
// scode copied from the EXCEPINFO.
struct Outcome {
    HRESULT hr = S_OK;
    OleVariant value;
    std::string description;
    std::string source;
    SCODE scode = 0;
};

// One Invoke of `name` (looked up now) with `args` in declared order.
Outcome Call(IDispatch* object, std::u16string name, WORD flags,
             std::vector<OleVariant> args = {}) {
    Outcome out;
    DISPID id = DISPID_UNKNOWN;
    // The names array points into the buffer of name, which is why name is taken by value and not
    // as a const view.
    LPOLESTR names[] = {name.data()};
    out.hr = object->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(out.hr)) {
        return out;
    }
    // IDispatch takes its arguments last to first, so {"ID", 8} is passed with 8 in rgvarg[0] and
    // "ID" in rgvarg[1]. The copies are shallow, and args keeps the real values alive until Invoke
    // returns.
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        reversed.push_back(it->Raw());
    }
    // A property put must name its value argument as DISPID_PROPERTYPUT, so the put is sent as one
    // named argument.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    if (flags == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    EXCEPINFO info{};
    UINT argErr = 0;
    out.hr = object->Invoke(id, GUID_NULL, 0, flags, &params, out.value.ReleaseAndGetAddressOf(),
                            &info, &argErr);
    // The strings in EXCEPINFO belong to the caller, so they are copied into the outcome and then
    // freed, the help file included.
    out.description = Utf16ToUtf8(BstrView(info.bstrDescription));
    out.source = Utf16ToUtf8(BstrView(info.bstrSource));
    out.scode = info.scode;
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    return out;
}

// Sending both flags lets one helper read a property or call a method that returns a value, such
// as Supports.
constexpr WORD kGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

OleVariant Get(IDispatch* object, std::u16string name, std::vector<OleVariant> args = {}) {
    Outcome out = Call(object, std::move(name), kGet, std::move(args));
    EXPECT_EQ(out.hr, S_OK) << out.description;
    return out.value;
}

void Do(IDispatch* object, std::u16string name, std::vector<OleVariant> args = {}) {
    Outcome out = Call(object, std::move(name), DISPATCH_METHOD, std::move(args));
    EXPECT_EQ(out.hr, S_OK) << out.description;
}

void Put(IDispatch* object, std::u16string name, std::vector<OleVariant> args) {
    Outcome out = Call(object, std::move(name), DISPATCH_PROPERTYPUT, std::move(args));
    EXPECT_EQ(out.hr, S_OK) << out.description;
}

IDispatch* AsObject(const OleVariant& v) {
    EXPECT_EQ(v.Type(), VT_DISPATCH);
    return v.Type() == VT_DISPATCH ? v.Raw().pdispVal : nullptr;
}

// Goes through VariantChangeType, so the test does not depend on which integer variant type a
// property returns.
LONG AsI4(const OleVariant& v) {
    OleVariant i4;
    EXPECT_EQ(VariantChangeType(i4.Ptr(), v.Ptr(), 0, VT_I4), S_OK);
    return i4.Raw().lVal;
}

std::string AsText(const OleVariant& v) {
    EXPECT_EQ(v.Type(), VT_BSTR);
    return v.Type() == VT_BSTR ? Utf16ToUtf8(BstrView(v.Raw().bstrVal)) : "";
}

// Creates the recordset as an outside program would: the ProgID is resolved to a class ID, and
// either an in-process or a local server is accepted.
ComPtr<IDispatch> CreateByProgId() {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"ADODB.Recordset", &clsid), S_OK);
    ComPtr<IDispatch> rs;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                         reinterpret_cast<void**>(rs.ReleaseAndGetAddressOf())),
        S_OK);
    return rs;
}

using RecordsetDispatch = RecordsetTest;

TEST_F(RecordsetDispatch, BuildsFillsAndReadsARecordsetByName) {
    ComPtr<IDispatch> rs = CreateByProgId();
    ASSERT_TRUE(rs);
    OleVariant fields = Get(rs.Get(), u"Fields");
    // With only a name and a type, the defined size and the attributes are left to Append's
    // defaults.
    Do(AsObject(fields), u"Append", {Text(u"ID"), OleVariant::FromI4(adInteger)});
    Do(AsObject(fields), u"Append",
       {Text(u"Name"), OleVariant::FromI4(adVarWChar), OleVariant::FromI4(20),
        OleVariant::FromI4(adFldIsNullable)});
    EXPECT_EQ(AsI4(Get(AsObject(fields), u"Count")), 2);
    // LockType is set while the recordset is still closed; Open with no source then opens the
    // appended fields, and CursorType reads as static.
    Put(rs.Get(), u"LockType", {OleVariant::FromI4(adLockBatchOptimistic)});
    Do(rs.Get(), u"Open");
    EXPECT_EQ(AsI4(Get(rs.Get(), u"State")), adStateOpen);
    EXPECT_EQ(AsI4(Get(rs.Get(), u"CursorType")), adOpenStatic);

    Do(rs.Get(), u"AddNew");
    // The lowercase "id" finds the field appended as "ID". The Field object kept in id is read
    // again after the cursor has moved.
    OleVariant id = Get(AsObject(fields), u"Item", {Text(u"id")});
    Put(AsObject(id), u"Value", {OleVariant::FromI4(7)});
    // Collect with a name and a value writes that field of the current row.
    Put(rs.Get(), u"Collect", {Text(u"Name"), Text(u"siete")});
    EXPECT_EQ(AsI4(Get(rs.Get(), u"EditMode")), adEditAdd);
    Do(rs.Get(), u"Update");
    // AddNew with a field and a value adds the second row in one call, and the record count below
    // counts it. "recordcount" also shows that member lookup ignores case.
    Do(rs.Get(), u"AddNew", {Text(u"ID"), OleVariant::FromI4(8)});

    EXPECT_EQ(AsI4(Get(rs.Get(), u"recordcount")), 2);
    Do(rs.Get(), u"MoveFirst");
    EXPECT_FALSE(Get(rs.Get(), u"EOF").Raw().boolVal);
    // The Field object fetched during the first edit follows the cursor: after MoveFirst it reads
    // 7 from the first row.
    EXPECT_EQ(AsI4(Get(AsObject(id), u"Value")), 7);
    // The default members: Recordset(index) is a field, Field's default is its value.
    OleVariant name = Call(rs.Get(), u"Fields", kGet, {OleVariant::FromI4(1)}).value;
    OleVariant value = Get(AsObject(name), u"Value");
    EXPECT_EQ(AsText(value), "siete");
    EXPECT_EQ(AsText(Get(AsObject(name), u"Name")), "Name");
    EXPECT_EQ(AsI4(Get(AsObject(name), u"Type")), adVarWChar);
    EXPECT_EQ(AsI4(Get(AsObject(name), u"DefinedSize")), 20);
    EXPECT_EQ(AsI4(Get(rs.Get(), u"Collect", {Text(u"ID")})), 7);
    Do(rs.Get(), u"MoveNext");
    EXPECT_EQ(AsI4(Get(rs.Get(), u"Collect", {Text(u"ID")})), 8);
    // AbsolutePosition counts from 1, so the second row reports 2.
    EXPECT_EQ(AsI4(Get(rs.Get(), u"AbsolutePosition")), 2);
    EXPECT_TRUE(Get(rs.Get(), u"Supports", {OleVariant::FromI4(adUpdate)}).Raw().boolVal);
    Do(rs.Get(), u"Close");
    EXPECT_EQ(AsI4(Get(rs.Get(), u"State")), adStateClosed);
}

// Through Invoke a failure comes back as DISP_E_EXCEPTION, with ADO's code in the scode and the
// description keeping its final period.
TEST_F(RecordsetDispatch, FailuresArriveAsExceptionsWithAdoDescriptions) {
    ComPtr<IDispatch> rs = CreateByProgId();
    Outcome closed = Call(rs.Get(), u"RecordCount", kGet);
    EXPECT_EQ(closed.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(closed.scode, MakeHResult(0x800A0E78));
    EXPECT_EQ(closed.description, "Operation is not allowed when the object is closed.");
    EXPECT_EQ(closed.source, "ADODB.Recordset");

    Outcome fields = Call(rs.Get(), u"Fields", kGet);
    Outcome item = Call(AsObject(fields.value), u"Item", kGet, {Text(u"missing")});
    EXPECT_EQ(item.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(item.scode, MakeHResult(0x800A0CC1));

    // An unknown member fails in GetIDsOfNames, so Call returns before any Invoke.
    EXPECT_EQ(Call(rs.Get(), u"NoSuchMember", kGet).hr, DISP_E_UNKNOWNNAME);
    // ADO's Save defaults to the binary format, which this library does not write.
    Outcome save = Call(rs.Get(), u"Save", DISPATCH_METHOD, {Text(u"/nonexistent/a.xml")});
    // The recordset was never opened, so Save expects the same closed-object code as RecordCount
    // above.
    EXPECT_EQ(save.scode, MakeHResult(0x800A0E78));
}

}  // namespace
