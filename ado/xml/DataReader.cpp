#include "ado/xml/DataReader.h"

#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "ado/xml/DataChunks.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/TagScanner.h"
#include "ado/xml/ValueParser.h"

namespace {

// What a row gave a column so far.
constexpr uint8_t kValueGiven = 1;
constexpr uint8_t kNullForced = 2;

enum class RowMode {
    // Every column present or null: plain, inserted, deleted and original rows.
    Full,
    // The new values of an rs:update: a missing column is unchanged.
    Changes,
};

using Attributes = std::span<const TagAttribute>;

thread_local size_t rowsFromSecondThread = 0;

struct SecondHalf;

class Reader {
  public:
    Reader(XmlInput& input, XmlNamespaces& ns) : input_(input), ns_(ns) {}
    ~Reader();

    AdoResult ReadData(pugi::xml_node data, const RowsetLayout& layout);
    std::optional<AdoResult> ScanData(const RowsetLayout& layout, size_t from, size_t to,
                                      size_t twoThreadsFrom);

  private:
    // One element of the data section: a row, an rs:update, rs:insert or rs:delete group;
    // anything else is ignored.
    AdoResult ReadItem(pugi::xml_node item, const RowsetLayout& layout);
    AdoResult ReadRow(pugi::xml_node node, const RowsetLayout& layout, RowId row, RowMode mode,
                      int depth);
    // The attributes of one row into its cells. `element` is the row's name as written, for
    // the place of an error.
    AdoResult StoreRow(Attributes attributes, const char* element, const RowsetLayout& layout,
                       RowId row, RowMode mode, int depth);
    AdoResult ReadGroup(pugi::xml_node group, const RowsetLayout& layout, RowStatus status);
    bool IsRow(pugi::xml_node node, const RowsetLayout& layout) const;
    bool IsRowName(std::string_view name, const RowsetLayout& layout);
    // The columns of the layout's rowset that may not be null.
    const std::vector<size_t>& Required(const RowsetLayout& layout);
    AdoResult BadValue(const RowsetLayout& layout, size_t column, const TagAttribute& a,
                       std::string_view text, const std::string& why) const;
    // Whether an attribute before the i-th of its row has the same name (XML allows a name
    // once per element).
    static bool Repeated(Attributes attributes, size_t i);
    AdoResult RepeatedAttribute(const TagAttribute& a) const;

    // Scanning the text: the rest of the content from an rs:insert or rs:delete start tag,
    // and an rs:update as ADO writes it. nullopt for content that is not balanced markup.
    std::optional<AdoResult> ScanGroup(std::string_view content, size_t& pos,
                                       const ScannedTag& group, const RowsetLayout& layout,
                                       RowStatus status);
    std::optional<AdoResult> ScanUpdate(std::string_view content, size_t& pos,
                                        const ScannedTag& update, const RowsetLayout& layout);
    // The second thread's work: the plain rows from content[pos] on, into its own rowset,
    // up to the first thing that is not one (or does not store). Returns where that is and
    // counts the rows stored.
    size_t ScanPlainRows(std::string_view content, size_t pos, const RowsetLayout& layout,
                         size_t& rows);
    // Where the first thread meets the second: at an item boundary `pos` at or past the
    // second's start, it waits for the second; landing exactly on its start, it takes the
    // second's rows (in the state `status` of the group they are in) and goes on after them.
    void MeetSecondHalf(size_t& pos, const RowsetLayout& layout, RowStatus status);
    void StartSecondHalf(std::string_view content, size_t from, const RowsetLayout& layout);
    void SetExpected(const RowsetLayout& layout);

    // Hands content[pos, ...) to the XML parser: at depth 0 one whole element, at depth 1 the
    // rest of the enclosing group (read as its rows with `status`), up to its end tag, whose
    // start `pos` is then left at.
    std::optional<AdoResult> ParseRest(std::string_view content, size_t& pos, int depth,
                                       const RowsetLayout& layout, RowStatus status);

