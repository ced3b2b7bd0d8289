#pragma once
// The data of one recordset: its columns, its rows in the compact layout of RowStore, and
// the pending changes of batch mode, exactly as ADO saves them.
//
// How the recordset objects use it:
//   - Fabricated: AppendField for each Fields.Append (3001 / 3367 as ADO), set Precision and
//     NumericScale through MutableField while there are no rows, then use it.
//   - From a file: RowsetReader fills a fresh Rowset (ado/xml/RowsetReader.h).
//   - The cursor walks VisibleCount() / VisibleRow(i) (rows not deleted, in recordset order;
//     O(1) random access), and VisibleIndex(id) gives a row's position back.
//   - AddNew + Update: AddRow() then SetValue per column (validate all first with CheckValue
//     so a failing column leaves the row untouched). Edit + Update: SetValue on the row.
//     Delete: DeleteRow. UpdateBatch: AcceptChanges. CancelBatch: RejectChanges.
//   - Save: RowsetWriter (ado/xml/RowsetWriter.h).
//
// Row states and what each operation does to them (ADO's batch mode):
//   Unchanged --SetValue--> Modified (the original record is kept; the column is marked
//   assigned)          Inserted --SetValue--> Inserted
//   Unchanged/Modified --DeleteRow--> Deleted (saved in rs:delete with original values)
//   Inserted --DeleteRow--> Discarded (gone: never visible, never saved)
//   AcceptChanges: Modified/Inserted -> Unchanged, Deleted -> Discarded.
//   RejectChanges: Modified/Deleted -> Unchanged with the original values, Inserted ->
//   Discarded.
// ADO saves existing rows (plain or rs:update) in row order, then one rs:insert group, then
// one rs:delete group; RowsetWriter follows that from these states.
//
// Row ids are stable for the life of the rowset (see CellTypes.h). Not thread-safe: one
// recordset, one thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ado/model/AdoResult.h"
#include "ado/model/CellTypes.h"
#include "ado/model/FieldDef.h"
#include "ado/model/RowStore.h"
#include "ado/model/RowsetInfo.h"
#include "com/Variant.h"

enum class RowStatus : uint8_t {
    Unchanged = 0,
    Modified = 1,
    Inserted = 2,
    Deleted = 3,
    Discarded = 4,
};

class Rowset {
  public:
    Rowset();
    ~Rowset();
    Rowset(const Rowset&) = delete;
    Rowset& operator=(const Rowset&) = delete;
    // Moving keeps row ids; child rowsets are shared, so their addresses stay too.
    Rowset(Rowset&&) noexcept;
    Rowset& operator=(Rowset&&) noexcept;

    // ---- Columns ----------------------------------------------------------------------
    size_t FieldCount() const { return fields_.size(); }
    const FieldDef& Field(size_t ordinal) const { return fields_[ordinal]; }
    const std::vector<FieldDef>& Fields() const { return fields_; }
    // For Precision / NumericScale / attribute changes before the first row exists.
    FieldDef& MutableField(size_t ordinal) { return fields_[ordinal]; }
    // The ordinal of the field with this name, compared without regard to ASCII case (as
    // Fields.Item); nullopt when there is none.
    std::optional<size_t> FindField(std::string_view name) const;

    // Fields.Append on a rowset with no rows: FieldRules' checks (3001 and the others), then
    // 3367 (AdoError::ObjectInCollection) when the name is already present (any case), and
    // AdoError::IllegalOperation once rows exist.
    AdoResult AppendField(std::string_view name, DataTypeEnum type, LONG definedSize,
                          LONG attributes);
    // Adds an already complete definition (the reader's path); only while there are no rows.
    void AddField(FieldDef def);

    RowsetInfo& Info() { return info_; }
    const RowsetInfo& Info() const { return info_; }
    // Sets rs:updatable on this rowset and every child rowset (the recordset does this from
    // its lock type before saving).
    void SetUpdatable(bool updatable);

    // ---- Rows -------------------------------------------------------------------------
    // Rows not deleted or discarded, in recordset order.
    size_t VisibleCount() const;
    RowId VisibleRow(size_t index) const;
    // The index of a visible row; nullopt for a deleted, discarded or unknown row.
    std::optional<size_t> VisibleIndex(RowId row) const;

    // Every row ever stored, discarded ones included (ids run 0 .. StoredCount()-1).
    size_t StoredCount() const { return current_.RowCount(); }
    RowStatus Status(RowId row) const { return static_cast<RowStatus>(current_.Status(row)); }
    bool HasPendingChanges() const;

    // AddNew: a new Inserted row at the end, every cell null (adVariant cells Empty).
    RowId AddRow();
    // Delete on a visible row (see the state table above); AdoError::NoCurrentRecord for a
    // row that is already deleted or discarded.
    AdoResult DeleteRow(RowId row);
    // UpdateBatch / CancelBatch over every row, or over one row (adAffectCurrent).
    void AcceptChanges();
    void RejectChanges();
    void AcceptRow(RowId row);
    void RejectRow(RowId row);

