#include "ado/EditBuffer.h"

#include "com/OleVariant.h"

EditBuffer::EditBuffer() = default;
EditBuffer::~EditBuffer() = default;

void EditBuffer::Begin(const Rowset& rowset, EditModeEnum mode, RowId row) {
    scratch_ = std::make_unique<Rowset>();
    for (const FieldDef& def : rowset.Fields()) {
        scratch_->AddField(def);
    }
    scratchRow_ = scratch_->AddRow();
    assigned_.assign(rowset.FieldCount(), false);
    mode_ = mode;
    row_ = mode == adEditAdd ? kNoRow : row;
}

void EditBuffer::Clear() {
    mode_ = adEditNone;
    row_ = kNoRow;
    scratch_.reset();
    scratchRow_ = kNoRow;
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
    // The buffered values are already in the columns' types, so checking them against the
    // rowset can fail only where the rowset itself refuses (a column that may not be null).
    std::vector<OleVariant> values(assigned_.size());
    for (size_t c = 0; c < assigned_.size(); ++c) {
        if (!assigned_[c]) {
            continue;
        }
        if (AdoResult r = scratch_->GetValue(scratchRow_, c, values[c].ReleaseAndGetAddressOf());
            !r) {
            return r;
        }
        if (AdoResult r = rowset.CheckValue(c, values[c].Raw()); !r) {
            return r;
        }
    }
    RowId target = mode_ == adEditAdd ? rowset.AddRow() : row_;
    for (size_t c = 0; c < assigned_.size(); ++c) {
        if (!assigned_[c]) {
            continue;
        }
        if (AdoResult r = rowset.SetValue(target, c, values[c].Raw()); !r) {
            // Only memory can fail here; an added row that could not be filled goes again.
            if (mode_ == adEditAdd) {
                // A row this call added is pending and visible, so it always deletes.
                static_cast<void>(rowset.DeleteRow(target));
            }
            return r;
        }
    }
    *row = target;
    Clear();
    return AdoResult::Success();
}
