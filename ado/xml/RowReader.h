#pragma once
// The reader of a data section's rows, shared by its parts: RowReader.cpp (a row's
// attributes into its cells, and the elements the XML parser gives), RowScan.cpp (the rows
// read straight from the text), QuickRow.cpp (the common row in one pass) and LaterRuns.cpp
// (the runs of a large section that other threads read).
// Internal to the XML reader: DataReader is its interface.

#include <cstdint>
#include <latch>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ado/model/AdoResult.h"
#include "ado/xml/SchemaReader.h"
#include "ado/xml/TagScanner.h"
#include "ado/xml/ValueParser.h"
#include "ado/xml/XmlInput.h"

namespace row_reader {

enum class RowMode {
    // Every column present or null: plain, inserted, deleted and original rows.
    Full,
    // The new values of an rs:update: a missing column is unchanged.
    Changes,
};

using Attributes = std::span<const TagAttribute>;

struct LaterRun;

class RowReader {
  public:
    RowReader(XmlInput& input, XmlNamespaces& ns) : input_(input), ns_(ns) {}
    ~RowReader();

    AdoResult ReadData(pugi::xml_node data, const RowsetLayout& layout);
    // Reads Text()[from, to) in `runs` runs at once, this thread reading the first.
    std::optional<AdoResult> ScanData(const RowsetLayout& layout, size_t from, size_t to,
                                      size_t runs);
    // Whether the last ScanData gave up (nullopt) before this thread met every later run: it
    // then ran into text another thread was reading, and one thread alone may yet read it all.
    bool GaveUpBeforeLaterRuns() const { return gaveUpBeforeLaterRuns_; }

    // The later runs ScanData had other threads read, and the rows it took from them.
    size_t LaterRuns() const { return runs_.size(); }
    size_t RowsFromOtherThreads() const { return rowsFromOtherThreads_; }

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
    // A value that is not one of its column's type: `written` as it stands in the text (for
    // its place), `text` as read.
    AdoResult BadValue(const RowsetLayout& layout, size_t column, std::string_view written,
                       std::string_view text, const std::string& why) const;
    // A full row without a value for a column that may not be null; `element` is the row's
    // name as written.
    AdoResult MissingValue(const RowsetLayout& layout, size_t column, const char* element) const;
    // Whether an attribute before the i-th of its row has the same name (XML allows a name
    // once per element).
    static bool Repeated(Attributes attributes, size_t i);
    AdoResult RepeatedAttribute(const TagAttribute& a) const;

    // A row as ADO writes it, read from content[pos] in one pass: its attributes are found
    // where the layout's names expect them and their values go straight into a new row's
    // cells. It accepts a subset of what TagScanner::Scan accepts and stores it exactly as
    // StoreRow would, errors included. Returns false, having changed nothing, for any other
    // row or tag, which the general path then reads; true with `result` and `pos` past the
    // row otherwise.
    bool QuickRow(std::string_view content, size_t& pos, const RowsetLayout& layout,
                  RowStatus status, AdoResult& result);
    // QuickRow's first part, the tag's shape (see QuickRow.cpp).
    struct QuickValue;
    template <bool Wide>
    size_t QuickTag(const char* text, size_t n, size_t i, QuickValue* values, size_t& count) const;

    // Scanning the text: the rest of the content from an rs:insert or rs:delete start tag,
    // and an rs:update as ADO writes it. nullopt for content that is not balanced markup.
    // `content` ends at the next later run's start until this thread meets it (MeetLaterRuns).
    std::optional<AdoResult> ScanGroup(std::string_view& content, size_t& pos,
                                       const ScannedTag& group, const RowsetLayout& layout,
                                       RowStatus status);
    // ScanData's loop over the items of `content` from `from`.
    std::optional<AdoResult> ScanContent(std::string_view& content, size_t from,
                                         const RowsetLayout& layout);
    std::optional<AdoResult> ScanUpdate(std::string_view content, size_t& pos,
                                        const ScannedTag& update, const RowsetLayout& layout);
    // A later run's work: the plain rows from content[pos] on, into its own rowset, up to
    // the first thing that is not one (or does not store) or the next run's start. Returns
    // where that is and counts the rows stored.
    size_t ScanPlainRows(std::string_view content, size_t pos, const RowsetLayout& layout,
                         size_t& rows);
    // Where this thread meets the later runs, one after another. Until it meets one it reads
    // `content` only up to that run's start, so it never reads text another thread may have
    // given back; at an item boundary `pos` on that start it waits for the run, takes its
    // rows (in the state `status` of the group they are in), goes on where the run stopped
    // and reads up to the next run's start, or `content` to its end after the last. false
    // when this thread cannot go on: it is past a start (which it cannot be, as it reads no
    // further) or ran into a run's text (see GaveUpBeforeLaterRuns).
    bool MeetLaterRuns(size_t& pos, std::string_view& content, const RowsetLayout& layout,
                       RowStatus status);
    // Cuts content[from, ...) into `count` runs at row starts near equal shares, and hands
    // every run but the first to a thread of the shared WorkerPool.
    void StartLaterRuns(std::string_view content, size_t from, const RowsetLayout& layout,
                        size_t count);
    // A later run from the first row start that a line starts with after content[at]; null
    // when there is none close by.
    std::unique_ptr<LaterRun> FindRun(std::string_view content, size_t at,
                                      const RowsetLayout& layout);
    // Hands the run, which ends at `end`, to a thread; false when none can be had.
    static bool Launch(LaterRun& run, size_t end);
    void SetExpected(const RowsetLayout& layout);
    // Gives back the text before `pos` every few megabytes (see XmlInput::Release), each
    // thread in its own region: the first reads nothing past a later run's start before it
    // meets the run, and then goes on in the run's region.
    void ReleaseBefore(size_t pos) {
        if (pos >= nextRelease_ && region_ != XmlInput::kNoRegion) {
            input_.Release(region_, pos, input_.Lazy() ? &cursor_ : nullptr);
            nextRelease_ = pos + kReleaseStretch;
        }
    }
    void OpenRegion(size_t from) {
        region_ = input_.OpenRegion(from);
        nextRelease_ = from + kReleaseStretch;
    }
    // Text read as the readers get to it (XmlInput::Lazy): `content` is what this thread may
    // read now, Text() up to the end of its cursor's text or contentEnd_, whichever is first.
    // Sets it from the cursor.
    void Reach(std::string_view& content);
    // Fills the cursor's text well ahead of `pos`; false (lazyFailed_) when the text cannot
    // be read that way.
    bool FillAhead(size_t pos, std::string_view& content);
    // Skips white space from `pos`, the text ahead filled first; false as FillAhead.
    bool SkipSpaceAhead(size_t& pos, std::string_view& content) {
        while (true) {
            if (pos > aheadUntil_ && !FillAhead(pos, content)) {
                return false;
            }
            pos = TagScanner::SkipSpace(content, pos);
            if (pos <= aheadUntil_) {
                return true;
            }
        }
    }
    static constexpr size_t kReleaseStretch = size_t{2} << 20;

