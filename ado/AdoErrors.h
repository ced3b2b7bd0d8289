#pragma once
// ADO's errors as the automation objects report them: a COM member returns
// `ReportAdoError(AdoError::ObjectClosed);`, which sets the thread's error object
// (com/ErrorInfo.h) and returns the status. The errors, their statuses and descriptions are the
// core's (ado/model/AdoErrorCodes.h).

#include <string_view>

#include "ado/model/AdoErrorCodes.h"
#include "com/Types.h"

// Sets the thread's error object to ADO's description (source "ADODB.Recordset") and returns
// the status, for a COM member's return statement.
HRESULT ReportAdoError(AdoError error);
// The same for a failure that arrives as a status and a description (from the XML reader or
// writer); an empty description leaves the thread without an error object, so callers fall
// back to the system's text for the status.
HRESULT ReportAdoFailure(HRESULT hr, std::string_view description);
