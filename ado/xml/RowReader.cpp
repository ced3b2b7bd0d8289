/*
 * Reads the rows of a rowset's data section from a parsed pugixml tree into its Rowset. ReadData
 * passes each child to ReadItem, which sends plain rows, rs:update pairs and the rows of rs:insert
 * and rs:delete groups to ReadRow. ReadRow copies the element's attributes into attributes_, has
 * StoreRow map them to columns and store their values, then descends into child elements that
 * match a chapter column's layout. Namespace declarations are taken in with ns_.Enter before a
 * name is resolved and dropped with ns_.Leave after; refused_, scratch_ and why_ carry a value's
 * decoding and its errors.
 */
#include "ado/xml/RowReader.h"

#include <cstring>

#include "ado/xml/ReadLimits.h"
#include "ado/xml/ValueParser.h"
#include "base/QuotedInput.h"

namespace row_reader {

namespace {

// What a row gave a column so far.
constexpr uint8_t kValueGiven = 1;
// Set for a column named in rs:forcenull, which counts as given for the change-row check but
// stores a null.
constexpr uint8_t kNullForced = 2;

}  // namespace

RowReader::~RowReader() = default;

const std::vector<size_t>& RowReader::Required(const RowsetLayout& layout) {
    // One list per layout, found by its address and built at its first use, so the search is
    // linear over the layouts seen.
    for (const auto& [known, columns] : required_) {
        if (known == &layout) {
            return columns;
        }
    }
    std::vector<size_t> columns;
    const Rowset& rowset = *layout.Target;
    for (size_t column = 0; column < rowset.FieldCount(); ++column) {
        const FieldDef& field = rowset.Field(column);
        // Chapter columns and those flagged nullable or may-be-null never need a value.
        if (field.Type != adChapter && !field.Has(adFldIsNullable) && !field.Has(adFldMayBeNull)) {
            columns.push_back(column);
        }
    }
    return required_.emplace_back(&layout, std::move(columns)).second;
}

bool RowReader::Repeated(Attributes attributes, size_t i) {
    // Quadratic, but only called once a clash is already suspected, so most rows never run it.
    for (size_t j = 0; j < i; ++j) {
        if (attributes[j].Name == attributes[i].Name) {
            return true;
        }
    }
    return false;
}

AdoResult RowReader::RepeatedAttribute(const TagAttribute& a) const {
    return input_.Fault(AdoError::NotARecordset,
                        "the attribute " + QuotedInput(a.Name) + " appears twice in one row at ",
                        a.Name.data());
}

bool RowReader::IsRow(pugi::xml_node node, const RowsetLayout& layout) const {
    if (node.type() != pugi::node_element) {
        return false;
    }
    const auto [space, local] = ns_.Element(node.name());
    return space == XmlNs::RowsetSchema && local == layout.ElementName;
}

bool RowReader::IsRowName(std::string_view name, const RowsetLayout& layout) {
    // The spelling that resolved last is kept, so rows written with the same prefix skip the
    // namespace lookup.
    if (name == rowName_) {
        return true;
    }
    const auto [space, local] = ns_.Element(name);
    if (space != XmlNs::RowsetSchema || local != layout.ElementName) {
        return false;
    }
    rowName_ = name;
    return true;
}

AdoResult RowReader::BadValue(const RowsetLayout& layout, size_t column, std::string_view written,
                              std::string_view text, const std::string& why) const {
    // The error's place is the written value, while the message quotes the decoded text.
    return input_.Fault(AdoError::ProviderFailed, {}, written.data(),
                        ": " + QuotedInput(text) + " for column '" +
                            layout.Target->Field(column).Name + "' is not " + why);
}

AdoResult RowReader::ReadData(pugi::xml_node data, const RowsetLayout& layout) {
    const size_t mark = ns_.Enter(data, input_);
    for (pugi::xml_node child = data.first_child(); child; child = child.next_sibling()) {
        if (AdoResult r = ReadItem(child, layout); !r) {
            return r;
        }
    }
    // Reached only when every item read without error.
    ns_.Leave(mark);
    return AdoResult::Success();
}

AdoResult RowReader::ReadItem(pugi::xml_node child, const RowsetLayout& layout) {
    Rowset& rowset = *layout.Target;
    {
        if (child.type() != pugi::node_element) {
            return AdoResult::Success();
        }
        const size_t inner = ns_.Enter(child, input_);
        const auto [space, local] = ns_.Element(child.name());
        AdoResult r = AdoResult::Success();
        // Elements other than a row, rs:update, rs:insert or rs:delete fall through with r still
        // Success.
        if (space == XmlNs::RowsetSchema && local == layout.ElementName) {
            r = ReadRow(child, layout, rowset.AppendStoredRow(RowStatus::Unchanged), RowMode::Full,
                        0);
        } else if (space == XmlNs::Rowset && local == "update") {
            pugi::xml_node original;
            pugi::xml_node changes;
            for (pugi::xml_node part = child.first_child(); part; part = part.next_sibling()) {
                if (part.type() != pugi::node_element) {
                    continue;
                }
                const size_t partMark = ns_.Enter(part, input_);
                const auto [partSpace, partLocal] = ns_.Element(part.name());
                // Only the first rs:original counts, and within it only its first row; the first
                // row element outside it is taken as the changes.
                if (partSpace == XmlNs::Rowset && partLocal == "original" && !original) {
                    for (pugi::xml_node row = part.first_child(); row; row = row.next_sibling()) {
                        if (IsRow(row, layout)) {
                            original = row;
                            break;
                        }
                    }
                } else if (IsRow(part, layout) && !changes) {
                    changes = part;
                }
                ns_.Leave(partMark);
            }
            if (!original) {
                return input_.Fault(AdoError::NotARecordset,
                                    "an rs:update without its rs:original row at ", child.name());
            }
            // Both rows go into the same stored row: the original is read in full and kept, then
            // the changes are laid over it with RowMode::Changes, which marks each column they
            // assign.
            const RowId row = rowset.AppendStoredRow(RowStatus::Unchanged);
            r = ReadRow(original, layout, row, RowMode::Full, 0);
            if (r) {
                rowset.KeepOriginal(row);
                if (changes) {
                    r = ReadRow(changes, layout, row, RowMode::Changes, 0);
                }
            }
        } else if (space == XmlNs::Rowset && local == "insert") {
            r = ReadGroup(child, layout, RowStatus::Inserted);
        } else if (space == XmlNs::Rowset && local == "delete") {
            r = ReadGroup(child, layout, RowStatus::Deleted);
        }
        ns_.Leave(inner);
        return r;
    }
}

AdoResult RowReader::ReadGroup(pugi::xml_node group, const RowsetLayout& layout, RowStatus status) {
    for (pugi::xml_node row = group.first_child(); row; row = row.next_sibling()) {
        const size_t mark = ns_.Enter(row, input_);
        if (IsRow(row, layout)) {
            if (AdoResult r =
                    ReadRow(row, layout, layout.Target->AppendStoredRow(status), RowMode::Full, 0);
                !r) {
                return r;
            }
        }
        ns_.Leave(mark);
    }
    return AdoResult::Success();
}

AdoResult RowReader::ReadRow(pugi::xml_node node, const RowsetLayout& layout, RowId row,
                             RowMode mode, int depth) {
    attributes_.clear();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        attributes_.push_back({a.name(), a.value()});
    }
    if (AdoResult r = StoreRow(attributes_, node.name(), layout, row, mode, depth); !r) {
        return r;
    }
    Rowset& rowset = *layout.Target;
    const size_t columns = rowset.FieldCount();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        for (size_t column = 0; column < columns; ++column) {
            const RowsetLayout* childLayout = layout.Children[column].get();
            // Matched by the element's written name against each chapter column's layout; the
            // first match wins and later columns are not tried.
            if (!childLayout || childLayout->ElementName != child.name()) {
                continue;
            }
            // Checked before descending, so a row at depth kMaxDepth may still store its own
            // values but may not nest further.
            if (depth >= ReadLimits::kMaxDepth) {
                return AdoResult::Failure(AdoError::NotARecordset, "rows nest too deeply");
            }
            const size_t mark = ns_.Enter(child, input_);
            const RowId childRow = childLayout->Target->AppendStoredRow(RowStatus::Unchanged);
            AdoResult r = ReadRow(child, *childLayout, childRow, RowMode::Full, depth + 1);
            ns_.Leave(mark);
            if (!r) {
                return r;
            }
            // The child row is linked to its parent's chapter column only after it was read
            // without error.
            rowset.AppendChapterRow(row, column, childRow);
            break;
        }
    }
    return AdoResult::Success();
}

