/*
 * Implements `TADODataSet` on top of one bound ADO recordset. Binding reads the recordset's fields
 * in order into `TField` objects. Rows are read by moving the recordset's cursor to an absolute
 * position. Typed values live in `buffer_` until a post, when `WriteBuffer` stores them. Every
 * write, addition or deletion is captured as a `TRowChange`, before and after, and handed to the
 * journals and data sources. Events reach the data sources through `DataEvent`, which holds most
 * of them back while controls are disabled.
 */
#include "db/ADODataSet.h"

#include <algorithm>

#include "ado/RecordsetCalls.h"
#include "base/AsciiCase.h"
#include "base/Exception.h"
#include "com/Bstr.h"
#include "db/ChangeJournal.h"
#include "db/DataSource.h"

namespace {

// The extension as the platform takes it: from the last full stop after the last separator.
std::string FileExtension(const std::string& fileName) {
    size_t dot = fileName.rfind('.');
    size_t separator = fileName.find_last_of("/\\");
    // A full stop before the last separator belongs to a folder name. So "C:\a.b\file" has no
    // extension, while "data.XML" gives ".XML".
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) {
        return {};
    }
    return fileName.substr(dot);
}

// Whether a field would store the same thing, so taking a change back touches only the
// fields it changed.
bool SameValue(const OleVariant& a, const OleVariant& b) {
    const VARIANT& x = a.Raw();
    const VARIANT& y = b.Raw();
    // Null and empty count as the same value. Either one differs from any real value.
    const bool xNull = x.vt == VT_NULL || x.vt == VT_EMPTY;
    const bool yNull = y.vt == VT_NULL || y.vt == VT_EMPTY;
    if (xNull || yNull) {
        return xNull == yNull;
    }
    // Equal numbers of different types count as different; a `VT_I4` 5 and a `VT_I2` 5 differ, so
    // the field is written again.
    if (x.vt != y.vt) {
        return false;
    }
    switch (x.vt) {
        case VT_BSTR:
            return BstrView(x.bstrVal) == BstrView(y.bstrVal);
        case VT_DECIMAL:
            // Decimals are compared part by part, so 1.0 (scale 1) and 1 (scale 0) count as
            // different.
            return x.decVal.scale == y.decVal.scale && x.decVal.sign == y.decVal.sign &&
                   x.decVal.Hi32 == y.decVal.Hi32 && x.decVal.Lo64 == y.decVal.Lo64;
        case VT_I1:
        case VT_UI1:
            return x.bVal == y.bVal;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            // Types of the same width share one union member and are compared by their stored
            // bits.
            return x.iVal == y.iVal;
        case VT_I4:
        case VT_UI4:
        case VT_R4:
        case VT_INT:
        case VT_UINT:
            return x.lVal == y.lVal;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
        case VT_CY:
            return x.llVal == y.llVal;
        default:
            // Any other type counts as different, which makes the field be written.
            return false;
    }
}

}  // namespace

TADODataSet::TADODataSet(std::string name) : name_(std::move(name)) {}

TADODataSet::~TADODataSet() {
    // The buffer and fields go before the recordset reference, since each field holds its own
    // reference to a recordset field.
    buffer_.Clear();
    fields_.clear();
    recordset_ = nullptr;
    bool wasActive = Active();
    // The state is set directly, not through `SetState`, so no event passes through this dying
    // object's `DataEvent`. The sources are told below instead, even while controls are disabled.
    state_ = dsInactive;
    // The list is copied and cleared first, so each source finds itself unlinked, with `dataSet_`
    // null, while it handles the event.
    std::vector<TDataSource*> sources = dataSources_;
    dataSources_.clear();
    for (TDataSource* source : sources) {
        source->dataSet_ = nullptr;
        if (wasActive) {
            source->DataEvent(TDataEvent::ActiveChanged, nullptr);
        }
    }
}

// --- Binding -----------------------------------------------------------------------------

