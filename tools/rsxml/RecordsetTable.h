#pragma once
// Text views of a loaded rowset for people and spreadsheets: its schema, its rows as an
// aligned table with each row's pending state, and its visible rows as CSV.

#include <iosfwd>
#include <string_view>

#include "ado/model/Rowset.h"

class RecordsetTable {
  public:
    explicit RecordsetTable(const Rowset& rowset) : rowset_(rowset) {}

    // One line per column: ordinal, name, type, defined size, precision, scale, attributes.
    void WriteSchema(std::ostream& out) const;
    // The rows (deleted ones included, marked), columns aligned; long values are cut.
    void WriteRows(std::ostream& out) const;
    // A header of column names, then one line per visible row (RFC 4180 quoting; null is
    // an empty field, a chapter its row count).
    void WriteCsv(std::ostream& out) const;

    // The type's ADO name ("adInteger").
    static std::string_view TypeName(DataTypeEnum type);

  private:
    std::string CellText(RowId row, size_t column) const;

    const Rowset& rowset_;
};
