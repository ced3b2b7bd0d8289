/*
 * Keeps a recordset's column definitions and its rows in two RowStores, one for current values and
 * one for kept originals, and tracks each row's batch state. SetStatus is the only place that
 * moves the pending and hidden counters and keeps the cached list of visible row ids in step.
 * Edits go through Assign, which copies an unchanged row into originals_ once, before the first
 * write, and then sets the written column's bit in a bit array indexed by original record. The
 * store layout is fixed by EnsureLayout when the first row is added, so every column must exist
 * before then.
 */
#include "ado/model/Rowset.h"

#include <algorithm>

#include "ado/model/CellCodec.h"
#include "ado/model/FieldRules.h"
#include "base/AsciiCase.h"

namespace {

// States that AcceptChanges or RejectChanges still have to act on; pendingCount_ counts rows in
// them.
bool IsPending(RowStatus s) {
    return s == RowStatus::Modified || s == RowStatus::Inserted || s == RowStatus::Deleted;
}

// States left out of the visible sequence; hiddenCount_ counts rows in them.
bool IsHidden(RowStatus s) {
    return s == RowStatus::Deleted || s == RowStatus::Discarded;
}

}  // namespace

Rowset::Rowset() = default;
Rowset::~Rowset() = default;
Rowset::Rowset(Rowset&&) noexcept = default;
Rowset& Rowset::operator=(Rowset&&) noexcept = default;

std::optional<size_t> Rowset::FindField(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i) {
        // A linear scan that returns the first match, so ordinal order decides between names that
        // differ only in case.
        if (EqualsIgnoringAsciiCase(fields_[i].Name, name)) {
            return i;
        }
    }
    return std::nullopt;
}

AdoResult Rowset::AppendField(std::string_view name, DataTypeEnum type, LONG definedSize,
                              LONG attributes) {
    // EnsureLayout builds the RowStore columns from ColumnTypes when the first row arrives, after
    // which the column set is fixed.
    if (laidOut_) {
        return AdoResult::Failure(AdoError::IllegalOperation,
                                  "fields cannot be appended once the rowset holds rows");
    }
    FieldDef def;
    AdoResult r = FieldRules::MakeAppended(name, type, definedSize, attributes, def);
    if (!r.Ok()) {
        return r;
    }
    // This runs after FieldRules, so a name that breaks the rules and also repeats reports the
    // rules error.
    if (FindField(name)) {
        return AdoResult::Failure(AdoError::ObjectInCollection,
                                  "a field named '" + std::string(name) + "' already exists");
    }
    fields_.push_back(std::move(def));
    return AdoResult::Success();
}

void Rowset::AddField(FieldDef def) {
    // Unlike AppendField, this checks neither for duplicates nor for existing rows.
    fields_.push_back(std::move(def));
}

void Rowset::SetUpdatable(bool updatable) {
    info_.Updatable = updatable;
    for (FieldDef& field : fields_) {
        if (field.Child) {
            // Recurses through the child rowsets of chapter fields, so the whole hierarchy gets
            // the same flag.
            field.Child->SetUpdatable(updatable);
        }
    }
}

std::vector<DataTypeEnum> Rowset::ColumnTypes() const {
    std::vector<DataTypeEnum> types;
    types.reserve(fields_.size());
    for (const FieldDef& field : fields_) {
        types.push_back(field.Type);
    }
    return types;
}

void Rowset::EnsureLayout() {
    if (laidOut_) {
        return;
    }
    const std::vector<DataTypeEnum> types = ColumnTypes();
    // Both stores get the same column types, because records are copied between them whole.
    current_ = RowStore(types);
    originals_ = RowStore(types);
    // One assigned bit per column, rounded up to 64-bit words: 70 fields give (70+63)/64 = 2
    // words, and 64 fields give 1.
    assignedWords_ = (fields_.size() + 63) / 64;
    laidOut_ = true;
}