void TADODataSet::SetRecordset(const ComPtr<_Recordset>& recordset) {
    // Binding the recordset already shown closes first and would release the one reference
    // keeping it alive; hold it across the steps.
    ComPtr<_Recordset> bound = recordset;
    Close();
    if (!bound) {
        return;
    }
    // `Close` has already run, so a refusal here leaves the data set closed and holding nothing.
    if ((RecordsetState(bound.Get()) & adStateOpen) == 0) {
        Fail("Recordset is not open");
    }
    recordset_ = bound;
    try {
        OpenFields();
        // A count of 0, or -1 when the recordset cannot count, leaves no current row.
        currentRow_ = RecordsetRecordCount(recordset_.Get()) > 0 ? 0 : -1;
    } catch (...) {
        // The state is still inactive here, because `SetState` has not run. Clearing the partly
        // built fields and the reference restores a plain closed data set.
        fields_.clear();
        recordset_ = nullptr;
        canUpdate_ = canAddNew_ = canDelete_ = false;
        currentRow_ = -1;
        throw;
    }
    // The state is set last, so handlers of `ActiveChanged` already see the fields and the first
    // row.
    SetState(dsBrowse);
}

void TADODataSet::Close() {
    if (!Active()) {
        return;
    }
    buffer_.Clear();
    fields_.clear();
    recordset_ = nullptr;
    currentRow_ = -1;
    canUpdate_ = canAddNew_ = canDelete_ = false;
    SetState(dsInactive);
}

void TADODataSet::OpenFields() {
    _Recordset* rs = recordset_.Get();
    // Field i is built from the recordset's field ordinal i. The buffer and `PendingRow::typed`
    // index fields by that same number.
    LONG count = RecordsetFieldCount(rs);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<Field> field = RecordsetField(rs, i);
        RecordsetFieldInfo info = FieldInfo(field.Get());
        fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(i), std::move(info.Name),
                                                   info.Type, info.DefinedSize, info.Attributes,
                                                   field));
    }
    canUpdate_ = RecordsetSupports(rs, adUpdate);
    canAddNew_ = RecordsetSupports(rs, adAddNew);
    canDelete_ = RecordsetSupports(rs, adDelete);
}

// --- Fields ------------------------------------------------------------------------------

TField* TADODataSet::FindField(std::string_view name) const {
    for (const auto& field : fields_) {
        // When names differ only in letter case, the first field in recordset order wins.
        if (EqualsIgnoringAsciiCase(field->FieldName(), name)) {
            return field.get();
        }
    }
    return nullptr;
}

TField& TADODataSet::FieldByName(std::string_view name) const {
    TField* field = FindField(name);
    if (!field) {
        Fail("Field '" + std::string(name) + "' not found");
    }
    return *field;
}

// --- Events and state --------------------------------------------------------------------

void TADODataSet::DisableControls() {
    // Only the outermost disable clears a layout left pending.
    if (disableCount_++ == 0) {
        layoutPending_ = false;
    }
}

void TADODataSet::EnableControls() {
    // An `EnableControls` without a matching disable is ignored, so the count never goes negative.
    if (disableCount_ == 0) {
        return;
    }
    if (--disableCount_ > 0) {
        return;
    }
    bool layout = layoutPending_;
    layoutPending_ = false;
    if (layout) {
        // `LayoutChanged` alone is sent, since it covers a full refresh.
        DataEvent(TDataEvent::LayoutChanged);
    } else if (Active()) {
        DataEvent(TDataEvent::DataSetChanged);
    }
}

void TADODataSet::DataEvent(TDataEvent event, const TField* field) {
    // Typed text is handed over even while the controls are suspended: a suspended grid
    // still holds what the operator typed, and losing it would lose data.
    if (disableCount_ > 0 && event != TDataEvent::UpdateData) {
        // Events held back are dropped, not queued. The single event sent on `EnableControls`
        // stands for all of them.
        if (event == TDataEvent::ActiveChanged || event == TDataEvent::LayoutChanged) {
            layoutPending_ = true;
        }
        return;
    }
    // The list is copied so a source may link or unlink during its handler without disturbing the
    // loop.
    std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* source : sources) {
        source->DataEvent(event, field);
    }
}

void TADODataSet::SetState(TDataSetState state) {
    if (state == state_) {
        return;
    }
    // For example, browse to edit sends `StateChanged`, while inactive to browse, or browse to
    // inactive, sends `ActiveChanged`.
    bool activeChanged = (state == dsInactive) != (state_ == dsInactive);
    state_ = state;
    DataEvent(activeChanged ? TDataEvent::ActiveChanged : TDataEvent::StateChanged);
}

void TADODataSet::AddDataSource(TDataSource* source) {
    dataSources_.push_back(source);
}

void TADODataSet::RemoveDataSource(TDataSource* source) {
    dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source),
                       dataSources_.end());
}

void TADODataSet::Fail(std::string_view text) const {
    throw EDatabaseError(name_ + ": " + std::string(text));
}

