// The late-bound face of RecordsetObject: its member table and the handlers that unpack
// DispatchCall arguments (omitted ones take ADO's defaults) and call the early-bound members.

#include "ado/FieldObject.h"
#include "ado/FieldsObject.h"
#include "ado/RecordsetObject.h"
#include "com/OleVariant.h"

namespace {

// Fields takes DISPID_VALUE, so it is the default member: rs("Name") in a script reaches
// DispFields. The rest number up from 1 in this order, so inserting a member shifts the ids of
// every member after it.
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

// An optional integer argument.
HRESULT OptionalI4(DispatchCall& call, UINT i, LONG fallback, LONG* out) {
    // An absent argument takes the fallback; a present one must convert to an integer, or GetI4's
    // failure is returned.
    if (!call.Has(i)) {
        *out = fallback;
        return S_OK;
    }
    return call.GetI4(i, out);
}

// An optional argument as given, or the omitted marker.
OleVariant OptionalValue(DispatchCall& call, UINT i) {
    // Passed on, an absent argument reads as omitted, which the core's omitted-or-empty checks
    // accept.
    return call.Has(i) ? call.Value(i) : OleVariant::Missing();
}

// The field a Fields(index) or Collect(index) call names.
HRESULT FieldOf(RecordsetObject& rs, const OleVariant& index, ComPtr<Field>* field) {
    // Goes through the collection's own Item, so a bad index fails just as Fields(index) does when
    // called early-bound.
    ComPtr<Fields> fields;
    if (HRESULT hr = rs.get_Fields(fields.ReleaseAndGetAddressOf()); FAILED(hr)) {
        return hr;
    }
    return fields->get_Item(index.Raw(), field->ReleaseAndGetAddressOf());
}

}  // namespace

std::span<const DispatchMember<RecordsetObject>> RecordsetObject::Members() const {
    // Each entry gives the name, the id, the kind, the least and most argument counts and the
    // handler; a get and a put of one property share name and id. Delete defaults to
    // adAffectCurrent, UpdateBatch and CancelBatch to adAffectAll.
    static constexpr M kMembers[] = {
        {u"Fields", kFields, K::PropertyGet, 0, 1, &RecordsetObject::DispFields},
        {u"Collect", kCollect, K::PropertyGet, 1, 1, &RecordsetObject::DispCollect},
        {u"Collect", kCollect, K::PropertyPut, 2, 2, &RecordsetObject::DispPutCollect},
        {u"State", kState, K::PropertyGet, 0, 0,
         &RecordsetObject::DispGetI4<&RecordsetObject::get_State>},
        {u"RecordCount", kRecordCount, K::PropertyGet, 0, 0,
         &RecordsetObject::DispGetI4<&RecordsetObject::get_RecordCount>},
        {u"Supports", kSupports, K::Method, 1, 1, &RecordsetObject::DispSupports},
        {u"BOF", kBOF, K::PropertyGet, 0, 0,
         &RecordsetObject::DispGetBool<&RecordsetObject::get_BOF>},
        {u"EOF", kEOF, K::PropertyGet, 0, 0,
         &RecordsetObject::DispGetBool<&RecordsetObject::get_EOF>},
        {u"MoveFirst", kMoveFirst, K::Method, 0, 0,
         &RecordsetObject::DispCall<&RecordsetObject::MoveFirst>},
        {u"MoveLast", kMoveLast, K::Method, 0, 0,
         &RecordsetObject::DispCall<&RecordsetObject::MoveLast>},
        {u"MoveNext", kMoveNext, K::Method, 0, 0,
         &RecordsetObject::DispCall<&RecordsetObject::MoveNext>},
        {u"MovePrevious", kMovePrevious, K::Method, 0, 0,
         &RecordsetObject::DispCall<&RecordsetObject::MovePrevious>},
        {u"Move", kMove, K::Method, 1, 2, &RecordsetObject::DispMove},
        {u"AbsolutePosition", kAbsolutePosition, K::PropertyGet, 0, 0,
         &RecordsetObject::DispGetI4<&RecordsetObject::get_AbsolutePosition>},
        {u"AbsolutePosition", kAbsolutePosition, K::PropertyPut, 1, 1,
         &RecordsetObject::DispPutI4<&RecordsetObject::put_AbsolutePosition>},
        {u"Bookmark", kBookmark, K::PropertyGet, 0, 0,
         &RecordsetObject::DispGetVariant<&RecordsetObject::get_Bookmark>},
        {u"Bookmark", kBookmark, K::PropertyPut, 1, 1, &RecordsetObject::DispPutBookmark},
        {u"AddNew", kAddNew, K::Method, 0, 2, &RecordsetObject::DispAddNew},
        {u"Update", kUpdate, K::Method, 0, 2, &RecordsetObject::DispUpdate},
        {u"CancelUpdate", kCancelUpdate, K::Method, 0, 0,
         &RecordsetObject::DispCall<&RecordsetObject::CancelUpdate>},
        {u"Delete", kDelete, K::Method, 0, 1,
         &RecordsetObject::DispCallOptional<&RecordsetObject::Delete, adAffectCurrent>},
        {u"EditMode", kEditMode, K::PropertyGet, 0, 0,
         &RecordsetObject::DispGetI4<&RecordsetObject::get_EditMode>},
        {u"Status", kStatus, K::PropertyGet, 0, 0,
         &RecordsetObject::DispGetI4<&RecordsetObject::get_Status>},
        {u"LockType", kLockType, K::PropertyGet, 0, 0,
         &RecordsetObject::DispGetI4<&RecordsetObject::get_LockType>},
        {u"LockType", kLockType, K::PropertyPut, 1, 1,
         &RecordsetObject::DispPutI4<&RecordsetObject::put_LockType>},
        {u"CursorType", kCursorType, K::PropertyGet, 0, 0,
         &RecordsetObject::DispGetI4<&RecordsetObject::get_CursorType>},
        {u"CursorType", kCursorType, K::PropertyPut, 1, 1,
         &RecordsetObject::DispPutI4<&RecordsetObject::put_CursorType>},
        {u"CursorLocation", kCursorLocation, K::PropertyGet, 0, 0,
         &RecordsetObject::DispGetI4<&RecordsetObject::get_CursorLocation>},
        {u"CursorLocation", kCursorLocation, K::PropertyPut, 1, 1,
         &RecordsetObject::DispPutI4<&RecordsetObject::put_CursorLocation>},
        {u"Open", kOpen, K::Method, 0, 5, &RecordsetObject::DispOpen},
        {u"Close", kClose, K::Method, 0, 0, &RecordsetObject::DispCall<&RecordsetObject::Close>},
        {u"Save", kSave, K::Method, 0, 2, &RecordsetObject::DispSave},
        {u"UpdateBatch", kUpdateBatch, K::Method, 0, 1,
         &RecordsetObject::DispCallOptional<&RecordsetObject::UpdateBatch, adAffectAll>},
        {u"CancelBatch", kCancelBatch, K::Method, 0, 1,
         &RecordsetObject::DispCallOptional<&RecordsetObject::CancelBatch, adAffectAll>},
    };
    return kMembers;
}

