/*
 * Keeps the state behind one recordset and carries out its open, copy, close and save steps.
 * Fields are appended while closed into a rowset made on the first append. Open then either
 * attaches the cursor over those fields (empty source) or replaces the rowset with one
 * RowsetReader loaded from a file. Close detaches the cursor and either drops a file's rowset or
 * keeps the appended definitions through EmptyCopy, so the same recordset can be opened again.
 * generation_ moves whenever definitions a Field object could refer to are replaced. Save commits
 * the cursor's pending edit before RowsetWriter writes the file.
 */
#include "ado/RecordsetCore.h"

#include <string_view>

#include "ado/OmittedArgument.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "base/AsciiCase.h"
#include "base/Text.h"
#include "com/Bstr.h"
#include "com/OleVariant.h"

namespace {

// Copies one stored row of `from` to the end of `to`, in its state: an Unchanged, Inserted or
// Deleted row as it stands, a Modified one with its original and assigned columns, and a
// deleted row that was modified with its original as its values (what ADO saves of it).
void CopyStoredRow(const Rowset& from, RowId row, Rowset& to) {
    // The original row, when there is one, is looked up in from.Originals() under its own id, not
    // under `row`.
    const RowStatus status = from.Status(row);
    const std::optional<RowId> original = from.OriginalOf(row);
    RowId copy = 0;
    // The copy is first stored Unchanged holding the original values, and KeepOriginal is called
    // while those are its contents; only then are the current values copied over and each assigned
    // column marked. A Modified row without an original skips this branch.
    if (status == RowStatus::Modified && original) {
        copy = to.AppendStoredRow(RowStatus::Unchanged);
        to.Current().CopyRecord(copy, from.Originals(), *original);
        to.KeepOriginal(copy);
        to.Current().CopyRecord(copy, from.Current(), row);
        for (size_t c = 0; c < from.FieldCount(); ++c) {
            if (from.IsAssigned(row, c)) {
                to.MarkAssigned(copy, c);
            }
        }
    } else if (status == RowStatus::Deleted) {
        // A deleted row keeps its status; its values come from the original when it has one, else
        // from its current record.
        copy = to.AppendStoredRow(RowStatus::Deleted);
        if (original) {
            to.Current().CopyRecord(copy, from.Originals(), *original);
        } else {
            to.Current().CopyRecord(copy, from.Current(), row);
        }
    } else {
        // Inserted stays Inserted; anything else reaching here, Unchanged or a Modified row with
        // no original, is stored Unchanged.
        copy = to.AppendStoredRow(status == RowStatus::Inserted ? RowStatus::Inserted
                                                                : RowStatus::Unchanged);
        to.Current().CopyRecord(copy, from.Current(), row);
    }
    // Row flags are carried over whichever branch ran.
    to.Current().SetFlags(copy, from.Current().Flags(row));
    // A chapter cell is set null and its child rows are appended one by one, with the ids
    // ChapterRows returns.
    for (size_t c = 0; c < from.FieldCount(); ++c) {
        if (from.Field(c).Type != adChapter) {
            continue;
        }
        to.Current().SetNull(copy, c);
        for (RowId child : from.ChapterRows(row, c)) {
            to.AppendChapterRow(copy, c, child);
        }
    }
}

std::unique_ptr<Rowset> CopyRowset(const Rowset& from) {
    auto copy = std::make_unique<Rowset>();
    // Definitions and Info are copied before any row; stored rows follow in order, Discarded ones
    // skipped.
    for (const FieldDef& def : from.Fields()) {
        copy->AddField(def);
    }
    copy->Info() = from.Info();
    for (RowId row = 0; row < from.StoredCount(); ++row) {
        if (from.Status(row) != RowStatus::Discarded) {
            CopyStoredRow(from, row, *copy);
        }
    }
    return copy;
}

// Strips leading spaces and tabs and trailing spaces, tabs and semicolons in any mix: "
// Provider=MSPersist ; " becomes "Provider=MSPersist".
std::u16string_view Trimmed(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u';')) {
        s.remove_suffix(1);
    }
    return s;
}

// The persistence provider is the one connection a file-backed recordset can name.
bool IsPersistenceProvider(const VARIANT& v) {
    // Only a string can name the provider.
    if (v.vt != VT_BSTR) {
        return false;
    }
    // ASCII case is ignored, so "provider=mspersist.1;" matches, but a space around '=' does not.
    std::u16string_view text = Trimmed(BstrView(v.bstrVal));
    return EqualsIgnoringAsciiCase(text, u"Provider=MSPersist") ||
           EqualsIgnoringAsciiCase(text, u"Provider=MSPersist.1");
}