AdoResult RowReader::StoreRow(Attributes attributes, const char* element,
                              const RowsetLayout& layout, RowId row, RowMode mode, int depth) {
    Rowset& rowset = *layout.Target;
    RowStore& store = rowset.Current();
    const size_t columns = rowset.FieldCount();
    // Columns this row gave a value or a null (one buffer per nesting level, reused).
    if (seen_.size() <= static_cast<size_t>(depth)) {
        seen_.resize(static_cast<size_t>(depth) + 1);
    }
    std::vector<uint8_t>& seen = seen_[static_cast<size_t>(depth)];
    // Zeroed for every row, as each row's presence check starts afresh.
    seen.assign(columns, 0);
    if (!others_.empty()) {
        // Not unconditional: clearing costs the table's size, which one wide row may grow.
        others_.clear();
    }
    bool duplicateFlag = false;
    bool forceNull = false;
    size_t next = 0;
    RowStore::RecordCells cells = store.Cells(row);
    for (size_t i = 0; i < attributes.size(); ++i) {
        const TagAttribute& a = attributes[i];
        const std::string_view name = a.Name;
        // Columns usually come in schema order: try the next one before anything else.
        size_t column = columns;
        // Resolution order: the scanner's guess, then the column after the last one matched, then
        // a namespace lookup for prefixed names, then the layout's name table.
        if (a.Expected < columns) {
            // The scanner found it where the layout's names expected it.
            column = a.Expected;
        } else if (next < columns && layout.AttributeNames[next] == name) {
            column = next;
        } else if (name.find(':') != std::string_view::npos) {
            const auto [space, local] = ns_.Attribute(name);
            // Prefixed attributes other than rs:duplicate and rs:forcenull are ignored, but each
            // distinct spelling may appear only once per row.
            if (space != XmlNs::Rowset || (local != "duplicate" && local != "forcenull")) {
                // insert gives false when the same spelling was already seen in this row.
                if (!others_.insert(name).second) {
                    return RepeatedAttribute(a);
                }
                continue;
            }
            bool& given = local == "duplicate" ? duplicateFlag : forceNull;
            // The flag alone is no repeat: two prefixes bound to the rowset namespace give the
            // same attribute under different names, and only an identical spelling counts as
            // repeated.
            if (given && Repeated(attributes, i)) {
                return RepeatedAttribute(a);
            }
            given = true;
            std::string_view list;
            // The attribute's value is decoded in full into list; on refusal the error held in
            // refused_ is returned.
            if (!input_.Value(a.Value, scratch_, list, refused_)) {
                return refused_;
            }
            if (local == "duplicate") {
                // Any other value leaves the row's flags as they were.
                if (list == "true" || list == "1") {
                    store.SetFlags(row, store.Flags(row) | Rowset::kDuplicateRow);
                }
            } else if (local == "forcenull") {
                const std::string names(list);
                size_t pos = 0;
                // Splits on spaces, tabs and line breaks; with "A  B" the empty piece between the
                // two spaces is skipped, and names with no column are ignored.
                while (pos < names.size()) {
                    size_t end = names.find_first_of(" \t\r\n", pos);
                    if (end == std::string::npos) {
                        end = names.size();
                    }
                    if (end > pos) {
                        auto it = layout.ColumnByName.find(
                            std::string_view(names).substr(pos, end - pos));
                        if (it != layout.ColumnByName.end()) {
                            store.SetNull(row, it->second);
                            seen[it->second] |= kNullForced;
                            if (mode == RowMode::Changes) {
                                rowset.MarkAssigned(row, it->second);
                            }
                        }
                    }
                    pos = end + 1;
                }
            }
            continue;
        } else {
            // Unprefixed names without a column are tolerated too, once each, in the same table as
            // the prefixed ones.
            auto it = layout.ColumnByName.find(name);
            if (it == layout.ColumnByName.end()) {
                if (!others_.insert(name).second) {
                    return RepeatedAttribute(a);
                }
                continue;
            }
            column = it->second;
        }
        // A second value for a column is rare (a column named both ways); a repeated name
        // is malformed.
        if ((seen[column] & kValueGiven) != 0 && Repeated(attributes, i)) {
            return RepeatedAttribute(a);
        }
        // Sets up the cheap schema-order guess for the following attribute.
        next = column + 1;
        const FieldDef& field = rowset.Field(column);
        std::string_view text = a.Value;
        // Text without references is stored as written unless the input held NULs, in which case
        // Value looks at it too.
        if ((a.Reference || input_.HasNuls()) && !input_.Value(a.Value, scratch_, text, refused_)) {
            return refused_;
        }
        if (!ValueParser::Store(field, text, cells, column, why_)) {
            return BadValue(layout, column, a.Value, text, why_);
        }
        seen[column] |= kValueGiven;
        if (mode == RowMode::Changes) {
            rowset.MarkAssigned(row, column);
        }
    }
    // A column that may not be null needs a value in every full row, and in a change row
    // wherever the row gives it one (a forced null or an empty binary value is none).
    for (const size_t column : Required(layout)) {
        // A full row fails on any required column left null; a change row only on one it named, so
        // an rs:forcenull naming a required column fails too.
        if (store.IsNull(row, column) && (mode == RowMode::Full || seen[column])) {
            return MissingValue(layout, column, element);
        }
    }
    return AdoResult::Success();
}

AdoResult RowReader::MissingValue(const RowsetLayout& layout, size_t column,
                                  const char* element) const {
    // The error points at the row's element name in the input.
    return input_.Fault(AdoError::ProviderFailed, {}, element,
                        ": the row has no value for column '" + layout.Target->Field(column).Name +
                            "', which may not be null");
}

}  // namespace row_reader
