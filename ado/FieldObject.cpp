/*
 * Implements a recordset column for both early- and late-bound callers: the member table sends
 * each late-bound name to a handler that calls the matching early-bound member. Every member first
 * runs Check, which compares the core's generation with the one captured when the field was made
 * and, for value members, requires an open recordset. Descriptive members read the field
 * definition through Describe, and value members read the current row through the core's cursor. A
 * chapter column's value is a new recordset built over a copy of the current row's child rows.
 */
#include "ado/FieldObject.h"

#include "ado/RecordsetObject.h"
#include "base/Text.h"
#include "com/Bstr.h"
#include "com/OleVariant.h"

namespace {

// Value takes the default DISPID and the rest are numbered from 1 in declaration order, so
// reordering them changes the identifiers that late-bound callers see.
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

// A copy of the child rows a chapter cell lists, for a recordset of their own. Grandchild
// chapters keep pointing into the same grandchild rowset, which the copied definitions share.
std::unique_ptr<Rowset> ChapterCopy(const Rowset& child, std::span<const RowId> rows) {
    auto copy = std::make_unique<Rowset>();
    for (const FieldDef& def : child.Fields()) {
        copy->AddField(def);
    }
    // The copy takes the child's definitions and Info, so it describes the same columns, including
    // any chapter columns that point at grandchild rowsets.
    copy->Info() = child.Info();
    for (RowId row : rows) {
        RowStatus status = child.Status(row);
        // Deleted and discarded child rows are skipped, so the copy lists only rows that are still
        // present.
        if (status == RowStatus::Deleted || status == RowStatus::Discarded) {
            continue;
        }
        RowId to = copy->AppendStoredRow(RowStatus::Unchanged);
        copy->Current().CopyRecord(to, child.Current(), row);
        // The status is set again after the record is copied, so every copied row ends Unchanged
        // and the new recordset starts with no pending changes.
        copy->Current().SetStatus(to, static_cast<uint8_t>(RowStatus::Unchanged));
        for (size_t c = 0; c < child.FieldCount(); ++c) {
            if (child.Field(c).Type != adChapter) {
                continue;
            }
            // The chapter cell is cleared before the grandchild ids are appended, so it lists
            // exactly this source row's grandchildren.
            copy->Current().SetNull(to, c);
            for (RowId grandchild : child.ChapterRows(row, c)) {
                copy->AppendChapterRow(to, c, grandchild);
            }
        }
    }
    return copy;
}

}  // namespace

// generation_ records the core's field generation at construction; once the core moves to a new
// generation, Check refuses every member of this object.
FieldObject::FieldObject(std::shared_ptr<RecordsetCore> core, size_t ordinal)
    : core_(std::move(core)), ordinal_(ordinal), generation_(core_->Generation()) {}