// ADO numbers these enumerations contiguously (adOpenForwardOnly 0 to adOpenStatic 3), so one
// range test suffices; the unspecified value -1 falls outside, so callers that accept it handle it
// first.
bool ValidCursorType(LONG v) {
    return v >= adOpenForwardOnly && v <= adOpenStatic;
}
bool ValidLockType(LONG v) {
    return v >= adLockReadOnly && v <= adLockBatchOptimistic;
}
bool ValidLocation(LONG v) {
    return v >= adUseNone && v <= adUseClient;
}

// A file name from a Source or Destination argument: "" for none, nullopt for a value that
// is not a name at all.
std::optional<std::string> FileNameOf(const VARIANT& arg) {
    OleVariant v;
    // VariantCopyInd follows a by-reference argument, so a variable passed ByRef from a script
    // reads as its value.
    VariantCopyInd(v.Ptr(), &arg);
    if (NamesNothing(v.Raw())) {
        return std::string();
    }
    if (v.Type() != VT_BSTR) {
        return std::nullopt;
    }
    // The name becomes the program's 8-bit text, the form RowsetReader and RowsetWriter take.
    return Utf16ToAnsi(BstrView(v.Raw().bstrVal));
}

// Supports is true only when every requested bit lies in the mask: read-only, adMovePrevious |
// adBookmark gives true and adAddNew false.
constexpr LONG kAlwaysSupported = adHoldRecords | adMovePrevious | adBookmark | adApproxPosition;
constexpr LONG kSupportedWhenUpdatable = adAddNew | adDelete | adUpdate | adUpdateBatch;

}  // namespace

RecordsetCore::RecordsetCore() = default;
RecordsetCore::~RecordsetCore() = default;

AdoResult RecordsetCore::RequireOpen() const {
    return open_ ? AdoResult::Success() : AdoResult::Failure(AdoError::ObjectClosed);
}

// Checks run in a fixed order (already open, argument values, connection, source), so nothing
// changes until every check and the file read have passed.
AdoResult RecordsetCore::Open(const VARIANT& source, const VARIANT& connection,
                              CursorTypeEnum cursorType, LockTypeEnum lockType, LONG options) {
    if (open_) {
        return AdoResult::Failure(AdoError::ObjectOpen);
    }
    // Unspecified values skip the range test: the lock type then stays as set beforehand, and the
    // cursor type is fixed below anyway.
    if ((cursorType != adOpenUnspecified && !ValidCursorType(cursorType)) ||
        (lockType != adLockUnspecified && !ValidLockType(lockType)) ||
        (options != 0 && options != adCmdFile && options != adCmdUnspecified)) {
        return AdoResult::Failure(AdoError::InvalidArgument,
                                  "unknown cursor type, lock type or option");
    }
    OleVariant link;
    VariantCopyInd(link.Ptr(), &connection);
    if (!NamesNothing(link.Raw()) && !IsPersistenceProvider(link.Raw())) {
        return AdoResult::Failure(AdoError::InvalidConnection,
                                  "recordsets here open files or appended fields only");
    }
    std::optional<std::string> file = FileNameOf(source);
    if (!file) {
        return AdoResult::Failure(AdoError::InvalidArgument, "the source is not a file name");
    }
    // No file: the recordset opens over the fields appended while closed, and needs at least one.
    if (file->empty()) {
        if (!rowset_ || rowset_->FieldCount() == 0) {
            return AdoResult::Failure(AdoError::InvalidConnection, "no fields were appended");
        }
    } else {
        // Reading into a fresh rowset means a failed read leaves rowset_ and any appended fields
        // as they were.
        auto loaded = std::make_unique<Rowset>();
        if (AdoResult r = RowsetReader::LoadFile(*file, *loaded); !r) {
            return r;
        }
        // The file's rowset replaces appended fields; fromFile_ makes Close discard it, and the
        // generation bump retires Field objects of the old definitions.
        rowset_ = std::move(loaded);
        fromFile_ = true;
        file_ = *file;
        ++generation_;
    }
    if (lockType != adLockUnspecified) {
        lockType_ = lockType;
    }
    cursorType_ = adOpenStatic;
    location_ = adUseClient;
    open_ = true;
    // The cursor allows changes unless the lock type is adLockReadOnly.
    cursor_.Attach(rowset_.get(), lockType_ != adLockReadOnly);
    return AdoResult::Success();
}

