#pragma once
// Loads a recordset persisted in ADO's XML format (adPersistXML) into a Rowset: flat and
// hierarchical files, pending changes, hand-written schemas as ADO reads them.
//
// Accepted: UTF-8 with or without a byte-order mark, UTF-16 LE/BE with one; an XML
// declaration; either quote; CR LF or LF; named, decimal and hexadecimal character
// references; any namespace prefixes bound to the format's namespaces. Attribute text is kept
// as stored (raw TAB, CR, LF and control characters included), so a genuine file saves back
// to the same bytes. Refused: DTDs and entity declarations (nothing outside the file is ever
// read), nesting deeper than a fixed bound, files above a size bound.
//
// Failures (the output rowset is left empty and usable):
//  - not a persisted recordset (empty, truncated, binary, malformed, another XML document,
//    a DTD, wrong encoding): AdoError::NotARecordset;
//  - the schema loads but a value does not convert, or a value a column requires is
//    missing: AdoError::ProviderFailed;
//  - LoadFile only: the file cannot be opened (AdoError::OpeningFile) or read
//    (AdoError::ReadFile);
//  - the rows do not fit in memory: E_OUTOFMEMORY.
// Detail says where (line and column) and why.

#include <memory>
#include <string>
#include <string_view>

#include "ado/model/AdoResult.h"
#include "ado/model/Rowset.h"
#include "ado/xml/ReadLimits.h"
#include "ado/xml/ReadOptions.h"

class RowsetReader {
  public:
    // Largest input accepted, in bytes.
    static constexpr size_t kMaxInputBytes = ReadLimits::kMaxInputBytes;
    // Deepest element nesting accepted (a three-level shape needs about ten).
    static constexpr int kMaxDepth = ReadLimits::kMaxDepth;

    // Reads `bytes` into `out`, which must be a new Rowset, as `options` say (the defaults
    // are what a caller wants; the tests try the threads and the reading ahead on small
    // inputs). However many threads read, the call returns when the rows are all in `out`.
    static AdoResult Load(std::string_view bytes, Rowset& out, const ReadOptions& options = {});
    // Reads the file as Load reads its bytes.
    static AdoResult LoadFile(const std::string& path, Rowset& out,
                              const ReadOptions& options = {});

    // As Load, with the whole document through the XML parser, never reading rows straight
    // from the text: the reference that reading straight is checked against.
    static AdoResult LoadByParser(std::string_view bytes, Rowset& out);
};