    XmlInput& input_;
    XmlNamespaces& ns_;
    std::string scratch_;
    std::string why_;
    std::vector<std::vector<uint8_t>> seen_;
    // Names of the row's attributes that are no column, kept only while a row has any.
    std::unordered_set<std::string_view> others_;
    // The attributes of the row the parser gave, and of the tags the scanner reads (an
    // rs:update's original row and its changes apart).
    std::vector<TagAttribute> attributes_;
    std::vector<TagAttribute> original_;
    std::vector<TagAttribute> changes_;
    // The last row name found to name a row, so the rows that follow it compare one string.
    std::string_view rowName_;
    pugi::xml_document parsed_;
    std::vector<std::pair<const RowsetLayout*, std::vector<size_t>>> required_;
    // The top-level layout's attribute names, for the scanner to expect (null when one of
    // them is no XML name, so that only the parser decides about such a row).
    std::vector<ExpectedName> expectedNames_;
    const std::vector<ExpectedName>* expected_ = nullptr;
    std::unique_ptr<SecondHalf> second_;
};

// A large data section is read by two threads: the second reads plain rows from a row start
// near the middle, the first reads from the start, and where the first arrives exactly at that
// row start it takes the second's rows. A second thread that stopped early (at anything but a
// plain row, or a row that does not store) leaves the rest to the first, which reads it as it
// would alone, errors included; a start the first never lands on (a guess inside a value or
// an element the parser reads) is dropped. The result is the one-thread result either way.
struct SecondHalf {
    SecondHalf(XmlInput& input, XmlNamespaces& ns) : reader(input, ns) {}
    ~SecondHalf() {
        if (thread.joinable()) {
            thread.join();
        }
    }

