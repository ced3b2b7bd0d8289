#pragma once
// ADO's recordset object (class "ADODB.Recordset"): _Recordset over a RecordsetCore, early
// bound and late bound. Every failure reports ADO's description as the thread's error object
// (through IDispatch: DISP_E_EXCEPTION with it in EXCEPINFO).
//
// Late-bound names: Fields (the default member; with an argument it gives that field),
// Collect (a field's value by name or ordinal, read and write), State, RecordCount,
// Supports, BOF, EOF, MoveFirst, MoveLast, MoveNext, MovePrevious, Move, AbsolutePosition,
// Bookmark, AddNew, Update, CancelUpdate, Delete, EditMode, Status, LockType, CursorType,
// CursorLocation, Open, Close, Save, UpdateBatch, CancelBatch. Omitted arguments take ADO's
// defaults (Save's format: adPersistADTG, which is refused; pass adPersistXML).

#include <memory>
#include <span>

#include "ado/DispatchHelpers.h"
#include "ado/Recordset.h"
#include "ado/RecordsetCore.h"
#include "com/DispatchObject.h"

class RecordsetObject : public DispatchObject<RecordsetObject, _Recordset> {
  public:
    RecordsetObject();
    // An open, read-only recordset over `rows` (the child rows of a chapter).
    static ComPtr<RecordsetObject> OverRows(std::unique_ptr<Rowset> rows);
    // A new open recordset over a copy of the rows, pending changes and lock type of `rs`
    // (ado/RecordsetSnapshot.h). 3704 when `rs` is closed, 3251 when it is not a recordset
    // of this library; `snapshot` stays nil then.
    static HRESULT Snapshot(_Recordset* rs, ComPtr<RecordsetObject>& snapshot);

    HRESULT get_Fields(Fields** fields) override;
    HRESULT get_State(LONG* state) override;
    HRESULT get_RecordCount(LONG* count) override;
    HRESULT Supports(CursorOptionEnum option, VARIANT_BOOL* supported) override;
    HRESULT get_BOF(VARIANT_BOOL* bof) override;
    HRESULT get_EOF(VARIANT_BOOL* eof) override;
    HRESULT MoveFirst() override;
    HRESULT MoveLast() override;
    HRESULT MoveNext() override;
    HRESULT MovePrevious() override;
    HRESULT Move(LONG numRecords, VARIANT start) override;
    HRESULT get_AbsolutePosition(LONG* position) override;
    HRESULT put_AbsolutePosition(LONG position) override;
    HRESULT get_Bookmark(VARIANT* bookmark) override;
    HRESULT put_Bookmark(VARIANT bookmark) override;
    HRESULT AddNew(VARIANT fieldList, VARIANT values) override;
    HRESULT Update(VARIANT fields, VARIANT values) override;
    HRESULT CancelUpdate() override;
    HRESULT Delete(AffectEnum affectRecords) override;
    HRESULT get_EditMode(EditModeEnum* mode) override;
    HRESULT get_Status(LONG* status) override;
    HRESULT get_LockType(LockTypeEnum* lockType) override;
    HRESULT put_LockType(LockTypeEnum lockType) override;
    HRESULT get_CursorType(CursorTypeEnum* cursorType) override;
    HRESULT put_CursorType(CursorTypeEnum cursorType) override;
    HRESULT get_CursorLocation(CursorLocationEnum* location) override;
    HRESULT put_CursorLocation(CursorLocationEnum location) override;
    HRESULT Open(VARIANT source, VARIANT activeConnection, CursorTypeEnum cursorType,
                 LockTypeEnum lockType, LONG options) override;
    HRESULT Close() override;
    HRESULT Save(VARIANT destination, PersistFormatEnum persistFormat) override;
    HRESULT UpdateBatch(AffectEnum affectRecords) override;
    HRESULT CancelBatch(AffectEnum affectRecords) override;

    std::span<const DispatchMember<RecordsetObject>> Members() const;
    std::u16string ErrorSource() const { return u"ADODB.Recordset"; }

  private:
    // 3704 unless open, then `member` on the cursor.
    template <class Member>
    HRESULT OnCursor(Member member);

    // Late-bound handlers over the early-bound members (ado/DispatchHelpers.h).
    template <auto Get>
    HRESULT DispGetI4(DispatchCall& call) {
        return dispatch_helpers::GetI4(*this, call, Get);
    }
    template <auto Get>
    HRESULT DispGetBool(DispatchCall& call) {
        return dispatch_helpers::GetBool(*this, call, Get);
    }
    template <auto Get>
    HRESULT DispGetVariant(DispatchCall& call) {
        return dispatch_helpers::GetVariant(*this, call, Get);
    }
    template <auto Put>
    HRESULT DispPutI4(DispatchCall& call) {
        return dispatch_helpers::PutI4(*this, call, Put);
    }
    template <auto Method>
    HRESULT DispCall(DispatchCall& /*call*/) {
        return (this->*Method)();
    }
    template <auto Method, LONG Fallback>
    HRESULT DispCallOptional(DispatchCall& call) {
        return dispatch_helpers::CallWithOptionalI4(*this, call, Method, Fallback);
    }
    HRESULT DispFields(DispatchCall& call);
    HRESULT DispCollect(DispatchCall& call);
    HRESULT DispPutCollect(DispatchCall& call);
    HRESULT DispSupports(DispatchCall& call);
    HRESULT DispMove(DispatchCall& call);
    HRESULT DispPutBookmark(DispatchCall& call);
    HRESULT DispAddNew(DispatchCall& call);
    HRESULT DispUpdate(DispatchCall& call);
    HRESULT DispOpen(DispatchCall& call);
    HRESULT DispSave(DispatchCall& call);

    std::shared_ptr<RecordsetCore> core_;
    // Made at the first read of Fields and handed out ever after, so a caller
    // that reads rs.Fields(i) for every cell makes no object for it.
    ComPtr<Fields> fields_;
};
