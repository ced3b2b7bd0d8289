#pragma once
// BSTR allocation. One allocator for the whole process: this runtime is a shared library.

#include <string>
#include <string_view>

#include "com/Types.h"

// A new BSTR holding the terminated text; null for a null argument.
BSTR SysAllocString(LPCOLESTR text);
// A new BSTR of `length` characters copied from `text` (left unset when `text` is null).
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// A new BSTR holding `length` bytes.
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
// Replaces *bstr by a copy of `text`; FALSE when out of memory.
BOOL SysReAllocString(BSTR* bstr, LPCOLESTR text);
void SysFreeString(BSTR bstr);
// Characters in the BSTR, from its length prefix; 0 for null.
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

// Convenience for the rest of the program.
BSTR SysAllocStringFrom(std::u16string_view text);
inline std::u16string_view BstrView(BSTR bstr) {
    return {bstr ? bstr : u"", SysStringLen(bstr)};
}
