/*
 * Tracks the current position over a rowset's visible rows and sends reads and writes of the
 * current row through an EditBuffer. A position is a Place (Bof, Row, Eof, or Deleted after the
 * current row was removed) together with the visible index and the stored RowId. Most moves first
 * run CommitPending and stop if it fails. Bookmarks are stored RowIds returned as doubles and
 * mapped back to visible indexes. Attach sets the rowset that every other member reads, and Detach
 * clears it.
 */
#include "ado/RecordCursor.h"

#include <cmath>

#include "ado/OmittedArgument.h"
#include "base/Text.h"
#include "com/Bstr.h"
#include "com/OleVariant.h"

namespace {

// An integer-typed value, read through one reference.
bool IntegerOf(const VARIANT& v, long long* out) {
    switch (v.vt) {
        case VT_I1:
            *out = v.cVal;
            return true;
        case VT_UI1:
            *out = v.bVal;
            return true;
        case VT_I2:
            *out = v.iVal;
            return true;
        case VT_UI2:
            *out = v.uiVal;
            return true;
        case VT_I4:
            *out = v.lVal;
            return true;
        case VT_UI4:
            *out = v.ulVal;
            return true;
        case VT_INT:
            *out = v.intVal;
            return true;
        case VT_UINT:
            *out = v.uintVal;
            return true;
        case VT_I8:
            *out = v.llVal;
            return true;
        case VT_UI8:
            // Values above INT64_MAX are refused rather than wrapping to a negative number.
            if (v.ullVal > static_cast<ULONGLONG>(INT64_MAX)) {
                return false;
            }
            *out = static_cast<long long>(v.ullVal);
            return true;
        default:
            return (v.vt & VT_BYREF) && v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal &&
                   IntegerOf(*v.pvarVal, out);
    }
}

// A whole number of any numeric type (bookmarks are doubles, ordinals may come as either).
bool WholeNumberOf(const VARIANT& v, long long* out) {
    if (IntegerOf(v, out)) {
        return true;
    }
    double d;
    switch (v.vt) {
        case VT_R4:
            d = v.fltVal;
            break;
        case VT_R8:
            d = v.dblVal;
            break;
        case VT_BYREF | VT_R8:
            d = v.pdblVal ? *v.pdblVal : NAN;
            break;
        case VT_BYREF | VT_VARIANT:
            return v.pvarVal && WholeNumberOf(*v.pvarVal, out);
        default:
            return false;
    }
    // The 9e15 limit is below 2^53, so every accepted double is an exact integer. For example, 3.0
    // gives 3, while 2.5, NaN and 1e16 are refused.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) {
        return false;
    }
    *out = static_cast<long long>(d);
    return true;
}

LONG ToRecordStatus(RowStatus status) {
    switch (status) {
        case RowStatus::Modified:
            return adRecModified;
        case RowStatus::Inserted:
            return adRecNew;
        case RowStatus::Deleted:
        // A discarded row reports as deleted, the same as a deleted row.
        case RowStatus::Discarded:
            return adRecDeleted;
        case RowStatus::Unchanged:
            break;
    }
    return adRecUnmodified;
}

AdoResult NoCurrentRecord() {
    return AdoResult::Failure(AdoError::NoCurrentRecord);
}
AdoResult InvalidArgument() {
    return AdoResult::Failure(AdoError::InvalidArgument);
}

}  // namespace

void RecordCursor::Attach(Rowset* rowset, bool updatable) {
    rowset_ = rowset;
    updatable_ = updatable;
    // A new rowset never inherits an edit. The cursor lands on the first visible row, or on Bof
    // when there are none.
    edit_.Clear();
    if (Count() > 0) {
        GoTo(0);
    } else {
        GoBof();
    }
}

void RecordCursor::Detach() {
    edit_.Clear();
    rowset_ = nullptr;
    place_ = Place::Bof;
    row_ = kNoRow;
}

size_t RecordCursor::Count() const {
    return rowset_ ? rowset_->VisibleCount() : 0;
}

LONG RecordCursor::RecordCount() const {
    return static_cast<LONG>(Count());
}

void RecordCursor::GoTo(size_t index) {
    place_ = Place::Row;
    index_ = index;
    // Precondition: index is less than Count(); nothing here checks it.
    row_ = rowset_->VisibleRow(index);
}

