/*
 * Exposes a RecordsetCore, which holds the open state, the cursor and the settings, as the
 * _Recordset COM interface. Each member that takes an out pointer checks it first and returns
 * E_POINTER with nothing else done. A member then either asks the core directly or, when it needs
 * the cursor, goes through OnCursor, which refuses a closed recordset before touching the cursor.
 * ToHResult turns each AdoResult from the core into the returned HRESULT.
 */
#include "ado/RecordsetObject.h"

#include "ado/FieldsObject.h"
#include "com/OleVariant.h"

namespace {

// VARIANT_TRUE is -1, not 1, so a bool cannot simply be cast to VARIANT_BOOL.
VARIANT_BOOL ToVariantBool(bool b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

// core_ is set only here, so every member and the Fields collection built over it work on one core
// for the object's life.
RecordsetObject::RecordsetObject() : core_(std::make_shared<RecordsetCore>()) {}

ComPtr<RecordsetObject> RecordsetObject::OverRows(std::unique_ptr<Rowset> rows) {
    ComPtr<RecordsetObject> recordset = MakeObject<RecordsetObject>();
    // A recordset made this moment is closed, so opening it over the rows always succeeds.
    static_cast<void>(recordset->core_->OpenRows(std::move(rows)));
    return recordset;
}

// Only a RecordsetObject has a core to copy, so any other _Recordset fails the dynamic_cast and
// gets 3251. If OpenCopyOf fails, its error is returned and snapshot keeps what the caller passed,
// because the new object is assigned only once it is open.
HRESULT RecordsetObject::Snapshot(_Recordset* rs, ComPtr<RecordsetObject>& snapshot) {
    auto* from = dynamic_cast<RecordsetObject*>(rs);
    if (from == nullptr) {
        return ToHResult(AdoResult::Failure(AdoError::FeatureNotAvailable,
                                            "only this library's recordsets can be copied"));
    }
    ComPtr<RecordsetObject> copy = MakeObject<RecordsetObject>();
    if (AdoResult r = copy->core_->OpenCopyOf(*from->core_); !r) {
        return ToHResult(r);
    }
    snapshot = std::move(copy);
    return S_OK;
}

// The core's open check runs before member, so a lambda that writes an out parameter writes it
// only on an open recordset; member's own AdoResult then becomes the HRESULT.
template <class Member>
HRESULT RecordsetObject::OnCursor(Member member) {
    if (AdoResult r = core_->RequireOpen(); !r) {
        return ToHResult(r);
    }
    return ToHResult(member(core_->Cursor()));
}

HRESULT RecordsetObject::get_Fields(Fields** fields) {
    if (!fields) {
        return E_POINTER;
    }
    // The FieldsObject's reference moves into a ComPtr<Fields> through Detach and Attach, so no
    // reference is added or lost. The AddRef below then gives the caller a reference of its own.
    if (!fields_) {
        fields_ = ComPtr<Fields>::Attach(MakeObject<FieldsObject>(core_).Detach());
    }
    *fields = fields_.Get();
    (*fields)->AddRef();
    return S_OK;
}

// State works on a closed recordset too and answers adStateClosed, so a caller can test it before
// any cursor call.
HRESULT RecordsetObject::get_State(LONG* state) {
    if (!state) {
        return E_POINTER;
    }
    *state = core_->IsOpen() ? adStateOpen : adStateClosed;
    return S_OK;
}

// RecordCount goes to the core rather than through OnCursor, so the core alone decides what a
// closed recordset answers.
HRESULT RecordsetObject::get_RecordCount(LONG* count) {
    if (!count) {
        return E_POINTER;
    }
    return ToHResult(core_->RecordCount(count));
}

// *supported is written only when the core succeeds; on failure it keeps whatever the caller had.
HRESULT RecordsetObject::Supports(CursorOptionEnum option, VARIANT_BOOL* supported) {
    if (!supported) {
        return E_POINTER;
    }
    bool answer = false;
    if (AdoResult r = core_->Supports(option, &answer); !r) {
        return ToHResult(r);
    }
    *supported = ToVariantBool(answer);
    return S_OK;
}

HRESULT RecordsetObject::get_BOF(VARIANT_BOOL* bof) {
    if (!bof) {
        return E_POINTER;
    }
    return OnCursor([&](RecordCursor& c) {
        *bof = ToVariantBool(c.Bof());
        return AdoResult::Success();
    });
}

HRESULT RecordsetObject::get_EOF(VARIANT_BOOL* eof) {
    if (!eof) {
        return E_POINTER;
    }
    return OnCursor([&](RecordCursor& c) {
        *eof = ToVariantBool(c.Eof());
        return AdoResult::Success();
    });
}

HRESULT RecordsetObject::MoveFirst() {
    return OnCursor([](RecordCursor& c) { return c.MoveFirst(); });
}

HRESULT RecordsetObject::MoveLast() {
    return OnCursor([](RecordCursor& c) { return c.MoveLast(); });
}

HRESULT RecordsetObject::MoveNext() {
    return OnCursor([](RecordCursor& c) { return c.MoveNext(); });
}

HRESULT RecordsetObject::MovePrevious() {
    return OnCursor([](RecordCursor& c) { return c.MovePrevious(); });
}

HRESULT RecordsetObject::Move(LONG numRecords, VARIANT start) {
    return OnCursor([&](RecordCursor& c) { return c.Move(numRecords, start); });
}

HRESULT RecordsetObject::get_AbsolutePosition(LONG* position) {
    if (!position) {
        return E_POINTER;
    }
    return OnCursor([&](RecordCursor& c) {
        *position = c.AbsolutePosition();
        return AdoResult::Success();
    });
}

HRESULT RecordsetObject::put_AbsolutePosition(LONG position) {
    return OnCursor([&](RecordCursor& c) { return c.SetAbsolutePosition(position); });
}

HRESULT RecordsetObject::get_Bookmark(VARIANT* bookmark) {
    if (!bookmark) {
        return E_POINTER;
    }
    return OnCursor([&](RecordCursor& c) { return c.Bookmark(bookmark); });
}

// VariantCopyInd turns a bookmark passed by reference (VT_BYREF) into a plain copy held in v, so
// SetBookmark sees the value itself either way.
HRESULT RecordsetObject::put_Bookmark(VARIANT bookmark) {
    return OnCursor([&](RecordCursor& c) {
        OleVariant v;
        VariantCopyInd(v.Ptr(), &bookmark);
        return c.SetBookmark(v.Raw());
    });
}

HRESULT RecordsetObject::AddNew(VARIANT fieldList, VARIANT values) {
    return OnCursor([&](RecordCursor& c) { return c.AddNew(fieldList, values); });
}

HRESULT RecordsetObject::Update(VARIANT fields, VARIANT values) {
    return OnCursor([&](RecordCursor& c) { return c.Update(fields, values); });
}

// Once the recordset is open, CancelUpdate cannot fail; a closed one still gets the open check's
// error.
HRESULT RecordsetObject::CancelUpdate() {
    return OnCursor([](RecordCursor& c) {
        c.CancelUpdate();
        return AdoResult::Success();
    });
}

HRESULT RecordsetObject::Delete(AffectEnum affectRecords) {
    return OnCursor([&](RecordCursor& c) { return c.Delete(affectRecords); });
}

HRESULT RecordsetObject::get_EditMode(EditModeEnum* mode) {
    if (!mode) {
        return E_POINTER;
    }
    return OnCursor([&](RecordCursor& c) {
        *mode = c.EditMode();
        return AdoResult::Success();
    });
}

HRESULT RecordsetObject::get_Status(LONG* status) {
    if (!status) {
        return E_POINTER;
    }
    return OnCursor([&](RecordCursor& c) { return c.Status(status); });
}

// LockType, CursorType and CursorLocation are read without an open check, so they answer on a
// closed recordset; whether a put is allowed while open is the core's rule.
HRESULT RecordsetObject::get_LockType(LockTypeEnum* lockType) {
    if (!lockType) {
        return E_POINTER;
    }
    *lockType = core_->LockType();
    return S_OK;
}

HRESULT RecordsetObject::put_LockType(LockTypeEnum lockType) {
    return ToHResult(core_->SetLockType(lockType));
}

HRESULT RecordsetObject::get_CursorType(CursorTypeEnum* cursorType) {
    if (!cursorType) {
        return E_POINTER;
    }
    *cursorType = core_->CursorType();
    return S_OK;
}

HRESULT RecordsetObject::put_CursorType(CursorTypeEnum cursorType) {
    return ToHResult(core_->SetCursorType(cursorType));
}

HRESULT RecordsetObject::get_CursorLocation(CursorLocationEnum* location) {
    if (!location) {
        return E_POINTER;
    }
    *location = core_->CursorLocation();
    return S_OK;
}

HRESULT RecordsetObject::put_CursorLocation(CursorLocationEnum location) {
    return ToHResult(core_->SetCursorLocation(location));
}

// Open, Close and Save go straight to the core because they check or change the open state
// themselves; OnCursor would refuse Open on a closed recordset.
HRESULT RecordsetObject::Open(VARIANT source, VARIANT activeConnection, CursorTypeEnum cursorType,
                              LockTypeEnum lockType, LONG options) {
    return ToHResult(core_->Open(source, activeConnection, cursorType, lockType, options));
}

HRESULT RecordsetObject::Close() {
    return ToHResult(core_->Close());
}

HRESULT RecordsetObject::Save(VARIANT destination, PersistFormatEnum persistFormat) {
    return ToHResult(core_->Save(destination, persistFormat));
}

HRESULT RecordsetObject::UpdateBatch(AffectEnum affectRecords) {
    return OnCursor([&](RecordCursor& c) { return c.UpdateBatch(affectRecords); });
}

HRESULT RecordsetObject::CancelBatch(AffectEnum affectRecords) {
    return OnCursor([&](RecordCursor& c) { return c.CancelBatch(affectRecords); });
}