void Rowset::SetStatus(RowId row, RowStatus status) {
    const RowStatus old = Status(row);
    if (old == status) {
        return;
    }
    // Adding the new state's flag and subtracting the old one keeps the count exact: Unchanged to
    // Modified adds 1, Modified to Deleted nets 0, and Deleted to Discarded removes 1.
    pendingCount_ += IsPending(status);
    pendingCount_ -= IsPending(old);
    if (IsHidden(old) != IsHidden(status)) {
        if (IsHidden(status)) {
            ++hiddenCount_;
            if (visibleValid_) {
                // visible_ stays in ascending id order, because rows are only pushed at the end or
                // rebuilt in order, so a binary search finds the id to erase.
                auto it = std::lower_bound(visible_.begin(), visible_.end(), row);
                if (it != visible_.end() && *it == row) {
                    visible_.erase(it);
                }
            }
        } else {
            --hiddenCount_;
            // A row coming back would have to go mid-list, so the cache is dropped and rebuilt on
            // the next lookup.
            InvalidateVisible();
        }
    }
    // Written last, so the Status(row) read above still saw the old state.
    current_.SetStatus(row, static_cast<uint8_t>(status));
}

RowId Rowset::NewRecord(RowStatus status) {
    EnsureLayout();
    const RowId row = current_.Append();
    // Variant columns hold Empty rather than null in a new record.
    for (const uint32_t column : current_.VariantColumns()) {
        VariantCell empty{};
        empty.Vt = VT_EMPTY;
        current_.Put(row, column, empty);
    }
    // A new record starts Unchanged, so visible; SetStatus takes a hidden one out again.
    if (visibleValid_) {
        // Appending at the end keeps the cache in ascending id order.
        visible_.push_back(row);
    }
    if (status != RowStatus::Unchanged) {
        SetStatus(row, status);
    }
    return row;
}

void Rowset::InvalidateVisible() {
    visibleValid_ = false;
    visible_.clear();
    // Frees the buffer, which MemoryBytes counts by capacity.
    visible_.shrink_to_fit();
}

// Const because visible_ and visibleValid_ form a mutable cache.
void Rowset::BuildVisible() const {
    visible_.clear();
    visible_.reserve(StoredCount() - hiddenCount_);
    for (RowId row = 0; row < StoredCount(); ++row) {
        if (!IsHidden(Status(row))) {
            visible_.push_back(row);
        }
    }
    visibleValid_ = true;
}

size_t Rowset::VisibleCount() const {
    return StoredCount() - hiddenCount_;
}

RowId Rowset::VisibleRow(size_t index) const {
    // With nothing hidden every stored row is visible, so index 5 is row 5 and no cache is built.
    if (hiddenCount_ == 0) {
        return static_cast<RowId>(index);
    }
    if (!visibleValid_) {
        BuildVisible();
    }
    return visible_[index];
}

std::optional<size_t> Rowset::VisibleIndex(RowId row) const {
    // Hidden and unknown rows are turned away first, so a visible row is always in the cache: with
    // visible_ = {0, 2, 3}, row 3 gives index 2.
    if (row >= StoredCount() || IsHidden(Status(row))) {
        return std::nullopt;
    }
    if (hiddenCount_ == 0) {
        return row;
    }
    if (!visibleValid_) {
        BuildVisible();
    }
    auto it = std::lower_bound(visible_.begin(), visible_.end(), row);
    return static_cast<size_t>(it - visible_.begin());
}

bool Rowset::HasPendingChanges() const {
    if (pendingCount_ != 0) {
        return true;
    }
    for (const FieldDef& field : fields_) {
        if (field.Child && field.Child->HasPendingChanges()) {
            return true;
        }
    }
    return false;
}

RowId Rowset::AddRow() {
    return NewRecord(RowStatus::Inserted);
}

RowId Rowset::AppendStoredRow(RowStatus status) {
    return NewRecord(status);
}