std::span<const DispatchMember<FieldObject>> FieldObject::Members() const {
    // Value, Precision and NumericScale each appear twice under one DISPID, once as a get and once
    // as a put; the kind separates them. The two numbers are the minimum and maximum argument
    // counts.
    static constexpr M kMembers[] = {
        {u"Value", kValue, K::PropertyGet, 0, 0,
         &FieldObject::DispGetVariant<&FieldObject::get_Value>},
        {u"Value", kValue, K::PropertyPut, 1, 1, &FieldObject::DispPutValue},
        {u"Name", kName, K::PropertyGet, 0, 0, &FieldObject::DispName},
        {u"Type", kType, K::PropertyGet, 0, 0, &FieldObject::DispGetI4<&FieldObject::get_Type>},
        {u"DefinedSize", kDefinedSize, K::PropertyGet, 0, 0,
         &FieldObject::DispGetI4<&FieldObject::get_DefinedSize>},
        {u"ActualSize", kActualSize, K::PropertyGet, 0, 0,
         &FieldObject::DispGetI4<&FieldObject::get_ActualSize>},
        {u"Precision", kPrecision, K::PropertyGet, 0, 0,
         &FieldObject::DispGetI4<&FieldObject::get_Precision>},
        {u"Precision", kPrecision, K::PropertyPut, 1, 1,
         &FieldObject::DispPutI4<&FieldObject::put_Precision>},
        {u"NumericScale", kNumericScale, K::PropertyGet, 0, 0,
         &FieldObject::DispGetI4<&FieldObject::get_NumericScale>},
        {u"NumericScale", kNumericScale, K::PropertyPut, 1, 1,
         &FieldObject::DispPutI4<&FieldObject::put_NumericScale>},
        {u"Attributes", kAttributes, K::PropertyGet, 0, 0,
         &FieldObject::DispGetI4<&FieldObject::get_Attributes>},
        {u"OriginalValue", kOriginalValue, K::PropertyGet, 0, 0,
         &FieldObject::DispGetVariant<&FieldObject::get_OriginalValue>},
        {u"UnderlyingValue", kUnderlyingValue, K::PropertyGet, 0, 0,
         &FieldObject::DispGetVariant<&FieldObject::get_UnderlyingValue>},
        {u"Status", kStatus, K::PropertyGet, 0, 0,
         &FieldObject::DispGetI4<&FieldObject::get_Status>},
    };
    return kMembers;
}

// When the quick test fails, a stale generation is reported before a closed recordset, so a field
// from replaced fields answers the stale error even when the recordset is closed.
AdoResult FieldObject::Check(bool needsOpen) const {
    // Every cell read passes here: the usual answer without building the failures' results.
    if (core_->Generation() == generation_ && (!needsOpen || core_->IsOpen())) {
        return AdoResult::Success();
    }
    if (AdoResult r = core_->CheckGeneration(generation_); !r) {
        return r;
    }
    return needsOpen ? core_->RequireOpen() : AdoResult::Success();
}

template <class T, class Read>
HRESULT FieldObject::Describe(T* out, Read read) {
    // A null out pointer returns E_POINTER before any check.
    if (!out) {
        return E_POINTER;
    }
    // Check(false) lets descriptive members work on a closed recordset.
    if (AdoResult r = Check(false); !r) {
        return ToHResult(r);
    }
    *out = read(core_->Field(ordinal_));
    return S_OK;
}

template <class Read>
HRESULT FieldObject::ReadValue(VARIANT* out, Read read) {
    if (!out) {
        return E_POINTER;
    }
    if (AdoResult r = Check(true); !r) {
        return ToHResult(r);
    }
    // The value is read into a temporary and moved into `out` only on success, so a failed read
    // leaves the caller's variant unchanged.
    OleVariant v;
    if (AdoResult r = read(core_->Cursor(), v.Ptr()); !r) {
        return ToHResult(r);
    }
    *out = v.Detach();
    return S_OK;
}

HRESULT FieldObject::get_Name(BSTR* name) {
    // Names are held as UTF-8 and are converted to a UTF-16 BSTR on every read.
    return Describe(name,
                    [](const FieldDef& d) { return SysAllocStringFrom(Utf8ToUtf16(d.Name)); });
}

HRESULT FieldObject::get_Type(DataTypeEnum* type) {
    return Describe(type, [](const FieldDef& d) { return d.Type; });
}

HRESULT FieldObject::get_DefinedSize(LONG* size) {
    return Describe(size, [](const FieldDef& d) { return d.DefinedSize(); });
}

HRESULT FieldObject::get_Precision(BYTE* precision) {
    return Describe(precision, [](const FieldDef& d) { return d.Precision; });
}

HRESULT FieldObject::get_NumericScale(BYTE* scale) {
    return Describe(scale, [](const FieldDef& d) { return d.NumericScale; });
}

HRESULT FieldObject::get_Attributes(LONG* attributes) {
    return Describe(attributes, [](const FieldDef& d) { return d.Attributes; });
}

