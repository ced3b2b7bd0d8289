#pragma once
// Reads the rs:data section into the rows of a rowset whose columns SchemaReader has read:
// plain rows, rs:update blocks (the original row, then the changed columns), rs:insert and
// rs:delete groups, rs:forcenull lists, and child rows of chapter columns (with
// rs:duplicate). Attributes and elements the schema does not define are ignored.

#include "ado/model/AdoResult.h"
#include "ado/xml/SchemaReader.h"
#include "ado/xml/XmlInput.h"

class DataReader {
  public:
    // Fails with AdoError::ProviderFailed when a value does not convert to its column's
    // type or a row lacks a value that its column requires (neither nullable nor may be
    // null), and with AdoError::NotARecordset for an rs:update without its rs:original.
    static AdoResult Read(pugi::xml_node data, const XmlInput& input, XmlNamespaces& ns,
                          const RowsetLayout& layout);
};