void RecordCursor::GoToClamped(long long target) {
    // With Count() 3, a target of -1 gives Bof, 3 gives Eof and 1 gives visible index 1.
    if (target < 0) {
        GoBof();
    } else if (target >= static_cast<long long>(Count())) {
        GoEof();
    } else {
        GoTo(static_cast<size_t>(target));
    }
}

bool RecordCursor::Bof() const {
    if (Adding()) {
        return false;
    }
    // During an add, Bof and Eof are both false; with no visible rows, both are true whatever the
    // place is.
    return Count() == 0 || place_ == Place::Bof;
}

bool RecordCursor::Eof() const {
    if (Adding()) {
        return false;
    }
    return Count() == 0 || place_ == Place::Eof;
}

AdoResult RecordCursor::CommitPending() {
    if (!edit_.Active()) {
        return AdoResult::Success();
    }
    bool adding = Adding();
    RowId written = kNoRow;
    // On failure the edit stays active and the position is unchanged, so the caller can correct
    // the value or cancel.
    if (AdoResult r = edit_.Commit(*rowset_, &written); !r) {
        return r;
    }
    if (adding) {
        // A new row is added at the end of the visible rows and becomes current.
        GoTo(Count() - 1);
    }
    return AdoResult::Success();
}

AdoResult RecordCursor::MoveFirst() {
    if (AdoResult r = CommitPending(); !r) {
        return r;
    }
    GoToClamped(Count() > 0 ? 0 : -1);
    return AdoResult::Success();
}

AdoResult RecordCursor::MoveLast() {
    if (AdoResult r = CommitPending(); !r) {
        return r;
    }
    GoToClamped(static_cast<long long>(Count()) - 1);
    return AdoResult::Success();
}

AdoResult RecordCursor::MoveNext() {
    // The Eof test runs before the commit, so MoveNext at Eof fails without writing the pending
    // edit.
    if (Eof()) {
        return NoCurrentRecord();
    }
    if (AdoResult r = CommitPending(); !r) {
        return r;
    }
    switch (place_) {
        case Place::Bof:
            GoToClamped(0);
            break;
        case Place::Row:
            GoToClamped(static_cast<long long>(index_) + 1);
            break;
        // The row after a deleted one now stands where it stood.
        case Place::Deleted:
            GoToClamped(static_cast<long long>(index_));
            break;
        case Place::Eof:
            break;
    }
    return AdoResult::Success();
}

AdoResult RecordCursor::MovePrevious() {
    if (Bof()) {
        return NoCurrentRecord();
    }
    if (AdoResult r = CommitPending(); !r) {
        return r;
    }
    switch (place_) {
        case Place::Eof:
            // Moving back from Eof lands on the last visible row.
            GoToClamped(static_cast<long long>(Count()) - 1);
            break;
        case Place::Row:
        case Place::Deleted:
            GoToClamped(static_cast<long long>(index_) - 1);
            break;
        case Place::Bof:
            break;
    }
    return AdoResult::Success();
}

AdoResult RecordCursor::Move(LONG rows, const VARIANT& start) {
    OleVariant from;
    VariantCopyInd(from.Ptr(), &start);
    long long base = 0;
    long long number = 0;
    bool fromCurrent = IsOmitted(from.Raw());
    // Integer-typed start values count only as the bookmark constants, and any other integer is
    // refused. Only non-integer numeric types, such as the doubles that Bookmark returns, are read
    // as bookmarks.
    if (!fromCurrent && IntegerOf(from.Raw(), &number)) {
        if (number == adBookmarkCurrent) {
            fromCurrent = true;
        } else if (number == adBookmarkFirst) {
            base = 0;
        } else if (number == adBookmarkLast) {
            base = static_cast<long long>(Count()) - 1;
        } else {
            return InvalidArgument();
        }
    } else if (!fromCurrent) {
        if (!WholeNumberOf(from.Raw(), &number) || number < 0) {
            return InvalidArgument();
        }
        // A bookmark must name a stored row that is still visible. A deleted row's id passes the
        // range test but has no visible index.
        if (number >= static_cast<long long>(rowset_->StoredCount())) {
            return InvalidArgument();
        }
        std::optional<size_t> index = rowset_->VisibleIndex(static_cast<RowId>(number));
        if (!index) {
            return InvalidArgument();
        }
        base = static_cast<long long>(*index);
    }
    if (fromCurrent) {
        // The boundary test for a move from the current row runs before the commit, so Move(-1) at
        // Bof fails with nothing written.
        if ((rows < 0 && Bof()) || (rows > 0 && Eof())) {
            return NoCurrentRecord();
        }
    }
    if (AdoResult r = CommitPending(); !r) {
        return r;
    }
    if (fromCurrent) {
        switch (place_) {
            case Place::Bof:
                // Bof counts as -1 and Eof as Count(), so Move(1) from Bof lands on index 0 and
                // Move(-1) from Eof lands on the last row.
                base = -1;
                break;
            case Place::Eof:
                base = static_cast<long long>(Count());
                break;
            case Place::Row:
                base = static_cast<long long>(index_);
                break;
            case Place::Deleted:
                if (rows == 0) {
                    return NoCurrentRecord();
                }
                // Forward counts from the row that took the deleted row's place.
                base = static_cast<long long>(index_) - (rows > 0 ? 1 : 0);
                break;
        }
    }
    if (Count() == 0) {
        GoBof();
        return AdoResult::Success();
    }
    // An overshoot ends at Bof or Eof instead of failing. For example, Move(10) from index 1 of 3
    // rows gives Eof.
    GoToClamped(base + rows);
    return AdoResult::Success();
}

