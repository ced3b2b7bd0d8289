#pragma once
// The ADO-compatible recordset interfaces: _Recordset, Fields and Field, with ADO's
// identifiers, enumerations and member shapes. Every member returns an HRESULT; failures
// carry ADO's description as the thread's error object (com/ErrorInfo.h).
//
// The class behind them (CLSID_Recordset, "ADODB.Recordset") comes with this library and is
// registered with the activation runtime when the library loads (ado/RecordsetClass.cpp);
// create one with CoRecordset::Create or CoCreateInstance. These recordsets never have a
// connection: whatever the lock type, changes stay pending until UpdateBatch, and Save writes
// them as ADO saves a fabricated recordset (rs:insert, rs:update, rs:delete). Only
// adLockReadOnly refuses changes. The cursor is ADO's client cursor (adOpenStatic,
// adUseClient once open). Save writes adPersistXML only.

#include "ado/model/DataTypes.h"
#include "com/Unknown.h"
#include "com/Variant.h"

enum ObjectStateEnum : LONG {
    adStateClosed = 0,
    adStateOpen = 1,
    adStateConnecting = 2,
    adStateExecuting = 4,
    adStateFetching = 8,
};

enum CursorTypeEnum : LONG {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};

enum LockTypeEnum : LONG {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};

enum CursorLocationEnum : LONG {
    adUseNone = 1,
    adUseServer = 2,
    adUseClient = 3,
};

enum PersistFormatEnum : LONG {
    adPersistADTG = 0,
    adPersistXML = 1,
};

enum CommandTypeEnum : LONG {
    adCmdUnspecified = -1,
    adCmdText = 1,
    adCmdTable = 2,
    adCmdStoredProc = 4,
    adCmdUnknown = 8,
    adCmdFile = 256,
    adCmdTableDirect = 512,
};

enum CursorOptionEnum : LONG {
    adHoldRecords = 0x100,
    adMovePrevious = 0x200,
    adBookmark = 0x2000,
    adApproxPosition = 0x4000,
    adUpdateBatch = 0x10000,
    adResync = 0x20000,
    adNotify = 0x40000,
    adFind = 0x80000,
    adSeek = 0x400000,
    adIndex = 0x800000,
    adAddNew = 0x1000400,
    adDelete = 0x1000800,
    adUpdate = 0x1008000,
};

enum EditModeEnum : LONG {
    adEditNone = 0,
    adEditInProgress = 1,
    adEditAdd = 2,
    adEditDelete = 4,
};

enum RecordStatusEnum : LONG {
    adRecOK = 0,
    adRecNew = 0x1,
    adRecModified = 0x2,
    adRecDeleted = 0x4,
    adRecUnmodified = 0x8,
};

enum AffectEnum : LONG {
    adAffectCurrent = 1,
    adAffectGroup = 2,
    adAffectAll = 3,
    adAffectAllChapters = 4,
};

enum PositionEnum : LONG {
    adPosUnknown = -1,
    adPosBOF = -2,
    adPosEOF = -3,
};

enum BookmarkEnum : LONG {
    adBookmarkCurrent = 0,
    adBookmarkFirst = 1,
    adBookmarkLast = 2,
};