    Reader reader;
    Rowset rows;
    RowsetLayout layout;
    size_t start = 0;
    size_t stop = 0;
    size_t count = 0;
    bool met = false;
    std::thread thread;
};

Reader::~Reader() = default;

void Reader::SetExpected(const RowsetLayout& layout) {
    expectedNames_.clear();
    expected_ = &expectedNames_;
    for (const std::string& name : layout.AttributeNames) {
        expectedNames_.emplace_back(name);
        if (!name.empty() && !TagScanner::IsName(name)) {
            expected_ = nullptr;
        }
    }
}

size_t Reader::ScanPlainRows(std::string_view content, size_t pos, const RowsetLayout& layout,
                             size_t& rows) {
    ScannedTag tag;
    rows = 0;
    while (true) {
        pos = TagScanner::SkipSpace(content, pos);
        if (pos >= content.size() || content[pos] != '<' ||
            !TagScanner::Scan(content, pos, tag, attributes_, expected_) ||
            tag.Type != ScannedTag::Kind::Empty || !IsRowName(tag.Name, layout)) {
            return pos;
        }
        const RowId row = layout.Target->AppendStoredRow(RowStatus::Unchanged);
        if (!StoreRow(attributes_, tag.Name.data(), layout, row, RowMode::Full, 0)) {
            return pos;
        }
        ++rows;
        pos = tag.End;
    }
}

void Reader::StartSecondHalf(std::string_view content, size_t from, const RowsetLayout& layout) {
    for (const auto& child : layout.Children) {
        if (child) {
            // Chapters' child rows come through the parser, one element at a time.
            return;
        }
    }
    // A row start a little past the middle: a line's first tag that scans as a plain row.
    ScannedTag tag;
    size_t at = from + (content.size() - from) / 2;
    size_t start = std::string_view::npos;
    for (int tries = 0; tries < 64 && start == std::string_view::npos; ++tries) {
        const size_t line = content.find('\n', at);
        if (line == std::string_view::npos) {
            return;
        }
        at = TagScanner::SkipSpace(content, line + 1);
        if (at < content.size() && content[at] == '<' &&
            TagScanner::Scan(content, at, tag, attributes_, expected_) &&
            tag.Type == ScannedTag::Kind::Empty && IsRowName(tag.Name, layout)) {
            start = at;
        }
    }
    if (start == std::string_view::npos) {
        return;
    }
    auto second = std::make_unique<SecondHalf>(input_, ns_);
    for (const FieldDef& field : layout.Target->Fields()) {
        second->rows.AddField(field);
    }
    second->layout.Target = &second->rows;
    second->layout.ElementName = layout.ElementName;
    second->layout.AttributeNames = layout.AttributeNames;
    second->layout.ColumnByName = layout.ColumnByName;
    second->layout.Children.resize(layout.Children.size());
    second->start = start;
    second->stop = start;
    second->reader.SetExpected(second->layout);
    SecondHalf* half = second.get();
    half->thread = std::thread([half, content] {
        try {
            half->stop =
                half->reader.ScanPlainRows(content, half->start, half->layout, half->count);
        } catch (const std::bad_alloc&) {
            // The first thread reads these rows itself (and reports the memory if it must).
            half->count = 0;
            half->stop = half->start;
        }
    });
    second_ = std::move(second);
}

void Reader::MeetSecondHalf(size_t& pos, const RowsetLayout& layout, RowStatus status) {
    if (!second_ || second_->met || pos < second_->start) {
        return;
    }
    SecondHalf& half = *second_;
    half.thread.join();
    half.met = true;
    if (pos != half.start) {
        half.rows = Rowset();
        return;
    }
    Rowset& rowset = *layout.Target;
    const RowStore& from = half.rows.Current();
    for (RowId row = 0; row < half.count; ++row) {
        const RowId to = rowset.AppendStoredRow(status);
        rowset.Current().CopyRecord(to, from, row);
        rowset.Current().SetFlags(to, from.Flags(row));
    }
    pos = half.stop;
    rowsFromSecondThread = half.count;
    // The copies are made; the second's rows need not wait for the end of the load.
    half.rows = Rowset();
}

const std::vector<size_t>& Reader::Required(const RowsetLayout& layout) {
    for (const auto& [known, columns] : required_) {
        if (known == &layout) {
            return columns;
        }
    }
    std::vector<size_t> columns;
    const Rowset& rowset = *layout.Target;
    for (size_t column = 0; column < rowset.FieldCount(); ++column) {
        const FieldDef& field = rowset.Field(column);
        if (field.Type != adChapter && !field.Has(adFldIsNullable) && !field.Has(adFldMayBeNull)) {
            columns.push_back(column);
        }
    }
    return required_.emplace_back(&layout, std::move(columns)).second;
}

bool Reader::Repeated(Attributes attributes, size_t i) {
    for (size_t j = 0; j < i; ++j) {
        if (attributes[j].Name == attributes[i].Name) {
            return true;
        }
    }
    return false;
}

AdoResult Reader::RepeatedAttribute(const TagAttribute& a) const {
    return AdoResult::Failure(AdoError::NotARecordset, "the attribute '" + std::string(a.Name) +
                                                           "' appears twice in one row at " +
                                                           input_.Where(a.Name.data()));
}

bool Reader::IsRow(pugi::xml_node node, const RowsetLayout& layout) const {
    if (node.type() != pugi::node_element) {
        return false;
    }
    const auto [space, local] = ns_.Element(node.name());
    return space == XmlNs::RowsetSchema && local == layout.ElementName;
}

bool Reader::IsRowName(std::string_view name, const RowsetLayout& layout) {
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

AdoResult Reader::BadValue(const RowsetLayout& layout, size_t column, const TagAttribute& a,
                           std::string_view text, const std::string& why) const {
    std::string shown(text.substr(0, 60));
    if (text.size() > 60) {
        shown += "...";
    }
    return AdoResult::Failure(AdoError::ProviderFailed,
                              input_.Where(a.Value.data()) + ": '" + shown + "' for column '" +
                                  layout.Target->Field(column).Name + "' is not " + why);
}

AdoResult Reader::ReadData(pugi::xml_node data, const RowsetLayout& layout) {
    const size_t mark = ns_.Enter(data, input_);
    for (pugi::xml_node child = data.first_child(); child; child = child.next_sibling()) {
        if (AdoResult r = ReadItem(child, layout); !r) {
            return r;
        }
    }
    ns_.Leave(mark);
    return AdoResult::Success();
}

AdoResult Reader::ReadItem(pugi::xml_node child, const RowsetLayout& layout) {
    Rowset& rowset = *layout.Target;
    {
        if (child.type() != pugi::node_element) {
            return AdoResult::Success();
        }
        const size_t inner = ns_.Enter(child, input_);
        const auto [space, local] = ns_.Element(child.name());
        AdoResult r = AdoResult::Success();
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
                return AdoResult::Failure(
                    AdoError::NotARecordset,
                    "an rs:update without its rs:original row at " + input_.Where(child.name()));
            }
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

AdoResult Reader::ReadGroup(pugi::xml_node group, const RowsetLayout& layout, RowStatus status) {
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

AdoResult Reader::ReadRow(pugi::xml_node node, const RowsetLayout& layout, RowId row, RowMode mode,
                          int depth) {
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
            if (!childLayout || childLayout->ElementName != child.name()) {
                continue;
            }
            if (depth >= RowsetReader::kMaxDepth) {
                return AdoResult::Failure(AdoError::NotARecordset, "rows nest too deeply");
            }
            const size_t mark = ns_.Enter(child, input_);
            const RowId childRow = childLayout->Target->AppendStoredRow(RowStatus::Unchanged);
            AdoResult r = ReadRow(child, *childLayout, childRow, RowMode::Full, depth + 1);
            ns_.Leave(mark);
            if (!r) {
                return r;
            }
            rowset.AppendChapterRow(row, column, childRow);
            break;
        }
    }
    return AdoResult::Success();
}

AdoResult Reader::StoreRow(Attributes attributes, const char* element, const RowsetLayout& layout,
                           RowId row, RowMode mode, int depth) {
    Rowset& rowset = *layout.Target;
    RowStore& store = rowset.Current();
    const size_t columns = rowset.FieldCount();
    // Columns this row gave a value or a null (one buffer per nesting level, reused).
    if (seen_.size() <= static_cast<size_t>(depth)) {
        seen_.resize(static_cast<size_t>(depth) + 1);
    }
    std::vector<uint8_t>& seen = seen_[static_cast<size_t>(depth)];
    seen.assign(columns, 0);
    if (!others_.empty()) {
        // Not unconditional: clearing costs the table's size, which one wide row may grow.
        others_.clear();
    }
    bool duplicateFlag = false;
    bool forceNull = false;
    size_t next = 0;
    for (size_t i = 0; i < attributes.size(); ++i) {
        const TagAttribute& a = attributes[i];
        const std::string_view name = a.Name;
        // Columns usually come in schema order: try the next one before anything else.
        size_t column = columns;
        if (a.Expected < columns) {
            // The scanner found it where the layout's names expected it.
            column = a.Expected;
        } else if (next < columns && layout.AttributeNames[next] == name) {
            column = next;
        } else if (name.find(':') != std::string_view::npos) {
            const auto [space, local] = ns_.Attribute(name);
            if (space != XmlNs::Rowset || (local != "duplicate" && local != "forcenull")) {
                if (!others_.insert(name).second) {
                    return RepeatedAttribute(a);
                }
                continue;
            }
            bool& given = local == "duplicate" ? duplicateFlag : forceNull;
            if (given && Repeated(attributes, i)) {
                return RepeatedAttribute(a);
            }
            given = true;
            std::string_view list;
            if (!input_.Value(a.Value, scratch_, list, why_)) {
                return AdoResult::Failure(AdoError::NotARecordset, why_);
            }
            if (local == "duplicate") {
                if (list == "true" || list == "1") {
                    store.SetFlags(row, store.Flags(row) | Rowset::kDuplicateRow);
                }
            } else if (local == "forcenull") {
                const std::string names(list);
                size_t pos = 0;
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
        next = column + 1;
        const FieldDef& field = rowset.Field(column);
        std::string_view text = a.Value;
        if ((a.Reference || input_.HasNuls()) && !input_.Value(a.Value, scratch_, text, why_)) {
            return AdoResult::Failure(AdoError::NotARecordset, why_);
        }
        if (!ValueParser::Store(field, text, store, row, column, why_)) {
            return BadValue(layout, column, a, text, why_);
        }
        seen[column] |= kValueGiven;
        if (mode == RowMode::Changes) {
            rowset.MarkAssigned(row, column);
        }
    }
    // A column that may not be null needs a value in every full row, and in a change row
    // wherever the row gives it one (a forced null or an empty binary value is none).
    for (const size_t column : Required(layout)) {
        const FieldDef& field = rowset.Field(column);
        if (!store.IsNull(row, column) || (mode == RowMode::Changes && !seen[column])) {
            continue;
        }
        return AdoResult::Failure(AdoError::ProviderFailed,
                                  input_.Where(element) + ": the row has no value for " +
                                      "column '" + field.Name + "', which may not be null");
    }
    return AdoResult::Success();
}

std::optional<AdoResult> Reader::ParseRest(std::string_view content, size_t& pos, int depth,
                                           const RowsetLayout& layout, RowStatus status) {
    size_t lastStart = 0;
    size_t end;
    if (content[pos] != '<') {
        // Text between elements, which the parser reads as text and the reader ignores.
        const void* open = std::memchr(content.data() + pos, '<', content.size() - pos);
        end = open ? static_cast<size_t>(static_cast<const char*>(open) - content.data())
                   : content.size();
        lastStart = end;
    } else {
        end = DataChunks::Close(content, pos, depth, lastStart);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
    }
    // A group's end tag is its own to check; the parser gets what lies before it.
    const size_t parseEnd = depth == 0 ? end : lastStart;
    if (AdoResult r = input_.ParseCopy(pos, parseEnd, parsed_); !r) {
        return r;
    }
    pos = parseEnd;
    return depth == 0 ? ReadData(parsed_, layout) : ReadGroup(parsed_, layout, status);
}

std::optional<AdoResult> Reader::ScanGroup(std::string_view content, size_t& pos,
                                           const ScannedTag& group, const RowsetLayout& layout,
                                           RowStatus status) {
    ScannedTag tag;
    pos = group.End;
    while (true) {
        pos = TagScanner::SkipSpace(content, pos);
        MeetSecondHalf(pos, layout, status);
        pos = TagScanner::SkipSpace(content, pos);
        if (pos >= content.size()) {
            return std::nullopt;
        }
        if (content[pos] == '<' && TagScanner::Scan(content, pos, tag, attributes_, expected_)) {
            if (tag.Type == ScannedTag::Kind::End) {
                if (tag.Name != group.Name) {
                    return std::nullopt;
                }
                pos = tag.End;
                return AdoResult::Success();
            }
            if (tag.Type == ScannedTag::Kind::Empty) {
                if (IsRowName(tag.Name, layout)) {
                    const RowId row = layout.Target->AppendStoredRow(status);
                    if (AdoResult r =
                            StoreRow(attributes_, tag.Name.data(), layout, row, RowMode::Full, 0);
                        !r) {
                        return r;
                    }
                }
                pos = tag.End;
                continue;
            }
        }
        // The rest of the group is the parser's, up to the group's end tag, which must then
        // be one the scanner reads.
        if (std::optional<AdoResult> r = ParseRest(content, pos, 1, layout, status); !r || !*r) {
            return r;
        }
        if (!TagScanner::Scan(content, pos, tag, attributes_) ||
            tag.Type != ScannedTag::Kind::End || tag.Name != group.Name) {
            return std::nullopt;
        }
        pos = tag.End;
        return AdoResult::Success();
    }
}

std::optional<AdoResult> Reader::ScanUpdate(std::string_view content, size_t& pos,
                                            const ScannedTag& update, const RowsetLayout& layout) {
    // <rs:update> <rs:original> row </rs:original> [row] </rs:update>, white space between;
    // any other shape is the parser's.
    ScannedTag tag;
    auto next = [&](size_t from, std::vector<TagAttribute>& attributes) {
        from = TagScanner::SkipSpace(content, from);
        return from < content.size() && content[from] == '<' &&
               TagScanner::Scan(content, from, tag, attributes, expected_);
    };
    const auto is = [&](ScannedTag::Kind kind, std::string_view local) {
        if (tag.Type != kind) {
            return false;
        }
        const auto [space, name] = ns_.Element(tag.Name);
        return space == XmlNs::Rowset && name == local;
    };
    const auto isRow = [&] {
        return tag.Type == ScannedTag::Kind::Empty && IsRowName(tag.Name, layout);
    };
    bool plain = next(update.End, attributes_) && is(ScannedTag::Kind::Start, "original");
    const std::string_view originalName = tag.Name;
    const char* originalRow = nullptr;
    const char* changesRow = nullptr;
    changes_.clear();
    plain = plain && next(tag.End, original_) && isRow();
    if (plain) {
        originalRow = tag.Name.data();
        plain = next(tag.End, attributes_) && tag.Type == ScannedTag::Kind::End &&
                tag.Name == originalName && next(tag.End, changes_);
    }
    if (plain && isRow()) {
        changesRow = tag.Name.data();
        plain = next(tag.End, attributes_);
    } else {
        changes_.clear();
    }
    plain = plain && tag.Type == ScannedTag::Kind::End && tag.Name == update.Name;
    if (!plain) {
        return ParseRest(content, pos, 0, layout, RowStatus::Unchanged);
    }
    pos = tag.End;
    Rowset& rowset = *layout.Target;
    const RowId row = rowset.AppendStoredRow(RowStatus::Unchanged);
    if (AdoResult r = StoreRow(original_, originalRow, layout, row, RowMode::Full, 0); !r) {
        return r;
    }
    rowset.KeepOriginal(row);
    if (changesRow) {
        return StoreRow(changes_, changesRow, layout, row, RowMode::Changes, 0);
    }
    return AdoResult::Success();
}

std::optional<AdoResult> Reader::ScanData(const RowsetLayout& layout, size_t from, size_t to,
                                          size_t twoThreadsFrom) {
    const std::string_view content = input_.Text().substr(0, to);
    SetExpected(layout);
    if (to - from >= twoThreadsFrom) {
        StartSecondHalf(content, from, layout);
    }
    ScannedTag tag;
    size_t pos = from;
    while (true) {
        pos = TagScanner::SkipSpace(content, pos);
        MeetSecondHalf(pos, layout, RowStatus::Unchanged);
        pos = TagScanner::SkipSpace(content, pos);
        if (pos >= content.size()) {
            return AdoResult::Success();
        }
        std::optional<AdoResult> r;
        if (content[pos] == '<' && TagScanner::Scan(content, pos, tag, attributes_, expected_)) {
            if (tag.Type == ScannedTag::Kind::Empty) {
                // Any other empty element is one the reader ignores.
                r = AdoResult::Success();
                if (IsRowName(tag.Name, layout)) {
                    const RowId row = layout.Target->AppendStoredRow(RowStatus::Unchanged);
                    r = StoreRow(attributes_, tag.Name.data(), layout, row, RowMode::Full, 0);
                }
                pos = tag.End;
            } else if (tag.Type == ScannedTag::Kind::End) {
                return std::nullopt;
            } else if (const auto [space, local] = ns_.Element(tag.Name);
                       space == XmlNs::Rowset && (local == "insert" || local == "delete")) {
                r = ScanGroup(content, pos, tag, layout,
                              local == "insert" ? RowStatus::Inserted : RowStatus::Deleted);
                if (!r) {
                    return r;
                }
            } else if (space == XmlNs::Rowset && local == "update") {
                r = ScanUpdate(content, pos, tag, layout);
                if (!r) {
                    return r;
                }
            }
        }
        if (!r) {
            // Not a row or group the scanner reads: the parser's, whole.
            r = ParseRest(content, pos, 0, layout, RowStatus::Unchanged);
        }
        if (!r || !*r) {
            return r;
        }
    }
}

}  // namespace

AdoResult DataReader::Read(pugi::xml_node data, XmlInput& input, XmlNamespaces& ns,
                           const RowsetLayout& layout) {
    Reader reader(input, ns);
    return reader.ReadData(data, layout);
}

std::optional<AdoResult> DataReader::Scan(XmlInput& input, XmlNamespaces& ns,
                                          const RowsetLayout& layout, size_t from, size_t to,
                                          size_t twoThreadsFrom) {
    rowsFromSecondThread = 0;
    Reader reader(input, ns);
    return reader.ScanData(layout, from, to, twoThreadsFrom);
}

size_t DataReader::RowsFromSecondThread() {
    return rowsFromSecondThread;
}
