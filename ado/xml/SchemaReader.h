#pragma once
// Reads the s:Schema section into a rowset's columns: s:AttributeType definitions (with the
// type on an s:datatype child or on the AttributeType itself), s:attribute references to
// Schema-level definitions, nested s:ElementTypes as chapter columns with child rowsets, and
// the type names and defaults ADO's reader applies to hand-written schemas.
//
// The result also says, per rowset, how its rows spell each column (the `name` the file
// used, an alias or the real name) so the data section can be read.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ado/model/AdoResult.h"
#include "ado/model/Rowset.h"
#include "ado/xml/XmlInput.h"

// How the rows of one rowset name its columns.
struct RowsetLayout {
    Rowset* Target = nullptr;
    // The row element: for the top level "row" in the #RowsetSchema namespace; for a child,
    // the chapter's element name exactly as written.
    std::string ElementName;
    // Per column, the attribute name the rows use ("" for a chapter column).
    std::vector<std::string> AttributeNames;
    std::unordered_map<std::string_view, size_t> ColumnByName;
    // Per column, the child layout of a chapter column (null elsewhere).
    std::vector<std::unique_ptr<RowsetLayout>> Children;
};

class SchemaReader {
  public:
    // Fills `rowset` (which has no columns yet) from the s:Schema element. AdoError::
    // NotARecordset when the schema is not one of a persisted recordset (no ElementType
    // named "row", a reference to an undefined AttributeType, a column without a name,
    // duplicate column names, nesting too deep).
    static AdoResult Read(pugi::xml_node schema, const XmlInput& input, XmlNamespaces& ns,
                          Rowset& rowset, RowsetLayout& layout);
};
