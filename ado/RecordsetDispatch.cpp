// The late-bound face of RecordsetObject: its member table and the handlers that unpack
// DispatchCall arguments (omitted ones take ADO's defaults) and call the early-bound members.

#include "ado/FieldObject.h"
#include "ado/FieldsObject.h"
#include "ado/RecordsetObject.h"
#include "com/OleVariant.h"

namespace {

enum : DISPID {
    kFields = DISPID_VALUE,
    kCollect = 1,
    kState,
    kRecordCount,
    kSupports,
    kBOF,
    kEOF,
    kMoveFirst,
    kMoveLast,
    kMoveNext,
    kMovePrevious,
    kMove,
    kAbsolutePosition,
    kBookmark,
    kAddNew,
    kUpdate,
    kCancelUpdate,
    kDelete,
    kEditMode,
    kStatus,
    kLockType,
    kCursorType,
    kCursorLocation,
    kOpen,
    kClose,
    kSave,
    kUpdateBatch,
    kCancelBatch,
};

using M = DispatchMember<RecordsetObject>;
using K = DispKind;

HRESULT ReturnI4(DispatchCall& call, HRESULT hr, LONG value) {
    if (SUCCEEDED(hr)) {
        call.Return(OleVariant::FromI4(value));
    }
    return hr;
}

HRESULT ReturnBool(DispatchCall& call, HRESULT hr, VARIANT_BOOL value) {
    if (SUCCEEDED(hr)) {
        call.Return(OleVariant::FromBool(value != VARIANT_FALSE));
    }
    return hr;
}

// An optional integer argument.
HRESULT OptionalI4(DispatchCall& call, UINT i, LONG fallback, LONG* out) {
    if (!call.Has(i)) {
        *out = fallback;
        return S_OK;
    }
    return call.GetI4(i, out);
}

// An optional argument as given, or the omitted marker.
OleVariant OptionalValue(DispatchCall& call, UINT i) {
    return call.Has(i) ? call.Value(i) : OleVariant::Missing();
}

// The field a Fields(index) or Collect(index) call names.
HRESULT FieldOf(RecordsetObject& rs, const OleVariant& index, ComPtr<Field>* field) {
    ComPtr<Fields> fields;
    if (HRESULT hr = rs.get_Fields(fields.ReleaseAndGetAddressOf()); FAILED(hr)) {
        return hr;
    }
    return fields->get_Item(index.Raw(), field->ReleaseAndGetAddressOf());
}

}  // namespace

