#pragma once
// The program's calls through _Recordset. Each calls one member and, when it fails, raises an
// error of the general error class: EOleException carrying ADO's description less trailing
// blanks, line breaks and periods when the recordset left one, else EOleSysError with the
// system's text for the status or "OLE error XXXXXXXX". A nil recordset or field raises
// EOleSysError for E_POINTER. Texts are the program's 8-bit text; they become automation
// strings here.

#include <string>

#include "ado/Recordset.h"
#include "com/ComPtr.h"
#include "com/OleVariant.h"

// State and capabilities.
LONG RecordsetState(_Recordset* rs);
// Visible rows; -1 would mean "unknown", which this library never answers.
LONG RecordsetRecordCount(_Recordset* rs);
bool RecordsetSupports(_Recordset* rs, CursorOptionEnum option);
LockTypeEnum RecordsetLockType(_Recordset* rs);
void RecordsetSetLockType(_Recordset* rs, LockTypeEnum lockType);

// Opens from a file with the program's five arguments: the name as an automation string, an
// omitted connection, adOpenDynamic, adLockPessimistic, options 0.
void RecordsetOpenFile(_Recordset* rs, const std::string& fileName);
// Opens a recordset whose fields were appended (no source, no connection).
void RecordsetOpenFabricated(_Recordset* rs, CursorTypeEnum cursorType, LockTypeEnum lockType);
void RecordsetSave(_Recordset* rs, const std::string& fileName, PersistFormatEnum format);
void RecordsetClose(_Recordset* rs);

// The cursor.
bool RecordsetBOF(_Recordset* rs);
bool RecordsetEOF(_Recordset* rs);
void RecordsetMoveFirst(_Recordset* rs);
void RecordsetMoveLast(_Recordset* rs);
void RecordsetMoveNext(_Recordset* rs);
void RecordsetMovePrevious(_Recordset* rs);
void RecordsetMove(_Recordset* rs, LONG rows);
// One-based, or adPosBOF / adPosEOF / adPosUnknown.
LONG RecordsetAbsolutePosition(_Recordset* rs);
void RecordsetSetAbsolutePosition(_Recordset* rs, LONG position);
OleVariant RecordsetBookmark(_Recordset* rs);
void RecordsetSetBookmark(_Recordset* rs, const OleVariant& bookmark);

// Editing. Changes stay pending until RecordsetUpdateBatch.
void RecordsetAddNew(_Recordset* rs);
void RecordsetUpdate(_Recordset* rs);
void RecordsetCancelUpdate(_Recordset* rs);
void RecordsetDelete(_Recordset* rs);
EditModeEnum RecordsetEditMode(_Recordset* rs);
// The current row's RecordStatusEnum flags.
LONG RecordsetStatus(_Recordset* rs);
void RecordsetUpdateBatch(_Recordset* rs);
// adAffectCurrent: only the current row goes back to what it was before its pending change.
void RecordsetCancelBatch(_Recordset* rs, AffectEnum affect = adAffectAll);

// Fields.
void RecordsetAppendField(_Recordset* rs, const std::string& name, DataTypeEnum type,
                          LONG definedSize, LONG attributes);
LONG RecordsetFieldCount(_Recordset* rs);
// By zero-based ordinal, or by name (any case).
ComPtr<Field> RecordsetField(_Recordset* rs, LONG ordinal);
ComPtr<Field> RecordsetField(_Recordset* rs, const std::string& name);

struct RecordsetFieldInfo {
    std::string Name;
    DataTypeEnum Type = adEmpty;
    LONG DefinedSize = 0;
    BYTE Precision = 0;
    BYTE NumericScale = 0;
    LONG Attributes = 0;
};
RecordsetFieldInfo FieldInfo(Field* field);

// The current row's value (the edit buffer's while an edit is in progress).
OleVariant FieldValue(Field* field);
// The same into `value` (cleared first), so a loop over many cells reuses one variant.
void ReadFieldValue(Field* field, OleVariant& value);
// Starts an edit of the current row when none is in progress.
void SetFieldValue(Field* field, const OleVariant& value);
OleVariant FieldOriginalValue(Field* field);
