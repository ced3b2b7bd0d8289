#pragma once
// A snapshot of an open recordset: a new recordset holding a copy of its fields, rows and
// pending changes (inserted, modified with their originals, deleted) and its lock type, so
// that its save writes what the original's save would write at that moment. The copy shares
// nothing with the original that either changes: it is made on the original's thread, and
// may then be saved and released on another while the original goes on changing.

#include "ado/Recordset.h"
#include "com/ComPtr.h"

// The snapshot of `rs`. A change begun with AddNew or a field's value but not yet updated
// stays out of it. Raises EOleSysError for E_POINTER when `rs` is nil, and an error of the
// general class with ADO's description when it is closed (3704) or is not a recordset of
// this library (3251, which a caller may take as "no snapshot to be had").
ComPtr<_Recordset> RecordsetSnapshot(_Recordset* rs);