std::span<const DispatchMember<RecordsetObject>> RecordsetObject::Members() const {
    static constexpr M kMembers[] = {
        {u"Fields", kFields, K::PropertyGet, 0, 1, &RecordsetObject::DispFields},
        {u"Collect", kCollect, K::PropertyGet, 1, 1, &RecordsetObject::DispCollect},
        {u"Collect", kCollect, K::PropertyPut, 2, 2, &RecordsetObject::DispPutCollect},
        {u"State", kState, K::PropertyGet, 0, 0, &RecordsetObject::DispState},
        {u"RecordCount", kRecordCount, K::PropertyGet, 0, 0, &RecordsetObject::DispRecordCount},
        {u"Supports", kSupports, K::Method, 1, 1, &RecordsetObject::DispSupports},
        {u"BOF", kBOF, K::PropertyGet, 0, 0, &RecordsetObject::DispBOF},
        {u"EOF", kEOF, K::PropertyGet, 0, 0, &RecordsetObject::DispEOF},
        {u"MoveFirst", kMoveFirst, K::Method, 0, 0, &RecordsetObject::DispMoveFirst},
        {u"MoveLast", kMoveLast, K::Method, 0, 0, &RecordsetObject::DispMoveLast},
        {u"MoveNext", kMoveNext, K::Method, 0, 0, &RecordsetObject::DispMoveNext},
        {u"MovePrevious", kMovePrevious, K::Method, 0, 0, &RecordsetObject::DispMovePrevious},
        {u"Move", kMove, K::Method, 1, 2, &RecordsetObject::DispMove},
        {u"AbsolutePosition", kAbsolutePosition, K::PropertyGet, 0, 0,
         &RecordsetObject::DispAbsolutePosition},
        {u"AbsolutePosition", kAbsolutePosition, K::PropertyPut, 1, 1,
         &RecordsetObject::DispPutAbsolutePosition},
        {u"Bookmark", kBookmark, K::PropertyGet, 0, 0, &RecordsetObject::DispBookmark},
        {u"Bookmark", kBookmark, K::PropertyPut, 1, 1, &RecordsetObject::DispPutBookmark},
        {u"AddNew", kAddNew, K::Method, 0, 2, &RecordsetObject::DispAddNew},
        {u"Update", kUpdate, K::Method, 0, 2, &RecordsetObject::DispUpdate},
        {u"CancelUpdate", kCancelUpdate, K::Method, 0, 0, &RecordsetObject::DispCancelUpdate},
        {u"Delete", kDelete, K::Method, 0, 1, &RecordsetObject::DispDelete},
        {u"EditMode", kEditMode, K::PropertyGet, 0, 0, &RecordsetObject::DispEditMode},
        {u"Status", kStatus, K::PropertyGet, 0, 0, &RecordsetObject::DispStatus},
        {u"LockType", kLockType, K::PropertyGet, 0, 0, &RecordsetObject::DispLockType},
        {u"LockType", kLockType, K::PropertyPut, 1, 1, &RecordsetObject::DispPutLockType},
        {u"CursorType", kCursorType, K::PropertyGet, 0, 0, &RecordsetObject::DispCursorType},
        {u"CursorType", kCursorType, K::PropertyPut, 1, 1, &RecordsetObject::DispPutCursorType},
        {u"CursorLocation", kCursorLocation, K::PropertyGet, 0, 0,
         &RecordsetObject::DispCursorLocation},
        {u"CursorLocation", kCursorLocation, K::PropertyPut, 1, 1,
         &RecordsetObject::DispPutCursorLocation},
        {u"Open", kOpen, K::Method, 0, 5, &RecordsetObject::DispOpen},
        {u"Close", kClose, K::Method, 0, 0, &RecordsetObject::DispClose},
        {u"Save", kSave, K::Method, 0, 2, &RecordsetObject::DispSave},
        {u"UpdateBatch", kUpdateBatch, K::Method, 0, 1, &RecordsetObject::DispUpdateBatch},
        {u"CancelBatch", kCancelBatch, K::Method, 0, 1, &RecordsetObject::DispCancelBatch},
    };
    return kMembers;
}

HRESULT RecordsetObject::DispFields(DispatchCall& call) {
    if (call.Count() == 1) {
        ComPtr<Field> field;
        HRESULT hr = FieldOf(*this, call.Value(0), &field);
        if (SUCCEEDED(hr)) {
            call.Return(OleVariant::FromDispatch(field.Get()));
        }
        return hr;
    }
    ComPtr<Fields> fields;
    HRESULT hr = get_Fields(fields.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        call.Return(OleVariant::FromDispatch(fields.Get()));
    }
    return hr;
}

HRESULT RecordsetObject::DispCollect(DispatchCall& call) {
    ComPtr<Field> field;
    if (HRESULT hr = FieldOf(*this, call.Value(0), &field); FAILED(hr)) {
        return hr;
    }
    OleVariant value;
    HRESULT hr = field->get_Value(value.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        call.Return(std::move(value));
    }
    return hr;
}

HRESULT RecordsetObject::DispPutCollect(DispatchCall& call) {
    ComPtr<Field> field;
    if (HRESULT hr = FieldOf(*this, call.Value(0), &field); FAILED(hr)) {
        return hr;
    }
    OleVariant value = call.Value(1);
    return field->put_Value(value.Raw());
}

HRESULT RecordsetObject::DispState(DispatchCall& call) {
    LONG state = 0;
    HRESULT hr = get_State(&state);
    return ReturnI4(call, hr, state);
}