void TADODataSet::CheckActive() const {
    if (!Active()) {
        Fail("Cannot perform this operation on a closed dataset");
    }
}

void TADODataSet::CheckCanModify(bool allowed) const {
    CheckActive();
    if (!canUpdate_ || !allowed) {
        Fail("Cannot modify a read-only dataset");
    }
}

// --- Rows --------------------------------------------------------------------------------

int TADODataSet::RecordCount() const {
    if (!Active()) {
        return 0;
    }
    // ADO reports -1 when it cannot count the records; that is read as 0.
    return std::max<LONG>(0, RecordsetRecordCount(recordset_.Get()));
}

int TADODataSet::RowCount() const {
    // The row being inserted is not in the recordset yet, so it adds one.
    return RecordCount() + (state_ == dsInsert ? 1 : 0);
}

void TADODataSet::ResyncCurrentRow() {
    if (state_ != dsBrowse) {
        return;
    }
    int count = RecordCount();
    // For example, if current row 7 stands but another holder left only 5 records, the current row
    // becomes 4.
    currentRow_ = count == 0 ? -1 : std::clamp(currentRow_, 0, count - 1);
}

int TADODataSet::RecordOf(int row) const {
    if (state_ != dsInsert) {
        return row;
    }
    if (row == currentRow_) {
        return -1;
    }
    // For example, while inserting at row 2 with 5 posted records (rows 0 to 5): row 1 is record
    // 1, row 2 is the new row (-1), and row 4 is record 3.
    return row > currentRow_ ? row - 1 : row;
}

void TADODataSet::PositionAt(int record) const {
    // ADO's absolute position counts from 1, so record 0 is position 1. This moves the cursor of
    // the very recordset other holders share.
    RecordsetSetAbsolutePosition(recordset_.Get(), record + 1);
}

OleVariant TADODataSet::RecordValue(int record, int field) const {
    PositionAt(record);
    return FieldValue(Fields(field).RecordsetField());
}

std::vector<OleVariant> TADODataSet::RecordValues(int record) const {
    PositionAt(record);
    std::vector<OleVariant> values;
    values.reserve(fields_.size());
    for (const auto& field : fields_) {
        values.push_back(FieldValue(field->RecordsetField()));
    }
    return values;
}

std::string TADODataSet::CellText(int row, int field) const {
    if (!Active() || field < 0 || field >= FieldCount() || row < 0 || row >= RowCount()) {
        return {};
    }
    return Fields(field).TextOf(CellValue(row, field));
}

OleVariant TADODataSet::CellValue(int row, int field) const {
    if (!Active() || field < 0 || field >= FieldCount() || row < 0 || row >= RowCount()) {
        return OleVariant::Null();
    }
    // Only the row being changed shows the buffer; every other row is read from the recordset.
    if (buffer_.Pending() && row == currentRow_) {
        return buffer_.Value(static_cast<size_t>(field));
    }
    return RecordValue(RecordOf(row), field);
}

OleVariant TADODataSet::CurrentValue(int field) const {
    // While a change is pending, the buffer answers even for fields nobody typed, since it was
    // filled with the row's values or with nulls.
    if (buffer_.Pending()) {
        return buffer_.Value(static_cast<size_t>(field));
    }
    if (currentRow_ < 0) {
        return OleVariant::Null();
    }
    return RecordValue(RecordOf(currentRow_), field);
}

void TADODataSet::SetCurrentValue(int field, OleVariant value) {
    if (state_ != dsEdit && state_ != dsInsert) {
        Fail("Dataset not in edit or insert mode");
    }
    // Only `Edit`, `Insert` and `Append` open the buffer, so a value can be set only after one of
    // them.
    buffer_.Set(static_cast<size_t>(field), std::move(value));
    DataEvent(TDataEvent::RecordChanged, &Fields(field));
}

void TADODataSet::MoveTo(int row) {
    CheckActive();
    ResyncCurrentRow();
    int count = RowCount();
    if (count == 0) {
        return;
    }
    // Out-of-range requests land on the first or last row, so `Next` on the last row does nothing.
    row = std::clamp(row, 0, count - 1);
    if (row == currentRow_) {
        return;
    }
    if (state_ == dsEdit || state_ == dsInsert) {
        bool inserting = state_ == dsInsert;
        // The record the operator moves to, counted among the posted rows.
        int target = inserting && row > currentRow_ ? row - 1 : row;
        int before = RecordCount();
        CheckBrowseMode();
        // A posted new row took a place among the others; the rows from there on moved down.
        if (inserting && RecordCount() > before && target >= currentRow_) {
            ++target;
        }
        row = target;
    }
    // The clamp is taken again because settling the row may have changed the count.
    currentRow_ = std::clamp(row, 0, RowCount() - 1);
    DataEvent(TDataEvent::DataSetScrolled);
}

