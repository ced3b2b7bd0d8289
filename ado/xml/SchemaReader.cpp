/*
 * Reads the s:Schema element of a persisted recordset into a Rowset's fields and a RowsetLayout
 * that tells the data section how rows spell each column. Read makes one Reader per schema.
 * ReadSchema first records every Schema-level AttributeType by name and finds the ElementType
 * named "row". ReadElementType then turns its children into columns: AttributeTypes and references
 * go through ReadAttributeType, which gathers DeclaredType from the element and its s:datatype
 * children for Finish to map to an ADO type; nested ElementTypes recurse into child rowsets. Each
 * element visited is bracketed by ns_.Enter and Leave so its prefix declarations apply only inside
 * it.
 */
#include "ado/xml/SchemaReader.h"

#include <charconv>
#include <optional>
#include <unordered_set>

#include "ado/model/FieldRules.h"
#include "ado/model/TextForms.h"
#include "ado/xml/ReadLimits.h"
#include "base/QuotedInput.h"

namespace {

// The MaxLength given to a column with no declared length and no fixed size: the largest uint32_t.
constexpr uint32_t kUnbounded = 4294967295u;

// What an AttributeType (and its s:datatype) says about a column's type.
struct DeclaredType {
    // dt:type. It is unset when neither the AttributeType nor a datatype child names one, and
    // Finish reads unset as "".
    std::optional<std::string> type;
    std::optional<std::string> dbtype;
    // dt:maxLength. Its absence is what makes a string or bin.hex column unbounded and long in
    // Finish.
    std::optional<uint32_t> maxLength;
    std::optional<BYTE> precision;
    std::optional<BYTE> scale;
    bool fixed = false;
    bool isLong = false;
    // True by default, so a column is nullable unless rs:maybenull is present and not true.
    bool mayBeNull = true;
};

// Only these four spellings count as true; any other value, "yes" included, reads as false.
bool IsTrue(std::string_view v) {
    return v == "true" || v == "1" || v == "True" || v == "TRUE";
}

AdoResult Refuse(std::string detail) {
    return AdoResult::Failure(AdoError::NotARecordset, std::move(detail));
}

// Succeeds only when all of the text is one number in T's range. Empty text, trailing characters
// or overflow fail; for an unsigned T a leading '-' fails too. For example, "12x" stops at 'x', so
// r.ptr is not the end and the result is false.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Holds what one schema read shares: the Schema-level AttributeTypes by name, for s:attribute
// lookups, and a scratch buffer handed to XmlInput::Value.
class Reader {
  public:
    Reader(const XmlInput& input, XmlNamespaces& ns) : input_(input), ns_(ns) {}

    AdoResult ReadSchema(pugi::xml_node schema, Rowset& rowset, RowsetLayout& layout);

  private:
    AdoResult ReadElementType(pugi::xml_node node, Rowset& rowset, RowsetLayout& layout, int depth);
    AdoResult ReadAttributeType(pugi::xml_node node, FieldDef& def, std::string& written);
    AdoResult ReadTypeAttributes(pugi::xml_node node, DeclaredType& declared);
    AdoResult Text(pugi::xml_attribute a, std::string& out);
    static AdoResult Finish(const DeclaredType& declared, FieldDef& def);

