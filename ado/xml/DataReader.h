#pragma once
// Reads the rs:data section into the rows of a rowset whose columns SchemaReader has read:
// plain rows, rs:update blocks (the original row, then the changed columns), rs:insert and
// rs:delete groups, rs:forcenull lists, and child rows of chapter columns (with
// rs:duplicate). Attributes and elements the schema does not define are ignored.

#include <optional>

#include "ado/model/AdoResult.h"
#include "ado/xml/ReadOptions.h"
#include "ado/xml/SchemaReader.h"
#include "ado/xml/XmlInput.h"

class DataReader {
  public:
    // Fails with AdoError::ProviderFailed when a value does not convert to its column's
    // type or a row lacks a value that its column requires (neither nullable nor may be
    // null), and with AdoError::NotARecordset for an rs:update without its rs:original.
    static AdoResult Read(pugi::xml_node data, XmlInput& input, XmlNamespaces& ns,
                          const RowsetLayout& layout);

    // Reads the data section's content, Text()[from, to), straight from the text where it
    // holds rows and groups as ADO writes them, and hands each other element to the XML
    // parser (from a copy: the text is left as it is). Needs namespaces that no element of
    // the content declares (XmlNamespaces::Frozen). Fails as Read; nullopt when the content
    // is not balanced markup, for the caller to parse the whole document and report it.
    // Content of options.ThreadsFrom bytes or more is cut into runs that options.Threads
    // threads read at once, with the same result; Scan returns when all are done. nullopt
    // with `oneThreadAgain` set when the threads could not share the content (the first met
    // markup running into a later run): one thread may read it, once the text given back is
    // restored (XmlInput::RestoreAll). What the threads did goes to options.Trace, if any.
    static std::optional<AdoResult> Scan(XmlInput& input, XmlNamespaces& ns,
                                         const RowsetLayout& layout, size_t from, size_t to,
                                         const ReadOptions& options, bool& oneThreadAgain);
};
