// Each refusal of the recordset objects: ADO's status and its exact description, left as the
// thread's error object.

#include <functional>
#include <string>
#include <vector>

#include "RecordsetTestSupport.h"
#include "ado/AdoErrors.h"

namespace {

// One refused call: its name, which also names the test instance, the state it starts from, the
// call itself, and the ADO error it must return.
struct ErrorCase {
    std::string name;
    // Makes the recordset the call needs ("closed", "open", "readonly", "appended").
    std::string start;
    std::function<HRESULT(_Recordset*)> call;
    AdoError expected;
};

OleVariant Missing() {
    return OleVariant::Missing();
}

// A field that cannot be found gives E_POINTER here, so that case fails the comparison instead of
// dereferencing null.
HRESULT PutField(_Recordset* rs, std::u16string_view name, const OleVariant& value) {
    ComPtr<Field> field = FieldAt(rs, Text(name));
    return field ? field->put_Value(value.Raw()) : E_POINTER;
}

// A failed get_Item is returned as it is, which is how ItemNotFound reaches the case; otherwise
// the result of reading the value is returned, such as ObjectClosed or NoCurrentRecord.
HRESULT GetField(_Recordset* rs, std::u16string_view name) {
    ComPtr<Fields> fields;
    ComPtr<Field> field;
    rs->get_Fields(fields.ReleaseAndGetAddressOf());
    if (HRESULT hr = fields->get_Item(Text(name).Raw(), field.ReleaseAndGetAddressOf());
        FAILED(hr)) {
        return hr;
    }
    OleVariant v;
    return field->get_Value(v.Ptr());
}

// Returns Append's HRESULT so that cases can expect a refusal; the field gets no attributes and
// the attribute value is left missing.
HRESULT Append(_Recordset* rs, std::u16string_view name, DataTypeEnum type, LONG size) {
    ComPtr<Fields> fields;
    rs->get_Fields(fields.ReleaseAndGetAddressOf());
    OleVariant text = Text(name);
    return fields->Append(text.Raw().bstrVal, type, size, adFldUnspecified, Missing().Raw());
}

const std::vector<ErrorCase>& Cases() {
    // The table is built once, on the first call. AppendDuplicateName appends "id" next to "ID",
    // so names clash regardless of case.
    static const std::vector<ErrorCase> cases = {
        {"RecordCountWhenClosed", "closed",
         [](_Recordset* rs) {
             LONG count = 0;
             return rs->get_RecordCount(&count);
         },
         AdoError::ObjectClosed},
        {"MoveFirstWhenClosed", "closed", [](_Recordset* rs) { return rs->MoveFirst(); },
         AdoError::ObjectClosed},
        {"SupportsWhenClosed", "closed",
         [](_Recordset* rs) {
             VARIANT_BOOL b;
             return rs->Supports(adUpdate, &b);
         },
         AdoError::ObjectClosed},
        {"CloseWhenClosed", "closed", [](_Recordset* rs) { return rs->Close(); },
         AdoError::ObjectClosed},
        {"SaveWhenClosed", "closed",
         [](_Recordset* rs) { return rs->Save(Text(u"/nonexistent/x.xml").Raw(), adPersistXML); },
         AdoError::ObjectClosed},
        {"FieldValueWhenClosed", "appended", [](_Recordset* rs) { return GetField(rs, u"ID"); },
         AdoError::ObjectClosed},
        {"OpenWhenOpen", "open",
         [](_Recordset* rs) {
             // -1 is the unspecified command option, so the only reason for refusal here is that
             // the recordset is already open.
             return rs->Open(Missing().Raw(), Missing().Raw(), adOpenStatic, adLockOptimistic, -1);
         },
         AdoError::ObjectOpen},
        {"LockTypeWhenOpen", "open",
         [](_Recordset* rs) { return rs->put_LockType(adLockReadOnly); }, AdoError::ObjectOpen},
        {"AppendWhenOpen", "open", [](_Recordset* rs) { return Append(rs, u"X", adInteger, 4); },
         AdoError::ObjectOpen},
        {"OpenWithoutFields", "closed",
         [](_Recordset* rs) {
             // With no fields and no source there is nothing to open, which ADO reports as an
             // invalid connection.
             return rs->Open(Missing().Raw(), Missing().Raw(), adOpenStatic, adLockOptimistic, -1);
         },
         AdoError::InvalidConnection},
        {"OpenWithAConnection", "appended",
         [](_Recordset* rs) {
             // Any connection string is refused with the same error as having no fields.
             return rs->Open(Missing().Raw(), Text(u"Provider=SQLOLEDB;Data Source=x").Raw(),
                             adOpenStatic, adLockOptimistic, -1);
         },
         AdoError::InvalidConnection},
        {"OpenWithAnUnknownOption", "appended",
         [](_Recordset* rs) {
             // adCmdText is refused as an invalid argument even though the recordset has a field.
             return rs->Open(Missing().Raw(), Missing().Raw(), adOpenStatic, adLockOptimistic,
                             adCmdText);
         },
         AdoError::InvalidArgument},
        {"AppendDuplicateName", "appended",
         [](_Recordset* rs) { return Append(rs, u"id", adInteger, 4); },
         AdoError::ObjectInCollection},
        {"AppendEmptyName", "closed", [](_Recordset* rs) { return Append(rs, u"", adInteger, 4); },
         AdoError::InvalidArgument},
        {"UnknownFieldName", "open", [](_Recordset* rs) { return GetField(rs, u"Nope"); },
         AdoError::ItemNotFound},
        {"FieldValueAtEof", "open", [](_Recordset* rs) { return GetField(rs, u"ID"); },
         AdoError::NoCurrentRecord},
        {"PutValueAtEof", "open", [](_Recordset* rs) { return PutField(rs, u"Name", Text(u"x")); },
         AdoError::NoCurrentRecord},
        {"MoveNextAtEof", "open", [](_Recordset* rs) { return rs->MoveNext(); },
         AdoError::NoCurrentRecord},
        {"BookmarkAtEof", "open",
         [](_Recordset* rs) {
             OleVariant b;
             return rs->get_Bookmark(b.Ptr());
         },
         AdoError::NoCurrentRecord},
        {"AddNewWhenReadOnly", "readonly",
         [](_Recordset* rs) { return rs->AddNew(Missing().Raw(), Missing().Raw()); },
         AdoError::UpdateNotSupported},
        {"SaveAsAdtg", "open",
         [](_Recordset* rs) { return rs->Save(Text(u"/nonexistent/x.adtg").Raw(), adPersistADTG); },
         AdoError::FeatureNotAvailable},
        {"SaveWithAnUnknownFormat", "open",
         [](_Recordset* rs) {
             // The case relies on 7 being a format that Save does not know.
             return rs->Save(Text(u"/nonexistent/x.xml").Raw(), static_cast<PersistFormatEnum>(7));
         },
         AdoError::InvalidArgument},
        {"SaveWithoutAnyDestination", "open",
         [](_Recordset* rs) { return rs->Save(Missing().Raw(), adPersistXML); },
         AdoError::InvalidArgument},
        {"DeleteOfAGroup", "open", [](_Recordset* rs) { return rs->Delete(adAffectGroup); },
         AdoError::InvalidArgument},
        {"BookmarkThatIsNoRow", "open",
         [](_Recordset* rs) { return rs->put_Bookmark(OleVariant::FromR8(12345).Raw()); },
         AdoError::InvalidArgument},
        {"ValueTooLargeForTheField", "editable",
         [](_Recordset* rs) { return PutField(rs, u"ID", OleVariant::FromR8(1e12)); },
         AdoError::MultipleStepErrors},
        {"TextLongerThanTheField", "editable",
         [](_Recordset* rs) { return PutField(rs, u"Name", Text(u"twenty-one characters")); },
         AdoError::MultipleStepErrors},
    };
    // ValuesIn copies these cases, so the static vector only has to outlive the instantiation.
    return cases;
}

// "closed" is a new recordset, and "appended" is one still closed with a single ID column.
// "readonly" is a fabricated read-only recordset. Any other start ("open", "editable") is the
// default fabricated recordset, still empty and so at EOF; "editable" also adds the row 1/"one" so
// that there is a current record.
ComPtr<_Recordset> Start(const std::string& start) {
    if (start == "closed") {
        return NewRecordset();
    }
    if (start == "appended") {
        ComPtr<_Recordset> rs = NewRecordset();
        Append(rs.Get(), u"ID", adInteger, 4);
        return rs;
    }
    if (start == "readonly") {
        return Fabricated(adLockReadOnly);
    }
    ComPtr<_Recordset> rs = Fabricated();
    if (start == "editable") {
        AddRow(rs.Get(), 1, u"one");
    }
    return rs;
}

class RecordsetErrors : public RecordsetTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(RecordsetErrors, CarryAdoStatusAndDescription) {
    const ErrorCase& c = GetParam();
    ComPtr<_Recordset> rs = Start(c.start);
    // Clears any error object left on the thread by Start, so that the description taken
    // afterwards comes only from the call under test.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(c.call(rs.Get()), AdoErrorCode(c.expected));
    EXPECT_EQ(TakeErrorDescription(), AdoErrorDescription(c.expected));
}

// The last argument names each instance after its case, so those names must be valid and unique
// test names.
INSTANTIATE_TEST_SUITE_P(Table, RecordsetErrors, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// Unlike the other errors, NotARecordset maps to plain E_FAIL rather than a code of its own.
TEST(AdoErrorTable, GivesAdoNumbersAndTexts) {
    EXPECT_EQ(AdoErrorCode(AdoError::ObjectClosed), MakeHResult(0x800A0E78));
    EXPECT_EQ(AdoErrorCode(AdoError::NoCurrentRecord), MakeHResult(0x800A0BCD));
    EXPECT_EQ(AdoErrorCode(AdoError::NotARecordset), E_FAIL);
    EXPECT_EQ(AdoErrorDescription(AdoError::ObjectOpen),
              "Operation is not allowed when the object is open.");
}

// A Field object kept from before its field is deleted now fails with ObjectNotValid, while the
// collection, now empty, still answers.
TEST_F(RecordsetTest, StaleFieldObjectIsNoLongerValid) {
    ComPtr<_Recordset> rs = NewRecordset();
    Append(rs.Get(), u"ID", adInteger, 4);
    ComPtr<Field> field = FieldAt(rs.Get(), Text(u"ID"));
    ComPtr<Fields> fields;
    rs->get_Fields(fields.ReleaseAndGetAddressOf());
    ASSERT_EQ(fields->Delete(Text(u"ID").Raw()), S_OK);
    BSTR name = nullptr;
    EXPECT_EQ(field->get_Name(&name), AdoErrorCode(AdoError::ObjectNotValid));
    EXPECT_EQ(TakeErrorDescription(), "Object is no longer valid.");
    LONG count = -1;
    EXPECT_EQ(fields->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
}

// The recordset hands out one Fields collection and it one Field object per field, for as long
// as the field lasts: appending leaves them alone; once a field goes away, the objects handed
// out before are no longer valid and Item hands out new ones.
TEST_F(RecordsetTest, FieldObjectsAreHandedOutOnceWhileTheirFieldsLast) {
    ComPtr<_Recordset> rs = NewRecordset();
    ASSERT_EQ(Append(rs.Get(), u"ID", adInteger, 4), S_OK);
    ASSERT_EQ(Append(rs.Get(), u"Name", adVarWChar, 20), S_OK);
    ComPtr<Fields> fields;
    ComPtr<Fields> again;
    rs->get_Fields(fields.ReleaseAndGetAddressOf());
    rs->get_Fields(again.ReleaseAndGetAddressOf());
    // Both calls return the same Fields object.
    EXPECT_EQ(fields.Get(), again.Get());

    ComPtr<Field> id = FieldAt(rs.Get(), Text(u"ID"));
    // A lookup by any case of the name and a lookup by ordinal 0 return the one Field object
    // already handed out.
    EXPECT_EQ(FieldAt(rs.Get(), Text(u"id")).Get(), id.Get());
    EXPECT_EQ(FieldAt(rs.Get(), OleVariant::FromI4(0)).Get(), id.Get());
    ComPtr<Field> name = FieldAt(rs.Get(), OleVariant::FromI4(1));
    EXPECT_NE(name.Get(), id.Get());
    // Appending a field leaves the Field objects already handed out valid and unchanged.
    ASSERT_EQ(Append(rs.Get(), u"Extra", adInteger, 4), S_OK);
    EXPECT_EQ(FieldAt(rs.Get(), Text(u"ID")).Get(), id.Get());
    ASSERT_TRUE(FieldAt(rs.Get(), Text(u"Extra")));

    // Deleting Name invalidates every Field object handed out before, including id, whose field
    // still exists.
    ASSERT_EQ(fields->Delete(Text(u"Name").Raw()), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(id->get_Name(&text), AdoErrorCode(AdoError::ObjectNotValid));
    EXPECT_EQ(name->get_Name(&text), AdoErrorCode(AdoError::ObjectNotValid));
    // Ordinal 1 is now Extra, and Item hands out a new object for it.
    ComPtr<Field> fresh = FieldAt(rs.Get(), OleVariant::FromI4(1));
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.Get(), name.Get());
    ASSERT_EQ(fresh->get_Name(&text), S_OK);
    EXPECT_EQ(BstrView(text), u"Extra");
    SysFreeString(text);

    OleVariant missing = OleVariant::Missing();
    // After the deletion the recordset opens with ID and Extra, and the new Field object writes to
    // the row being added.
    ASSERT_EQ(
        rs->Open(missing.Raw(), missing.Raw(), adOpenStatic, adLockOptimistic, adCmdUnspecified),
        S_OK);
    ASSERT_EQ(rs->AddNew(missing.Raw(), missing.Raw()), S_OK);
    ASSERT_EQ(fresh->put_Value(OleVariant::FromI4(7).Raw()), S_OK);
    ASSERT_EQ(rs->Update(missing.Raw(), missing.Raw()), S_OK);
    OleVariant value;
    // A new lookup reads back the integer 7 put through fresh, so both objects refer to the same
    // field.
    ASSERT_EQ(FieldAt(rs.Get(), Text(u"Extra"))->get_Value(value.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(value.Type(), VT_I4);
    EXPECT_EQ(value.Raw().lVal, 7);
}

}  // namespace
