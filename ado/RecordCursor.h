#pragma once
// The cursor of an open recordset over its rowset: the current row, BOF and EOF, the moves,
// positions and bookmarks, and the edit of the current row (EditBuffer) with ADO's rules:
//  - a put into a field of the current row starts an edit (adEditInProgress); AddNew starts
//    a new row (adEditAdd) which is current until Update or CancelUpdate;
//  - every move, and Save, first does the implicit Update of a pending edit; when that
//    Update fails the move fails with its error and the cursor stays;
//  - a deleted row stays current (adEditDelete, no field access) until the cursor moves;
//    MoveNext then goes to the row after it;
//  - without a current row (BOF, EOF, a deleted row) field access, Status and Bookmark fail
//    with 3021, and so do MoveNext at EOF and MovePrevious at BOF.
// Changes go into the rowset as pending changes (batch mode) until UpdateBatch.

#include <span>

#include "ado/EditBuffer.h"
#include "ado/Recordset.h"
#include "ado/model/AdoResult.h"
#include "ado/model/Rowset.h"

class RecordCursor {
  public:
    // Attaches to an opened rowset (`updatable`: the lock type allows changes) and makes the
    // first row current; Detach forgets the rowset and any edit.
    void Attach(Rowset* rowset, bool updatable);
    void Detach();

    bool Bof() const;
    bool Eof() const;
    LONG RecordCount() const;

    AdoResult MoveFirst();
    AdoResult MoveLast();
    AdoResult MoveNext();
    AdoResult MovePrevious();
    // `start`: omitted or empty for the current row, an integer BookmarkEnum value, or a
    // bookmark. 3021 when moving forward from EOF or backward from BOF; 3001 for a bad start.
    AdoResult Move(LONG rows, const VARIANT& start);
    LONG AbsolutePosition() const;
    // 1..RecordCount, else 3001.
    AdoResult SetAbsolutePosition(LONG position);
    AdoResult Bookmark(VARIANT* out) const;
    // 3001 for anything that is not a bookmark of a visible row.
    AdoResult SetBookmark(const VARIANT& bookmark);

    // 3251 (UpdateNotSupported) on a read-only recordset for each of these changes.
    // AddNew with a field (name or ordinal) and a value puts it and updates at once.
    AdoResult AddNew(const VARIANT& field, const VARIANT& value);
    AdoResult Update(const VARIANT& field, const VARIANT& value);
    // Drops the pending edit (an added row goes, the row before it is current again).
    void CancelUpdate();
    // adAffectCurrent only (3001 otherwise).
    AdoResult Delete(AffectEnum affect);
    EditModeEnum EditMode() const;
    AdoResult Status(LONG* status) const;
    AdoResult UpdateBatch(AffectEnum affect);
    AdoResult CancelBatch(AffectEnum affect);
    // The implicit Update before a move or a save.
    AdoResult CommitPending();
    // Save leaves the first row current.
    void AfterSave();

    // Field access on the current row (3021 without one).
    AdoResult Value(size_t column, VARIANT* out) const;
    AdoResult PutValue(size_t column, const VARIANT& value);
    AdoResult OriginalValue(size_t column, VARIANT* out) const;
    AdoResult UnderlyingValue(size_t column, VARIANT* out) const;
    AdoResult ActualSize(size_t column, LONG* out) const;
    // The child rows a chapter column lists for the current row (none for a row being
    // added); 3021 without a current row.
    AdoResult ChapterRows(size_t column, std::span<const RowId>* rows) const;

    // A field given by name (any case) or zero-based ordinal; 3265 when there is none.
    static AdoResult FindField(const Rowset& rowset, const VARIANT& index, size_t* ordinal);

  private:
    enum class Place { Bof, Row, Eof, Deleted };

    size_t Count() const;
    bool Adding() const { return edit_.Mode() == adEditAdd; }
    bool HasRow() const { return place_ == Place::Row; }
    void GoTo(size_t index);
    void GoBof() { place_ = Place::Bof; }
    void GoEof() { place_ = Place::Eof; }
    // Moves to `target` (an index that may lie before the first or after the last row).
    void GoToClamped(long long target);
    AdoResult RequireUpdatable() const;
    AdoResult PutByField(const VARIANT& field, const VARIANT& value);
    // After the visible rows changed under the cursor (CancelBatch).
    void Resync();

    Rowset* rowset_ = nullptr;
    bool updatable_ = false;
    Place place_ = Place::Bof;
    size_t index_ = 0;
    RowId row_ = kNoRow;
    EditBuffer edit_;
    // Where the cursor was when AddNew began, for CancelUpdate.
    Place savedPlace_ = Place::Bof;
    size_t savedIndex_ = 0;
    RowId savedRow_ = kNoRow;
};
