#include "ado/FieldObject.h"

#include "base/Text.h"
#include "com/Bstr.h"
#include "com/OleVariant.h"

namespace {

enum : DISPID {
    kValue = DISPID_VALUE,
    kName = 1,
    kType,
    kDefinedSize,
    kActualSize,
    kPrecision,
    kNumericScale,
    kAttributes,
    kOriginalValue,
    kUnderlyingValue,
    kStatus,
};

using M = DispatchMember<FieldObject>;
using K = DispKind;

HRESULT ReturnI4(DispatchCall& call, HRESULT hr, LONG value) {
    if (SUCCEEDED(hr)) {
        call.Return(OleVariant::FromI4(value));
    }
    return hr;
}

HRESULT ReturnVariant(DispatchCall& call, HRESULT hr, VARIANT& value) {
    if (SUCCEEDED(hr)) {
        call.Return(OleVariant::Attach(value));
    }
    return hr;
}

HRESULT ByteArgument(DispatchCall& call, BYTE* out) {
    LONG value = 0;
    if (HRESULT hr = call.GetI4(0, &value); FAILED(hr)) {
        return hr;
    }
    if (value < 0 || value > 255) {
        return ReportAdoError(AdoError::InvalidArgument);
    }
    *out = static_cast<BYTE>(value);
    return S_OK;
}

}  // namespace

FieldObject::FieldObject(std::shared_ptr<RecordsetCore> core, size_t ordinal)
    : core_(std::move(core)), ordinal_(ordinal), generation_(core_->Generation()) {}

std::span<const DispatchMember<FieldObject>> FieldObject::Members() const {
    static constexpr M kMembers[] = {
        {u"Value", kValue, K::PropertyGet, 0, 0, &FieldObject::DispValue},
        {u"Value", kValue, K::PropertyPut, 1, 1, &FieldObject::DispPutValue},
        {u"Name", kName, K::PropertyGet, 0, 0, &FieldObject::DispName},
        {u"Type", kType, K::PropertyGet, 0, 0, &FieldObject::DispType},
        {u"DefinedSize", kDefinedSize, K::PropertyGet, 0, 0, &FieldObject::DispDefinedSize},
        {u"ActualSize", kActualSize, K::PropertyGet, 0, 0, &FieldObject::DispActualSize},
        {u"Precision", kPrecision, K::PropertyGet, 0, 0, &FieldObject::DispPrecision},
        {u"Precision", kPrecision, K::PropertyPut, 1, 1, &FieldObject::DispPutPrecision},
        {u"NumericScale", kNumericScale, K::PropertyGet, 0, 0, &FieldObject::DispNumericScale},
        {u"NumericScale", kNumericScale, K::PropertyPut, 1, 1, &FieldObject::DispPutNumericScale},
        {u"Attributes", kAttributes, K::PropertyGet, 0, 0, &FieldObject::DispAttributes},
        {u"OriginalValue", kOriginalValue, K::PropertyGet, 0, 0, &FieldObject::DispOriginalValue},
        {u"UnderlyingValue", kUnderlyingValue, K::PropertyGet, 0, 0,
         &FieldObject::DispUnderlyingValue},
        {u"Status", kStatus, K::PropertyGet, 0, 0, &FieldObject::DispStatus},
    };
    return kMembers;
}

AdoResult FieldObject::Check(bool needsOpen) const {
    if (AdoResult r = core_->CheckGeneration(generation_); !r) {
        return r;
    }
    return needsOpen ? core_->RequireOpen() : AdoResult::Success();
}

HRESULT FieldObject::get_Name(BSTR* name) {
    if (!name) {
        return E_POINTER;
    }
    if (AdoResult r = Check(false); !r) {
        return ToHResult(r);
    }
    *name = SysAllocStringFrom(Utf8ToUtf16(core_->Field(ordinal_).Name));
    return S_OK;
}

HRESULT FieldObject::get_Type(DataTypeEnum* type) {
    if (!type) {
        return E_POINTER;
    }
    if (AdoResult r = Check(false); !r) {
        return ToHResult(r);
    }
    *type = core_->Field(ordinal_).Type;
    return S_OK;
}

HRESULT FieldObject::get_DefinedSize(LONG* size) {
    if (!size) {
        return E_POINTER;
    }
    if (AdoResult r = Check(false); !r) {
        return ToHResult(r);
    }
    *size = core_->Field(ordinal_).DefinedSize();
    return S_OK;
}

HRESULT FieldObject::get_ActualSize(LONG* size) {
    if (!size) {
        return E_POINTER;
    }
    if (AdoResult r = Check(true); !r) {
        return ToHResult(r);
    }
    return ToHResult(core_->Cursor().ActualSize(ordinal_, size));
}

HRESULT FieldObject::get_Precision(BYTE* precision) {
    if (!precision) {
        return E_POINTER;
    }
    if (AdoResult r = Check(false); !r) {
        return ToHResult(r);
    }
    *precision = core_->Field(ordinal_).Precision;
    return S_OK;
}

HRESULT FieldObject::get_NumericScale(BYTE* scale) {
    if (!scale) {
        return E_POINTER;
    }
    if (AdoResult r = Check(false); !r) {
        return ToHResult(r);
    }
    *scale = core_->Field(ordinal_).NumericScale;
    return S_OK;
}