HRESULT RecordsetObject::DispFields(DispatchCall& call) {
    // With an index, rs.Fields(i) and the default member rs(i) return the field itself; without
    // one, the collection.
    if (call.Count() == 1) {
        ComPtr<Field> field;
        HRESULT hr = FieldOf(*this, call.Value(0), &field);
        if (SUCCEEDED(hr)) {
            // The result is set only on success; a failure returns its status with nothing set.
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

// Reads through the Field object, so Collect answers what Field.Value answers for the same index.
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

// Argument 0 is the index and argument 1 the new value; writing goes through put_Value, so an edit
// starts as it would for Field.Value.
HRESULT RecordsetObject::DispPutCollect(DispatchCall& call) {
    ComPtr<Field> field;
    if (HRESULT hr = FieldOf(*this, call.Value(0), &field); FAILED(hr)) {
        return hr;
    }
    OleVariant value = call.Value(1);
    return field->put_Value(value.Raw());
}

// The option must convert to an integer; the VARIANT_BOOL answer is returned as a Boolean variant.
HRESULT RecordsetObject::DispSupports(DispatchCall& call) {
    LONG option = 0;
    if (HRESULT hr = call.GetI4(0, &option); FAILED(hr)) {
        return hr;
    }
    VARIANT_BOOL supported = VARIANT_FALSE;
    HRESULT hr = Supports(static_cast<CursorOptionEnum>(option), &supported);
    if (SUCCEEDED(hr)) {
        call.Return(OleVariant::FromBool(supported != VARIANT_FALSE));
    }
    return hr;
}

HRESULT RecordsetObject::DispMove(DispatchCall& call) {
    LONG rows = 0;
    // The row count is required; only the start bookmark may be absent, and it is passed as the
    // omitted marker.
    if (HRESULT hr = call.GetI4(0, &rows); FAILED(hr)) {
        return hr;
    }
    OleVariant start = OptionalValue(call, 1);
    return Move(rows, start.Raw());
}

HRESULT RecordsetObject::DispPutBookmark(DispatchCall& call) {
    OleVariant bookmark = call.Value(0);
    return put_Bookmark(bookmark.Raw());
}

HRESULT RecordsetObject::DispAddNew(DispatchCall& call) {
    // Either list may be absent; AddNew then receives the omitted marker for it, as Update does
    // below.
    OleVariant fields = OptionalValue(call, 0);
    OleVariant values = OptionalValue(call, 1);
    return AddNew(fields.Raw(), values.Raw());
}

HRESULT RecordsetObject::DispUpdate(DispatchCall& call) {
    OleVariant fields = OptionalValue(call, 0);
    OleVariant values = OptionalValue(call, 1);
    return Update(fields.Raw(), values.Raw());
}

// Absent arguments take the unspecified values, which the core reads as: keep the LockType
// property, accept the options, report adOpenStatic regardless. Absent source and connection open
// over appended fields.
HRESULT RecordsetObject::DispOpen(DispatchCall& call) {
    OleVariant source = OptionalValue(call, 0);
    OleVariant connection = OptionalValue(call, 1);
    LONG cursorType = adOpenUnspecified;
    LONG lockType = adLockUnspecified;
    LONG options = adCmdUnspecified;
    // The integers are converted in order, and the first failure stops the call before Open runs.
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

// The format defaults to adPersistADTG, which the core refuses with 3251, so a late-bound Save
// "x.xml" must also pass adPersistXML; an absent destination reuses the last file.
HRESULT RecordsetObject::DispSave(DispatchCall& call) {
    OleVariant destination = OptionalValue(call, 0);
    LONG format = adPersistADTG;
    if (HRESULT hr = OptionalI4(call, 1, adPersistADTG, &format); FAILED(hr)) {
        return hr;
    }
    return Save(destination.Raw(), static_cast<PersistFormatEnum>(format));
}
