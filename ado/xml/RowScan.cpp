// The rows read straight from the text (TagScanner), and the XML parser for the rest.

#include <algorithm>
#include <cstring>

#include "ado/xml/DataChunks.h"
#include "ado/xml/RowReader.h"
#include "ado/xml/ValueParser.h"

namespace row_reader {

// Sets `content` to the text this thread may read now: `Text()` up to the smaller of `contentEnd_`
// and what is filled. `aheadUntil_` is the position past which `SkipSpaceAhead` fills more. When
// the filled text already reaches `contentEnd_`, it is the largest `size_t`, so no further fill
// happens. Otherwise it is one window short of the filled end. For example, 10 MB filled with a 1
// MB window gives 9 MB; a filled end smaller than the window gives 0.
void RowReader::Reach(std::string_view& content) {
    const size_t filled = input_.Lazy() ? input_.FilledEnd(cursor_) : input_.Text().size();
    content = input_.Text().substr(0, std::min(contentEnd_, filled));
    const size_t ahead = input_.Window();
    aheadUntil_ =
        filled >= contentEnd_ ? static_cast<size_t>(-1) : (filled > ahead ? filled - ahead : 0);
}

// Asks the cursor for text up to two windows past `pos`, so the next stretch of scanning stays
// inside filled text. On failure it only records `lazyFailed_`, and the caller gives up with
// nullopt.
bool RowReader::FillAhead(size_t pos, std::string_view& content) {
    if (!input_.Fill(cursor_, pos + 2 * input_.Window())) {
        lazyFailed_ = true;
        return false;
    }
    // Recomputes `content` and `aheadUntil_` from the new filled end, since the cursor's text has
    // grown.
    Reach(content);
    return true;
}

// Rebuilds the per-column tables from the layout, one entry per attribute name. Index i of
// `expectedNames_`, `quickNames_` and `quickColumns_` is therefore layout column i. It must run
// before any row is read, since `QuickRow` and the scanner read these tables.
void RowReader::SetExpected(const RowsetLayout& layout) {
    expectedNames_.clear();
    quickNames_.clear();
    quickColumns_.clear();
    quickMayStoreNull_ = false;
    expected_ = &expectedNames_;
    for (size_t column = 0; column < layout.AttributeNames.size(); ++column) {
        const std::string& name = layout.AttributeNames[column];
        expectedNames_.emplace_back(name);
        quickNames_.emplace_back(name, "='");
        const FieldDef& field = layout.Target->Field(column);
        const CellForm form = FormOf(field.Type);
        quickColumns_.push_back({ValueParser::StorerFor(form), &field});
        quickMayStoreNull_ = quickMayStoreNull_ || EmptyIsNull(field.Type);
        // One non-empty name that is no XML name turns off expected names for the whole layout. An
        // empty name does not.
        if (!name.empty() && !TagScanner::IsName(name)) {
            expected_ = nullptr;
        }
    }
    quick_.resize(quickNames_.size());
    quickRequired_ = Required(layout);
    quickRequiredMask_ = 0;
    for (const size_t column : quickRequired_) {
        // Each required column sets bit (column % 64), so column 3 sets bit 3 and column 70 sets
        // bit 6.
        quickRequiredMask_ |= uint64_t{1} << (column % 64);
    }
}

// Stray text between elements is parsed on its own up to the next '<'. Markup is cut by
// `DataChunks::Close`, which also reports in `lastStart` where the last tag begins. At depth 1
// that tag is the group's end tag, so it is left out of the parse and `pos` stops on it for
// `ScanGroup` to check.
std::optional<AdoResult> RowReader::ParseRest(std::string_view content, size_t& pos, int depth,
                                              const RowsetLayout& layout, RowStatus status) {
    size_t lastStart = 0;
    size_t end;
    if (content[pos] != '<') {
        // Text between elements, which the parser reads as text and the reader ignores.
        const void* open = std::memchr(content.data() + pos, '<', content.size() - pos);
        end = open ? static_cast<size_t>(static_cast<const char*>(open) - content.data())
                   : content.size();
        lastStart = end;
        // The text reaches the end of what is in memory but not `contentEnd_`, so its true end is
        // unknown here.
        if (end == content.size() && end < contentEnd_) {
            // The text runs past what is in memory yet: one reading of the whole text decides.
            return std::nullopt;
        }
    } else {
        end = DataChunks::Close(content, pos, depth, lastStart);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
    }
    // A group's end tag is its own to check; the parser gets what lies before it.
    const size_t parseEnd = depth == 0 ? end : lastStart;
    // A parse failure is returned as a real error, not as nullopt; only markup `Close` cannot
    // balance leads to nullopt.
    if (AdoResult r = input_.ParseCopy(pos, parseEnd, parsed_); !r) {
        return r;
    }
    pos = parseEnd;
    return depth == 0 ? ReadData(parsed_, layout) : ReadGroup(parsed_, layout, status);
}

// Each pass skips space, meets any later run at `pos`, and gives back old text. It then tries
// `QuickRow`, then the scanner, and lastly hands the rest of the group to the parser. Every row
// stored here gets the group's `status`.
std::optional<AdoResult> RowReader::ScanGroup(std::string_view& content, size_t& pos,
                                              const ScannedTag& group, const RowsetLayout& layout,
                                              RowStatus status) {
    ScannedTag tag;
    pos = group.End;
    // The group's start tag may be given back while its rows are read.
    const std::string groupName(group.Name);
    while (true) {
        if (!SkipSpaceAhead(pos, content) || !MeetLaterRuns(pos, content, layout, status) ||
            !SkipSpaceAhead(pos, content)) {
            return std::nullopt;
        }
        ReleaseBefore(pos);
        // The group's end tag lies beyond what this thread may read, so the caller decides with
        // nullopt.
        if (pos >= content.size()) {
            return std::nullopt;
        }
        if (AdoResult quick; content[pos] == '<' && QuickRow(content, pos, layout, status, quick)) {
            if (!quick) {
                return quick;
            }
            continue;
        }
        if (content[pos] == '<' && TagScanner::Scan(content, pos, tag, attributes_, expected_)) {
            if (tag.Type == ScannedTag::Kind::End) {
                // An end tag for another element means unbalanced markup here.
                if (tag.Name != groupName) {
                    return std::nullopt;
                }
                pos = tag.End;
                return AdoResult::Success();
            }
            if (tag.Type == ScannedTag::Kind::Empty) {
                // Empty elements that are not rows are skipped inside a group as well.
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
        // `ParseRest` left `pos` on the group's end tag, which is scanned without expected names
        // since it has no attributes to match.
        if (!TagScanner::Scan(content, pos, tag, attributes_) ||
            tag.Type != ScannedTag::Kind::End || tag.Name != groupName) {
            return std::nullopt;
        }
        pos = tag.End;
        return AdoResult::Success();
    }
}

// Every `next` call overwrites the same `tag`. The original row's attributes go to `original_`,
// the changes row's to `changes_`, and the end tags' to `attributes_`, where they are discarded.
// `pos` stays on the update's start until the shape is known, so the parser fallback reads the
// whole update.
std::optional<AdoResult> RowReader::ScanUpdate(std::string_view content, size_t& pos,
                                               const ScannedTag& update,
                                               const RowsetLayout& layout) {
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
    // Taken before `tag` is reused, to compare with the rs:original end tag.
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
        // With no changes row, what `next` put in `changes_` belongs to the update's end tag, not
        // to a row.
        changes_.clear();
    }
    plain = plain && tag.Type == ScannedTag::Kind::End && tag.Name == update.Name;
    if (!plain) {
        return ParseRest(content, pos, 0, layout, RowStatus::Unchanged);
    }
    pos = tag.End;
    Rowset& rowset = *layout.Target;
    // The row is unchanged: its original values are stored in full first, kept as the original by
    // `KeepOriginal`, and only then overwritten column by column in `Changes` mode.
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

// Later runs are started before this thread reads anything. This thread then reads only up to the
// first run's start, or to `to` when there are none. A lazy cursor is opened over the same
// stretch.
std::optional<AdoResult> RowReader::ScanData(const RowsetLayout& layout, size_t from, size_t to,
                                             size_t runs) {
    std::string_view content = input_.Text().substr(0, to);
    SetExpected(layout);
    gaveUpBeforeLaterRuns_ = false;
    lazyFailed_ = false;
    if (runs > 1) {
        StartLaterRuns(content, from, layout, runs);
    }
    sectionEnd_ = to;
    contentEnd_ = runs_.empty() ? to : runs_.front()->start;
    if (input_.Lazy()) {
        cursor_ = input_.OpenCursor(from, contentEnd_);
    }
    Reach(content);
    std::optional<AdoResult> r = ScanContent(content, from, layout);
    // Giving up after all runs were met is ordinary unreadable markup. Giving up before that may
    // come from a run's start guessed inside markup, which `GaveUpBeforeLaterRuns` reports.
    if (!r && nextRun_ < runs_.size()) {
        gaveUpBeforeLaterRuns_ = true;
    }
    return r;
}

std::optional<AdoResult> RowReader::ScanContent(std::string_view& content, size_t from,
                                                const RowsetLayout& layout) {
    ScannedTag tag;
    size_t pos = from;
    // Text is given back only when it can be read again, since a nullopt result means the whole
    // section is read once more.
    if (input_.CanRefill()) {
        // Should the scan give up for the whole-document parse, what it gave back is read
        // again first; text that cannot be read again is not given back.
        OpenRegion(from);
    }
    while (true) {
        if (!SkipSpaceAhead(pos, content) ||
            !MeetLaterRuns(pos, content, layout, RowStatus::Unchanged) ||
            !SkipSpaceAhead(pos, content)) {
            return std::nullopt;
        }
        ReleaseBefore(pos);
        if (pos >= content.size()) {
            // Content shorter than `contentEnd_` means the end of the text in memory, not the end
            // of the section.
            if (content.size() < contentEnd_) {
                // Not the end (which SkipSpaceAhead cannot leave it at): leave it to the
                // whole reading.
                return std::nullopt;
            }
            return AdoResult::Success();
        }
        // `r` stays empty for anything the scanner does not handle here, which then goes to the
        // parser.
        std::optional<AdoResult> r;
        if (AdoResult quick;
            content[pos] == '<' && QuickRow(content, pos, layout, RowStatus::Unchanged, quick)) {
            if (!quick) {
                return quick;
            }
            continue;
        }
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
                // At top level an end tag cannot be balanced within the section.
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
        // A nullopt or a failed result ends the scan. Success goes on to the next item.
        if (!r || !*r) {
            return r;
        }
    }
}

}  // namespace row_reader