RowId Rowset::AppendStoredRows(Rowset& from, RowStatus status) {
    EnsureLayout();
    // After the rows are added, `from` is replaced by an empty Rowset, its fields included.
    const RowId first = current_.AppendAll(from.current_);
    from = Rowset();
    // Unchanged rows change no counter, and with no valid cache there is nothing to extend.
    if (status == RowStatus::Unchanged && !visibleValid_) {
        return first;
    }
    for (RowId row = first; row < StoredCount(); ++row) {
        // Unchanged, so visible, as NewRecord leaves a row before its status is set.
        if (visibleValid_) {
            visible_.push_back(row);
        }
        // SetStatus moves the counters and takes a now hidden row back out of the cache it was
        // just pushed to.
        SetStatus(row, status);
    }
    return first;
}

AdoResult Rowset::DeleteRow(RowId row) {
    switch (Status(row)) {
        // An inserted row was never saved, so deleting it discards it outright rather than leaving
        // a Deleted row.
        case RowStatus::Inserted:
            SetStatus(row, RowStatus::Discarded);
            return AdoResult::Success();
        case RowStatus::Unchanged:
        case RowStatus::Modified:
            SetStatus(row, RowStatus::Deleted);
            return AdoResult::Success();
        default:
            return AdoResult::Failure(AdoError::NoCurrentRecord, "the row is already deleted");
    }
}

void Rowset::AcceptRow(RowId row) {
    switch (Status(row)) {
        case RowStatus::Modified:
        case RowStatus::Inserted:
            // Dropping the map entry makes the current record the original; the kept record stays
            // in originals_ until AcceptChanges rebuilds that store.
            originalOf_.erase(row);
            SetStatus(row, RowStatus::Unchanged);
            break;
        case RowStatus::Deleted:
            originalOf_.erase(row);
            SetStatus(row, RowStatus::Discarded);
            break;
        default:
            break;
    }
}

void Rowset::RejectRow(RowId row) {
    switch (Status(row)) {
        case RowStatus::Modified:
        case RowStatus::Deleted: {
            auto it = originalOf_.find(row);
            if (it != originalOf_.end()) {
                current_.CopyRecord(row, originals_, it->second);
                originalOf_.erase(it);
            }
            SetStatus(row, RowStatus::Unchanged);
            break;
        }
        case RowStatus::Inserted:
            SetStatus(row, RowStatus::Discarded);
            break;
        default:
            break;
    }
}

void Rowset::AcceptChanges() {
    // Stops as soon as pendingCount_ reaches zero, so trailing rows with nothing pending are not
    // visited.
    for (RowId row = 0; pendingCount_ != 0 && row < StoredCount(); ++row) {
        AcceptRow(row);
    }
    // Every kept original is obsolete now: free them.
    if (laidOut_) {
        // Only rebuilt once a layout exists; before the first row, originals_ holds nothing.
        originals_ = RowStore(ColumnTypes());
    }
    originalOf_.clear();
    // With no originals left, the assigned bits have nothing to index.
    assigned_.clear();
    assigned_.shrink_to_fit();
}

void Rowset::RejectChanges() {
    // Uses the same early stop; originals restored by RejectRow stay allocated in originals_.
    for (RowId row = 0; pendingCount_ != 0 && row < StoredCount(); ++row) {
        RejectRow(row);
    }
}

AdoResult Rowset::GetValue(RowId row, size_t column, VARIANT* out) const {
    return CellCodec::Read(fields_[column], current_, row, column, out);
}

std::optional<RowId> Rowset::OriginalOf(RowId row) const {
    auto it = originalOf_.find(row);
    if (it == originalOf_.end()) {
        return std::nullopt;
    }
    return it->second;
}

AdoResult Rowset::GetOriginalValue(RowId row, size_t column, VARIANT* out) const {
    if (auto original = OriginalOf(row)) {
        return CellCodec::Read(fields_[column], originals_, *original, column, out);
    }
    return GetValue(row, column, out);
}

AdoResult Rowset::CheckValue(size_t column, const VARIANT& value) const {
    CellCodec::Prepared prepared;
    // The prepared value is thrown away, and only the verdict is returned.
    return CellCodec::Prepare(fields_[column], value, prepared);
}

