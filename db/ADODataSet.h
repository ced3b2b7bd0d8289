#pragma once
// TADODataSet: shows and edits one ADO recordset. It holds its own counted reference to the
// recordset bound to it and works on that very object, never a copy. Changes to the current
// row are kept in a record buffer and go into the recordset when the row is posted.
//
// States change in one place (SetState) and every verb takes the same steps: check the
// state, let the linked controls settle (they hand over typed text), do the work, set the
// state, resync the current row, notify the data sources. Errors are raised as exceptions
// of the general error class; the data set's own refusals are EDatabaseError whose message
// begins with the component name, a colon and a blank.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ado/Recordset.h"
#include "com/ComPtr.h"
#include "com/OleVariant.h"
#include "db/DataSetTypes.h"
#include "db/Field.h"
#include "db/RecordBuffer.h"
#include "db/RowChange.h"

class ChangeJournal;
class TDataSource;

class TADODataSet {
  public:
    explicit TADODataSet(std::string name);
    // Drops an unposted change and gives up the recordset; data sources still linked are
    // left without a data set.
    ~TADODataSet();
    TADODataSet(const TADODataSet&) = delete;
    TADODataSet& operator=(const TADODataSet&) = delete;

    // The component name every refusal begins with.
    const std::string& Name() const { return name_; }

    // --- Binding ---------------------------------------------------------------------
    // The recordset the data set holds; nil when closed.
    const ComPtr<_Recordset>& Recordset() const { return recordset_; }
    // Binds `recordset`: first closes the data set (dropping an unposted change and
    // releasing the recordset held, which stays open for its other holders); nil leaves it
    // closed. Otherwise the recordset must be open, else EDatabaseError "<name>: Recordset is
    // not open" and the data set stays closed. Then the data set takes its own reference,
    // builds its fields from the recordset's and shows its rows from the first; when reading
    // the fields fails the data set is closed again and the recordset's error passed on.
    void SetRecordset(const ComPtr<_Recordset>& recordset);

    bool Active() const { return state_ != dsInactive; }
    TDataSetState State() const { return state_; }