    const XmlInput& input_;
    XmlNamespaces& ns_;
    // Keyed by the raw name attribute. emplace keeps the first definition when two share a name.
    std::unordered_map<std::string, pugi::xml_node> shared_;
    std::string scratch_;
};

// Copies the attribute's text as input_.Value gives it into `out`. When Value refuses the
// attribute, its AdoResult is passed up unchanged.
AdoResult Reader::Text(pugi::xml_attribute a, std::string& out) {
    AdoResult refused;
    std::string_view value;
    if (!input_.Value(a, scratch_, value, refused)) {
        return refused;
    }
    out.assign(value);
    return AdoResult::Success();
}

AdoResult Reader::ReadSchema(pugi::xml_node schema, Rowset& rowset, RowsetLayout& layout) {
    const size_t mark = ns_.Enter(schema, input_);
    std::string id;
    if (pugi::xml_attribute a = schema.attribute("id")) {
        if (AdoResult r = Text(a, id); !r) {
            return r;
        }
    }
    // A schema without an id attribute leaves `id` empty, so it is refused here as well.
    if (id != "RowsetSchema") {
        return Refuse("the schema's id is " + QuotedInput(id) + ", not 'RowsetSchema'");
    }
    pugi::xml_node rowType;
    // The definitions are collected before any column is read, so an s:attribute resolves wherever
    // its AttributeType stands among the Schema's children.
    for (pugi::xml_node child = schema.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        const size_t inner = ns_.Enter(child, input_);
        const auto [space, local] = ns_.Element(child.name());
        if (space == XmlNs::Schema && local == "AttributeType") {
            shared_.emplace(child.attribute("name").value(), child);
        } else if (space == XmlNs::Schema && local == "ElementType" && !rowType &&
                   std::string_view(child.attribute("name").value()) == "row") {
            rowType = child;
        }
        ns_.Leave(inner);
    }
    if (!rowType) {
        return Refuse("the schema defines no ElementType named 'row'");
    }
    AdoResult r = ReadElementType(rowType, rowset, layout, 0);
    // The schema's own scope stays entered until the whole row type is read, so prefixes it
    // declares apply to every nested element.
    ns_.Leave(mark);
    return r;
}

// `depth` is 0 for the row type and grows by one per nested ElementType. Past
// ReadLimits::kMaxDepth the read is refused before any scope is entered.
AdoResult Reader::ReadElementType(pugi::xml_node node, Rowset& rowset, RowsetLayout& layout,
                                  int depth) {
    if (depth > ReadLimits::kMaxDepth) {
        return Refuse("the schema nests rowsets too deeply");
    }
    const size_t mark = ns_.Enter(node, input_);
    layout.Target = &rowset;
    RowsetInfo& info = rowset.Info();
    // Reset first, so Updatable is true only when an updatable attribute reads as true.
    info.Updatable = false;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const auto [space, local] = ns_.Attribute(a.name());
        std::string value;
        if (AdoResult r = Text(a, value); !r) {
            return r;
        }
        if (space == XmlNs::None && local == "name") {
            info.ElementName = value;
        } else if ((space == XmlNs::Rowset || space == XmlNs::None) && local == "updatable") {
            info.Updatable = IsTrue(value);
        } else if (space == XmlNs::Rowset && local == "CommandTimeout") {
            info.CommandTimeout = value;
        } else if (space == XmlNs::Rowset && local == "ReshapeName") {
            info.ReshapeName = value;
        } else if (space == XmlNs::Rowset && local == "relation") {
            std::string bytes;
            // rs:relation carries bytes as hexadecimal text; they are kept as raw bytes in
            // Info().Relation.
            if (!TextForms::ParseHex(value, bytes)) {
                return input_.Fault(AdoError::NotARecordset, "rs:relation is not hexadecimal at ",
                                    a.value());
            }
            info.Relation = std::vector<uint8_t>(bytes.begin(), bytes.end());
        }
    }
    layout.ElementName = info.ElementName;
    // The names rows use within this one ElementType. Chapter columns write "", so they are never
    // checked for duplicates.
    std::unordered_set<std::string> seen;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        const size_t inner = ns_.Enter(child, input_);
        const auto [space, local] = ns_.Element(child.name());
        if (space != XmlNs::Schema) {
            ns_.Leave(inner);
            continue;
        }
        FieldDef def;
        std::string written;
        auto childLayout = std::unique_ptr<RowsetLayout>();
        if (local == "AttributeType" || local == "attribute") {
            pugi::xml_node definition = child;
            // An s:attribute is read from its Schema-level definition, found by its raw type
            // attribute.
            if (local == "attribute") {
                const std::string type = child.attribute("type").value();
                auto it = shared_.find(type);
                if (it == shared_.end()) {
                    return input_.Fault(AdoError::NotARecordset,
                                        "s:attribute refers to the undefined AttributeType " +
                                            QuotedInput(type) + " at ",
                                        child.name());
                }
                definition = it->second;
            }
            // A shared definition lives under the Schema, not under this element, so its own scope
            // is entered while it is read; an inline one reuses `inner`.
            const size_t defMark = definition == child ? inner : ns_.Enter(definition, input_);
            AdoResult r = ReadAttributeType(definition, def, written);
            if (definition != child) {
                ns_.Leave(defMark);
            }
            if (!r) {
                return r;
            }
        } else if (local == "ElementType") {
            const std::string name = child.attribute("name").value();
            if (name.empty()) {
                return input_.Fault(AdoError::NotARecordset, "a nested ElementType has no name at ",
                                    child.name());
            }
            def.Name = name;
            def.Type = adChapter;
            def.Attributes = adFldIsChapter;
            def.Xml.HasPrecision = false;
            def.Xml.HasMaxLength = false;
            def.Child = std::make_shared<Rowset>();
            childLayout = std::make_unique<RowsetLayout>();
            childLayout->ElementName = name;
            if (AdoResult r = ReadElementType(child, *def.Child, *childLayout, depth + 1); !r) {
                return r;
            }
        } else {
            // Other s: elements are skipped without adding a column.
            ns_.Leave(inner);
            continue;
        }
        ns_.Leave(inner);
        // These three appends keep AttributeNames, Children and the rowset's fields index-aligned:
        // column i in each describes the same column.
        if (!written.empty() && !seen.insert(written).second) {
            return Refuse("two columns are both written " + QuotedInput(written));
        }
        layout.AttributeNames.push_back(written);
        layout.Children.push_back(std::move(childLayout));
        rowset.AddField(std::move(def));
    }
    // The map holds views of AttributeNames' strings, which no longer move.
    for (size_t column = 0; column < layout.AttributeNames.size(); ++column) {
        // Chapter columns, with empty names, get no entry, so no row attribute can address them.
        if (!layout.AttributeNames[column].empty()) {
            layout.ColumnByName.emplace(layout.AttributeNames[column], column);
        }
    }
    ns_.Leave(mark);
    return AdoResult::Success();
}

