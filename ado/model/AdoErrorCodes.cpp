/*
 * Maps each AdoError to ADO's HRESULT and description through one constexpr table, where row i
 * belongs to the enumerator of value i, so a lookup is a plain array index. A compile-time check
 * proves that layout: rows out of order, or an enumerator added before ObjectNotValid without its
 * row, stop the build.
 */
#include "ado/model/AdoErrorCodes.h"

#include <iterator>

namespace {

// The error member exists only so the compile-time check can compare it with the row's position;
// Lookup never reads it.
struct Entry {
    AdoError error;
    // Codes repeat: FeatureNotAvailable and UpdateNotSupported both give 3251, and NotARecordset
    // and ProviderFailed both give E_FAIL, differing only in their text.
    HRESULT hr;
    std::string_view description;
};

// Indexed by AdoError; the order is checked at compile time below.
constexpr Entry kEntries[] = {
    {AdoError::InvalidArgument, adErrInvalidArgument,
     "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one "
     "another."},
    {AdoError::OpeningFile, adErrOpeningFile, "File could not be opened."},
    {AdoError::ReadFile, adErrReadFile, "File could not be read."},
    {AdoError::WriteFile, adErrWriteFile, "Write to file failed."},
    {AdoError::NoCurrentRecord, adErrNoCurrentRecord,
     "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
     "requires a current record."},
    {AdoError::IllegalOperation, adErrIllegalOperation,
     "Operation is not allowed in this context."},
    {AdoError::FeatureNotAvailable, adErrFeatureNotAvailable,
     "Object or provider is not capable of performing requested operation."},
    {AdoError::UpdateNotSupported, adErrFeatureNotAvailable,
     "Current Recordset does not support updating. This may be a limitation of the provider, or "
     "of the selected locktype."},
    {AdoError::ItemNotFound, adErrItemNotFound,
     "Item cannot be found in the collection that corresponds to the requested name or ordinal."},
    {AdoError::ObjectInCollection, adErrObjectInCollection,
     "Object is already in collection. Cannot append."},
    {AdoError::ObjectClosed, adErrObjectClosed,
     "Operation is not allowed when the object is closed."},
    {AdoError::ObjectOpen, adErrObjectOpen, "Operation is not allowed when the object is open."},
    {AdoError::InvalidConnection, adErrInvalidConnection,
     "The connection cannot be used to perform this operation. It is either closed or invalid in "
     "this context."},
    {AdoError::NotARecordset, E_FAIL,
     "Recordset cannot be created from the specified source. The source file or stream must "
     "contain Recordset data in XML or ADTG format."},
    {AdoError::ProviderFailed, E_FAIL, "Data provider or other service returned an E_FAIL status."},
    {AdoError::MultipleStepErrors, DB_E_ERRORSOCCURRED,
     "Multiple-step operation generated errors. Check each status value."},
    {AdoError::UnsupportedConversion, DB_E_UNSUPPORTEDCONVERSION,
     "Requested conversion is not supported."},
    {AdoError::ObjectNotValid, adErrObjectNotSet, "Object is no longer valid."},
};

constexpr bool TableInOrder() {
    // The count is tied to ObjectNotValid, so ObjectNotValid must stay the last enumerator for the
    // check to cover the whole enum.
    if (std::size(kEntries) != static_cast<size_t>(AdoError::ObjectNotValid) + 1) {
        return false;
    }
    // Each row's error must equal its index: for example, row 10 must be ObjectClosed, which
    // Lookup then turns into 3704.
    for (size_t i = 0; i < std::size(kEntries); ++i) {
        if (static_cast<size_t>(kEntries[i].error) != i) {
            return false;
        }
    }
    return true;
}
static_assert(TableInOrder(), "kEntries lists every AdoError in declaration order");

// There is no bounds check, so error must be a declared enumerator and not a value cast from an
// arbitrary integer.
const Entry& Lookup(AdoError error) {
    return kEntries[static_cast<size_t>(error)];
}

}  // namespace

HRESULT AdoErrorCode(AdoError error) {
    return Lookup(error).hr;
}

// The view points into the static table, so it stays valid for the whole program.
std::string_view AdoErrorDescription(AdoError error) {
    return Lookup(error).description;
}
