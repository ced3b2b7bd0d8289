#pragma once
// The reader's view of the input document: decoded to UTF-8 (byte-order marks, UTF-16),
// parsed by pugixml without any normalisation so that attribute text stays exactly as
// stored, with DTDs refused, and with the format's namespaces resolved whatever prefixes the
// file binds them to.
//
// pugixml stops at a NUL byte, which ADO writes raw inside values; the input masks each NUL
// before parsing and puts it back when a value is read, so such files load unchanged.

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ado/model/AdoResult.h"
#include "ado/xml/NulMarks.h"
#include "base/HugePages.h"

// The namespaces of the format (and anything else).
enum class XmlNs { None, Schema, DataType, Rowset, RowsetSchema, Other };

class XmlInput {
  public:
    // Decodes `size` bytes (taken over, so a file's contents are not copied) to UTF-8 and
    // masks their NULs. AdoError::NotARecordset for an empty input, UTF-16 without a
    // byte-order mark, a declared encoding that is not the text's, or bytes that are not
    // UTF-8 (overlong forms included) in a text without a UTF-16 byte-order mark. May throw
    // std::bad_alloc. A text of `twoThreadsFrom` bytes or more is checked by two threads.
    AdoResult Decode(FillablePtr<char> bytes, size_t size,
                     size_t twoThreadsFrom = static_cast<size_t>(-1));

    // The decoded document, byte-order mark removed (NULs masked).
    std::string_view Text() const { return {text_.get() + begin_, size_ - begin_}; }

    // Parses the whole decoded text. AdoError::NotARecordset when it is not well-formed XML,
    // holds a DTD or has no element.
    AdoResult ParseDocument();

    // Parses the document with the data section's content, Text()[contentBegin, contentEnd),
    // left out (the data element becomes empty), from a copy, so the text stays untouched
    // for ParseDocument should the caller fall back to it. Errors as ParseDocument.
    AdoResult ParseHead(size_t contentBegin, size_t contentEnd);

    // Parses Text()[from, to) in place as a run of elements into `chunk`; the text there
    // cannot be parsed again afterwards. AdoError::NotARecordset when it is malformed.
    AdoResult ParseChunk(size_t from, size_t to, pugi::xml_document& chunk);

    // Parses a copy of Text()[from, to) as a run of elements into `chunk`, leaving the text
    // as it is. The copy lives until the next ParseCopy or Clear. Errors as ParseChunk.
    AdoResult ParseCopy(size_t from, size_t to, pugi::xml_document& chunk);

    pugi::xml_node Root() const { return document_.document_element(); }

    // The offset in Text() of a position inside the parsed head, the whole document, a
    // chunk or the last copy; npos for anything else.
    size_t OffsetOf(const char* position) const;

    // An attribute's value with character references replaced and NULs restored. false
    // (with the failure in `refused`) for a malformed reference. Returns a view of the raw
    // text when nothing needs replacing, else of `scratch`.
    bool Value(pugi::xml_attribute attribute, std::string& scratch, std::string_view& out,
               AdoResult& refused) const;
    // The same for a value as stored in Text() or in the last copy; `references` false when
    // the caller knows it holds none.
    bool Value(std::string_view raw, std::string& scratch, std::string_view& out,
               AdoResult& refused, bool references = true) const;

    // Whether the text held any NUL (else a value without references is its own text).
    bool HasNuls() const { return nuls_.Any(); }

    // A failure whose Detail is `before`, the place of `position` (as OffsetOf takes it),
    // then `after`. The place is only an offset until Tell writes it in, once, at the end of
    // the reading: no reading thread counts lines.
    AdoResult Fault(AdoError error, std::string before, const char* position,
                    std::string_view after = {}) const;
    // The same for the byte at Text()[offset].
    static AdoResult FaultAt(AdoError error, std::string before, size_t offset,
                             std::string_view after = {});
    // Writes the place of a failure from Fault into its Detail: "line L, column C", counted in
    // the text with what was given back read again first, or "an unknown position".
    AdoResult Tell(AdoResult r);