    // Hands content[pos, ...) to the XML parser: at depth 0 one whole element, at depth 1 the
    // rest of the enclosing group (read as its rows with `status`), up to its end tag, whose
    // start `pos` is then left at.
    std::optional<AdoResult> ParseRest(std::string_view content, size_t& pos, int depth,
                                       const RowsetLayout& layout, RowStatus status);

    XmlInput& input_;
    XmlNamespaces& ns_;
    std::string scratch_;
    std::string why_;
    AdoResult refused_;
    std::vector<std::vector<uint8_t>> seen_;
    // Names of the row's attributes that are no column, kept only while a row has any.
    std::unordered_set<std::string_view> others_;
    // The attributes of the row the parser gave, and of the tags the scanner reads (an
    // rs:update's original row and its changes apart).
    std::vector<TagAttribute> attributes_;
    std::vector<TagAttribute> original_;
    std::vector<TagAttribute> changes_;
    // QuickRow's values, one a column at most: column and place in the text.
    struct QuickValue {
        size_t Column;
        size_t Begin;
        size_t End;
        bool Reference;
    };
    std::vector<QuickValue> quick_;
    // The last row name found to name a row, so the rows that follow it compare one string
    // (a copy: the text it was read from may have been given back).
    std::string rowName_;
    // The region of the text this thread gives back, and where it next does.
    size_t region_ = XmlInput::kNoRegion;
    size_t nextRelease_ = 0;
    pugi::xml_document parsed_;
    std::vector<std::pair<const RowsetLayout*, std::vector<size_t>>> required_;
    // The top-level layout's attribute names, for the scanner to expect (null when one of
    // them is no XML name, so that only the parser decides about such a row).
    std::vector<ExpectedName> expectedNames_;
    const std::vector<ExpectedName>* expected_ = nullptr;
    // The same names with "='" after them, each column's storer and field and the columns
    // that may not be null, for QuickRow.
    std::vector<ExpectedName> quickNames_;
    struct QuickColumn {
        ValueParser::CellStorer Store;
        const FieldDef* Field;
    };
    std::vector<QuickColumn> quickColumns_;
    std::vector<size_t> quickRequired_;
    // Their bits, for the first 64 columns.
    uint64_t quickRequiredMask_ = 0;
    // Whether a value of one of them may store as a null (empty binary does).
    bool quickMayStoreNull_ = false;
    std::vector<std::unique_ptr<LaterRun>> runs_;
    // The next run to meet.
    size_t nextRun_ = 0;
    size_t rowsFromOtherThreads_ = 0;
    bool gaveUpBeforeLaterRuns_ = false;
    // Where the content this thread reads ends: the next later run's start until it meets
    // them all, then the data section's end (sectionEnd_). The cursor of its text when read
    // lazily, and past which position it fills more (never when the text is all there).
    size_t contentEnd_ = 0;
    size_t sectionEnd_ = 0;
    XmlInput::Cursor cursor_;
    size_t aheadUntil_ = static_cast<size_t>(-1);
    bool lazyFailed_ = false;
};

// A large data section is cut into runs at row starts, one a thread: each later run's thread
// reads plain rows from its start up to the next run's start, the first thread reads from the
// section's start up to the first later run's and there takes that run's rows, goes on where
// it stopped, and so on. A run that stopped early (at anything but a plain row, or a row that
// does not store) leaves the rest of its text to the first thread, which reads it as it would
// alone, errors included. A start the first cannot land on (a guess inside a comment or an
// element the parser reads) makes the first give up as for markup it cannot read
// (GaveUpBeforeLaterRuns); the caller then reads the section again on one thread. The result
// is the one-thread result either way.
struct LaterRun {
    LaterRun(XmlInput& input, XmlNamespaces& ns) : reader(input, ns) {}
    ~LaterRun() {
        if (launched) {
            finished.wait();
        }
    }

    RowReader reader;
    Rowset rows;
    RowsetLayout layout;
    size_t start = 0;
    size_t stop = 0;
    size_t count = 0;
    // It ran out of memory.
    bool failed = false;
    bool launched = false;
    std::latch finished{1};
};

}  // namespace row_reader
