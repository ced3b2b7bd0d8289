/*
 * Wraps the _Recordset, Fields and Field members the program uses in plain functions that hand
 * back the out value directly. Every call goes through Checked, which turns a failed HRESULT into
 * an OleCheck report carrying the member's own error description. Field access first fetches the
 * Fields collection (FieldsOf), then the item by ordinal or name (ItemOf). Names and file names
 * cross the interface as UTF-16 converted from and back to ANSI text.
 */
#include "ado/RecordsetCalls.h"

#include "base/Text.h"
#include "com/ErrorInfo.h"

namespace {

// Clears the thread's error object first, so a member that fails without leaving one is
// never reported with an older call's description.
template <class Member>
void Checked(const void* object, Member member) {
    // A null object is reported as E_POINTER before the thread's error object is touched or any
    // member is called.
    if (!object) {
        OleCheck(E_POINTER);
    }
    SetErrorInfo(0, nullptr);
    HRESULT hr = member();
    if (FAILED(hr)) {
        OleCheckWithErrorInfo(hr);
    }
}

bool IsTrue(VARIANT_BOOL b) {
    // Any nonzero VARIANT_BOOL counts as true, not only VARIANT_TRUE (-1).
    return b != VARIANT_FALSE;
}

ComPtr<Fields> FieldsOf(_Recordset* rs) {
    ComPtr<Fields> fields;
    // ReleaseAndGetAddressOf drops any pointer already held, so the out parameter starts empty as
    // COM expects.
    Checked(rs, [&] { return rs->get_Fields(fields.ReleaseAndGetAddressOf()); });
    return fields;
}

ComPtr<Field> ItemOf(_Recordset* rs, const OleVariant& index) {
    ComPtr<Fields> fields = FieldsOf(rs);
    ComPtr<Field> field;
    // Checking fields.Get() rather than rs lets a null Fields collection report E_POINTER instead
    // of being dereferenced.
    Checked(fields.Get(),
            [&] { return fields->get_Item(index.Raw(), field.ReleaseAndGetAddressOf()); });
    return field;
}

}  // namespace

LONG RecordsetState(_Recordset* rs) {
    LONG state = adStateClosed;
    Checked(rs, [&] { return rs->get_State(&state); });
    return state;
}

LONG RecordsetRecordCount(_Recordset* rs) {
    LONG count = 0;
    Checked(rs, [&] { return rs->get_RecordCount(&count); });
    return count;
}

bool RecordsetSupports(_Recordset* rs, CursorOptionEnum option) {
    VARIANT_BOOL supported = VARIANT_FALSE;
    Checked(rs, [&] { return rs->Supports(option, &supported); });
    return IsTrue(supported);
}

LockTypeEnum RecordsetLockType(_Recordset* rs) {
    LockTypeEnum lockType = adLockUnspecified;
    Checked(rs, [&] { return rs->get_LockType(&lockType); });
    return lockType;
}

void RecordsetSetLockType(_Recordset* rs, LockTypeEnum lockType) {
    Checked(rs, [&] { return rs->put_LockType(lockType); });
}

void RecordsetOpenFile(_Recordset* rs, const std::string& fileName) {
    OleVariant source = OleVariant::FromString(AnsiToUtf16(fileName));
    OleVariant connection = OleVariant::Missing();
    Checked(rs, [&] {
        // The cursor and lock arguments are requests only: the recordset always gives a static
        // client cursor, and since only adLockReadOnly refuses changes, a file opened here accepts
        // edits, which stay pending until UpdateBatch. Options 0 is one of the values Open
        // accepts.
        return rs->Open(source.Raw(), connection.Raw(), adOpenDynamic, adLockPessimistic, 0);
    });
}

void RecordsetOpenFabricated(_Recordset* rs, CursorTypeEnum cursorType, LockTypeEnum lockType) {
    OleVariant missing = OleVariant::Missing();
    Checked(rs, [&] {
        // With no source, Open needs fields appended beforehand (RecordsetAppendField), else it
        // fails with 3709.
        return rs->Open(missing.Raw(), missing.Raw(), cursorType, lockType, adCmdUnspecified);
    });
}

void RecordsetSave(_Recordset* rs, const std::string& fileName, PersistFormatEnum format) {
    OleVariant destination = OleVariant::FromString(AnsiToUtf16(fileName));
    // Only adPersistXML writes; adPersistADTG fails with 3251 before the file is touched, and
    // afterwards the first row is current.
    Checked(rs, [&] { return rs->Save(destination.Raw(), format); });
}

void RecordsetClose(_Recordset* rs) {
    Checked(rs, [&] { return rs->Close(); });
}

bool RecordsetBOF(_Recordset* rs) {
    VARIANT_BOOL b = VARIANT_FALSE;
    Checked(rs, [&] { return rs->get_BOF(&b); });
    return IsTrue(b);
}

bool RecordsetEOF(_Recordset* rs) {
    VARIANT_BOOL b = VARIANT_FALSE;
    Checked(rs, [&] { return rs->get_EOF(&b); });
    return IsTrue(b);
}

void RecordsetMoveFirst(_Recordset* rs) {
    Checked(rs, [&] { return rs->MoveFirst(); });
}

void RecordsetMoveLast(_Recordset* rs) {
    Checked(rs, [&] { return rs->MoveLast(); });
}

void RecordsetMoveNext(_Recordset* rs) {
    Checked(rs, [&] { return rs->MoveNext(); });
}

void RecordsetMovePrevious(_Recordset* rs) {
    Checked(rs, [&] { return rs->MovePrevious(); });
}