AdoResult Reader::ReadTypeAttributes(pugi::xml_node node, DeclaredType& declared) {
    // Called for the AttributeType and then for each s:datatype child, so a later value overwrites
    // an earlier one: a datatype child's dt:type wins over the element's own.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const auto [space, local] = ns_.Attribute(a.name());
        if (space != XmlNs::DataType && space != XmlNs::Rowset) {
            continue;
        }
        std::string value;
        if (AdoResult r = Text(a, value); !r) {
            return r;
        }
        if (space == XmlNs::DataType && local == "type") {
            declared.type = value;
        } else if (space == XmlNs::DataType && local == "maxLength") {
            uint32_t n;
            // For example, "-1", "4294967296" and "" are each refused as lengths.
            if (!ParseNumber(value, n)) {
                return input_.Fault(AdoError::NotARecordset,
                                    "dt:maxLength " + QuotedInput(value) + " is not a length at ",
                                    a.value());
            }
            declared.maxLength = n;
        } else if (space == XmlNs::Rowset && local == "dbtype") {
            declared.dbtype = value;
        } else if (space == XmlNs::Rowset && (local == "precision" || local == "scale")) {
            unsigned n;
            // Parsed as unsigned and then range-checked, so "300" is refused rather than cut down
            // to a BYTE.
            if (!ParseNumber(value, n) || n > 255) {
                return input_.Fault(
                    AdoError::NotARecordset,
                    "rs:" + std::string(local) + " " + QuotedInput(value) + " is not 0..255 at ",
                    a.value());
            }
            (local == "precision" ? declared.precision : declared.scale) = static_cast<BYTE>(n);
        } else if (space == XmlNs::Rowset && local == "fixedlength") {
            // These three are plain overwrites, so a later "false" clears an earlier "true".
            declared.fixed = IsTrue(value);
        } else if (space == XmlNs::Rowset && local == "long") {
            declared.isLong = IsTrue(value);
        } else if (space == XmlNs::Rowset && local == "maybenull") {
            declared.mayBeNull = IsTrue(value);
        }
    }
    return AdoResult::Success();
}