    // --- Fields ----------------------------------------------------------------------
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) const { return *fields_.at(static_cast<size_t>(index)); }
    // By name in any case; nullptr when there is none.
    TField* FindField(std::string_view name) const;
    // As FindField; EDatabaseError "<name>: Field 'X' not found" when there is none.
    TField& FieldByName(std::string_view name) const;

    // --- Suspending the controls -------------------------------------------------------
    // Nested: each DisableControls counts up, each EnableControls down (nothing at zero).
    // While the count is above zero no event reaches the data sources except UpdateData.
    // When the count returns to zero the controls are brought up to date in one event:
    // LayoutChanged when the data set closed, opened or reopened meanwhile, otherwise
    // DataSetChanged while it is open.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // --- Rows --------------------------------------------------------------------------
    // Posted rows in the recordset; 0 when closed.
    int RecordCount() const;
    // Rows a control shows: the posted rows and a row being inserted.
    int RowCount() const;
    // Zero-based row of the current record among RowCount; -1 when closed or empty.
    int CurrentRow() const { return currentRow_; }
    bool IsEmpty() const { return RowCount() == 0; }
    // Moves the current row (clamped to the rows there are). A row being changed is settled
    // first, as CheckBrowseMode does; when that fails nothing moves.
    void MoveTo(int row);
    void First() { MoveTo(0); }
    void Last() { MoveTo(RowCount() - 1); }
    void Next() { MoveTo(currentRow_ + 1); }
    void Prior() { MoveTo(currentRow_ - 1); }
    // The text of one cell of row `row` (0-based among RowCount): the record buffer's for
    // the row being changed, the recordset's for the others. "" outside the rows.
    std::string CellText(int row, int field) const;
    // The value of one cell, as CellText finds it; null outside the rows.
    OleVariant CellValue(int row, int field) const;

    // --- Editing -----------------------------------------------------------------------
    // The recordset accepts changes (ADO's Supports with adUpdate).
    bool CanModify() const { return Active() && canUpdate_; }
    // The recordset also adds rows (adAddNew) and deletes them (adDelete).
    bool CanInsert() const { return CanModify() && canAddNew_; }
    bool CanDelete() const { return CanModify() && canDelete_; }
    // The current row's record buffer holds typed changes.
    bool Modified() const { return buffer_.Modified(); }
    // Counts every row this data set wrote into or removed from a recordset (a posted change,
    // a posted new row, a deletion, and each of these taken back: every TRowChange told)
    // since it was made; a binding does not reset it. Compared
    // with an earlier reading, it tells whether rows changed meanwhile.
    uint64_t ChangeCount() const { return changeCount_; }

    // Starts changing the current row; on an empty data set this appends a row instead.
    // EDatabaseError "<name>: Cannot perform this operation on a closed dataset" when closed,
    // "<name>: Cannot modify a read-only dataset" when the recordset takes no changes.
    void Edit();
    // A new row before the current one (Insert) or after the last (Append). A row being
    // changed is settled first. Refused like Edit, also when the recordset adds no rows.
    void Insert();
    void Append();
    // Writes the record buffer into the recordset: the controls hand over typed text first;
    // an edited row gets its changed values and Update, a new row AddNew, its values and
    // Update. A null in a field that is Required is refused first ("Field 'X' must have a
    // value"), so every saved file loads again. When the recordset refuses, its error is
    // raised, its own pending change is undone and the buffer and state stay as typed. Does
    // nothing while browsing.
    void Post();
    // Drops the record buffer; a new row goes away. Does nothing while browsing.
    void Cancel();
    // Removes the current row from the recordset; a new row being typed is only cancelled.
    // EDatabaseError "<name>: Cannot perform this operation on an empty dataset" without
    // rows; refused like Edit when closed or when the recordset deletes no rows.
    void Delete();
    // Settles a row being changed: the controls hand over typed text, then the row is posted
    // when modified and cancelled when not.
    void CheckBrowseMode();
    // Asks the controls to hand over typed text (UpdateData) while a row is being changed.
    void UpdateRecord();

    // The current row's pending change, to be put back once changes made since are taken
    // back: its state (browse when none), its row and the values typed into each field.
    struct PendingRow {
        TDataSetState state = dsBrowse;
        int row = -1;
        std::vector<std::pair<int, OleVariant>> typed;
    };
    PendingRow Pending() const;
    // Starts the same change again on the same row (a new row where it stood) with the same
    // typed values; nothing for a pending row of browse state.
    void RestorePending(const PendingRow& pending);

    // --- Records by bookmark, for taking changes back ------------------------------------
    // Each works on a browsing data set (EDatabaseError "<name>: Dataset not in browse mode"
    // otherwise), is refused like Edit, Insert and Delete where the recordset refuses the
    // change, makes the record it touches the current row, and is told as a row change.
    //
    // Gives the record `bookmark` the values `values` (every field). With `reject`, a record
    // modified since it was read has its pending change dropped instead (CancelBatch on the
    // record), which leaves it unchanged in the recordset's eyes; `values` must then be what
    // it held before.
    void RestoreRecord(const OleVariant& bookmark, const std::vector<OleVariant>& values,
                       bool reject);
    // Adds a record with `values` (every field); returns its bookmark.
    OleVariant AddRecord(const std::vector<OleVariant>& values);
    void RemoveRecord(const OleVariant& bookmark);

    // --- Files -------------------------------------------------------------------------
    // Saves the recordset, in this order: EDatabaseError "<name>: Cannot perform this
    // operation on a closed dataset" when closed, before any file is touched; the pending
    // change is settled (CheckBrowseMode; when posting fails, no file is touched); the file
    // is replaced by the recordset's save, in ADO's XML format whenever the name's extension
    // is ".xml" in any case, otherwise in `format`. The recordset's save writes beside the
    // file and renames, so a failed save leaves an earlier file whole.
    void SaveToFile(const std::string& fileName, TPersistFormat format = pfADTG);

  private:
    friend class TField;
    friend class TDataSource;
    friend class ChangeJournal;

    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);
    void DataEvent(TDataEvent event, const TField* field = nullptr);
    // The one place the state changes: ActiveChanged when the data set opens or closes,
    // StateChanged otherwise.
    void SetState(TDataSetState state);

    void Close();
    void OpenFields();
    // Keeps the current row among the rows there are, when other holders of the recordset
    // added or removed rows meanwhile.
    void ResyncCurrentRow();
    [[noreturn]] void Fail(std::string_view text) const;
    void CheckActive() const;
    void CheckCanModify(bool allowed) const;
    void BeginNewRow(int row);
    // Post without asking the controls again.
    void PostRecord();
    void PostEdit();
    // Returns the row the new record took.
    int PostInsert();
    // The touched values of the buffer into the recordset's current row (a new one when
    // `addNew`), then Update; a refusal undoes the recordset's half-made change and goes on.
    void WriteBuffer(bool addNew);
    // The record of a row among RowCount, or -1 for the row being inserted.
    int RecordOf(int row) const;
    void PositionAt(int record) const;
    OleVariant RecordValue(int record, int field) const;
    std::vector<OleVariant> RecordValues(int record) const;
    OleVariant CurrentValue(int field) const;
    // A change of the record the recordset's cursor stands on: its bookmark and values
    // before (edits and deletes); FinishChangeAtCursor takes them after the change (edits
    // and adds) and tells it.
    TRowChange ChangeAtCursor(TRowChange::Kind kind) const;
    void FinishChangeAtCursor(TRowChange& change);
    // Every field of the record the recordset's cursor stands on.
    std::vector<OleVariant> CursorValues() const;
    // Raises the Required refusal for the first field of the buffer left null.
    void CheckRequiredFields() const;
    // Tells the open journals and the data sources' links.
    void NotifyRowChange(const TRowChange& change);
    void CheckBrowsing() const;
    // After a change made by bookmark: the cursor's record becomes the current row.
    void ChangedAtCursor();
    void SetCurrentValue(int field, OleVariant value);

    std::string name_;
    ComPtr<_Recordset> recordset_;
    std::vector<std::unique_ptr<TField>> fields_;
    TDataSetState state_ = dsInactive;
    TRecordBuffer buffer_;
    int currentRow_ = -1;
    bool canUpdate_ = false;
    bool canAddNew_ = false;
    bool canDelete_ = false;
    int disableCount_ = 0;
    uint64_t changeCount_ = 0;
    bool layoutPending_ = false;
    std::vector<TDataSource*> dataSources_;
    std::vector<ChangeJournal*> journals_;
};
