#pragma once
// One column of a rowset: what ADO's Field reports (name, type, defined size, precision,
// scale, attributes) plus the details the XML format carries that ADO keeps and writes back
// (provider base-table metadata, shape markers, which optional attributes were present).
//
// Build fabricated fields with FieldRules::MakeAppended (ADO's Fields.Append rules); the XML
// reader fills the details from a file. A chapter column (adChapter) owns its child rowset.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ado/model/DataTypes.h"

class Rowset;

// Persistence-only details of a column. Absent optionals are attributes the file leaves out.
struct FieldXml {
    // rs:precision / rs:scale / dt:maxLength present on s:datatype. Fabricated fields write a
    // precision ('0' except decimal/numeric), provider and hand-written ones may not.
    bool HasPrecision = true;
    bool HasScale = false;
    bool HasMaxLength = true;
    // rs:hidden='true': a column the data shape hid (its values are still written).
    bool Hidden = false;
    // rs:autoincrement='true': a provider identity column.
    bool AutoIncrement = false;
    // rs:calculation (a shape aggregate or calculated column), kept as written, e.g. "00".
    std::optional<std::string> Calculation;
    // Provider base-column metadata (rs:basecatalog ... rs:basecolumn), UTF-8.
    std::optional<std::string> BaseCatalog;
    std::optional<std::string> BaseSchema;
    std::optional<std::string> BaseTable;
    std::optional<std::string> BaseColumn;
};

struct FieldDef {
    // The field's real name (rs:name when the file aliases it), UTF-8.
    std::string Name;
    DataTypeEnum Type = adEmpty;
    // dt:maxLength: characters (UTF-16 code units) for Unicode strings, bytes in the code page
    // (UTF-8 here) for ANSI strings, bytes for binary, the storage size for fixed-size types,
    // 4294967295 for adBSTR and unbounded strings. Unused for adVariant and adChapter.
    uint32_t MaxLength = 0;
    BYTE Precision = 0;
    BYTE NumericScale = 0;
    // FieldAttributeEnum flags.
    LONG Attributes = 0;
    FieldXml Xml;
    // adChapter only: the child rowset whose rows this column's cells list.
    std::shared_ptr<Rowset> Child;

    // ADO's Field.DefinedSize: MaxLength as a LONG (4294967295 reads as -1, as on the
    // platform). FieldRules says what each type's size becomes.
    LONG DefinedSize() const { return static_cast<LONG>(MaxLength); }
    bool Has(FieldAttributeEnum flag) const { return (Attributes & flag) != 0; }
};