// --- Editing -----------------------------------------------------------------------------

void TADODataSet::Edit() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) {
        return;
    }
    CheckCanModify(true);
    ResyncCurrentRow();
    // `Edit` on an empty data set hands over to `Append`.
    if (RecordCount() == 0) {
        Append();
        return;
    }
    // The buffer starts from the row's stored values, so untouched fields keep showing them.
    buffer_.Begin(TRecordBuffer::Operation::Update, RecordValues(RecordOf(currentRow_)));
    SetState(dsEdit);
}

void TADODataSet::Insert() {
    CheckCanModify(canAddNew_);
    CheckBrowseMode();
    ResyncCurrentRow();
    // On an empty data set the new row is row 0.
    BeginNewRow(std::max(currentRow_, 0));
}

void TADODataSet::Append() {
    CheckCanModify(canAddNew_);
    CheckBrowseMode();
    BeginNewRow(RecordCount());
}

void TADODataSet::BeginNewRow(int row) {
    buffer_.Begin(TRecordBuffer::Operation::Insert,
                  std::vector<OleVariant>(fields_.size(), OleVariant::Null()));
    currentRow_ = row;
    SetState(dsInsert);
    DataEvent(TDataEvent::DataSetChanged);
}

void TADODataSet::Post() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) {
        return;
    }
    // The controls hand over typed text first, so what sits only in an editor is posted too.
    UpdateRecord();
    PostRecord();
}

void TADODataSet::PostRecord() {
    // The Required check comes before anything is written. On failure the state and buffer stay as
    // they were.
    CheckRequiredFields();
    int row = currentRow_;
    if (state_ == dsEdit) {
        PostEdit();
    } else {
        row = PostInsert();
    }
    // The buffer is cleared only after a successful write; an exception from `PostEdit` or
    // `PostInsert` skips everything below.
    buffer_.Clear();
    currentRow_ = row;
    SetState(dsBrowse);
    DataEvent(TDataEvent::DataSetChanged);
}

namespace {

// After the recordset refused a change, its own half-made change must not linger: the next
// move of its cursor would store it.
void UndoRecordsetChange(_Recordset* rs) {
    try {
        // The change is cancelled only when the recordset is actually editing or adding.
        if (RecordsetEditMode(rs) != adEditNone) {
            RecordsetCancelUpdate(rs);
        }
    } catch (const Exception&) {
        // The refusal being reported matters more than a failure to undo after it.
    }
}

}  // namespace

void TADODataSet::WriteBuffer(bool addNew) {
    _Recordset* rs = recordset_.Get();
    try {
        if (addNew) {
            RecordsetAddNew(rs);
        }
        for (size_t i = 0; i < fields_.size(); ++i) {
            // Only typed fields are written, so values others stored in untouched fields are kept.
            if (buffer_.FieldModified(i)) {
                SetFieldValue(fields_[i]->RecordsetField(), buffer_.Value(i));
            }
        }
        RecordsetUpdate(rs);
    } catch (...) {
        UndoRecordsetChange(rs);
        throw;
    }
}

void TADODataSet::PostEdit() {
    // An edit with nothing typed writes nothing and records no change. `PostRecord` still returns
    // to browsing.
    if (!buffer_.Modified()) {
        return;
    }
    // The cursor must stand on the record before its bookmark and earlier values are taken.
    PositionAt(RecordOf(currentRow_));
    TRowChange change = ChangeAtCursor(TRowChange::Kind::Edited);
    WriteBuffer(false);
    FinishChangeAtCursor(change);
}

int TADODataSet::PostInsert() {
    WriteBuffer(true);
    _Recordset* rs = recordset_.Get();
    // The position is read right after `Update`, while the cursor is still on the new record. For
    // example, position 3 gives row 2; an unknown position (below 1) makes it the last row.
    LONG position = RecordsetAbsolutePosition(rs);
    TRowChange change = ChangeAtCursor(TRowChange::Kind::Added);
    FinishChangeAtCursor(change);
    return position >= 1 ? position - 1 : RecordCount() - 1;
}

