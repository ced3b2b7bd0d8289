#pragma once
// How the recordset's members tell an argument the caller left out: nothing at all, or the
// automation marker for a missing optional argument (VT_ERROR with DISP_E_PARAMNOTFOUND).

#include "com/Bstr.h"
#include "com/Variant.h"

inline bool IsOmitted(const VARIANT& v) {
    return v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND);
}

// A Source, Destination or ActiveConnection that names nothing: omitted, null or empty text.
inline bool NamesNothing(const VARIANT& v) {
    return IsOmitted(v) || v.vt == VT_NULL || (v.vt == VT_BSTR && SysStringLen(v.bstrVal) == 0);
}