AdoResult Reader::ReadAttributeType(pugi::xml_node node, FieldDef& def, std::string& written) {
    // The raw name is checked for emptiness first; only then is it read through Text into the name
    // rows use.
    written = node.attribute("name").value();
    if (written.empty()) {
        return input_.Fault(AdoError::NotARecordset, "an AttributeType has no name at ",
                            node.name());
    }
    if (AdoResult r = Text(node.attribute("name"), written); !r) {
        return r;
    }
    // The column's name starts as the name rows use; an rs:name below replaces it, so a file can
    // alias a column.
    def.Name = written;
    DeclaredType declared;
    if (AdoResult r = ReadTypeAttributes(node, declared); !r) {
        return r;
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        const size_t mark = ns_.Enter(child, input_);
        const auto [space, local] = ns_.Element(child.name());
        if (space == XmlNs::Schema && local == "datatype") {
            if (AdoResult r = ReadTypeAttributes(child, declared); !r) {
                return r;
            }
        }
        ns_.Leave(mark);
    }
    LONG flags = 0;
    // Column flags come only from rs: attributes on the AttributeType itself, not from an
    // s:datatype child.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const auto [space, local] = ns_.Attribute(a.name());
        if (space != XmlNs::Rowset) {
            continue;
        }
        std::string value;
        if (AdoResult r = Text(a, value); !r) {
            return r;
        }
        struct Flag {
            std::string_view name;
            LONG flag;
        };
        static constexpr Flag kFlags[] = {
            {"maydefer", adFldMayDefer},
            {"write", adFldUpdatable},
            {"writeunknown", adFldUnknownUpdatable},
            {"nullable", adFldIsNullable},
            {"rowid", adFldRowID},
            {"rowver", adFldRowVersion},
            {"cachedeferred", adFldCacheDeferred},
            {"keycolumn", adFldKeyColumn},
        };
        bool known = false;
        for (const Flag& f : kFlags) {
            if (local == f.name) {
                if (IsTrue(value)) {
                    flags |= f.flag;
                }
                // A known flag whose value is not true still counts as handled and sets nothing.
                known = true;
            }
        }
        if (known) {
            continue;
        }
        if (local == "name") {
            def.Name = value;
        } else if (local == "hidden") {
            def.Xml.Hidden = IsTrue(value);
        } else if (local == "autoincrement") {
            def.Xml.AutoIncrement = IsTrue(value);
        } else if (local == "calculation") {
            def.Xml.Calculation = value;
        } else if (local == "basecatalog") {
            def.Xml.BaseCatalog = value;
        } else if (local == "baseschema") {
            def.Xml.BaseSchema = value;
        } else if (local == "basetable") {
            def.Xml.BaseTable = value;
        } else if (local == "basecolumn") {
            def.Xml.BaseColumn = value;
        }
    }
    // These flags replace the column's attributes; Finish then adds MayBeNull, Fixed and Long to
    // them.
    def.Attributes = flags;
    return Finish(declared, def);
}

