/*
 * Wraps a real recordset and forwards each call to it, except that Supports can deny adding rows
 * and Update can fail once after a count. A test makes the gate with Over, sets addsRows or
 * updatesBeforeRefusal, and hands it to code that expects a recordset. Both fields are read at
 * each call, so they can be changed between calls. The gate keeps its own reference count and
 * holds the inner recordset for its whole life.
 */
#pragma once
// A recordset that passes every call on to a real one, with two gates a test can close: it
// can say it adds no rows (Supports with adAddNew is false, as a component's recordset may),
// and it can refuse one Update, as a recordset with rules of its own refuses a row.

#include "ado/Recordset.h"
#include "com/ComPtr.h"

class GatedRecordset : public _Recordset {
  public:
    explicit GatedRecordset(ComPtr<_Recordset> inner) : inner_(std::move(inner)) {}
    virtual ~GatedRecordset() = default;

    // Makes a counted reference to a new gate over `inner`.
    static ComPtr<GatedRecordset> Over(ComPtr<_Recordset> inner);

    // When false, Supports answers false for adAddNew and leaves every other option to the inner
    // recordset.
    bool addsRows = true;
    // The Update calls still let through before one is refused; -1 never refuses.
    int updatesBeforeRefusal = -1;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    // AddRef and Release count on the gate alone; they do not touch the inner recordset's count.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    // The dispatch calls go to the inner recordset, so late-bound callers use its type information
    // and invoke its members without passing either gate.
    HRESULT GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
        return inner_->GetTypeInfo(index, lcid, info);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                          DISPID* ids) override {
        return inner_->GetIDsOfNames(riid, names, count, lcid, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* info, UINT* argError) override {
        return inner_->Invoke(id, riid, lcid, flags, params, result, info, argError);
    }
    HRESULT get_Fields(Fields** fields) override { return inner_->get_Fields(fields); }
    HRESULT get_State(LONG* state) override { return inner_->get_State(state); }
    HRESULT get_RecordCount(LONG* count) override { return inner_->get_RecordCount(count); }
    HRESULT Supports(CursorOptionEnum option, VARIANT_BOOL* supported) override;
    HRESULT get_BOF(VARIANT_BOOL* bof) override { return inner_->get_BOF(bof); }
    HRESULT get_EOF(VARIANT_BOOL* eof) override { return inner_->get_EOF(eof); }
    HRESULT MoveFirst() override { return inner_->MoveFirst(); }
    HRESULT MoveLast() override { return inner_->MoveLast(); }
    HRESULT MoveNext() override { return inner_->MoveNext(); }
    HRESULT MovePrevious() override { return inner_->MovePrevious(); }
    HRESULT Move(LONG rows, VARIANT start) override { return inner_->Move(rows, start); }
    HRESULT get_AbsolutePosition(LONG* position) override {
        return inner_->get_AbsolutePosition(position);
    }
    HRESULT put_AbsolutePosition(LONG position) override {
        return inner_->put_AbsolutePosition(position);
    }
    HRESULT get_Bookmark(VARIANT* bookmark) override { return inner_->get_Bookmark(bookmark); }
    HRESULT put_Bookmark(VARIANT bookmark) override { return inner_->put_Bookmark(bookmark); }
    // AddNew itself is never gated; only Supports reports whether adding is allowed.
    HRESULT AddNew(VARIANT fieldList, VARIANT values) override {
        return inner_->AddNew(fieldList, values);
    }
    HRESULT Update(VARIANT fields, VARIANT values) override;
    HRESULT CancelUpdate() override { return inner_->CancelUpdate(); }
    HRESULT Delete(AffectEnum affect) override { return inner_->Delete(affect); }
    HRESULT get_EditMode(EditModeEnum* mode) override { return inner_->get_EditMode(mode); }
    HRESULT get_Status(LONG* status) override { return inner_->get_Status(status); }
    HRESULT get_LockType(LockTypeEnum* lockType) override { return inner_->get_LockType(lockType); }
    HRESULT put_LockType(LockTypeEnum lockType) override { return inner_->put_LockType(lockType); }
    HRESULT get_CursorType(CursorTypeEnum* cursorType) override {
        return inner_->get_CursorType(cursorType);
    }
    HRESULT put_CursorType(CursorTypeEnum cursorType) override {
        return inner_->put_CursorType(cursorType);
    }
    HRESULT get_CursorLocation(CursorLocationEnum* location) override {
        return inner_->get_CursorLocation(location);
    }
    HRESULT put_CursorLocation(CursorLocationEnum location) override {
        return inner_->put_CursorLocation(location);
    }
    HRESULT Open(VARIANT source, VARIANT connection, CursorTypeEnum cursorType,
                 LockTypeEnum lockType, LONG options) override {
        return inner_->Open(source, connection, cursorType, lockType, options);
    }
    HRESULT Close() override { return inner_->Close(); }
    HRESULT Save(VARIANT destination, PersistFormatEnum format) override {
        return inner_->Save(destination, format);
    }
    HRESULT UpdateBatch(AffectEnum affect) override { return inner_->UpdateBatch(affect); }
    HRESULT CancelBatch(AffectEnum affect) override { return inner_->CancelBatch(affect); }

  private:
    ComPtr<_Recordset> inner_;
    // Starts at zero: the first AddRef makes it 1, and the Release that brings it back to 0
    // deletes the gate.
    ULONG refs_ = 0;
};