void TADODataSet::CheckRequiredFields() const {
    for (size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->CheckHasValue(buffer_.Value(i));
    }
}

TRowChange TADODataSet::ChangeAtCursor(TRowChange::Kind kind) const {
    TRowChange change;
    change.kind = kind;
    // An added record has no earlier values. Its bookmark is taken once it exists, in
    // `FinishChangeAtCursor`.
    if (kind != TRowChange::Kind::Added) {
        change.bookmark = RecordsetBookmark(recordset_.Get());
        change.before = CursorValues();
    }
    // Records whether the record held no change of its own before this edit.
    change.wasUnchanged = kind == TRowChange::Kind::Edited &&
                          (RecordsetStatus(recordset_.Get()) & adRecUnmodified) != 0;
    return change;
}

void TADODataSet::FinishChangeAtCursor(TRowChange& change) {
    change.bookmark = RecordsetBookmark(recordset_.Get());
    change.after = CursorValues();
    NotifyRowChange(change);
}

std::vector<OleVariant> TADODataSet::CursorValues() const {
    std::vector<OleVariant> values;
    values.reserve(fields_.size());
    for (const auto& field : fields_) {
        values.push_back(FieldValue(field->RecordsetField()));
    }
    return values;
}

void TADODataSet::NotifyRowChange(const TRowChange& change) {
    // The count rises before anyone is told, so handlers reading `ChangeCount` already see the new
    // value.
    ++changeCount_;
    for (ChangeJournal* journal : journals_) {
        journal->Add(change);
    }
    std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* source : sources) {
        source->RowChange(change);
    }
}

void TADODataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) {
        return;
    }
    bool wasInsert = state_ == dsInsert;
    buffer_.Clear();
    if (wasInsert) {
        int count = RecordCount();
        // For example, cancelling a new row at row 5 over 5 posted records returns to row 4; with
        // no records, there is no current row.
        currentRow_ = count == 0 ? -1 : std::min(currentRow_, count - 1);
    }
    SetState(dsBrowse);
    DataEvent(TDataEvent::DataSetChanged);
}

void TADODataSet::Delete() {
    CheckActive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    CheckCanModify(canDelete_);
    ResyncCurrentRow();
    if (RecordCount() == 0) {
        Fail("Cannot perform this operation on an empty dataset");
    }
    PositionAt(RecordOf(currentRow_));
    const TRowChange change = ChangeAtCursor(TRowChange::Kind::Deleted);
    // If the recordset refuses the deletion, the exception leaves the buffer, state and current
    // row untouched.
    RecordsetDelete(recordset_.Get());
    // An unposted change of the row goes with it.
    buffer_.Clear();
    int count = RecordCount();
    currentRow_ = count == 0 ? -1 : std::min(currentRow_, count - 1);
    SetState(dsBrowse);
    // Listeners are told only once the data set is browsing again on a valid row.
    NotifyRowChange(change);
    DataEvent(TDataEvent::DataSetChanged);
}

void TADODataSet::CheckBrowseMode() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) {
        return;
    }
    UpdateRecord();
    // A row with nothing typed is cancelled, which removes a blank new row instead of storing it.
    if (buffer_.Modified()) {
        PostRecord();
    } else {
        Cancel();
    }
}

void TADODataSet::UpdateRecord() {
    if (state_ == dsEdit || state_ == dsInsert) {
        DataEvent(TDataEvent::UpdateData);
    }
}

// --- Records by bookmark -----------------------------------------------------------------

TADODataSet::PendingRow TADODataSet::Pending() const {
    PendingRow pending;
    if (state_ != dsEdit && state_ != dsInsert) {
        return pending;
    }
    pending.state = state_;
    pending.row = currentRow_;
    // Only fields that were typed into are kept, each with its field index.
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (buffer_.FieldModified(i)) {
            pending.typed.emplace_back(static_cast<int>(i), buffer_.Value(i));
        }
    }
    return pending;
}

void TADODataSet::RestorePending(const PendingRow& pending) {
    if (pending.state == dsEdit) {
        MoveTo(pending.row);
        Edit();
    } else if (pending.state == dsInsert) {
        // A row number past the posted rows means the new row stood after the last, so it is
        // appended again.
        if (pending.row < RecordCount()) {
            MoveTo(pending.row);
            Insert();
        } else {
            Append();
        }
    } else {
        return;
    }
    // Each value goes through `SetCurrentValue` and so sends `RecordChanged` for its field.
    for (const auto& [field, value] : pending.typed) {
        SetCurrentValue(field, value);
    }
}