AdoResult RecordsetCore::OpenRows(std::unique_ptr<Rowset> rowset) {
    if (open_) {
        return AdoResult::Failure(AdoError::ObjectOpen);
    }
    // Handed-in rows open read-only whatever LockType was set, and with no file, so Save then
    // needs a destination.
    rowset_ = std::move(rowset);
    fromFile_ = true;
    file_.clear();
    ++generation_;
    lockType_ = adLockReadOnly;
    cursorType_ = adOpenStatic;
    location_ = adUseClient;
    open_ = true;
    cursor_.Attach(rowset_.get(), false);
    return AdoResult::Success();
}

AdoResult RecordsetCore::OpenCopyOf(const RecordsetCore& from) {
    if (open_) {
        return AdoResult::Failure(AdoError::ObjectOpen);
    }
    if (AdoResult r = from.RequireOpen(); !r) {
        return r;
    }
    if (AdoResult r = OpenRows(CopyRowset(*from.rowset_)); !r) {
        return r;
    }
    // The copy takes from's lock type in place of the adLockReadOnly OpenRows set.
    lockType_ = from.lockType_;
    return AdoResult::Success();
}

AdoResult RecordsetCore::Close() {
    if (AdoResult r = RequireOpen(); !r) {
        return r;
    }
    // The cursor is detached first, while the rowset it was attached to still exists.
    cursor_.Detach();
    open_ = false;
    // A file's rowset goes with its fields and the generation moves on; appended fields survive as
    // a row-less copy with the generation unchanged, so their Field objects keep working.
    if (fromFile_) {
        rowset_.reset();
        fromFile_ = false;
        ++generation_;
    } else {
        rowset_ = EmptyCopy();
    }
    // ADO keeps the lock type asked for, and its cursor settles back to the defaults.
    cursorType_ = adOpenForwardOnly;
    location_ = adUseServer;
    return AdoResult::Success();
}

AdoResult RecordsetCore::Save(const VARIANT& destination, PersistFormatEnum format) {
    if (AdoResult r = RequireOpen(); !r) {
        return r;
    }
    // ADTG is turned down before the general format check, with its own status (3251).
    if (format == adPersistADTG) {
        return AdoResult::Failure(
            AdoError::FeatureNotAvailable,
            "the binary (ADTG) format is not supported; save as adPersistXML");
    }
    if (format != adPersistXML) {
        return AdoResult::Failure(AdoError::InvalidArgument, "unknown persist format");
    }
    std::optional<std::string> file = FileNameOf(destination);
    if (!file) {
        return AdoResult::Failure(AdoError::InvalidArgument, "the destination is not a file name");
    }
    // With no destination the file last opened or saved is used.
    if (file->empty()) {
        if (file_.empty()) {
            return AdoResult::Failure(AdoError::InvalidArgument, "no destination was given");
        }
        *file = file_;
    }
    // A pending edit is committed before writing; if that fails nothing is written.
    if (AdoResult r = cursor_.CommitPending(); !r) {
        return r;
    }
    // Updatable when the lock type allows changes or changes are pending: a read-only recordset
    // with nothing pending is written as not updatable.
    rowset_->SetUpdatable(lockType_ != adLockReadOnly || rowset_->HasPendingChanges());
    if (AdoResult r = RowsetWriter::SaveFile(*rowset_, *file); !r) {
        return r;
    }
    // file_ moves only after a successful write, so a failed save keeps the previous default
    // destination.
    file_ = *file;
    cursor_.AfterSave();
    return AdoResult::Success();
}

AdoResult RecordsetCore::RecordCount(LONG* count) const {
    if (AdoResult r = RequireOpen(); !r) {
        return r;
    }
    *count = cursor_.RecordCount();
    return AdoResult::Success();
}

AdoResult RecordsetCore::Supports(LONG options, bool* supported) const {
    if (AdoResult r = RequireOpen(); !r) {
        return r;
    }
    LONG mask = kAlwaysSupported;
    if (lockType_ != adLockReadOnly) {
        mask |= kSupportedWhenUpdatable;
    }
    *supported = (options & ~mask) == 0;
    return AdoResult::Success();
}

AdoResult RecordsetCore::SetLockType(LockTypeEnum lockType) {
    if (open_) {
        return AdoResult::Failure(AdoError::ObjectOpen);
    }
    // Unspecified stands for adLockReadOnly here, unlike Open, where it leaves the lock type as it
    // was.
    if (lockType == adLockUnspecified) {
        lockType = adLockReadOnly;
    }
    if (!ValidLockType(lockType)) {
        return AdoResult::Failure(AdoError::InvalidArgument);
    }
    lockType_ = lockType;
    return AdoResult::Success();
}