LONG RecordCursor::AbsolutePosition() const {
    if (Adding()) {
        // The row being added counts as one past the last row.
        return RecordCount() + 1;
    }
    if (Count() == 0) {
        return adPosUnknown;
    }
    switch (place_) {
        case Place::Bof:
            return adPosBOF;
        case Place::Eof:
            return adPosEOF;
        case Place::Deleted:
            return adPosUnknown;
        case Place::Row:
            break;
    }
    return static_cast<LONG>(index_ + 1);
}

AdoResult RecordCursor::SetAbsolutePosition(LONG position) {
    if (position < 1 || position > RecordCount()) {
        return InvalidArgument();
    }
    if (AdoResult r = CommitPending(); !r) {
        return r;
    }
    // An added row has just been appended, which leaves the asked position valid.
    GoTo(static_cast<size_t>(position - 1));
    return AdoResult::Success();
}

AdoResult RecordCursor::Bookmark(VARIANT* out) const {
    if (Adding() || !HasRow()) {
        return NoCurrentRecord();
    }
    VariantInit(out);
    out->vt = VT_R8;
    // The stored RowId does not shift when other rows are deleted, so a bookmark keeps naming the
    // same row.
    out->dblVal = static_cast<double>(row_);
    return AdoResult::Success();
}

AdoResult RecordCursor::SetBookmark(const VARIANT& bookmark) {
    long long number = 0;
    if (!WholeNumberOf(bookmark, &number) || number < 0 ||
        number >= static_cast<long long>(rowset_->StoredCount())) {
        return InvalidArgument();
    }
    // Both checks run before the commit, so a bad bookmark leaves the pending edit in place.
    if (!rowset_->VisibleIndex(static_cast<RowId>(number))) {
        return InvalidArgument();
    }
    if (AdoResult r = CommitPending(); !r) {
        return r;
    }
    GoTo(*rowset_->VisibleIndex(static_cast<RowId>(number)));
    return AdoResult::Success();
}

AdoResult RecordCursor::RequireUpdatable() const {
    return updatable_ ? AdoResult::Success() : AdoResult::Failure(AdoError::UpdateNotSupported);
}

AdoResult RecordCursor::PutByField(const VARIANT& field, const VARIANT& value) {
    OleVariant single;
    VariantCopyInd(single.Ptr(), &field);
    if (single.Type() & VT_ARRAY) {
        // Field lists as arrays need safe arrays, which this runtime does not carry.
        return InvalidArgument();
    }
    size_t column = 0;
    // The static FindField is used, so a name compares as a string and a number counts as an
    // ordinal.
    if (AdoResult r = FindField(*rowset_, single.Raw(), &column); !r) {
        return r;
    }
    OleVariant v;
    VariantCopyInd(v.Ptr(), &value);
    return PutValue(column, v.Raw());
}

