#pragma once
// The outcome of a model or persistence operation: ADO's status and exact description, plus a
// detail for people (which row, which column, which byte) that never replaces ADO's text.
//
// The recordset objects turn a failure into their COM result with
//     return ReportAdoFailure(result.Code, result.Description);
// and tools print Description followed by Detail. Nothing in ado/model or ado/xml throws
// across its public surface; every failure arrives as an AdoResult.

#include <cstddef>
#include <string>
#include <utility>

#include "ado/model/AdoErrorCodes.h"
#include "com/Types.h"

struct [[nodiscard]] AdoResult {
    HRESULT Code = S_OK;
    // ADO's description, exactly as ADO gives it; empty on success.
    std::string Description;
    // Where and why, in plain English (e.g. "line 12: 'abc' is not a valid int for column
    // 'ID'"); may be empty.
    std::string Detail;
    // Where in the text a reader read the failure lies: the byte's offset (npos when it is not
    // known), and where Detail tells its place ("line L, column C", which the reader's public
    // call writes in there once, from the offset); npos when Detail tells no place.
    size_t Offset = kNoPlace;
    size_t PlaceAt = kNoPlace;
    static constexpr size_t kNoPlace = static_cast<size_t>(-1);

    bool Ok() const { return SUCCEEDED(Code); }
    explicit operator bool() const { return Ok(); }

    static AdoResult Success() { return {}; }
    // The system's status for an allocation that failed (a recordset or document too large
    // for the memory left).
    static AdoResult OutOfMemory(std::string detail) {
        AdoResult r;
        r.Code = E_OUTOFMEMORY;
        r.Description = "Not enough storage is available to complete this operation.";
        r.Detail = std::move(detail);
        return r;
    }
    static AdoResult Failure(AdoError error, std::string detail = {}) {
        AdoResult r;
        r.Code = AdoErrorCode(error);
        r.Description = std::string(AdoErrorDescription(error));
        r.Detail = std::move(detail);
        return r;
    }
};