AdoResult Rowset::SetValue(RowId row, size_t column, const VARIANT& value) {
    if (IsHidden(Status(row))) {
        return AdoResult::Failure(AdoError::NoCurrentRecord, "the row has been deleted");
    }
    CellCodec::Prepared prepared;
    // Conversion comes before Assign, so a failure keeps no original and leaves the status as it
    // was.
    AdoResult r = CellCodec::Prepare(fields_[column], value, prepared);
    if (!r.Ok()) {
        return r;
    }
    Assign(row, column,
           [&] { CellCodec::Store(fields_[column], current_, row, column, prepared); });
    return AdoResult::Success();
}

AdoResult Rowset::CopyValue(RowId row, size_t column, const Rowset& source, RowId sourceRow) {
    if (IsHidden(Status(row))) {
        return AdoResult::Failure(AdoError::NoCurrentRecord, "the row has been deleted");
    }
    // No Prepare step, because the source cell is already in the column's stored form.
    Assign(row, column, [&] { current_.CopyCell(row, column, source.current_, sourceRow); });
    return AdoResult::Success();
}

template <class Write>
void Rowset::Assign(RowId row, size_t column, Write&& write) {
    // Only an Unchanged row gets an original, and only once; later edits of the same Modified row
    // reuse it. Inserted rows get none.
    if (Status(row) == RowStatus::Unchanged) {
        KeepOriginal(row);
    }
    write();
    // Checked after the write because KeepOriginal has just moved an Unchanged row to Modified;
    // Inserted rows stay Inserted and get no bits.
    if (Status(row) == RowStatus::Modified) {
        MarkAssigned(row, column);
    }
}

void Rowset::KeepOriginal(RowId row) {
    const RowId original = originals_.Append();
    originals_.CopyRecord(original, current_, row);
    originalOf_[row] = original;
    // Grows the bit array, zero-filled, to cover the words of the new original record.
    assigned_.resize((static_cast<size_t>(original) + 1) * assignedWords_, 0);
    SetStatus(row, RowStatus::Modified);
}

void Rowset::MarkAssigned(RowId row, size_t column) {
    auto original = OriginalOf(row);
    if (!original) {
        return;
    }
    // For example, original 3 with 2 words per record and column 70 sets word 3*2+1 = 7, bit 6.
    assigned_[*original * assignedWords_ + column / 64] |= uint64_t{1} << (column % 64);
}

bool Rowset::IsAssigned(RowId row, size_t column) const {
    auto original = OriginalOf(row);
    if (!original) {
        return false;
    }
    return (assigned_[*original * assignedWords_ + column / 64] >> (column % 64)) & 1;
}

LONG Rowset::ActualSize(RowId row, size_t column) const {
    return CellCodec::ActualSize(fields_[column], current_, row, column);
}

std::span<const RowId> Rowset::ChapterRows(RowId row, size_t column) const {
    // A null chapter cell means the parent has no child rows yet.
    if (current_.IsNull(row, column)) {
        return {};
    }
    return chapters_[current_.Get<ChapterRef>(row, column).Index];
}

void Rowset::AppendChapterRow(RowId row, size_t column, RowId childRow) {
    if (current_.IsNull(row, column)) {
        // The first child creates a new list whose index is the number of lists before
        // emplace_back adds it.
        current_.Put(row, column, ChapterRef{static_cast<uint32_t>(chapters_.size())});
        chapters_.emplace_back();
    }
    chapters_[current_.Get<ChapterRef>(row, column).Index].push_back(childRow);
}

size_t Rowset::MemoryBytes() const {
    // Counts capacities, not sizes, so buffers that were cleared but not shrunk still count.
    size_t bytes = current_.MemoryBytes() + originals_.MemoryBytes() +
                   visible_.capacity() * sizeof(RowId) + assigned_.capacity() * sizeof(uint64_t);
    for (const auto& chapter : chapters_) {
        bytes += sizeof(chapter) + chapter.capacity() * sizeof(RowId);
    }
    for (const FieldDef& field : fields_) {
        if (field.Child) {
            bytes += field.Child->MemoryBytes();
        }
    }
    return bytes;
}
