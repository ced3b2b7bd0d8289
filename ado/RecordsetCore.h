#pragma once
// What one recordset is, shared by the recordset object and the Fields and Field objects it
// hands out (they hold the core, not the recordset object, so no reference cycle forms):
// open or closed, its rowset, the lock and cursor properties, and the cursor.
//
// Recordsets here never have a connection. Whatever their lock type, changes stay pending in
// the rowset until UpdateBatch, so Save writes them as rs:insert / rs:update / rs:delete the
// way ADO saves a fabricated or batch-optimistic recordset. Only adLockReadOnly refuses
// changes. The cursor is always ADO's client cursor: after Open, CursorType reads
// adOpenStatic and CursorLocation adUseClient, whatever was asked.
//
// Every member returns an AdoResult with ADO's status and description; the COM objects
// report it. 3704 for a member that needs an open recordset while it is closed.

#include <cstdint>
#include <memory>
#include <string>

#include "ado/AdoErrors.h"
#include "ado/RecordCursor.h"
#include "ado/Recordset.h"
#include "ado/model/AdoResult.h"
#include "ado/model/Rowset.h"

// An AdoResult as a COM member's result: S_OK, or the status with ADO's description set as
// the thread's error object.
inline HRESULT ToHResult(const AdoResult& result) {
    return result ? S_OK : ReportAdoFailure(result.Code, result.Description);
}

class RecordsetCore {
  public:
    RecordsetCore();
    ~RecordsetCore();
    RecordsetCore(const RecordsetCore&) = delete;
    RecordsetCore& operator=(const RecordsetCore&) = delete;

    bool IsOpen() const { return open_; }
    // 3704 when closed.
    AdoResult RequireOpen() const;

    // Source: a file name, or omitted / empty after Fields.Append. ActiveConnection: omitted,
    // empty or "Provider=MSPersist". Options: 0, adCmdFile, adCmdUnspecified. Failures: 3705
    // when open; 3001 for a bad argument; 3709 for a connection, or for no source and no
    // fields; the reader's errors for the file (the recordset stays closed, appended fields
    // kept).
    AdoResult Open(const VARIANT& source, const VARIANT& connection, CursorTypeEnum cursorType,
                   LockTypeEnum lockType, LONG options);
    // Opens over rows handed in (a chapter's child rows): read-only, and Close forgets the
    // fields, as for a file. 3705 when open.
    AdoResult OpenRows(std::unique_ptr<Rowset> rowset);
    // Opens over a copy of `from`'s fields, rows and pending changes, with its lock type (a
    // change begun but not updated stays out). The copy shares nothing either changes. 3705
    // when open, 3704 when `from` is closed.
    AdoResult OpenCopyOf(const RecordsetCore& from);
    // Drops the rows and any pending change. Appended fields stay, so the recordset can be
    // opened again; a recordset read from a file forgets its fields.
    AdoResult Close();
    // Destination: a file name, or omitted for the file last opened or saved (3001 when there
    // is none). adPersistXML only: adPersistADTG gives 3251 (this library writes no binary
    // format), other values 3001. The pending edit is updated first; the file is replaced
    // atomically; the first row is then current.
    AdoResult Save(const VARIANT& destination, PersistFormatEnum format);

    AdoResult RecordCount(LONG* count) const;
    AdoResult Supports(LONG options, bool* supported) const;

    LockTypeEnum LockType() const { return lockType_; }
    CursorTypeEnum CursorType() const { return cursorType_; }
    CursorLocationEnum CursorLocation() const { return location_; }
    // 3705 when open, 3001 for a value outside the enumeration.
    AdoResult SetLockType(LockTypeEnum lockType);
    AdoResult SetCursorType(CursorTypeEnum cursorType);
    AdoResult SetCursorLocation(CursorLocationEnum location);

    // The cursor of the open recordset (use after RequireOpen).
    RecordCursor& Cursor() { return cursor_; }
    const RecordCursor& Cursor() const { return cursor_; }

    // ---- Fields ----------------------------------------------------------------------
    // Changes whenever the fields a Field object may refer to go away (a file opened or
    // closed, Fields.Delete); Field objects of an older generation answer 3420.
    uint64_t Generation() const { return generation_; }
    AdoResult CheckGeneration(uint64_t generation) const;
    size_t FieldCount() const;
    const FieldDef& Field(size_t ordinal) const;
    // 3265 when there is no such field.
    AdoResult FindField(const VARIANT& index, size_t* ordinal) const;
    // Only while closed: 3705 when open; the model's checks (3001, 3367, ...). `fieldValue`
    // must be omitted or empty (3001).
    AdoResult AppendField(BSTR name, DataTypeEnum type, LONG definedSize, LONG attributes,
                          const VARIANT& fieldValue);
    AdoResult DeleteField(const VARIANT& index);
    // Precision and NumericScale of an appended field, while closed (3705 when open).
    AdoResult SetPrecision(size_t ordinal, BYTE precision);
    AdoResult SetNumericScale(size_t ordinal, BYTE scale);

  private:
    // A rowset with the same fields and no rows.
    std::unique_ptr<Rowset> EmptyCopy(size_t skipOrdinal = SIZE_MAX) const;

    bool open_ = false;
    // Null until fields are appended or a file is opened.
    std::unique_ptr<Rowset> rowset_;
    // The file the rowset came from or was last saved to, for Save without a destination.
    std::string file_;
    bool fromFile_ = false;
    LockTypeEnum lockType_ = adLockReadOnly;
    CursorTypeEnum cursorType_ = adOpenForwardOnly;
    CursorLocationEnum location_ = adUseServer;
    RecordCursor cursor_;
    uint64_t generation_ = 0;
};
