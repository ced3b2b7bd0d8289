#pragma once
// The values of a row being edited or added, kept apart from the rowset until Update. A put
// converts the value to the column's type at once (so a bad value is refused when it is
// given, as ADO does), and reading the column back gives the converted value; columns not
// put read from the row itself. Update writes the put columns into the rowset in one step:
// all are checked before any is stored, so a failed Update changes nothing.

#include <memory>
#include <vector>

#include "ado/Recordset.h"
#include "ado/model/AdoResult.h"
#include "ado/model/Rowset.h"

class EditBuffer {
  public:
    EditBuffer();
    ~EditBuffer();
    EditBuffer(const EditBuffer&) = delete;
    EditBuffer& operator=(const EditBuffer&) = delete;

    // adEditNone when no edit is in progress, else adEditInProgress or adEditAdd.
    EditModeEnum Mode() const { return mode_; }
    bool Active() const { return mode_ != adEditNone; }
    // The row being edited (kNoRow for an add).
    RowId Row() const { return row_; }

    // Starts editing `row` of `rowset` (adEditInProgress) or a new row (adEditAdd, `row`
    // ignored). Any earlier buffer is dropped.
    void Begin(const Rowset& rowset, EditModeEnum mode, RowId row);
    // Drops the buffer; the rowset is untouched.
    void Clear();

    bool IsAssigned(size_t column) const { return Active() && assigned_[column]; }
    // Converts and keeps `value` for the column: the rowset's CheckValue failures
    // (MultipleStepErrors, UnsupportedConversion); the buffer is unchanged on failure.
    AdoResult Put(size_t column, const VARIANT& value);
    // The buffered value of a put column, or null (Empty for adVariant) for a column of an
    // added row that nothing was put into.
    AdoResult Get(size_t column, VARIANT* out) const;
    LONG ActualSize(size_t column) const;

    // Writes the put columns into `rowset`: a new row for an add, the edited row otherwise.
    // `row` receives the row written. On failure nothing is stored and the buffer is kept.
    AdoResult Commit(Rowset& rowset, RowId* row);

  private:
    EditModeEnum mode_ = adEditNone;
    RowId row_ = kNoRow;
    // One row holding the converted values, with the rowset's columns.
    std::unique_ptr<Rowset> scratch_;
    RowId scratchRow_ = kNoRow;
    std::vector<bool> assigned_;
};
