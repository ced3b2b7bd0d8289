#pragma once
// ADO's Field: one column of a recordset as seen from the current row. It holds the
// recordset's core, so it stays usable while anything holds it; once the field it names goes
// away (the recordset read another file, was closed after reading one, or lost the field
// through Fields.Delete) every member answers 3420 "Object is no longer valid.".
//
// The value of a chapter column (a hierarchical file's child rows) is a new open, read-only
// recordset over a copy of the current row's child rows.
//
// Late-bound names: Value (the default member, read and write), Name, Type, DefinedSize,
// ActualSize, Precision, NumericScale (read, and write while closed), Attributes,
// OriginalValue, UnderlyingValue, Status.

#include <memory>
#include <span>

#include "ado/DispatchHelpers.h"
#include "ado/Recordset.h"
#include "ado/RecordsetCore.h"
#include "com/DispatchObject.h"

class FieldObject : public DispatchObject<FieldObject, Field> {
  public:
    FieldObject(std::shared_ptr<RecordsetCore> core, size_t ordinal);

    // Field. Value, OriginalValue, UnderlyingValue and ActualSize need an open recordset
    // (3704) and a current row (3021); the descriptive members work on a closed one.
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_Type(DataTypeEnum* type) override;
    HRESULT get_DefinedSize(LONG* size) override;
    HRESULT get_ActualSize(LONG* size) override;
    HRESULT get_Precision(BYTE* precision) override;
    HRESULT get_NumericScale(BYTE* scale) override;
    HRESULT get_Attributes(LONG* attributes) override;
    HRESULT get_Value(VARIANT* value) override;
    HRESULT put_Value(VARIANT value) override;
    HRESULT get_OriginalValue(VARIANT* value) override;
    HRESULT get_UnderlyingValue(VARIANT* value) override;
    // Always adFieldOK (0): fields here have no per-field pending status.
    HRESULT get_Status(LONG* status) override;
    HRESULT put_Precision(BYTE precision) override;
    HRESULT put_NumericScale(BYTE scale) override;

    std::span<const DispatchMember<FieldObject>> Members() const;
    std::u16string ErrorSource() const { return u"ADODB.Field"; }

  private:
    // 3420 for a stale field, 3704 (when `needsOpen`) for a closed recordset.
    AdoResult Check(bool needsOpen) const;

    // Late-bound handlers over the early-bound members (ado/DispatchHelpers.h).
    template <auto Get>
    HRESULT DispGetI4(DispatchCall& call) {
        return dispatch_helpers::GetI4(*this, call, Get);
    }
    template <auto Get>
    HRESULT DispGetVariant(DispatchCall& call) {
        return dispatch_helpers::GetVariant(*this, call, Get);
    }
    template <auto Put>
    HRESULT DispPutI4(DispatchCall& call) {
        return dispatch_helpers::PutI4(*this, call, Put);
    }
    HRESULT DispName(DispatchCall& call) {
        return dispatch_helpers::GetBstr(*this, call, &FieldObject::get_Name);
    }
    HRESULT DispPutValue(DispatchCall& call);

    // A chapter's value: a new read-only recordset holding a copy of the current row's child
    // rows.
    HRESULT ChapterValue(VARIANT* out);
    // Reads a property of the field's definition (3420 for a stale field).
    template <class T, class Read>
    HRESULT Describe(T* out, Read read);
    // Reads a value of the current row (3420, 3704, 3021).
    template <class Read>
    HRESULT ReadValue(VARIANT* out, Read read);

    std::shared_ptr<RecordsetCore> core_;
    size_t ordinal_;
    uint64_t generation_;
};
