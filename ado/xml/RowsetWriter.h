#pragma once
// Saves a Rowset in ADO's XML persistence format with ADO's exact layout: the fixed header,
// one TAB per level, CR LF line breaks, single quotes, ADO's line wrapping of long start
// tags, its value forms and escaping, and pending changes as rs:update / rs:insert /
// rs:delete. Streams through one small buffer.
//
// Failures:
//  - a Single or Double holding NaN or an infinity, or a hierarchical rowset with pending
//    changes: AdoError::MultipleStepErrors (nothing is written to the destination);
//  - SaveFile: the temporary file cannot be created (AdoError::OpeningFile), or writing,
//    flushing or renaming it fails (AdoError::WriteFile). The destination is replaced only
//    by a complete file (AtomicFile), so a failed save leaves the old file whole;
//  - the document does not fit in memory: E_OUTOFMEMORY.

#include <string>

#include "ado/model/AdoResult.h"
#include "ado/model/Rowset.h"
#include "ado/xml/SaveOptions.h"

enum class XmlEncoding {
    // What Save writes to a file: UTF-8, no byte-order mark.
    Utf8,
    // What Save writes into an ADO Stream: UTF-16 with a byte-order mark; the wrapping counts
    // UTF-16 bytes.
    Utf16LE,
    Utf16BE,
};

class RowsetWriter {
  public:
    // Appends the document to `out`; `out` is unchanged on failure. A large UTF-8 document
    // without pending changes is formatted on several threads (see SaveOptions); the caller
    // waits for it as for one, and the bytes are the same either way.
    static AdoResult Save(const Rowset& rowset, std::string& out,
                          XmlEncoding encoding = XmlEncoding::Utf8,
                          const SaveOptions& options = {});
    // Writes the document to `path` atomically (temporary file in the same folder, flushed to
    // disk, renamed over `path`).
    static AdoResult SaveFile(const Rowset& rowset, const std::string& path,
                              XmlEncoding encoding = XmlEncoding::Utf8,
                              const SaveOptions& options = {});
};