    // Giving back the memory of text already read, so that a large load does not hold its
    // whole input: each reading thread opens a region at the offset it starts from and gives
    // back what lies behind it as it goes, in whole huge pages. The regions' pages are
    // disjoint; nothing before a region's start is given back.
    static constexpr size_t kNoRegion = static_cast<size_t>(-1);
    size_t OpenRegion(size_t from);
    // Gives back the region's text before `upTo`: its caller will read nothing there again. Safe
    // beside a thread reading Text() outside the region. With the cursor of its caller's lazily
    // read text, a page or two of it are kept for the cursor's next Fill, which moves them ahead
    // (while the cursor has text left to fill).
    struct Cursor;
    void Release(size_t region, size_t upTo, Cursor* keepFor = nullptr);
    // Where a region's text can be read again: `offset` and `size` in the bytes Decode was
    // given. Only for text that was not converted from UTF-16.
    using Refill = std::function<bool(size_t offset, char* to, size_t size)>;
    void SetRefill(Refill refill) { refill_ = std::move(refill); }
    bool CanRefill() const { return refill_ && !converted_; }
    // Reads everything given back again and closes the regions, so the whole text can be
    // parsed once more. AdoError::ReadFile when the source no longer gives text that checks
    // as it did (a file changed while it was read).
    AdoResult RestoreAll();

    // Reading the text as the readers get to it, so that a large load does not hold its whole
    // input at once: only the text's first and last `window` bytes are fetched from `source`
    // at first, and each reader fills its stretch ahead of itself (Fill), its NULs masked and
    // marked as Decode does. For text of more than two windows, UTF-8, that declares no
    // namespace past its first window; false, here or from Fill, for anything else (a UTF-16
    // byte-order mark, a declared encoding that is not UTF-8, bytes that are not UTF-8, an
    // "xmlns", a source that fails), and the caller then reads the text whole with Decode,
    // which tells what is wrong. May throw std::bad_alloc.
    bool DecodeLazily(size_t size, Refill source, size_t window);
    bool Lazy() const { return lazy_; }
    // The window DecodeLazily was given: how far ahead of itself a reader fills.
    size_t Window() const { return window_; }
    // A reader's stretch of a lazily read text: Text()[.., Filled) is in memory (all of it
    // from the last window on), checked up to Checked; nothing is filled past Limit.
    struct Cursor {
        size_t Filled = 0;
        size_t Checked = 0;
        size_t Limit = 0;
        // Huge pages given back behind the cursor's reader, still in memory, that its next
        // stretches are fetched into (see Release): the input is read into memory it reuses,
        // which the system neither clears nor faults in again.
        std::array<char*, 2> Kept{};
        size_t KeptCount = 0;
    };
    // A cursor from Text()[from] on, to fill no further than `limit`.
    Cursor OpenCursor(size_t from, size_t limit) const;
    // Where the cursor's text ends in memory.
    size_t FilledEnd(const Cursor& cursor) const {
        return cursor.Filled >= tailFrom_ ? Text().size() : cursor.Filled;
    }
    // Fetches and checks the cursor's text up to `upTo` (or its limit), or to a huge page's
    // boundary less than a window before or after it. false as for DecodeLazily. Safe beside
    // other threads filling other cursors.
    bool Fill(Cursor& cursor, size_t upTo) const;
    // The end of the first window, which holds the document's start.
    size_t HeadEnd() const { return headFilled_; }
    // Where the last window starts.
    size_t TailFrom() const { return tailFrom_; }

    // Whether the text declares no namespace from `offset` on (so elements there bind
    // nothing new).
    bool DeclaresNoNamespaceAfter(size_t offset) const;

    // Releases the parsed document and the decoded text.
    void Clear();

