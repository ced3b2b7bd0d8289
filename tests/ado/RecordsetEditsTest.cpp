// One edit after another on the same recordset: nothing of an earlier row, nor of a cancelled
// edit, reaches the next one, and a recordset whose columns changed edits in its new types.

#include <string>

#include "RecordsetTestSupport.h"

namespace {

OleVariant Missing() {
    return OleVariant::Missing();
}

OleVariant ValueOf(_Recordset* rs, std::u16string_view name) {
    OleVariant value;
    EXPECT_EQ(FieldAt(rs, Text(name))->get_Value(value.ReleaseAndGetAddressOf()), S_OK);
    return value;
}

void Put(_Recordset* rs, std::u16string_view name, const OleVariant& value) {
    ASSERT_EQ(FieldAt(rs, Text(name))->put_Value(value.Raw()), S_OK);
}

std::u16string TextOf(const OleVariant& value) {
    return value.Raw().vt == VT_BSTR ? std::u16string(BstrView(value.Raw().bstrVal))
                                     : u"<not text>";
}

TEST_F(RecordsetTest, EachEditStartsFromItsOwnRow) {
    ComPtr<_Recordset> rs = Fabricated();
    AddRow(rs.Get(), 1, u"Ana");

    // Added with only its ID: the name is null, not the name of the row before.
    ASSERT_EQ(rs->AddNew(Missing().Raw(), Missing().Raw()), S_OK);
    Put(rs.Get(), u"ID", OleVariant::FromI4(2));
    EXPECT_EQ(ValueOf(rs.Get(), u"Name").Raw().vt, VT_NULL);
    ASSERT_EQ(rs->Update(Missing().Raw(), Missing().Raw()), S_OK);
    EXPECT_EQ(ValueOf(rs.Get(), u"Name").Raw().vt, VT_NULL);

    // A cancelled edit leaves nothing for the next.
    ASSERT_EQ(rs->AddNew(Missing().Raw(), Missing().Raw()), S_OK);
    Put(rs.Get(), u"ID", OleVariant::FromI4(3));
    Put(rs.Get(), u"Name", Text(u"cancelled"));
    ASSERT_EQ(rs->CancelUpdate(), S_OK);
    ASSERT_EQ(rs->AddNew(Missing().Raw(), Missing().Raw()), S_OK);
    Put(rs.Get(), u"ID", OleVariant::FromI4(4));
    ASSERT_EQ(rs->Update(Missing().Raw(), Missing().Raw()), S_OK);
    EXPECT_EQ(ValueOf(rs.Get(), u"Name").Raw().vt, VT_NULL);

    // Editing the first row changes the column put and keeps the other.
    ASSERT_EQ(rs->MoveFirst(), S_OK);
    Put(rs.Get(), u"Name", Text(u"Bea"));
    ASSERT_EQ(rs->Update(Missing().Raw(), Missing().Raw()), S_OK);
    ASSERT_EQ(rs->MoveFirst(), S_OK);
    EXPECT_EQ(ValueOf(rs.Get(), u"ID").Raw().lVal, 1);
    EXPECT_EQ(TextOf(ValueOf(rs.Get(), u"Name")), u"Bea");

    LONG count = 0;
    ASSERT_EQ(rs->get_RecordCount(&count), S_OK);
    EXPECT_EQ(count, 3);
}

TEST_F(RecordsetTest, EditsFollowColumnsChangedWhileClosed) {
    ComPtr<_Recordset> rs = Fabricated();
    AddRow(rs.Get(), 1, u"Ana");
    ASSERT_EQ(rs->Close(), S_OK);
    ComPtr<Fields> fields;
    ASSERT_EQ(rs->get_Fields(fields.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(fields->Delete(Text(u"Name").Raw()), S_OK);
    OleVariant name = Text(u"Name");
    ASSERT_EQ(fields->Append(name.Raw().bstrVal, adInteger, 4, adFldIsNullable, Missing().Raw()),
              S_OK);
    ASSERT_EQ(rs->Open(Missing().Raw(), Missing().Raw(), adOpenStatic, adLockBatchOptimistic,
                       adCmdUnspecified),
              S_OK);

    ASSERT_EQ(rs->AddNew(Missing().Raw(), Missing().Raw()), S_OK);
    Put(rs.Get(), u"ID", OleVariant::FromI4(7));
    Put(rs.Get(), u"Name", Text(u"42"));
    ASSERT_EQ(rs->Update(Missing().Raw(), Missing().Raw()), S_OK);
    const OleVariant value = ValueOf(rs.Get(), u"Name");
    EXPECT_EQ(value.Raw().vt, VT_I4);
    EXPECT_EQ(value.Raw().lVal, 42);
}

}  // namespace