HRESULT FieldObject::get_Status(LONG* status) {
    // The field must still not be stale, but the answer is always 0.
    return Describe(status, [](const FieldDef&) { return LONG{0}; });
}

HRESULT FieldObject::get_ActualSize(LONG* size) {
    if (!size) {
        return E_POINTER;
    }
    if (AdoResult r = Check(true); !r) {
        return ToHResult(r);
    }
    // Goes through the cursor, so during an edit or an add the size comes from the edit buffer.
    return ToHResult(core_->Cursor().ActualSize(ordinal_, size));
}

HRESULT FieldObject::get_Value(VARIANT* value) {
    // Every cell read passes here: on the usual path the cell goes straight into the caller's
    // variant, which a failed read leaves as it was.
    if (value && core_->Generation() == generation_ && core_->IsOpen()) {
        if (core_->Field(ordinal_).Type == adChapter) {
            return ChapterValue(value);
        }
        return ToHResult(core_->Cursor().Value(ordinal_, value));
    }
    return ReadValue(value,
                     [this](const RecordCursor& c, VARIANT* v) { return c.Value(ordinal_, v); });
}

HRESULT FieldObject::get_OriginalValue(VARIANT* value) {
    return ReadValue(
        value, [this](const RecordCursor& c, VARIANT* v) { return c.OriginalValue(ordinal_, v); });
}

HRESULT FieldObject::get_UnderlyingValue(VARIANT* value) {
    return ReadValue(value, [this](const RecordCursor& c, VARIANT* v) {
        return c.UnderlyingValue(ordinal_, v);
    });
}

HRESULT FieldObject::ChapterValue(VARIANT* value) {
    return ReadValue(value, [this](const RecordCursor& c, VARIANT* v) {
        std::span<const RowId> rows;
        if (AdoResult r = c.ChapterRows(ordinal_, &rows); !r) {
            return r;
        }
        const FieldDef& def = core_->Field(ordinal_);
        // A chapter column whose definition has no child rowset is reported as NoCurrentRecord.
        if (!def.Child) {
            return AdoResult::Failure(AdoError::NoCurrentRecord, "the chapter has no child rowset");
        }
        // OverRows receives the copy, so changes through the child recordset do not reach the
        // shared child rowset.
        ComPtr<RecordsetObject> child = RecordsetObject::OverRows(ChapterCopy(*def.Child, rows));
        v->vt = VT_DISPATCH;
        // Detach hands the only reference to the variant, so the caller owns the new recordset.
        v->pdispVal = static_cast<_Recordset*>(child.Detach());
        return AdoResult::Success();
    });
}

HRESULT FieldObject::put_Value(VARIANT value) {
    if (AdoResult r = Check(true); !r) {
        return ToHResult(r);
    }
    // The cell takes its own copy of the value, so only a value by reference needs reading
    // through a copy.
    if ((value.vt & VT_BYREF) == 0) {
        return ToHResult(core_->Cursor().PutValue(ordinal_, value));
    }
    OleVariant v;
    // For example, VT_BYREF|VT_I4 from a script variable becomes a plain VT_I4 holding the
    // referenced number.
    VariantCopyInd(v.Ptr(), &value);
    return ToHResult(core_->Cursor().PutValue(ordinal_, v.Raw()));
}

HRESULT FieldObject::put_Precision(BYTE precision) {
    if (AdoResult r = Check(false); !r) {
        return ToHResult(r);
    }
    // Only the stale check runs here, so whether a write is allowed on an open recordset is
    // decided by the core.
    return ToHResult(core_->SetPrecision(ordinal_, precision));
}

HRESULT FieldObject::put_NumericScale(BYTE scale) {
    if (AdoResult r = Check(false); !r) {
        return ToHResult(r);
    }
    return ToHResult(core_->SetNumericScale(ordinal_, scale));
}

HRESULT FieldObject::DispPutValue(DispatchCall& call) {
    OleVariant v = call.Value(0);
    return put_Value(v.Raw());
}