AdoResult RecordCursor::AddNew(const VARIANT& field, const VARIANT& value) {
    if (AdoResult r = RequireUpdatable(); !r) {
        return r;
    }
    // The field and the value must be given together or both left out.
    if (IsOmitted(field) != IsOmitted(value)) {
        return InvalidArgument();
    }
    if (AdoResult r = CommitPending(); !r) {
        return r;
    }
    // The position before the add is saved so that CancelUpdate can return to it.
    savedPlace_ = place_;
    savedIndex_ = index_;
    savedRow_ = row_;
    edit_.Begin(*rowset_, adEditAdd, kNoRow);
    if (IsOmitted(field)) {
        return AdoResult::Success();
    }
    if (AdoResult r = PutByField(field, value); !r) {
        // A refused value cancels the whole add, which restores the saved position, so a one-call
        // AddNew never leaves a half-made row.
        CancelUpdate();
        return r;
    }
    return CommitPending();
}

AdoResult RecordCursor::Update(const VARIANT& field, const VARIANT& value) {
    if (IsOmitted(field) != IsOmitted(value)) {
        return InvalidArgument();
    }
    if (!IsOmitted(field)) {
        if (AdoResult r = PutByField(field, value); !r) {
            return r;
        }
    }
    // With no edit active, CommitPending succeeds, so a bare Update is harmless.
    return CommitPending();
}

void RecordCursor::CancelUpdate() {
    // Only an add moves the cursor, so only an add restores the saved position; an edit drops its
    // buffer and stays on its row.
    if (Adding()) {
        place_ = savedPlace_;
        index_ = savedIndex_;
        row_ = savedRow_;
    }
    edit_.Clear();
}

AdoResult RecordCursor::Delete(AffectEnum affect) {
    if (affect != adAffectCurrent) {
        return InvalidArgument();
    }
    if (AdoResult r = RequireUpdatable(); !r) {
        return r;
    }
    if (Adding()) {
        // The new row never reached the rowset: it is simply gone, after the last row.
        edit_.Clear();
        place_ = Place::Deleted;
        // index_ is set to Count() so that a following MoveNext gives Eof and MovePrevious gives
        // the last row.
        index_ = Count();
        row_ = kNoRow;
        return AdoResult::Success();
    }
    if (!HasRow()) {
        return NoCurrentRecord();
    }
    // Any pending edit is dropped before DeleteRow runs, even if the delete then fails.
    edit_.Clear();
    if (AdoResult r = rowset_->DeleteRow(row_); !r) {
        return r;
    }
    // index_ and row_ are kept, so the following moves count from where the deleted row stood.
    place_ = Place::Deleted;
    return AdoResult::Success();
}

EditModeEnum RecordCursor::EditMode() const {
    if (edit_.Active()) {
        return edit_.Mode();
    }
    return place_ == Place::Deleted ? adEditDelete : adEditNone;
}

AdoResult RecordCursor::Status(LONG* status) const {
    if (Adding()) {
        *status = adRecNew;
        return AdoResult::Success();
    }
    if (place_ == Place::Deleted) {
        *status = adRecDeleted;
        return AdoResult::Success();
    }
    if (!HasRow()) {
        return NoCurrentRecord();
    }
    *status = ToRecordStatus(rowset_->Status(row_));
    return AdoResult::Success();
}

AdoResult RecordCursor::UpdateBatch(AffectEnum affect) {
    // Any affect value from adAffectCurrent to adAffectAllChapters is accepted; every value except
    // current accepts every row.
    if (affect < adAffectCurrent || affect > adAffectAllChapters) {
        return InvalidArgument();
    }
    if (AdoResult r = RequireUpdatable(); !r) {
        return r;
    }
    if (AdoResult r = CommitPending(); !r) {
        return r;
    }
    if (affect == adAffectCurrent) {
        // The current row must be a real row or a deleted one. Bof, Eof and a discarded add have
        // no row to accept.
        if (row_ == kNoRow || (place_ != Place::Row && place_ != Place::Deleted)) {
            return NoCurrentRecord();
        }
        rowset_->AcceptRow(row_);
    } else {
        // Without a filter the group is every row.
        rowset_->AcceptChanges();
    }
    return AdoResult::Success();
}

AdoResult RecordCursor::CancelBatch(AffectEnum affect) {
    if (affect < adAffectCurrent || affect > adAffectAllChapters) {
        return InvalidArgument();
    }
    if (AdoResult r = RequireUpdatable(); !r) {
        return r;
    }
    // A pending edit is dropped before the rejection, so nothing from it survives.
    CancelUpdate();
    if (affect == adAffectCurrent) {
        if (row_ == kNoRow || (place_ != Place::Row && place_ != Place::Deleted)) {
            return NoCurrentRecord();
        }
        rowset_->RejectRow(row_);
    } else {
        rowset_->RejectChanges();
    }
    // Rejecting changes can make the current row invisible (a rejected insert), so the position is
    // worked out again.
    Resync();
    return AdoResult::Success();
}

