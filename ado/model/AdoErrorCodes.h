#pragma once
// ADO's errors: each failure the recordset library reports, with ADO's HRESULT and its exact
// description. ADO's own errors live in facility A (0x800A0000 + the number that scripts show,
// e.g. 3704); errors passed through from the provider keep their OLE DB status.
//
// The core (the rowset and the XML reader and writer) only names them; setting the thread's
// error object is the automation objects' part (ado/AdoErrors.h).

#include <string_view>

#include "com/Types.h"

enum class AdoError {
    // 3001: bad Fields.Append arguments, an invalid bookmark or position, a bad option.
    InvalidArgument,
    // 3002 / 3003 / 3004: the file system refused the file.
    OpeningFile,
    ReadFile,
    WriteFile,
    // 3021: no current row (BOF, EOF or a deleted row).
    NoCurrentRecord,
    // 3219: the call is not allowed in the recordset's current state.
    IllegalOperation,
    // 3251: the recordset cannot do this at all (ADTG persistence, for instance).
    FeatureNotAvailable,
    // 3251 in the wording ADO uses for a change on a read-only recordset.
    UpdateNotSupported,
    // 3265: no field of that name or ordinal.
    ItemNotFound,
    // 3367: Fields.Append of a name already present.
    ObjectInCollection,
    // 3704 / 3705: the call needs a closed / an open recordset.
    ObjectClosed,
    ObjectOpen,
    // 3709: Open of a fabricated recordset that has no fields.
    InvalidConnection,
    // 0x80004005: the source is not a persisted recordset.
    NotARecordset,
    // 0x80004005: the XML loads but a value does not convert or a required value is missing.
    ProviderFailed,
    // 0x80040E21: a value cannot be stored or saved.
    MultipleStepErrors,
    // 0x80040E1D: the value's type cannot become the field's type.
    UnsupportedConversion,
    // 3420: a Field object whose field went away (the recordset was reopened or closed).
    ObjectNotValid,
};

inline constexpr HRESULT kAdoFacility = MakeHResult(0x800A0000);
// An ADO error number (as scripts show it, e.g. 3704) as its HRESULT.
constexpr HRESULT AdoHResult(int number) {
    return kAdoFacility | number;
}

inline constexpr HRESULT adErrInvalidArgument = AdoHResult(3001);
inline constexpr HRESULT adErrOpeningFile = AdoHResult(3002);
inline constexpr HRESULT adErrReadFile = AdoHResult(3003);
inline constexpr HRESULT adErrWriteFile = AdoHResult(3004);
inline constexpr HRESULT adErrNoCurrentRecord = AdoHResult(3021);
inline constexpr HRESULT adErrIllegalOperation = AdoHResult(3219);
inline constexpr HRESULT adErrFeatureNotAvailable = AdoHResult(3251);
inline constexpr HRESULT adErrItemNotFound = AdoHResult(3265);
inline constexpr HRESULT adErrObjectNotSet = AdoHResult(3420);
inline constexpr HRESULT adErrObjectInCollection = AdoHResult(3367);
inline constexpr HRESULT adErrObjectClosed = AdoHResult(3704);
inline constexpr HRESULT adErrObjectOpen = AdoHResult(3705);
inline constexpr HRESULT adErrInvalidConnection = AdoHResult(3709);
inline constexpr HRESULT DB_E_ERRORSOCCURRED = MakeHResult(0x80040E21);
inline constexpr HRESULT DB_E_UNSUPPORTEDCONVERSION = MakeHResult(0x80040E1D);

// The status ADO returns for `error`.
HRESULT AdoErrorCode(AdoError error);
// ADO's exact description, ending in a period as ADO writes it (plain ASCII).
std::string_view AdoErrorDescription(AdoError error);