void RecordsetMove(_Recordset* rs, LONG rows) {
    // A missing start moves relative to the current row, after the implicit Update of any pending
    // edit.
    OleVariant start = OleVariant::Missing();
    Checked(rs, [&] { return rs->Move(rows, start.Raw()); });
}

LONG RecordsetAbsolutePosition(_Recordset* rs) {
    LONG position = adPosUnknown;
    Checked(rs, [&] { return rs->get_AbsolutePosition(&position); });
    return position;
}

void RecordsetSetAbsolutePosition(_Recordset* rs, LONG position) {
    Checked(rs, [&] { return rs->put_AbsolutePosition(position); });
}

OleVariant RecordsetBookmark(_Recordset* rs) {
    OleVariant bookmark;
    Checked(rs, [&] { return rs->get_Bookmark(bookmark.ReleaseAndGetAddressOf()); });
    return bookmark;
}

void RecordsetSetBookmark(_Recordset* rs, const OleVariant& bookmark) {
    Checked(rs, [&] { return rs->put_Bookmark(bookmark.Raw()); });
}

void RecordsetAddNew(_Recordset* rs) {
    OleVariant missing = OleVariant::Missing();
    // With both arguments omitted, a new empty row becomes current in adEditAdd until Update or
    // CancelUpdate.
    Checked(rs, [&] { return rs->AddNew(missing.Raw(), missing.Raw()); });
}

void RecordsetUpdate(_Recordset* rs) {
    OleVariant missing = OleVariant::Missing();
    // Does nothing when no edit is pending.
    Checked(rs, [&] { return rs->Update(missing.Raw(), missing.Raw()); });
}

void RecordsetCancelUpdate(_Recordset* rs) {
    Checked(rs, [&] { return rs->CancelUpdate(); });
}

void RecordsetDelete(_Recordset* rs) {
    // adAffectCurrent is the only value Delete accepts; the deleted row stays current until a
    // move.
    Checked(rs, [&] { return rs->Delete(adAffectCurrent); });
}

EditModeEnum RecordsetEditMode(_Recordset* rs) {
    EditModeEnum mode = adEditNone;
    Checked(rs, [&] { return rs->get_EditMode(&mode); });
    return mode;
}

LONG RecordsetStatus(_Recordset* rs) {
    LONG status = adRecOK;
    Checked(rs, [&] { return rs->get_Status(&status); });
    return status;
}

void RecordsetUpdateBatch(_Recordset* rs) {
    // adAffectAll accepts the pending changes of every row, not just the current one.
    Checked(rs, [&] { return rs->UpdateBatch(adAffectAll); });
}

void RecordsetCancelBatch(_Recordset* rs, AffectEnum affect) {
    Checked(rs, [&] { return rs->CancelBatch(affect); });
}

void RecordsetAppendField(_Recordset* rs, const std::string& name, DataTypeEnum type,
                          LONG definedSize, LONG attributes) {
    ComPtr<Fields> fields = FieldsOf(rs);
    OleVariant text = OleVariant::FromString(AnsiToUtf16(name));
    OleVariant missing = OleVariant::Missing();
    Checked(fields.Get(), [&] {
        // The BSTR stays owned by `text`, which lives until Checked returns; the missing
        // fieldValue leaves the field without an initial value.
        return fields->Append(text.Raw().bstrVal, type, definedSize,
                              static_cast<FieldAttributeEnum>(attributes), missing.Raw());
    });
}

LONG RecordsetFieldCount(_Recordset* rs) {
    ComPtr<Fields> fields = FieldsOf(rs);
    LONG count = 0;
    Checked(fields.Get(), [&] { return fields->get_Count(&count); });
    return count;
}

ComPtr<Field> RecordsetField(_Recordset* rs, LONG ordinal) {
    // Ordinals are zero-based; one out of range gives 3265.
    return ItemOf(rs, OleVariant::FromI4(ordinal));
}

ComPtr<Field> RecordsetField(_Recordset* rs, const std::string& name) {
    return ItemOf(rs, OleVariant::FromString(AnsiToUtf16(name)));
}

RecordsetFieldInfo FieldInfo(Field* field) {
    RecordsetFieldInfo info;
    BSTR name = nullptr;
    Checked(field, [&] { return field->get_Name(&name); });
    // The caller owns the BSTR from get_Name, so it is freed right after conversion.
    info.Name = Utf16ToAnsi(BstrView(name));
    SysFreeString(name);
    Checked(field, [&] { return field->get_Type(&info.Type); });
    Checked(field, [&] { return field->get_DefinedSize(&info.DefinedSize); });
    Checked(field, [&] { return field->get_Precision(&info.Precision); });
    Checked(field, [&] { return field->get_NumericScale(&info.NumericScale); });
    Checked(field, [&] { return field->get_Attributes(&info.Attributes); });
    return info;
}

OleVariant FieldValue(Field* field) {
    OleVariant value;
    ReadFieldValue(field, value);
    return value;
}

void ReadFieldValue(Field* field, OleVariant& value) {
    // ReleaseAndGetAddressOf clears the old content before the call, so one OleVariant can be
    // reused row after row without leaking.
    Checked(field, [&] { return field->get_Value(value.ReleaseAndGetAddressOf()); });
}

void SetFieldValue(Field* field, const OleVariant& value) {
    // put_Value converts to the field's type; a value that does not fit fails with the
    // multiple-step error.
    Checked(field, [&] { return field->put_Value(value.Raw()); });
}

OleVariant FieldOriginalValue(Field* field) {
    OleVariant value;
    Checked(field, [&] { return field->get_OriginalValue(value.ReleaseAndGetAddressOf()); });
    return value;
}