    // ---- Values as automation values ------------------------------------------------
    // The current value: VT_NULL for null; integers, floats, currency, Boolean and decimal in
    // their own variant types (adNumeric/adVarNumeric as VT_DECIMAL, adUnsignedTinyInt as
    // VT_UI1 ...), every date and time type as VT_DATE, strings as VT_BSTR (fixed-length ones
    // with their padding), adGUID as its braced text, binary as lower-case hex text (this
    // runtime has no byte arrays), adVariant as held. Works on deleted rows too (the caller
    // refuses those with 3021 where ADO does). E_OUTOFMEMORY is the only failure.
    AdoResult GetValue(RowId row, size_t column, VARIANT* out) const;
    // The value before the pending change (Field.OriginalValue): the kept original of a
    // Modified or Deleted row, else the current value.
    AdoResult GetOriginalValue(RowId row, size_t column, VARIANT* out) const;
    // Whether `value` can be stored in the column, without storing it:
    //  - a value that converts (VariantChangeType rules) but does not fit (overflow, a string
    //    longer than the defined size, a GUID that does not parse), or Null into a column
    //    that may not be null: AdoError::MultipleStepErrors;
    //  - a value whose type cannot become the column's type (an object, an array, a string
    //    or byte value into adVariant): AdoError::UnsupportedConversion.
    AdoResult CheckValue(size_t column, const VARIANT& value) const;
    // CheckValue, then stores the value (VT_EMPTY stores null, or Empty in adVariant) and
    // moves the row's state as the table above says. The row is untouched on failure.
    AdoResult SetValue(RowId row, size_t column, const VARIANT& value);
    // SetValue with a value already converted and checked: the cell of `sourceRow` in a
    // rowset with the same columns (an edit buffer). AdoError::NoCurrentRecord for a hidden
    // row, with nothing stored.
    AdoResult CopyValue(RowId row, size_t column, const Rowset& source, RowId sourceRow);
    // Field.ActualSize: bytes for binary and ANSI text, characters for Unicode text, the
    // storage size for fixed types, 0 for null.
    LONG ActualSize(RowId row, size_t column) const;
    bool IsNull(RowId row, size_t column) const { return current_.IsNull(row, column); }

    // ---- Native access for persistence ----------------------------------------------
    const RowStore& Current() const { return current_; }
    RowStore& Current() { return current_; }
    // The kept original record of a Modified row or a Deleted row that was modified, in
    // Originals(); nullopt when the row has none (its current record is its original).
    std::optional<RowId> OriginalOf(RowId row) const;
    const RowStore& Originals() const { return originals_; }
    // Whether a Modified row's column was assigned during its edit (written in rs:update).
    bool IsAssigned(RowId row, size_t column) const;

    // The reader's path: a row in a given state (Unchanged, Inserted or Deleted) at the end,
    // every cell null (adVariant cells Empty); fill it through Current(). For a pending
    // update, fill the original values, call KeepOriginal (the row becomes Modified with those
    // as its original), then store the new values and MarkAssigned each written column.
    RowId AppendStoredRow(RowStatus status);
    // Moves every row of `from` (the same fields, its rows Unchanged and pending nothing) to
    // the end, each then in `status` as AppendStoredRow would give it; `from` keeps no row.
    // Returns the first.
    RowId AppendStoredRows(Rowset& from, RowStatus status);
    void KeepOriginal(RowId row);
    void MarkAssigned(RowId row, size_t column);

    // Chapter cells: the child rows a parent row's chapter column lists, in order.
    std::span<const RowId> ChapterRows(RowId row, size_t column) const;
    void AppendChapterRow(RowId row, size_t column, RowId childRow);

    // Bytes held by rows, originals, text and chapter lists (children included).
    size_t MemoryBytes() const;

    // Row flag bits in RowStore::Flags: the row was written with rs:duplicate='true' (a child
    // row repeated under a later parent).
    static constexpr uint8_t kDuplicateRow = 0x1;

  private:
    // Writes a cell of a visible row, keeping the original of an unchanged row first and
    // marking the column assigned in a modified one.
    template <class Write>
    void Assign(RowId row, size_t column, Write&& write);
    std::vector<DataTypeEnum> ColumnTypes() const;
    void EnsureLayout();
    void SetStatus(RowId row, RowStatus status);
    RowId NewRecord(RowStatus status);
    void InvalidateVisible();
    void BuildVisible() const;

    std::vector<FieldDef> fields_;
    RowsetInfo info_;
    RowStore current_;
    RowStore originals_;
    bool laidOut_ = false;
    // Row id -> original record (Modified rows, and Deleted rows that were modified), and per
    // original record the assigned columns, one bit each.
    std::unordered_map<RowId, RowId> originalOf_;
    std::vector<uint64_t> assigned_;
    size_t assignedWords_ = 0;
    size_t pendingCount_ = 0;
    size_t hiddenCount_ = 0;
    mutable std::vector<RowId> visible_;
    mutable bool visibleValid_ = false;
    std::vector<std::vector<RowId>> chapters_;
};