void TADODataSet::CheckBrowsing() const {
    CheckActive();
    if (state_ != dsBrowse) {
        Fail("Dataset not in browse mode");
    }
}

void TADODataSet::ChangedAtCursor() {
    const LONG position = RecordsetAbsolutePosition(recordset_.Get());
    const int count = RecordCount();
    // For example, position 1 is row 0. A position ADO cannot tell (below 1) is clamped to row 0.
    currentRow_ = count == 0 ? -1 : std::clamp<int>(position - 1, 0, count - 1);
    DataEvent(TDataEvent::DataSetChanged);
}

void TADODataSet::RestoreRecord(const OleVariant& bookmark, const std::vector<OleVariant>& values,
                                bool reject) {
    CheckBrowsing();
    CheckCanModify(true);
    _Recordset* rs = recordset_.Get();
    // Moving to the bookmark puts the cursor on the record for both the capture and the write.
    RecordsetSetBookmark(rs, bookmark);
    TRowChange change = ChangeAtCursor(TRowChange::Kind::Edited);
    // Only a record read from the recordset's source goes back by dropping its pending
    // change; a record added since (a deleted one that came back) would go with it.
    if (reject && (RecordsetStatus(rs) & adRecModified) != 0) {
        RecordsetCancelBatch(rs, adAffectCurrent);
    } else {
        try {
            for (size_t i = 0; i < fields_.size() && i < values.size(); ++i) {
                // Each value is compared with what the record holds now, so only fields that
                // differ are written and the others keep their state.
                if (!SameValue(values[i], change.before[i])) {
                    SetFieldValue(fields_[i]->RecordsetField(), values[i]);
                }
            }
            RecordsetUpdate(rs);
        } catch (...) {
            UndoRecordsetChange(rs);
            throw;
        }
    }
    // The current row follows the cursor before the change is told, so listeners find the touched
    // record current.
    ChangedAtCursor();
    FinishChangeAtCursor(change);
}

OleVariant TADODataSet::AddRecord(const std::vector<OleVariant>& values) {
    CheckBrowsing();
    CheckCanModify(canAddNew_);
    _Recordset* rs = recordset_.Get();
    try {
        RecordsetAddNew(rs);
        for (size_t i = 0; i < fields_.size() && i < values.size(); ++i) {
            // Null and empty values are left out, so the recordset's own defaults stay in those
            // fields.
            if (!values[i].IsNull() && !values[i].IsEmpty()) {
                SetFieldValue(fields_[i]->RecordsetField(), values[i]);
            }
        }
        RecordsetUpdate(rs);
    } catch (...) {
        UndoRecordsetChange(rs);
        throw;
    }
    // The cursor is still on the new record after `Update`. `FinishChangeAtCursor` fills in the
    // bookmark returned below.
    TRowChange change = ChangeAtCursor(TRowChange::Kind::Added);
    ChangedAtCursor();
    FinishChangeAtCursor(change);
    return change.bookmark;
}

void TADODataSet::RemoveRecord(const OleVariant& bookmark) {
    CheckBrowsing();
    CheckCanModify(canDelete_);
    _Recordset* rs = recordset_.Get();
    RecordsetSetBookmark(rs, bookmark);
    const TRowChange change = ChangeAtCursor(TRowChange::Kind::Deleted);
    // The position is taken before the deletion, while the record still has one. For example,
    // position 6 with 5 records left gives row 4.
    const LONG position = RecordsetAbsolutePosition(rs);
    RecordsetDelete(rs);
    const int count = RecordCount();
    currentRow_ = count == 0 ? -1 : std::clamp<int>(position - 1, 0, count - 1);
    DataEvent(TDataEvent::DataSetChanged);
    NotifyRowChange(change);
}

// --- Files -------------------------------------------------------------------------------

void TADODataSet::SaveToFile(const std::string& fileName, TPersistFormat format) {
    CheckActive();
    CheckBrowseMode();
    // The extension is compared in lower case, so ".XML" and ".xml" both select ADO's XML format
    // over `format`.
    const std::string extension = AsciiLowerCase(FileExtension(fileName));
    PersistFormatEnum persist =
        extension == ".xml" ? adPersistXML : static_cast<PersistFormatEnum>(format);
    RecordsetSave(recordset_.Get(), fileName, persist);
}