void RecordCursor::Resync() {
    // Bof and Eof are left where they are. A row that is no longer visible sends the cursor to the
    // first row, or to Bof when none remain.
    if (place_ == Place::Row || place_ == Place::Deleted) {
        std::optional<size_t> index = row_ == kNoRow ? std::nullopt : rowset_->VisibleIndex(row_);
        if (index) {
            GoTo(*index);
            return;
        }
        GoToClamped(Count() > 0 ? 0 : -1);
    }
}

void RecordCursor::AfterSave() {
    GoToClamped(Count() > 0 ? 0 : -1);
}

AdoResult RecordCursor::Value(size_t column, VARIANT* out) const {
    // During an add, every column reads from the buffer; during an edit, only the columns already
    // put do.
    if (edit_.Active() && (Adding() || edit_.IsAssigned(column))) {
        return edit_.Get(column, out);
    }
    if (!HasRow()) {
        return NoCurrentRecord();
    }
    return rowset_->GetValue(row_, column, out);
}

AdoResult RecordCursor::PutValue(size_t column, const VARIANT& value) {
    if (AdoResult r = RequireUpdatable(); !r) {
        return r;
    }
    if (!edit_.Active()) {
        if (!HasRow()) {
            return NoCurrentRecord();
        }
        // The first put on a row starts an edit of that row.
        edit_.Begin(*rowset_, adEditInProgress, row_);
        AdoResult r = edit_.Put(column, value);
        if (!r) {
            // A refused first value starts no edit.
            edit_.Clear();
        }
        return r;
    }
    return edit_.Put(column, value);
}

AdoResult RecordCursor::OriginalValue(size_t column, VARIANT* out) const {
    if (Adding()) {
        // A new row has no stored original, so the buffered value stands in for it.
        return edit_.Get(column, out);
    }
    if (!HasRow()) {
        return NoCurrentRecord();
    }
    return rowset_->GetOriginalValue(row_, column, out);
}

AdoResult RecordCursor::UnderlyingValue(size_t column, VARIANT* out) const {
    if (Adding()) {
        return edit_.Get(column, out);
    }
    if (!HasRow()) {
        return NoCurrentRecord();
    }
    return rowset_->GetValue(row_, column, out);
}

AdoResult RecordCursor::ActualSize(size_t column, LONG* out) const {
    if (edit_.Active() && (Adding() || edit_.IsAssigned(column))) {
        *out = edit_.ActualSize(column);
        return AdoResult::Success();
    }
    if (!HasRow()) {
        return NoCurrentRecord();
    }
    *out = rowset_->ActualSize(row_, column);
    return AdoResult::Success();
}

AdoResult RecordCursor::ChapterRows(size_t column, std::span<const RowId>* rows) const {
    if (Adding()) {
        *rows = {};
        return AdoResult::Success();
    }
    if (!HasRow()) {
        return NoCurrentRecord();
    }
    *rows = rowset_->ChapterRows(row_, column);
    return AdoResult::Success();
}

AdoResult RecordCursor::FindField(const Rowset& rowset, const VARIANT& index, size_t* ordinal) {
    OleVariant key;
    VariantCopyInd(key.Ptr(), &index);
    // Text is always looked up as a name, and any other type must be a whole-number ordinal in
    // range. For example, "2" names a field called 2, while 2.0 selects ordinal 2; both kinds of
    // failure report ItemNotFound.
    if (key.Type() == VT_BSTR) {
        std::optional<size_t> found = rowset.FindField(Utf16ToUtf8(BstrView(key.Raw().bstrVal)));
        if (!found) {
            return AdoResult::Failure(AdoError::ItemNotFound);
        }
        *ordinal = *found;
        return AdoResult::Success();
    }
    long long number = 0;
    if (!WholeNumberOf(key.Raw(), &number) || number < 0 ||
        number >= static_cast<long long>(rowset.FieldCount())) {
        return AdoResult::Failure(AdoError::ItemNotFound);
    }
    *ordinal = static_cast<size_t>(number);
    return AdoResult::Success();
}