HRESULT RecordsetObject::DispRecordCount(DispatchCall& call) {
    LONG count = 0;
    HRESULT hr = get_RecordCount(&count);
    return ReturnI4(call, hr, count);
}

HRESULT RecordsetObject::DispSupports(DispatchCall& call) {
    LONG option = 0;
    if (HRESULT hr = call.GetI4(0, &option); FAILED(hr)) {
        return hr;
    }
    VARIANT_BOOL supported = VARIANT_FALSE;
    HRESULT hr = Supports(static_cast<CursorOptionEnum>(option), &supported);
    return ReturnBool(call, hr, supported);
}

HRESULT RecordsetObject::DispBOF(DispatchCall& call) {
    VARIANT_BOOL b = VARIANT_FALSE;
    HRESULT hr = get_BOF(&b);
    return ReturnBool(call, hr, b);
}

HRESULT RecordsetObject::DispEOF(DispatchCall& call) {
    VARIANT_BOOL b = VARIANT_FALSE;
    HRESULT hr = get_EOF(&b);
    return ReturnBool(call, hr, b);
}

HRESULT RecordsetObject::DispMoveFirst(DispatchCall& /*call*/) {
    return MoveFirst();
}
HRESULT RecordsetObject::DispMoveLast(DispatchCall& /*call*/) {
    return MoveLast();
}
HRESULT RecordsetObject::DispMoveNext(DispatchCall& /*call*/) {
    return MoveNext();
}
HRESULT RecordsetObject::DispMovePrevious(DispatchCall& /*call*/) {
    return MovePrevious();
}

HRESULT RecordsetObject::DispMove(DispatchCall& call) {
    LONG rows = 0;
    if (HRESULT hr = call.GetI4(0, &rows); FAILED(hr)) {
        return hr;
    }
    OleVariant start = OptionalValue(call, 1);
    return Move(rows, start.Raw());
}

HRESULT RecordsetObject::DispAbsolutePosition(DispatchCall& call) {
    LONG position = 0;
    HRESULT hr = get_AbsolutePosition(&position);
    return ReturnI4(call, hr, position);
}

HRESULT RecordsetObject::DispPutAbsolutePosition(DispatchCall& call) {
    LONG position = 0;
    if (HRESULT hr = call.GetI4(0, &position); FAILED(hr)) {
        return hr;
    }
    return put_AbsolutePosition(position);
}

HRESULT RecordsetObject::DispBookmark(DispatchCall& call) {
    OleVariant bookmark;
    HRESULT hr = get_Bookmark(bookmark.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        call.Return(std::move(bookmark));
    }
    return hr;
}

HRESULT RecordsetObject::DispPutBookmark(DispatchCall& call) {
    OleVariant bookmark = call.Value(0);
    return put_Bookmark(bookmark.Raw());
}

HRESULT RecordsetObject::DispAddNew(DispatchCall& call) {
    OleVariant fields = OptionalValue(call, 0);
    OleVariant values = OptionalValue(call, 1);
    return AddNew(fields.Raw(), values.Raw());
}

HRESULT RecordsetObject::DispUpdate(DispatchCall& call) {
    OleVariant fields = OptionalValue(call, 0);
    OleVariant values = OptionalValue(call, 1);
    return Update(fields.Raw(), values.Raw());
}

HRESULT RecordsetObject::DispCancelUpdate(DispatchCall& /*call*/) {
    return CancelUpdate();
}

HRESULT RecordsetObject::DispDelete(DispatchCall& call) {
    LONG affect = adAffectCurrent;
    if (HRESULT hr = OptionalI4(call, 0, adAffectCurrent, &affect); FAILED(hr)) {
        return hr;
    }
    return Delete(static_cast<AffectEnum>(affect));
}

HRESULT RecordsetObject::DispEditMode(DispatchCall& call) {
    EditModeEnum mode = adEditNone;
    HRESULT hr = get_EditMode(&mode);
    return ReturnI4(call, hr, mode);
}