HRESULT FieldObject::get_Attributes(LONG* attributes) {
    if (!attributes) {
        return E_POINTER;
    }
    if (AdoResult r = Check(false); !r) {
        return ToHResult(r);
    }
    *attributes = core_->Field(ordinal_).Attributes;
    return S_OK;
}

HRESULT FieldObject::get_Value(VARIANT* value) {
    if (!value) {
        return E_POINTER;
    }
    if (AdoResult r = Check(true); !r) {
        return ToHResult(r);
    }
    OleVariant v;
    if (AdoResult r = core_->Cursor().Value(ordinal_, v.Ptr()); !r) {
        return ToHResult(r);
    }
    *value = v.Detach();
    return S_OK;
}

HRESULT FieldObject::put_Value(VARIANT value) {
    if (AdoResult r = Check(true); !r) {
        return ToHResult(r);
    }
    OleVariant v;
    VariantCopyInd(v.Ptr(), &value);
    return ToHResult(core_->Cursor().PutValue(ordinal_, v.Raw()));
}

HRESULT FieldObject::get_OriginalValue(VARIANT* value) {
    if (!value) {
        return E_POINTER;
    }
    if (AdoResult r = Check(true); !r) {
        return ToHResult(r);
    }
    OleVariant v;
    if (AdoResult r = core_->Cursor().OriginalValue(ordinal_, v.Ptr()); !r) {
        return ToHResult(r);
    }
    *value = v.Detach();
    return S_OK;
}

HRESULT FieldObject::get_UnderlyingValue(VARIANT* value) {
    if (!value) {
        return E_POINTER;
    }
    if (AdoResult r = Check(true); !r) {
        return ToHResult(r);
    }
    OleVariant v;
    if (AdoResult r = core_->Cursor().UnderlyingValue(ordinal_, v.Ptr()); !r) {
        return ToHResult(r);
    }
    *value = v.Detach();
    return S_OK;
}

HRESULT FieldObject::get_Status(LONG* status) {
    if (!status) {
        return E_POINTER;
    }
    if (AdoResult r = Check(false); !r) {
        return ToHResult(r);
    }
    *status = 0;
    return S_OK;
}

HRESULT FieldObject::put_Precision(BYTE precision) {
    if (AdoResult r = Check(false); !r) {
        return ToHResult(r);
    }
    return ToHResult(core_->SetPrecision(ordinal_, precision));
}

HRESULT FieldObject::put_NumericScale(BYTE scale) {
    if (AdoResult r = Check(false); !r) {
        return ToHResult(r);
    }
    return ToHResult(core_->SetNumericScale(ordinal_, scale));
}

HRESULT FieldObject::DispValue(DispatchCall& call) {
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = get_Value(&v);
    return ReturnVariant(call, hr, v);
}

HRESULT FieldObject::DispPutValue(DispatchCall& call) {
    OleVariant v = call.Value(0);
    return put_Value(v.Raw());
}

HRESULT FieldObject::DispName(DispatchCall& call) {
    BSTR name = nullptr;
    HRESULT hr = get_Name(&name);
    if (SUCCEEDED(hr)) {
        OleVariant v;
        v.Ptr()->vt = VT_BSTR;
        v.Ptr()->bstrVal = name;
        call.Return(std::move(v));
    }
    return hr;
}

HRESULT FieldObject::DispType(DispatchCall& call) {
    DataTypeEnum type = adEmpty;
    HRESULT hr = get_Type(&type);
    return ReturnI4(call, hr, type);
}

HRESULT FieldObject::DispDefinedSize(DispatchCall& call) {
    LONG size = 0;
    HRESULT hr = get_DefinedSize(&size);
    return ReturnI4(call, hr, size);
}

HRESULT FieldObject::DispActualSize(DispatchCall& call) {
    LONG size = 0;
    HRESULT hr = get_ActualSize(&size);
    return ReturnI4(call, hr, size);
}

HRESULT FieldObject::DispPrecision(DispatchCall& call) {
    BYTE precision = 0;
    HRESULT hr = get_Precision(&precision);
    return ReturnI4(call, hr, precision);
}

HRESULT FieldObject::DispPutPrecision(DispatchCall& call) {
    BYTE precision = 0;
    if (HRESULT hr = ByteArgument(call, &precision); FAILED(hr)) {
        return hr;
    }
    return put_Precision(precision);
}

HRESULT FieldObject::DispNumericScale(DispatchCall& call) {
    BYTE scale = 0;
    HRESULT hr = get_NumericScale(&scale);
    return ReturnI4(call, hr, scale);
}

HRESULT FieldObject::DispPutNumericScale(DispatchCall& call) {
    BYTE scale = 0;
    if (HRESULT hr = ByteArgument(call, &scale); FAILED(hr)) {
        return hr;
    }
    return put_NumericScale(scale);
}

HRESULT FieldObject::DispAttributes(DispatchCall& call) {
    LONG attributes = 0;
    HRESULT hr = get_Attributes(&attributes);
    return ReturnI4(call, hr, attributes);
}

HRESULT FieldObject::DispOriginalValue(DispatchCall& call) {
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = get_OriginalValue(&v);
    return ReturnVariant(call, hr, v);
}

HRESULT FieldObject::DispUnderlyingValue(DispatchCall& call) {
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = get_UnderlyingValue(&v);
    return ReturnVariant(call, hr, v);
}

HRESULT FieldObject::DispStatus(DispatchCall& call) {
    LONG status = 0;
    HRESULT hr = get_Status(&status);
    return ReturnI4(call, hr, status);
}
