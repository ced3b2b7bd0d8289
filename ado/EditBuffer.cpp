#include "ado/EditBuffer.h"

#include "com/OleVariant.h"

EditBuffer::EditBuffer() = default;
EditBuffer::~EditBuffer() = default;

namespace {

// The scratch row's text arena only grows, so past this it is made anew.
constexpr size_t kScratchBytes = 1 << 20;

// Whether values converted for `b`'s columns are exactly what `a`'s columns would hold, names
// included (refusals name the column).
bool SameColumns(const Rowset& a, const Rowset& b) {
    if (a.FieldCount() != b.FieldCount()) {
        return false;
    }
    for (size_t c = 0; c < a.FieldCount(); ++c) {
        const FieldDef& x = a.Field(c);
        const FieldDef& y = b.Field(c);
        if (x.Type != y.Type || x.MaxLength != y.MaxLength || x.Attributes != y.Attributes ||
            x.Precision != y.Precision || x.NumericScale != y.NumericScale || x.Name != y.Name) {
            return false;
        }
    }
    return true;
}

}  // namespace

void EditBuffer::Begin(const Rowset& rowset, EditModeEnum mode, RowId row) {
    // One edit after another on the same rowset (rows added in a loop) reuse the scratch row.
    if (scratch_ && SameColumns(*scratch_, rowset) && scratch_->MemoryBytes() < kScratchBytes) {
        for (size_t c = 0; c < rowset.FieldCount(); ++c) {
            scratch_->Current().SetNull(scratchRow_, c);
        }
    } else {
        scratch_ = std::make_unique<Rowset>();
        for (const FieldDef& def : rowset.Fields()) {
            scratch_->AddField(def);
        }
        scratchRow_ = scratch_->AddRow();
    }
    assigned_.assign(rowset.FieldCount(), false);
    mode_ = mode;
    row_ = mode == adEditAdd ? kNoRow : row;
}

void EditBuffer::Clear() {
    mode_ = adEditNone;
    row_ = kNoRow;
    assigned_.clear();
}

AdoResult EditBuffer::Put(size_t column, const VARIANT& value) {
    AdoResult result = scratch_->SetValue(scratchRow_, column, value);
    if (result) {
        assigned_[column] = true;
    }
    return result;
}

AdoResult EditBuffer::Get(size_t column, VARIANT* out) const {
    return scratch_->GetValue(scratchRow_, column, out);
}

LONG EditBuffer::ActualSize(size_t column) const {
    return scratch_->ActualSize(scratchRow_, column);
}

AdoResult EditBuffer::Commit(Rowset& rowset, RowId* row) {
    // The buffered values were converted and checked against these same columns as they were
    // put, so they go over cell by cell. Only a row deleted meanwhile refuses, and it does so
    // at the first column, before anything is stored.
    const RowId target = mode_ == adEditAdd ? rowset.AddRow() : row_;
    for (size_t c = 0; c < assigned_.size(); ++c) {
        if (!assigned_[c]) {
            continue;
        }
        if (AdoResult r = rowset.CopyValue(target, c, *scratch_, scratchRow_); !r) {
            return r;
        }
    }
    *row = target;
    Clear();
    return AdoResult::Success();
}