// ADO's reading of a column's type attributes, including the names it does not know (read
// as strings) and its defaults for hand-written schemas.
AdoResult Reader::Finish(const DeclaredType& declared, FieldDef& def) {
    const std::string type = declared.type.value_or("");
    const std::string dbtype = declared.dbtype.value_or("");
    DataTypeEnum t = adEmpty;
    bool unboundedString = false;
    // Known scalar type names are settled by FindDeclaredScalar; the branches below handle the
    // rest.
    if (const DataTypeInfo* scalar = FindDeclaredScalar(type, dbtype)) {
        t = scalar->Type;
    } else if (type == "bin.hex") {
        // For example, bin.hex with maxLength 16 and no fixedlength gives adVarBinary. Without a
        // maxLength it gives adLongVarBinary, and with fixedlength it gives adBinary.
        t = declared.fixed                             ? adBinary
            : (declared.isLong || !declared.maxLength) ? adLongVarBinary
                                                       : adVarBinary;
    } else if (type == "variant" || type == "empty" || type == "error") {
        t = adVariant;
    } else if (type == "string" && !declared.maxLength && !declared.isLong && dbtype != "str") {
        // ADO writes an adVariant column as a string without a length.
        t = adVariant;
    } else {
        // "string", no type at all, or a type ADO does not know: a string of the given
        // length, or an unbounded long one.
        const bool ansi = type == "string" && dbtype == "str";
        // A string without a maxLength is long even when rs:long is absent. Its flag is added
        // below and its MaxLength becomes kUnbounded.
        unboundedString = !declared.maxLength;
        if (declared.fixed && declared.maxLength) {
            t = ansi ? adChar : adWChar;
        } else if (declared.isLong || unboundedString) {
            t = ansi ? adLongVarChar : adLongVarWChar;
        } else {
            t = ansi ? adVarChar : adVarWChar;
        }
    }
    def.Type = t;
    LONG attributes = def.Attributes;
    if (declared.mayBeNull) {
        attributes |= adFldMayBeNull;
    }
    if (declared.fixed || FieldRules::IsFixedLength(t)) {
        attributes |= adFldFixed;
    }
    if (declared.isLong || FieldRules::IsLong(t) || unboundedString ||
        ((t == adLongVarBinary) && !declared.maxLength)) {
        attributes |= adFldLong;
    }
    def.Attributes = attributes;
    // MaxLength is chosen in this order. A variant gets 0 and writes no length. A declared length
    // is taken as given. An adVarNumeric gets 0. A type of fixed size gets that size. Anything
    // else gets kUnbounded.
    if (t == adVariant) {
        def.MaxLength = 0;
        def.Xml.HasMaxLength = false;
    } else if (declared.maxLength) {
        def.MaxLength = *declared.maxLength;
    } else if (t == adVarNumeric) {
        // A number of no width has no room for digits: ADO refuses its values.
        def.MaxLength = 0;
    } else if (const uint32_t fixed = FieldRules::FixedSize(t)) {
        def.MaxLength = fixed;
    } else {
        def.MaxLength = kUnbounded;
    }
    def.Xml.HasPrecision = declared.precision.has_value();
    def.Precision = declared.precision.value_or(0);
    def.Xml.HasScale = declared.scale.has_value();
    def.NumericScale = declared.scale.value_or(0);
    // For decimal types an undeclared scale becomes 255 and is marked as present. An undeclared
    // precision becomes 255, but only adVarNumeric also marks its precision as present.
    if (t == adDecimal || t == adNumeric || t == adVarNumeric) {
        if (!declared.scale) {
            def.Xml.HasScale = true;
            def.NumericScale = 255;
        }
        if (t == adVarNumeric) {
            def.Xml.HasPrecision = true;
            def.Precision = declared.precision.value_or(255);
        } else if (!declared.precision) {
            def.Precision = 255;
        }
    }
    return AdoResult::Success();
}

}  // namespace

AdoResult SchemaReader::Read(pugi::xml_node schema, const XmlInput& input, XmlNamespaces& ns,
                             Rowset& rowset, RowsetLayout& layout) {
    // A fresh Reader per call, so AttributeType definitions never carry over from one schema to
    // another.
    Reader reader(input, ns);
    return reader.ReadSchema(schema, rowset, layout);
}