HRESULT RecordsetObject::DispStatus(DispatchCall& call) {
    LONG status = 0;
    HRESULT hr = get_Status(&status);
    return ReturnI4(call, hr, status);
}

HRESULT RecordsetObject::DispLockType(DispatchCall& call) {
    LockTypeEnum lockType = adLockUnspecified;
    HRESULT hr = get_LockType(&lockType);
    return ReturnI4(call, hr, lockType);
}

HRESULT RecordsetObject::DispPutLockType(DispatchCall& call) {
    LONG lockType = 0;
    if (HRESULT hr = call.GetI4(0, &lockType); FAILED(hr)) {
        return hr;
    }
    return put_LockType(static_cast<LockTypeEnum>(lockType));
}

HRESULT RecordsetObject::DispCursorType(DispatchCall& call) {
    CursorTypeEnum cursorType = adOpenUnspecified;
    HRESULT hr = get_CursorType(&cursorType);
    return ReturnI4(call, hr, cursorType);
}

HRESULT RecordsetObject::DispPutCursorType(DispatchCall& call) {
    LONG cursorType = 0;
    if (HRESULT hr = call.GetI4(0, &cursorType); FAILED(hr)) {
        return hr;
    }
    return put_CursorType(static_cast<CursorTypeEnum>(cursorType));
}

HRESULT RecordsetObject::DispCursorLocation(DispatchCall& call) {
    CursorLocationEnum location = adUseServer;
    HRESULT hr = get_CursorLocation(&location);
    return ReturnI4(call, hr, location);
}

HRESULT RecordsetObject::DispPutCursorLocation(DispatchCall& call) {
    LONG location = 0;
    if (HRESULT hr = call.GetI4(0, &location); FAILED(hr)) {
        return hr;
    }
    return put_CursorLocation(static_cast<CursorLocationEnum>(location));
}

HRESULT RecordsetObject::DispOpen(DispatchCall& call) {
    OleVariant source = OptionalValue(call, 0);
    OleVariant connection = OptionalValue(call, 1);
    LONG cursorType = adOpenUnspecified;
    LONG lockType = adLockUnspecified;
    LONG options = adCmdUnspecified;
    if (HRESULT hr = OptionalI4(call, 2, adOpenUnspecified, &cursorType); FAILED(hr)) {
        return hr;
    }
    if (HRESULT hr = OptionalI4(call, 3, adLockUnspecified, &lockType); FAILED(hr)) {
        return hr;
    }
    if (HRESULT hr = OptionalI4(call, 4, adCmdUnspecified, &options); FAILED(hr)) {
        return hr;
    }
    return Open(source.Raw(), connection.Raw(), static_cast<CursorTypeEnum>(cursorType),
                static_cast<LockTypeEnum>(lockType), options);
}

HRESULT RecordsetObject::DispClose(DispatchCall& /*call*/) {
    return Close();
}

HRESULT RecordsetObject::DispSave(DispatchCall& call) {
    OleVariant destination = OptionalValue(call, 0);
    LONG format = adPersistADTG;
    if (HRESULT hr = OptionalI4(call, 1, adPersistADTG, &format); FAILED(hr)) {
        return hr;
    }
    return Save(destination.Raw(), static_cast<PersistFormatEnum>(format));
}

HRESULT RecordsetObject::DispUpdateBatch(DispatchCall& call) {
    LONG affect = adAffectAll;
    if (HRESULT hr = OptionalI4(call, 0, adAffectAll, &affect); FAILED(hr)) {
        return hr;
    }
    return UpdateBatch(static_cast<AffectEnum>(affect));
}

HRESULT RecordsetObject::DispCancelBatch(DispatchCall& call) {
    LONG affect = adAffectAll;
    if (HRESULT hr = OptionalI4(call, 0, adAffectAll, &affect); FAILED(hr)) {
        return hr;
    }
    return CancelBatch(static_cast<AffectEnum>(affect));
}
