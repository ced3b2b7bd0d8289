#pragma once
// Shared set-up of the recordset tests: an apartment for the test, a check that every object
// a test made is gone when it ends, the thread's error object as text, and a fabricated
// recordset of two fields.

#include <gtest/gtest.h>

#include <string>

#include "ado/Recordset.h"
#include "ado/RecordsetObject.h"
#include "base/Text.h"
#include "com/Activation.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "com/ErrorInfo.h"
#include "com/LiveObjects.h"
#include "com/OleVariant.h"

class RecordsetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CoInitialize(nullptr);
        SetErrorInfo(0, nullptr);
        live_ = LiveObjects::Count();
    }
    void TearDown() override {
        // The thread's error object is the last reference a failed call leaves behind.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(LiveObjects::Count(), live_) << "objects outlived the test";
        CoUninitialize();
    }

  private:
    long live_ = 0;
};

// The description of the thread's error object (consumed), or "" when there is none.
inline std::string TakeErrorDescription() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) {
        return {};
    }
    BSTR text = nullptr;
    info->GetDescription(&text);
    std::string description = Utf16ToUtf8(BstrView(text));
    SysFreeString(text);
    return description;
}

inline OleVariant Text(std::u16string_view s) {
    return OleVariant::FromString(s);
}

// A new closed recordset object, made directly (no activation).
inline ComPtr<_Recordset> NewRecordset() {
    return ComPtr<_Recordset>(MakeObject<RecordsetObject>().Get());
}

// ID (adInteger, may not be null) and Name (adVarWChar 20, nullable), opened with no source.
inline ComPtr<_Recordset> Fabricated(LockTypeEnum lockType = adLockBatchOptimistic) {
    ComPtr<_Recordset> rs = NewRecordset();
    ComPtr<Fields> fields;
    EXPECT_EQ(rs->get_Fields(fields.ReleaseAndGetAddressOf()), S_OK);
    OleVariant id = Text(u"ID");
    OleVariant name = Text(u"Name");
    OleVariant missing = OleVariant::Missing();
    EXPECT_EQ(fields->Append(id.Raw().bstrVal, adInteger, 4, adFldUnspecified, missing.Raw()),
              S_OK);
    EXPECT_EQ(fields->Append(name.Raw().bstrVal, adVarWChar, 20, adFldIsNullable, missing.Raw()),
              S_OK);
    EXPECT_EQ(rs->Open(missing.Raw(), missing.Raw(), adOpenStatic, lockType, adCmdUnspecified),
              S_OK);
    return rs;
}

inline ComPtr<Field> FieldAt(_Recordset* rs, const OleVariant& index) {
    ComPtr<Fields> fields;
    ComPtr<Field> field;
    if (SUCCEEDED(rs->get_Fields(fields.ReleaseAndGetAddressOf()))) {
        fields->get_Item(index.Raw(), field.ReleaseAndGetAddressOf());
    }
    return field;
}

// Adds one row with these values and updates it.
inline void AddRow(_Recordset* rs, LONG id, std::u16string_view name) {
    OleVariant missing = OleVariant::Missing();
    ASSERT_EQ(rs->AddNew(missing.Raw(), missing.Raw()), S_OK);
    ASSERT_EQ(FieldAt(rs, Text(u"ID"))->put_Value(OleVariant::FromI4(id).Raw()), S_OK);
    ASSERT_EQ(FieldAt(rs, Text(u"Name"))->put_Value(Text(name).Raw()), S_OK);
    ASSERT_EQ(rs->Update(missing.Raw(), missing.Raw()), S_OK);
}

// Adds one row with only ID set, in one AddNew call.
inline void AddRowWithId(_Recordset* rs, LONG id) {
    OleVariant name = Text(u"ID");
    ASSERT_EQ(rs->AddNew(name.Raw(), OleVariant::FromI4(id).Raw()), S_OK);
}
