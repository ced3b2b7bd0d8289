/*
 * Implements a recordset's Fields collection over the shared recordset core, with late-bound
 * handlers that unpack arguments and call the early-bound members. Item resolves a name or ordinal
 * through the core and caches one Field object per ordinal. The cache is dropped when the core's
 * generation changes, so repeated lookups return the same object until the fields are replaced.
 * Append and Delete pass straight to the core, which enforces its own rules.
 */
#include "ado/FieldsObject.h"

#include "ado/FieldObject.h"
#include "com/Bstr.h"
#include "com/OleVariant.h"

namespace {

enum : DISPID {
    kItem = DISPID_VALUE,
    kCount = 1,
    kAppend,
    kDelete,
    kRefresh,
};

using M = DispatchMember<FieldsObject>;
using K = DispKind;

}  // namespace

FieldsObject::FieldsObject(std::shared_ptr<RecordsetCore> core) : core_(std::move(core)) {}

std::span<const DispatchMember<FieldsObject>> FieldsObject::Members() const {
    static constexpr M kMembers[] = {
        {u"Item", kItem, K::PropertyGet, 1, 1, &FieldsObject::DispItem},
        {u"Count", kCount, K::PropertyGet, 0, 0, &FieldsObject::DispCount},
        {u"Append", kAppend, K::Method, 2, 5, &FieldsObject::DispAppend},
        {u"Delete", kDelete, K::Method, 1, 1, &FieldsObject::DispDelete},
        {u"Refresh", kRefresh, K::Method, 0, 0, &FieldsObject::DispRefresh},
    };
    return kMembers;
}

HRESULT FieldsObject::get_Count(LONG* count) {
    if (!count) {
        return E_POINTER;
    }
    *count = static_cast<LONG>(core_->FieldCount());
    return S_OK;
}

HRESULT FieldsObject::get_Item(VARIANT index, Field** field) {
    if (!field) {
        return E_POINTER;
    }
    *field = nullptr;
    size_t ordinal = 0;
    // The index is resolved before the cache is touched, so an unknown field fails without
    // changing the cache.
    if (AdoResult r = core_->FindField(index, &ordinal); !r) {
        return ToHResult(r);
    }
    // Once the fields change, new Field objects are made for every ordinal; the old objects keep
    // their old generation and report themselves as stale.
    if (itemsOf_ != core_->Generation()) {
        items_.clear();
        itemsOf_ = core_->Generation();
    }
    if (items_.size() <= ordinal) {
        // The cache grows only as far as the highest ordinal asked for. Asking for ordinal 5 first
        // makes six slots, and only slot 5 is filled.
        items_.resize(ordinal + 1);
    }
    ComPtr<Field>& item = items_[ordinal];
    if (!item) {
        // The cache keeps one reference, and the AddRef below gives the caller its own.
        item = ComPtr<Field>::Attach(MakeObject<FieldObject>(core_, ordinal).Detach());
    }
    *field = item.Get();
    (*field)->AddRef();
    return S_OK;
}

HRESULT FieldsObject::Append(BSTR name, DataTypeEnum type, LONG definedSize,
                             FieldAttributeEnum attrib, VARIANT fieldValue) {
    return ToHResult(core_->AppendField(name, type, definedSize, attrib, fieldValue));
}

HRESULT FieldsObject::Delete(VARIANT index) {
    return ToHResult(core_->DeleteField(index));
}

HRESULT FieldsObject::Refresh() {
    return S_OK;
}

HRESULT FieldsObject::DispItem(DispatchCall& call) {
    OleVariant index = call.Value(0);
    ComPtr<Field> field;
    HRESULT hr = get_Item(index.Raw(), field.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        // The variant takes the dispatch pointer, and `field` releases its own reference when it
        // leaves scope.
        call.Return(OleVariant::FromDispatch(field.Get()));
    }
    return hr;
}

HRESULT FieldsObject::DispCount(DispatchCall& call) {
    LONG count = 0;
    HRESULT hr = get_Count(&count);
    if (SUCCEEDED(hr)) {
        call.Return(OleVariant::FromI4(count));
    }
    return hr;
}

HRESULT FieldsObject::DispAppend(DispatchCall& call) {
    std::u16string name;
    // The name and type are required; definedSize defaults to 0, attributes to adFldUnspecified,
    // and the field value to the missing marker.
    LONG type = adEmpty;
    LONG definedSize = 0;
    LONG attributes = adFldUnspecified;
    if (HRESULT hr = call.GetString(0, &name); FAILED(hr)) {
        return hr;
    }
    if (HRESULT hr = call.GetI4(1, &type); FAILED(hr)) {
        return hr;
    }
    if (call.Has(2)) {
        if (HRESULT hr = call.GetI4(2, &definedSize); FAILED(hr)) {
            return hr;
        }
    }
    if (call.Has(3)) {
        if (HRESULT hr = call.GetI4(3, &attributes); FAILED(hr)) {
            return hr;
        }
    }
    OleVariant fieldValue = call.Has(4) ? call.Value(4) : OleVariant::Missing();
    // The name is wrapped in a variant so that Append receives a BSTR that stays alive until
    // Append returns.
    OleVariant text = OleVariant::FromString(name);
    return Append(text.Raw().bstrVal, static_cast<DataTypeEnum>(type), definedSize,
                  static_cast<FieldAttributeEnum>(attributes), fieldValue.Raw());
}

HRESULT FieldsObject::DispDelete(DispatchCall& call) {
    OleVariant index = call.Value(0);
    return Delete(index.Raw());
}

HRESULT FieldsObject::DispRefresh(DispatchCall& /*call*/) {
    return Refresh();
}
