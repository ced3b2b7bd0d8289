// What a recordset says about itself: Supports by lock type, the lock and cursor properties
// around Open and Close, and the lifetime of the objects it hands out.

#include "RecordsetTestSupport.h"
#include "ado/AdoErrors.h"

namespace {

using RecordsetProperties = RecordsetTest;

// The cast lets combined flags such as adBookmark | adMovePrevious through, which are not
// enumerators. b starts false, so a call that writes nothing reads as unsupported.
bool Supports(_Recordset* rs, LONG option) {
    VARIANT_BOOL b = VARIANT_FALSE;
    EXPECT_EQ(rs->Supports(static_cast<CursorOptionEnum>(option), &b), S_OK);
    return b != VARIANT_FALSE;
}

// Each case gives the answer for a read-only recordset and for each of the three updatable lock
// types. The change operations need an updatable lock, the navigation options hold under every
// lock, and Resync, Find, Seek, Index and Notify hold under none. A combination holds only when
// every flag in it does, so adBookmark | adSeek is false.
TEST_F(RecordsetProperties, SupportsFollowsTheLockType) {
    struct Case {
        LONG option;
        bool readOnly;
        bool updatable;
    };
    const Case cases[] = {
        {adUpdate, false, true},
        {adAddNew, false, true},
        {adDelete, false, true},
        {adUpdateBatch, false, true},
        {adBookmark, true, true},
        {adMovePrevious, true, true},
        {adApproxPosition, true, true},
        {adHoldRecords, true, true},
        {adResync, false, false},
        {adFind, false, false},
        {adSeek, false, false},
        {adIndex, false, false},
        {adNotify, false, false},
        {adBookmark | adMovePrevious, true, true},
        {adBookmark | adSeek, false, false},
    };
    ComPtr<_Recordset> readOnly = Fabricated(adLockReadOnly);
    for (LockTypeEnum lock : {adLockPessimistic, adLockOptimistic, adLockBatchOptimistic}) {
        ComPtr<_Recordset> updatable = Fabricated(lock);
        for (const Case& c : cases) {
            EXPECT_EQ(Supports(readOnly.Get(), c.option), c.readOnly) << std::hex << c.option;
            EXPECT_EQ(Supports(updatable.Get(), c.option), c.updatable)
                << std::hex << c.option << " lock " << lock;
        }
    }
}

TEST_F(RecordsetProperties, CursorIsAlwaysStaticOnTheClient) {
    ComPtr<_Recordset> rs = NewRecordset();
    CursorTypeEnum cursor = adOpenUnspecified;
    CursorLocationEnum location = adUseNone;
    LockTypeEnum lock = adLockUnspecified;
    rs->get_CursorType(&cursor);
    rs->get_CursorLocation(&location);
    rs->get_LockType(&lock);
    // A new recordset reports a forward-only cursor on the server with a read-only lock.
    EXPECT_EQ(cursor, adOpenForwardOnly);
    EXPECT_EQ(location, adUseServer);
    EXPECT_EQ(lock, adLockReadOnly);

    // While closed, a cursor type is accepted, but lock type 9 and cursor location 0 are refused
    // with InvalidArgument.
    EXPECT_EQ(rs->put_CursorType(adOpenKeyset), S_OK);
    EXPECT_EQ(rs->put_LockType(static_cast<LockTypeEnum>(9)),
              AdoErrorCode(AdoError::InvalidArgument));
    EXPECT_EQ(rs->put_CursorLocation(static_cast<CursorLocationEnum>(0)),
              AdoErrorCode(AdoError::InvalidArgument));
    // Clears the thread's error object left by the refused calls, so it cannot be taken for the
    // error of a later call.
    SetErrorInfo(0, nullptr);

    ComPtr<Fields> fields;
    rs->get_Fields(fields.ReleaseAndGetAddressOf());
    OleVariant missing = OleVariant::Missing();
    ASSERT_EQ(
        fields->Append(Text(u"ID").Raw().bstrVal, adInteger, 0, adFldUnspecified, missing.Raw()),
        S_OK);
    // Whatever cursor is asked for, an opened recordset reports a static cursor on the client. The
    // lock is kept as given, and once open the cursor type can no longer be changed.
    ASSERT_EQ(rs->Open(missing.Raw(), missing.Raw(), adOpenDynamic, adLockOptimistic, 0), S_OK);
    rs->get_CursorType(&cursor);
    rs->get_CursorLocation(&location);
    rs->get_LockType(&lock);
    EXPECT_EQ(cursor, adOpenStatic);
    EXPECT_EQ(location, adUseClient);
    EXPECT_EQ(lock, adLockOptimistic);
    EXPECT_EQ(rs->put_CursorType(adOpenKeyset), AdoErrorCode(AdoError::ObjectOpen));
    SetErrorInfo(0, nullptr);

    // Appended fields survive Close, so the recordset opens again, empty.
    AddRowWithId(rs.Get(), 1);
    ASSERT_EQ(rs->Close(), S_OK);
    LONG count = 0;
    fields->get_Count(&count);
    EXPECT_EQ(count, 1);
    // Reopened with lock and cursor unspecified, the recordset keeps the optimistic lock from its
    // earlier Open. The row added before Close is gone, so the count is 0.
    ASSERT_EQ(rs->Open(missing.Raw(), missing.Raw(), adOpenUnspecified, adLockUnspecified, -1),
              S_OK);
    rs->get_RecordCount(&count);
    EXPECT_EQ(count, 0);
    rs->get_LockType(&lock);
    EXPECT_EQ(lock, adLockOptimistic);
}

TEST_F(RecordsetProperties, AppendedDecimalTakesPrecisionAndScaleWhileClosed) {
    ComPtr<_Recordset> rs = NewRecordset();
    ComPtr<Fields> fields;
    rs->get_Fields(fields.ReleaseAndGetAddressOf());
    OleVariant missing = OleVariant::Missing();
    ASSERT_EQ(fields->Append(Text(u"Importe").Raw().bstrVal, adNumeric, 0, adFldIsNullable,
                             missing.Raw()),
              S_OK);
    // Ordinal 0 is the appended field. Precision and scale set while closed carry through Open as
    // 12 and 2, and after Open they are refused with ObjectOpen.
    ComPtr<Field> field = FieldAt(rs.Get(), OleVariant::FromI4(0));
    ASSERT_EQ(field->put_Precision(12), S_OK);
    ASSERT_EQ(field->put_NumericScale(2), S_OK);
    ASSERT_EQ(rs->Open(missing.Raw(), missing.Raw(), adOpenStatic, adLockBatchOptimistic, -1),
              S_OK);
    BYTE precision = 0, scale = 0;
    field->get_Precision(&precision);
    field->get_NumericScale(&scale);
    EXPECT_EQ(precision, 12);
    EXPECT_EQ(scale, 2);
    EXPECT_EQ(field->put_Precision(5), AdoErrorCode(AdoError::ObjectOpen));
}

TEST_F(RecordsetProperties, FieldKeepsItsRecordsetAlive) {
    ComPtr<Field> field;
    {
        // The recordset's own pointer is released at the end of this block, yet the Field taken
        // from it can still read the row's value afterwards.
        ComPtr<_Recordset> rs = Fabricated();
        AddRow(rs.Get(), 42, u"cuarenta y dos");
        field = FieldAt(rs.Get(), Text(u"Name"));
    }
    OleVariant value;
    ASSERT_EQ(field->get_Value(value.Ptr()), S_OK);
    EXPECT_EQ(BstrView(value.Raw().bstrVal), u"cuarenta y dos");
    // The fixture checks that releasing the field frees everything.
}

TEST_F(RecordsetProperties, ValuesReadBackInTheFieldsTypes) {
    ComPtr<_Recordset> rs = Fabricated();
    OleVariant missing = OleVariant::Missing();
    ASSERT_EQ(rs->AddNew(missing.Raw(), missing.Raw()), S_OK);
    ComPtr<Field> id = FieldAt(rs.Get(), Text(u"ID"));
    // Text that reads as a number is stored as the number.
    ASSERT_EQ(id->put_Value(Text(u"15").Raw()), S_OK);
    OleVariant value;
    ASSERT_EQ(id->get_Value(value.Ptr()), S_OK);
    // The text "15" comes back as VT_I4 15, not as a string.
    EXPECT_EQ(value.Type(), VT_I4);
    EXPECT_EQ(value.Raw().lVal, 15);
    ASSERT_EQ(rs->Update(missing.Raw(), missing.Raw()), S_OK);
    // An edit shows the new value; UnderlyingValue and OriginalValue keep the stored one.
    ASSERT_EQ(id->put_Value(OleVariant::FromI4(16).Raw()), S_OK);
    OleVariant underlying, original;
    id->get_Value(value.ReleaseAndGetAddressOf());
    id->get_UnderlyingValue(underlying.Ptr());
    id->get_OriginalValue(original.Ptr());
    EXPECT_EQ(value.Raw().lVal, 16);
    EXPECT_EQ(underlying.Raw().lVal, 15);
    EXPECT_EQ(original.Raw().lVal, 15);
    LONG size = 0;
    // ActualSize is 4, the byte size of the adInteger value.
    EXPECT_EQ(id->get_ActualSize(&size), S_OK);
    EXPECT_EQ(size, 4);
}

LONG CurrentId(_Recordset* rs) {
    OleVariant v;
    EXPECT_EQ(FieldAt(rs, Text(u"ID"))->get_Value(v.Ptr()), S_OK);
    // -1 stands for "no readable integer ID"; no row in these tests has that ID.
    return v.Type() == VT_I4 ? v.Raw().lVal : -1;
}

TEST_F(RecordsetProperties, BookmarksNameTheSameRowAfterOthersGo) {
    ComPtr<_Recordset> rs = Fabricated();
    for (LONG id = 1; id <= 4; ++id) {
        AddRow(rs.Get(), id, u"x");
    }
    // With IDs 1 to 4, position 3 is ID 3. After ID 1 is deleted, its bookmark still finds ID 3,
    // which now sits at position 2 because the deleted row is no longer counted.
    ASSERT_EQ(rs->put_AbsolutePosition(3), S_OK);
    OleVariant third;
    ASSERT_EQ(rs->get_Bookmark(third.Ptr()), S_OK);
    ASSERT_EQ(rs->MoveFirst(), S_OK);
    ASSERT_EQ(rs->Delete(adAffectCurrent), S_OK);
    ASSERT_EQ(rs->put_Bookmark(third.Raw()), S_OK);
    EXPECT_EQ(CurrentId(rs.Get()), 3);
    LONG position = 0;
    rs->get_AbsolutePosition(&position);
    EXPECT_EQ(position, 2);

    // Move counts from a bookmark or from the first or last row when given one.
    ASSERT_EQ(rs->Move(1, third.Raw()), S_OK);
    EXPECT_EQ(CurrentId(rs.Get()), 4);
    ASSERT_EQ(rs->Move(1, OleVariant::FromI4(adBookmarkFirst).Raw()), S_OK);
    EXPECT_EQ(CurrentId(rs.Get()), 3);
    ASSERT_EQ(rs->Move(-1, OleVariant::FromI4(adBookmarkLast).Raw()), S_OK);
    EXPECT_EQ(CurrentId(rs.Get()), 3);

    // A deleted row's bookmark names no row any more.
    ASSERT_EQ(rs->MoveFirst(), S_OK);
    OleVariant gone;
    ASSERT_EQ(rs->get_Bookmark(gone.Ptr()), S_OK);
    ASSERT_EQ(rs->Delete(adAffectCurrent), S_OK);
    // The bookmark of the deleted ID 2 is refused with InvalidArgument, both by put_Bookmark and
    // as the starting point of Move.
    EXPECT_EQ(rs->put_Bookmark(gone.Raw()), AdoErrorCode(AdoError::InvalidArgument));
    EXPECT_EQ(rs->Move(0, gone.Raw()), AdoErrorCode(AdoError::InvalidArgument));
}

TEST_F(RecordsetProperties, FieldsAreFoundByNameInAnyCaseOrByOrdinal) {
    ComPtr<_Recordset> rs = Fabricated();
    ComPtr<Fields> fields;
    rs->get_Fields(fields.ReleaseAndGetAddressOf());
    // Names match regardless of case, and ordinal 1 finds Name whether it is given as an integer
    // or as the double 1.0.
    const OleVariant found[] = {Text(u"name"), Text(u"NAME"), OleVariant::FromI4(1),
                                OleVariant::FromR8(1.0)};
    for (const OleVariant& index : found) {
        ComPtr<Field> field;
        ASSERT_EQ(fields->get_Item(index.Raw(), field.ReleaseAndGetAddressOf()), S_OK);
        BSTR name = nullptr;
        field->get_Name(&name);
        EXPECT_EQ(BstrView(name), u"Name");
        SysFreeString(name);
    }
    // The prefix "Nam" does not match. Ordinals 2 and -1 find nothing, the fraction 0.5 is not
    // rounded to a field, and Null is refused. Each failure leaves the Field pointer null.
    const OleVariant missing[] = {Text(u"Nam"), OleVariant::FromI4(2), OleVariant::FromI4(-1),
                                  OleVariant::FromR8(0.5), OleVariant::Null()};
    for (const OleVariant& index : missing) {
        ComPtr<Field> field;
        EXPECT_EQ(fields->get_Item(index.Raw(), field.ReleaseAndGetAddressOf()),
                  AdoErrorCode(AdoError::ItemNotFound));
        EXPECT_FALSE(field);
    }
}

}  // namespace