AdoResult RecordsetCore::SetCursorType(CursorTypeEnum cursorType) {
    if (open_) {
        return AdoResult::Failure(AdoError::ObjectOpen);
    }
    // Unspecified stands for adOpenForwardOnly, the value Close restores.
    if (cursorType == adOpenUnspecified) {
        cursorType = adOpenForwardOnly;
    }
    if (!ValidCursorType(cursorType)) {
        return AdoResult::Failure(AdoError::InvalidArgument);
    }
    cursorType_ = cursorType;
    return AdoResult::Success();
}

AdoResult RecordsetCore::SetCursorLocation(CursorLocationEnum location) {
    if (open_) {
        return AdoResult::Failure(AdoError::ObjectOpen);
    }
    // Any value from adUseNone to adUseClient is stored, though Open replaces it with adUseClient.
    if (!ValidLocation(location)) {
        return AdoResult::Failure(AdoError::InvalidArgument);
    }
    location_ = location;
    return AdoResult::Success();
}

AdoResult RecordsetCore::CheckGeneration(uint64_t generation) const {
    return generation == generation_ ? AdoResult::Success()
                                     : AdoResult::Failure(AdoError::ObjectNotValid);
}

size_t RecordsetCore::FieldCount() const {
    return rowset_ ? rowset_->FieldCount() : 0;
}

const FieldDef& RecordsetCore::Field(size_t ordinal) const {
    return rowset_->Field(ordinal);
}

AdoResult RecordsetCore::FindField(const VARIANT& index, size_t* ordinal) const {
    // With no rowset every lookup fails with 3265.
    if (!rowset_) {
        return AdoResult::Failure(AdoError::ItemNotFound);
    }
    return RecordCursor::FindField(*rowset_, index, ordinal);
}

AdoResult RecordsetCore::AppendField(BSTR name, DataTypeEnum type, LONG definedSize,
                                     LONG attributes, const VARIANT& fieldValue) {
    if (open_) {
        return AdoResult::Failure(AdoError::ObjectOpen);
    }
    // The value must be absent (VT_EMPTY) or the omitted marker (VT_ERROR carrying
    // DISP_E_PARAMNOTFOUND).
    if (!(fieldValue.vt == VT_EMPTY ||
          (fieldValue.vt == VT_ERROR && fieldValue.scode == DISP_E_PARAMNOTFOUND))) {
        return AdoResult::Failure(AdoError::InvalidArgument,
                                  "a field value belongs to Record objects, not to recordsets");
    }
    if (!rowset_) {
        rowset_ = std::make_unique<Rowset>();
    }
    // The name goes to the model as UTF-8, while file names use 8-bit text.
    return rowset_->AppendField(Utf16ToUtf8(BstrView(name)), type, definedSize, attributes);
}

AdoResult RecordsetCore::DeleteField(const VARIANT& index) {
    if (open_) {
        return AdoResult::Failure(AdoError::ObjectOpen);
    }
    size_t ordinal = 0;
    if (AdoResult r = FindField(index, &ordinal); !r) {
        return r;
    }
    // While closed the rowset holds no rows, so rebuilding it without the field loses only that
    // definition; ordinals above it shift down, hence the generation bump.
    rowset_ = EmptyCopy(ordinal);
    ++generation_;
    return AdoResult::Success();
}

AdoResult RecordsetCore::SetPrecision(size_t ordinal, BYTE precision) {
    if (open_) {
        return AdoResult::Failure(AdoError::ObjectOpen);
    }
    // The ordinal must name a field of an existing rowset.
    rowset_->MutableField(ordinal).Precision = precision;
    return AdoResult::Success();
}

AdoResult RecordsetCore::SetNumericScale(size_t ordinal, BYTE scale) {
    if (open_) {
        return AdoResult::Failure(AdoError::ObjectOpen);
    }
    rowset_->MutableField(ordinal).NumericScale = scale;
    return AdoResult::Success();
}

// The default SIZE_MAX matches no ordinal, so every field is kept; with no rowset the result has
// no fields.
std::unique_ptr<Rowset> RecordsetCore::EmptyCopy(size_t skipOrdinal) const {
    auto copy = std::make_unique<Rowset>();
    if (rowset_) {
        for (size_t i = 0; i < rowset_->FieldCount(); ++i) {
            if (i != skipOrdinal) {
                copy->AddField(rowset_->Field(i));
            }
        }
        copy->Info() = rowset_->Info();
    }
    return copy;
}
