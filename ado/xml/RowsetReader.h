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

class RowsetReader {
  public:
    // Largest input accepted, in bytes.
    static constexpr size_t kMaxInputBytes = size_t{1} << 31;
    // Deepest element nesting accepted (a three-level shape needs about ten).
    static constexpr int kMaxDepth = 64;

    // Data sections of this many bytes or more are read by two threads (with the result one
    // thread gives; the load returns when both are done).
    static constexpr size_t kTwoThreadsFrom = size_t{4} << 20;

    // A large input is taken into memory as it is read, about this much ahead of each
    // reading thread, and given back behind it, so a load does not hold the whole input
    // beside the rows it builds.
    static constexpr size_t kReadAhead = size_t{2} << 20;

    // Reads `bytes` into `out`, which must be a new Rowset. `twoThreadsFrom` and `readAhead`
    // are for the tests, which compare the readings on small inputs.
    static AdoResult Load(std::string_view bytes, Rowset& out,
                          size_t twoThreadsFrom = kTwoThreadsFrom, size_t readAhead = kReadAhead);
    // Reads the file as Load reads its bytes.
    static AdoResult LoadFile(const std::string& path, Rowset& out, size_t readAhead = kReadAhead);

    // Whether the last Load or LoadFile on this thread took its input in as it read it (see
    // kReadAhead) rather than whole (for the tests, which check that it did).
    static bool ReadAsItWent();

    // As Load, with the whole document through the XML parser, never reading rows straight
    // from the text: the reference that reading straight is checked against.
    static AdoResult LoadByParser(std::string_view bytes, Rowset& out);
};