  private:
    // Masks the NULs of text_ and marks where they were; with `validate`, also checks the
    // text is UTF-8. The offset in text_ of the first byte that is not, or npos. May throw
    // std::bad_alloc.
    size_t MaskNuls(bool validate, size_t twoThreadsFrom);
    // The UTF-8 check and NUL masking of text[from, to) (of a text `size` bytes long), the
    // NULs marked in `marks`, and the offset of the last "xmlns" that lies wholly inside it
    // into `lastXmlns` (left as it is when there is none): the offset of the first byte that
    // is not UTF-8, or npos. May throw std::bad_alloc.
    static size_t CheckRange(uint8_t* text, size_t from, size_t to, size_t size, NulMarks& marks,
                             size_t& lastXmlns);
    // Masks the run of NULs at text[from] (not past `to`) and marks it: the offset after it.
    static size_t MaskRun(uint8_t* text, size_t from, size_t to, size_t size, NulMarks& marks);
    AdoResult CheckParsed(const pugi::xml_parse_result& parsed, size_t base);
    // Fetches text_[from, to) from the source, into the pages the cursor kept where it has
    // any; false when it fails.
    bool Fetch(size_t from, size_t to, Cursor* cursor = nullptr) const;
    // Whether the cursor has filled all it may.
    bool Done(const Cursor& cursor) const {
        return cursor.Filled >= std::min(cursor.Limit, tailFrom_);
    }
    static void GiveBackKept(Cursor& cursor);
    // Checks Text()[from, to) of lazily read text, `from` a character's start, masking and
    // marking its NULs: UTF-8, and no "xmlns" unless `lastXmlns` takes the last one's offset in
    // text_. With `cutAtEnd` a character cut at `to` is left for the next stretch. The end checked,
    // or npos for a fault.
    size_t CheckStretch(size_t from, size_t to, bool cutAtEnd, size_t* lastXmlns) const;
    // The first character start at or after Text()[at] (three bytes on at most).
    size_t CharacterAt(size_t at) const;
    // "line L, column C" of Text()[offset], all of the text being in memory.
    std::string Place(size_t offset) const;
    // A parsed document must have an element and no DTD.
    AdoResult CheckDocument();

    FillablePtr<char> text_;
    size_t size_ = 0;
    // Where the document starts in text_ (after a UTF-8 byte-order mark).
    size_t begin_ = 0;
    // The bytes of text_ that held NULs (marked by Fill too, on any reading thread).
    mutable NulMarks nuls_;
    // The offset in text_ of the last "xmlns" (found by the UTF-8 check), or npos.
    size_t lastXmlns_ = static_cast<size_t>(-1);
    pugi::xml_document document_;
    // ParseHead's copy: Text() up to headFirst_, "/>", then Text() from headRest_.
    std::string head_;
    size_t headFirst_ = 0;
    size_t headRest_ = 0;
    // ParseCopy's copy, of Text() from copyFrom_.
    std::string copy_;
    size_t copyFrom_ = 0;
    // The regions given back: Text()[Start, End) read, the memory of [PagesBegin, PagesEnd)
    // given back. The lock keeps the list whole while threads open and give back regions.
    struct Region {
        size_t Start = 0;
        size_t End = 0;
        const char* PagesBegin = nullptr;
        const char* PagesEnd = nullptr;
    };
    mutable std::mutex releaseLock_;
    std::vector<Region> regions_;
    Refill refill_;
    // The text was converted from UTF-16, so the source cannot refill it.
    bool converted_ = false;
    // Read lazily: text_ holds Text()[0, headFilled_) and Text()[tailFrom_, ...) and what the
    // cursors filled; refill_ is the source.
    bool lazy_ = false;
    size_t window_ = 0;
    size_t headFilled_ = 0;
    size_t headChecked_ = 0;
    size_t tailFrom_ = 0;
};

// In-scope namespace declarations while walking the document: Enter each element before
// resolving its names, Leave it afterwards.
class XmlNamespaces {
  public:
    // Adds the element's xmlns declarations; returns the mark to pass to Leave.
    size_t Enter(pugi::xml_node element, const XmlInput& input);
    void Leave(size_t mark) { bindings_.resize(mark); }
    // From now on Enter looks at no element: the caller knows no further element declares
    // a namespace (ADO declares them all on the root).
    void Freeze() { frozen_ = true; }
    bool Frozen() const { return frozen_; }

    // The namespace and local part of an element or attribute name (attributes without a
    // prefix are in no namespace; elements without one are in the default namespace).
    std::pair<XmlNs, std::string_view> Element(std::string_view qname) const;
    std::pair<XmlNs, std::string_view> Attribute(std::string_view qname) const;

    static XmlNs Classify(std::string_view uri);

  private:
    XmlNs Lookup(std::string_view prefix) const;

    std::vector<std::pair<std::string, XmlNs>> bindings_;
    bool frozen_ = false;
};
