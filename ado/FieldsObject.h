#pragma once
// ADO's Fields collection of a recordset; the recordset hands out the same one every time.
// Item (the default member) takes a name, compared without regard to ASCII case, or a
// zero-based ordinal, and hands out the same Field object for a field each time, so a caller
// reading rs.Fields(i).Value for every cell makes no object for it. Once the fields a Field
// object names go away (RecordsetCore::Generation), Item hands out new ones, and the old ones
// answer 3420. Append and Delete change the fields of a closed recordset made without a
// source.
//
// Late-bound names: Item (default), Count, Append, Delete, Refresh.

#include <memory>
#include <span>
#include <vector>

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
    // The Field objects handed out, by ordinal, for the fields of generation `itemsOf_`.
    std::vector<ComPtr<Field>> items_;
    uint64_t itemsOf_ = 0;
};
