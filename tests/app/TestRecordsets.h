#pragma once
// Small recordsets for the window's tests, made through the recordset class the way a
// service makes them: fields appended, opened without a source, rows added.

#include <string>
#include <vector>

#include "ado/Recordset.h"
#include "com/ComPtr.h"

// An open, updatable recordset with text fields named `fields` and the rows given (each
// row one text per field).
ComPtr<_Recordset> OpenRecordset(const std::vector<std::string>& fields,
                                 const std::vector<std::vector<std::string>>& rows = {});

// A recordset that was never opened.
ComPtr<_Recordset> ClosedRecordset();

// The field names of an open recordset, in order.
std::vector<std::string> FieldNames(_Recordset* rs);

// Every row's values as text, in order (the cursor ends on the first row).
std::vector<std::vector<std::string>> Rows(_Recordset* rs);

// Opens `fileName` the way the window loads a data file and returns the recordset.
ComPtr<_Recordset> OpenFile(const std::string& fileName);