struct Field : IDispatch {
    static constexpr IID Iid{
        0x00000569, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Type(DataTypeEnum* type) = 0;
    virtual HRESULT get_DefinedSize(LONG* size) = 0;
    virtual HRESULT get_ActualSize(LONG* size) = 0;
    virtual HRESULT get_Precision(BYTE* precision) = 0;
    virtual HRESULT get_NumericScale(BYTE* scale) = 0;
    virtual HRESULT get_Attributes(LONG* attributes) = 0;
    // The current row's value; 3021 at BOF/EOF or on a deleted row.
    virtual HRESULT get_Value(VARIANT* value) = 0;
    // Converts to the field's type; "Multiple-step operation generated errors..." when the
    // value does not fit, 3704 when closed, 3021 without a current row.
    virtual HRESULT put_Value(VARIANT value) = 0;
    virtual HRESULT get_OriginalValue(VARIANT* value) = 0;
    virtual HRESULT get_UnderlyingValue(VARIANT* value) = 0;
    virtual HRESULT get_Status(LONG* status) = 0;
    // Settable only on a closed recordset made without a source (3705 when open), as the
    // decimal and numeric fields that Fields.Append makes need.
    virtual HRESULT put_Precision(BYTE precision) = 0;
    virtual HRESULT put_NumericScale(BYTE scale) = 0;
};

struct Fields : IDispatch {
    static constexpr IID Iid{
        0x0000054D, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

    virtual HRESULT get_Count(LONG* count) = 0;
    // `index` is a name (any case) or a zero-based ordinal; 3265 when there is no such field.
    virtual HRESULT get_Item(VARIANT index, Field** field) = 0;
    // Only on a closed recordset made without a source.
    virtual HRESULT Append(BSTR name, DataTypeEnum type, LONG definedSize,
                           FieldAttributeEnum attrib, VARIANT fieldValue) = 0;
    virtual HRESULT Delete(VARIANT index) = 0;
    virtual HRESULT Refresh() = 0;
};

struct _Recordset : IDispatch {
    static constexpr IID Iid{
        0x00000555, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

    // Every member that needs an open recordset answers 3704 while it is closed; State,
    // Fields and the lock and cursor properties work either way.
    virtual HRESULT get_Fields(Fields** fields) = 0;
    virtual HRESULT get_State(LONG* state) = 0;
    // The rows not deleted, pending inserts included.
    virtual HRESULT get_RecordCount(LONG* count) = 0;
    // Options may be combined: true when every one is supported.
    virtual HRESULT Supports(CursorOptionEnum option, VARIANT_BOOL* supported) = 0;
    virtual HRESULT get_BOF(VARIANT_BOOL* bof) = 0;
    virtual HRESULT get_EOF(VARIANT_BOOL* eof) = 0;
    // Each move first updates a pending edit (failing with its error, the cursor unmoved).
    // MoveNext at EOF and MovePrevious at BOF: 3021.
    virtual HRESULT MoveFirst() = 0;
    virtual HRESULT MoveLast() = 0;
    virtual HRESULT MoveNext() = 0;
    virtual HRESULT MovePrevious() = 0;
    // `start`: omitted, a BookmarkEnum integer or a bookmark (3001 for anything else).
    virtual HRESULT Move(LONG numRecords, VARIANT start) = 0;
    // One-based position of the current row, or a PositionEnum value; a row being added
    // stands after the last. The put takes 1..RecordCount (3001 otherwise).
    virtual HRESULT get_AbsolutePosition(LONG* position) = 0;
    virtual HRESULT put_AbsolutePosition(LONG position) = 0;
    // A double naming the row for the recordset's life; 3021 without a current row, 3001
    // for a bookmark of no visible row.
    virtual HRESULT get_Bookmark(VARIANT* bookmark) = 0;
    virtual HRESULT put_Bookmark(VARIANT bookmark) = 0;
    // Both arguments may be omitted (VT_ERROR DISP_E_PARAMNOTFOUND): a new empty row
    // becomes current with EditMode adEditAdd. With a field and a value the row is added at
    // once. 3251 on a read-only recordset.
    virtual HRESULT AddNew(VARIANT fieldList, VARIANT values) = 0;
    // Writes the edit or the new row into the recordset as a pending change; nothing to do
    // without one. Field lists as arrays are refused (3001).
    virtual HRESULT Update(VARIANT fields, VARIANT values) = 0;
    virtual HRESULT CancelUpdate() = 0;
    // adAffectCurrent only; the deleted row stays current (adEditDelete) until a move.
    virtual HRESULT Delete(AffectEnum affectRecords) = 0;
    virtual HRESULT get_EditMode(EditModeEnum* mode) = 0;
    // The current row's RecordStatusEnum; 3021 without one.
    virtual HRESULT get_Status(LONG* status) = 0;
    // The puts answer 3705 while open and 3001 for a value outside the enumeration.
    virtual HRESULT get_LockType(LockTypeEnum* lockType) = 0;
    virtual HRESULT put_LockType(LockTypeEnum lockType) = 0;
    virtual HRESULT get_CursorType(CursorTypeEnum* cursorType) = 0;
    virtual HRESULT put_CursorType(CursorTypeEnum cursorType) = 0;
    virtual HRESULT get_CursorLocation(CursorLocationEnum* location) = 0;
    virtual HRESULT put_CursorLocation(CursorLocationEnum location) = 0;
    // Source: a file name (automation string), or omitted after Fields.Append.
    // ActiveConnection: omitted (or "Provider=MSPersist"). Options: 0, adCmdFile or
    // adCmdUnspecified. 3705 when open; 3709 for another connection or for no source and no
    // fields; 3001 for a bad argument; the file's errors (3002, 3003, or 0x80004005 "Recordset
    // cannot be created from the specified source..." for a file that holds no recordset),
    // the recordset then staying closed.
    virtual HRESULT Open(VARIANT source, VARIANT activeConnection, CursorTypeEnum cursorType,
                         LockTypeEnum lockType, LONG options) = 0;
    // Drops the rows and every pending change; appended fields stay for the next Open.
    virtual HRESULT Close() = 0;
    // Destination: a file name, or omitted for the file last opened or saved. Checked before
    // any file is touched: 3704 when closed, 3251 for adPersistADTG, 3001 for another format
    // or no destination. Writes a temporary file beside it and renames it over the old one,
    // so a failed save (3002, 3004, or the value errors) leaves the old file whole. The first
    // row is current afterwards.
    virtual HRESULT Save(VARIANT destination, PersistFormatEnum persistFormat) = 0;
    // Accept / drop the pending changes of every row (or of the current one). 3251 on a
    // read-only recordset.
    virtual HRESULT UpdateBatch(AffectEnum affectRecords) = 0;
    virtual HRESULT CancelBatch(AffectEnum affectRecords) = 0;
};

inline constexpr CLSID CLSID_Recordset{
    0x00000535, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
