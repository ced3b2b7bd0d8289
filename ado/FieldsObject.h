#pragma once
// ADO's Fields collection of a recordset. Item (the default member) takes a name, compared
// without regard to ASCII case, or a zero-based ordinal, and hands out a new Field object
// each time. Append and Delete change the fields of a closed recordset made without a
// source.
//
// Late-bound names: Item (default), Count, Append, Delete, Refresh.

#include <memory>
#include <span>

#include "ado/Recordset.h"
#include "ado/RecordsetCore.h"
#include "com/DispatchObject.h"

class FieldsObject : public DispatchObject<FieldsObject, Fields> {
  public:
    explicit FieldsObject(std::shared_ptr<RecordsetCore> core);

    HRESULT get_Count(LONG* count) override;
    // 3265 when there is no such field.
    HRESULT get_Item(VARIANT index, Field** field) override;
    // 3705 on an open recordset; the model's checks: 3001 for a bad name, type, size or
    // flag, 3367 for a name already present; 3001 for a field value.
    HRESULT Append(BSTR name, DataTypeEnum type, LONG definedSize, FieldAttributeEnum attrib,
                   VARIANT fieldValue) override;
    // 3705 on an open recordset, 3265 for an unknown field.
    HRESULT Delete(VARIANT index) override;
    // Nothing to fetch again: the fields are always current, as ADO's Refresh shows.
    HRESULT Refresh() override;

    std::span<const DispatchMember<FieldsObject>> Members() const;
    std::u16string ErrorSource() const { return u"ADODB.Fields"; }

  private:
    HRESULT DispItem(DispatchCall& call);
    HRESULT DispCount(DispatchCall& call);
    HRESULT DispAppend(DispatchCall& call);
    HRESULT DispDelete(DispatchCall& call);
    HRESULT DispRefresh(DispatchCall& call);

    std::shared_ptr<RecordsetCore> core_;
};
