/*
 * Turns the bytes of an XML recordset source into UTF-8 text held in text_, checks that it is
 * valid UTF-8, writes kMaskedNul over each NUL while recording its offset in nuls_, and records
 * where the last "xmlns" starts. Decode takes the whole source, converting UTF-16 that has a
 * byte-order mark. DecodeLazily fetches only a head and a tail window; cursors then Fill the
 * middle in page-aligned stretches, each checked by CheckStretch, and Release can give pages back
 * behind a reader. The parse calls load pugixml documents in place over text_, over head_ (the
 * data section collapsed) or over copy_, and OffsetOf maps their pointers back to text offsets for
 * error messages. Value turns masked NULs back and expands references, and XmlNamespaces binds
 * prefixes to known namespaces. Decode or DecodeLazily comes first (each starts with Clear), and
 * text_ must stay put while a document points into it.
 */
#include "ado/xml/XmlInput.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "ado/xml/Utf8Check.h"
#include "ado/xml/simd/FirstLook.h"
#include "ado/xml/simd/Simd.h"
#include "base/HugePages.h"
#include "base/QuotedInput.h"
#include "base/Text.h"

namespace {

// The byte written over each NUL in text_. Because a real 0x01 byte looks the same, only a mark in
// nuls_ tells that a byte was a NUL.
constexpr char kMaskedNul = '\x01';

// WriteUtf8CodePoint returns the position just past the bytes it wrote, so the difference is the
// encoded length, from 1 to 4.
void AppendUtf8(uint32_t cp, std::string& out) {
    char bytes[4];
    out.append(bytes, static_cast<size_t>(WriteUtf8CodePoint(cp, bytes) - bytes));
}

// UTF-16 (after the byte-order mark) to UTF-8; an unpaired surrogate becomes U+FFFD, an odd
// trailing byte is dropped as a truncation.
std::string Utf16ToUtf8Bytes(std::string_view bytes, bool bigEndian) {
    std::string out;
    // Text that is mostly ASCII takes one byte for each two-byte unit, and the extra eighth leaves
    // room for longer characters. For example, 800 bytes give 400 units and a reservation of 500.
    out.reserve(bytes.size() / 2 + bytes.size() / 8);
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t i) -> uint32_t {
        const auto a = static_cast<uint8_t>(bytes[2 * i]);
        const auto b = static_cast<uint8_t>(bytes[2 * i + 1]);
        // The bytes 0x41 0x00 give 0x0041 ('A') when read as little-endian and 0x4100 when read as
        // big-endian.
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = unit(i);
        // A high surrogate followed by a low one makes one code point. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const uint32_t low = unit(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
                ++i;
                continue;
            }
        }
        // Any surrogate still here is unpaired: a high surrogate at the end, a high one followed
        // by something other than a low one, or a lone low one.
        if (u >= 0xD800 && u < 0xE000) {
            u = 0xFFFD;
        }
        AppendUtf8(u, out);
    }
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Only A-Z are folded, so all other bytes, including non-ASCII ones, must match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Whether a declared encoding names the text's own: UTF-16 or UTF-8 (ASCII being UTF-8).
bool NamesTheEncoding(std::string_view encoding, bool utf16) {
    return utf16 ? EqualsNoCase(encoding, "utf-16") || EqualsNoCase(encoding, "unicode") ||
                       EqualsNoCase(encoding, "utf-16le") || EqualsNoCase(encoding, "utf-16be")
                 : EqualsNoCase(encoding, "utf-8") || EqualsNoCase(encoding, "us-ascii") ||
                       EqualsNoCase(encoding, "ascii");
}

// The encoding an XML declaration names, or "" when there is none.
std::string_view DeclaredEncoding(std::string_view text) {
    // A declaration is read only at the very start of Text(), which begins after any UTF-8
    // byte-order mark.
    if (text.substr(0, 5) != "<?xml") {
        return {};
    }
    // When there is no "?>", end is npos and the search runs over the rest of the text.
    const size_t end = text.find("?>");
    const std::string_view decl = text.substr(0, end);
    // The value in the first quotes after "encoding" is taken. For example, encoding='UTF-8' gives
    // UTF-8.
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos) {
        return {};
    }
    size_t pos = decl.find_first_of("'\"", at);
    if (pos == std::string_view::npos) {
        return {};
    }
    const char quote = decl[pos];
    const size_t close = decl.find(quote, pos + 1);
    if (close == std::string_view::npos) {
        return {};
    }
    return decl.substr(pos + 1, close - pos - 1);
}

constexpr std::string_view kXmlns = "xmlns";

// At least five bytes must remain before `to`, so a match never reads past the range.
bool XmlnsAt(const uint8_t* text, size_t at, size_t to) {
    return to - at >= kXmlns.size() && std::memcmp(text + at, kXmlns.data(), kXmlns.size()) == 0;
}

}  // namespace

// Takes ownership of the source bytes. A leading FF FE means little-endian UTF-16 and FE FF means
// big-endian UTF-16; both are converted to UTF-8.
AdoResult XmlInput::Decode(FillablePtr<char> bytes, size_t size, size_t twoThreadsFrom) {
    Clear();
    if (size == 0) {
        return AdoResult::Failure(AdoError::NotARecordset, "the source is empty");
    }
    bool utf16 = false;
    const auto b0 = static_cast<uint8_t>(bytes[0]);
    // With a single byte, b1 is set to a non-zero value so that the zero test below does not fire
    // just because the second byte is missing.
    const auto b1 = size >= 2 ? static_cast<uint8_t>(bytes[1]) : uint8_t{1};
    if (size >= 2 && ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF))) {
        const std::string utf8 =
            Utf16ToUtf8Bytes(std::string_view(bytes.get() + 2, size - 2), b0 == 0xFE);
        // After the conversion the source bytes are freed, and text_ gets one byte more than the
        // text needs.
        bytes.reset();
        size_ = utf8.size();
        text_ = MakeFillable<char>(size_ + 1);
        std::memcpy(text_.get(), utf8.data(), size_);
        utf16 = true;
        converted_ = true;
    } else {
        // A UTF-8 byte-order mark stays in text_ and is skipped through begin_.
        if (size >= 3 && std::memcmp(bytes.get(), "\xEF\xBB\xBF", 3) == 0) {
            begin_ = 3;
        } else if (b0 == 0 || b1 == 0) {
            return AdoResult::Failure(AdoError::NotARecordset,
                                      "UTF-16 text needs a byte-order mark");
        }
        text_ = std::move(bytes);
        size_ = size;
    }
    const std::string_view encoding = DeclaredEncoding(Text());
    // A missing declaration, or one without an encoding, is accepted.
    if (!encoding.empty()) {
        if (!NamesTheEncoding(encoding, utf16)) {
            return AdoResult::Failure(AdoError::NotARecordset,
                                      "the declared encoding " + QuotedInput(encoding) +
                                          " does not match the text or is not supported");
        }
    }
    // Text read as UTF-8 must be UTF-8: a copy of a file with broken UTF-8 would be no XML
    // any other reader accepts. (What came from UTF-16 was made valid by the decoding.)
    if (const size_t bad = MaskNuls(!utf16, twoThreadsFrom); bad != std::string_view::npos) {
        char byte[8];
        // "0x" and two hex digits plus the terminator fit in the eight bytes.
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<uint8_t>(text_[bad]));
        return FaultAt(AdoError::NotARecordset,
                       "the text is not valid UTF-8 (byte " + std::string(byte) + ") at ",
                       bad - begin_);
    }
    return AdoResult::Success();
}

// Returns false whenever windowed reading does not suit the source: it is too small, there is no
// refill, it looks like UTF-16, it declares a foreign encoding, or it fails the UTF-8 check in the
// head or the tail.
bool XmlInput::DecodeLazily(size_t size, Refill source, size_t window) {
    Clear();
    // The head and tail windows must not meet. For example, with a window of 1000 the size must be
    // at least 2001, which gives a head of [0,1000) and a tail from 1001.
    if (window < 4 || size <= 2 * window || !source) {
        // Small enough to read whole (or windows too small to hold a byte-order mark).
        return false;
    }
    // Its own mapping of whole huge pages, so that Release and Fill can move them.
    text_ = MakeFillable<char>(size + 1);
    size_ = size;
    refill_ = std::move(source);
    lazy_ = true;
    window_ = window;
    // The head, then the tail (the data section's end and what follows it), each a window.
    headFilled_ = window;
    tailFrom_ = size - window;
    // No cursor is passed, so these fetches move no kept pages.
    if (!Fetch(0, headFilled_) || !Fetch(tailFrom_, size)) {
        return false;
    }
    const auto b0 = static_cast<uint8_t>(text_[0]);
    const auto b1 = static_cast<uint8_t>(text_[1]);
    // 0xFF or 0xFE at the start begins a UTF-16 byte-order mark, and this path has no UTF-16
    // conversion.
    if (b0 == 0 || b1 == 0 || b0 == 0xFF || b0 == 0xFE) {
        return false;
    }
    if (std::memcmp(text_.get(), "\xEF\xBB\xBF", 3) == 0) {
        begin_ = 3;
    }
    // Text() offsets from here on.
    headFilled_ -= begin_;
    tailFrom_ -= begin_;
    const std::string_view encoding = DeclaredEncoding(Text().substr(0, headFilled_));
    if (!encoding.empty() && !NamesTheEncoding(encoding, false)) {
        return false;
    }
    // The head may declare namespaces (the root does); the rest of the text may not.
    headChecked_ = CheckStretch(0, headFilled_, headFilled_ < tailFrom_, &lastXmlns_);
    // npos from either check means invalid text. Otherwise headChecked_ is where checking resumes
    // after the head.
    return headChecked_ != std::string_view::npos &&
           CheckStretch(CharacterAt(tailFrom_), Text().size(), false, nullptr) !=
               std::string_view::npos;
}

XmlInput::Cursor XmlInput::OpenCursor(size_t from, size_t limit) const {
    Cursor cursor;
    cursor.Limit = std::min(limit, Text().size());
    // Decode never sets tailFrom_, so it stays 0 from Clear. A cursor over a whole text therefore
    // always takes this branch and starts filled and checked to the end.
    if (from >= tailFrom_) {
        cursor.Filled = cursor.Checked = Text().size();
    } else if (from < headFilled_) {
        // Inside the head, filling resumes after the head and checking resumes where the head's
        // check stopped.
        cursor.Filled = headFilled_;
        cursor.Checked = headChecked_;
    } else {
        // Opened inside the text: a character cut at `from` is the text before's to check.
        cursor.Filled = from;
        cursor.Checked = CharacterAt(from);
    }
    return cursor;
}

// Moves past up to three continuation bytes (10xxxxxx) to where a character starts. For example,
// at the second byte of C3 A9 at offset 5, it returns 6.
size_t XmlInput::CharacterAt(size_t at) const {
    const auto* text = reinterpret_cast<const uint8_t*>(Text().data());
    const size_t size = Text().size();
    for (int k = 0; k < 3 && at < size && (text[at] & 0xC0) == 0x80; ++k) {
        ++at;
    }
    return at;
}

// from and to are text_ offsets. Each whole huge page in the stretch takes, through MoveHugePage,
// one of the pages the cursor kept from Release. A page that cannot be moved is given back. The
// loop stops when the kept pages run out or the next page would pass the stretch. After that,
// refill_ writes the bytes.
bool XmlInput::Fetch(size_t from, size_t to, Cursor* cursor) const {
    if (from >= to) {
        return true;
    }
    char* const at = text_.get() + from;
    // No one has written the whole pages of the stretch yet.
    for (const char* page = HugePageUp(at);
         cursor && cursor->KeptCount > 0 && page + kHugePageBytes <= at + (to - from);
         page += kHugePageBytes) {
        char* const kept = cursor->Kept[--cursor->KeptCount];
        if (!MoveHugePage(kept, const_cast<char*>(page))) {
            GiveBackHugePages(kept, kept + kHugePageBytes);
        }
    }
    return refill_(from, at, to - from);
}

// Gives back every page the cursor still keeps, newest first.
void XmlInput::GiveBackKept(Cursor& cursor) {
    for (; cursor.KeptCount > 0; --cursor.KeptCount) {
        char* const kept = cursor.Kept[cursor.KeptCount - 1];
        GiveBackHugePages(kept, kept + kHugePageBytes);
    }
}

bool XmlInput::Fill(Cursor& cursor, size_t upTo) const {
    // To a huge page's boundary less than a window away, before `upTo` rather than after, so
    // that every stretch starts on one and is whole pages, which can be pages given back
    // behind (see Fetch), one at a time as they are given back.
    const char* const text = text_.get() + begin_;
    // For example, with 2048-byte pages, a window of 512 and the text starting on a page: upTo
    // 4300 is 204 into a page and becomes 4096 if that is past Filled. upTo 6000 is 144 short of a
    // page end and becomes 6144. upTo 5000 stays 5000.
    size_t end = upTo;
    if (upTo < Text().size()) {
        const size_t into = static_cast<size_t>((text + upTo) - HugePageDown(text + upTo));
        if (into > 0 && into < window_ && upTo - into > cursor.Filled) {
            end = upTo - into;
        } else if (into > 0 && kHugePageBytes - into < window_) {
            end = upTo + (kHugePageBytes - into);
        }
    }
    // A fill never goes past the cursor's limit or into the tail, which DecodeLazily already
    // fetched and checked.
    const size_t to = std::min({end, cursor.Limit, tailFrom_});
    if (cursor.Filled >= tailFrom_ || to <= cursor.Filled) {
        return true;
    }
    // Fetch takes text_ offsets, so begin_ is added.
    if (!Fetch(begin_ + cursor.Filled, begin_ + to, &cursor)) {
        return false;
    }
    cursor.Filled = to;
    // Once Done holds for the cursor, the pages it kept are given back because nothing will fetch
    // them.
    if (Done(cursor)) {
        GiveBackKept(cursor);
    }
    // A cursor that reaches the last window checks the character cut there, whose end the
    // window holds; any other stretch ends its check before a character cut at its end.
    const size_t checked = to == tailFrom_
                               ? CheckStretch(cursor.Checked, CharacterAt(to), false, nullptr)
                               : CheckStretch(cursor.Checked, to, true, nullptr);
    if (checked == std::string_view::npos) {
        return false;
    }
    // CheckStretch returns `from` unchanged when the whole stretch is a cut character, and max
    // keeps Checked from moving back.
    cursor.Checked = std::max(cursor.Checked, checked);
    return true;
}

// Returns where the next check should start, or npos for invalid UTF-8. npos is also returned for
// an "xmlns" when lastXmlns is null.
size_t XmlInput::CheckStretch(size_t from, size_t to, bool cutAtEnd, size_t* lastXmlns) const {
    const auto* text = reinterpret_cast<const uint8_t*>(Text().data());
    size_t end = to;
    if (cutAtEnd) {
        size_t back = 0;
        // For example, a stretch ending in E2 82, the start of a three-byte character, gives back
        // 1 and need 3. Since 2 < 3, end moves back 2 and the next stretch checks the character. A
        // whole E2 82 AC gives back 2, and 3 < 3 fails, so it is kept.
        while (back < 3 && end - back > from && (text[end - back - 1] & 0xC0) == 0x80) {
            ++back;
        }
        if (end - back > from) {
            const uint8_t lead = text[end - back - 1];
            const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (back + 1 < need) {
                end -= back + 1;
            }
        }
    }
    // When the stretch holds only a cut character, nothing is checked and the next check starts at
    // from.
    if (end <= from) {
        return from;
    }
    size_t xmlns = std::string_view::npos;
    // The NULs are masked and marked as the whole text's are (by their offsets in text_;
    // nuls_ takes marks from every thread), so the values that hold them read the same.
    auto* const bytes = reinterpret_cast<uint8_t*>(text_.get());
    // CheckRange works on text_ offsets. Only the fact of a failure is passed on; its position is
    // dropped.
    if (CheckRange(bytes, begin_ + from, begin_ + end, size_, nuls_, xmlns) !=
        std::string_view::npos) {
        return std::string_view::npos;
    }
    // A namespace declaration is accepted only where the caller gives somewhere to record it,
    // which is the head in DecodeLazily.
    if (xmlns != std::string_view::npos) {
        if (!lastXmlns) {
            return std::string_view::npos;
        }
        *lastXmlns = xmlns;
    }
    return end;
}

size_t XmlInput::MaskNuls(bool validate, size_t twoThreadsFrom) {
    auto* const text = reinterpret_cast<uint8_t*>(text_.get());
    // Text converted from UTF-16 is already valid, so this path only finds the last "xmlns" and
    // masks each NUL run that memchr finds.
    if (!validate) {
        const size_t last = Text().rfind(kXmlns);
        // rfind gives a Text() offset, and lastXmlns_ holds text_ offsets.
        lastXmlns_ = last == std::string_view::npos ? last : begin_ + last;
        for (size_t at = begin_; at < size_;) {
            const void* nul = std::memchr(text + at, 0, size_ - at);
            if (!nul) {
                break;
            }
            at = MaskRun(text, static_cast<size_t>(static_cast<const uint8_t*>(nul) - text), size_,
                         size_, nuls_);
        }
        return std::string_view::npos;
    }
    // A large text is checked by two threads, each over its half (cut where a character
    // starts), each marking the NULs it finds in marks of its own.
    size_t split = size_;
    // The split is at least 64 bytes from the start and past twoThreadsFrom. It moves forward over
    // at most four continuation bytes to a character start. Valid UTF-8 has at most three in a
    // row, so still landing on one means the text is invalid.
    if (size_ - begin_ >= twoThreadsFrom && size_ - begin_ >= 64) {
        split = begin_ + (size_ - begin_) / 2;
        for (int k = 0; k < 4 && (text[split] & 0xC0) == 0x80; ++k) {
            ++split;
        }
        if ((text[split] & 0xC0) == 0x80) {
            // No character starts there: text that is not UTF-8, for one thread to report.
            split = size_;
        }
    }
    // The second thread writes only into these locals, which the lambda captures by reference.
    // Each path joins it before they go out of scope, since destroying a joinable std::thread
    // calls std::terminate.
    NulMarks secondMarks;
    size_t secondBad = std::string_view::npos;
    size_t secondXmlns = std::string_view::npos;
    bool secondOutOfMemory = false;
    std::thread second;
    if (split < size_) {
        try {
            second = std::thread([&] {
                try {
                    secondBad = CheckRange(text, split, size_, size_, secondMarks, secondXmlns);
                } catch (const std::bad_alloc&) {
                    // An exception that escapes a thread's function ends the program, so running
                    // out of memory is carried out as a flag and rethrown after the join.
                    secondOutOfMemory = true;
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: one thread checks it all.
            split = size_;
        }
    }
    size_t bad;
    try {
        // The first half marks straight into nuls_ and lastXmlns_.
        bad = CheckRange(text, begin_, split, size_, nuls_, lastXmlns_);
    } catch (...) {
        if (second.joinable()) {
            second.join();
        }
        throw;
    }
    if (second.joinable()) {
        second.join();
    }
    if (secondOutOfMemory) {
        throw std::bad_alloc();
    }
    // The second thread's marks are merged only after it has been joined.
    nuls_.Merge(secondMarks);
    // Each thread saw the names that start and end in its part; one across the cut neither.
    for (size_t at = split > begin_ + kXmlns.size() ? split - kXmlns.size() + 1 : begin_;
         at < split; ++at) {
        if (XmlnsAt(text, at, size_)) {
            lastXmlns_ = at;
        }
    }
    // Any "xmlns" from the second half lies after everything found in the first half, so it is the
    // last one.
    if (secondXmlns != std::string_view::npos) {
        lastXmlns_ = secondXmlns;
    }
    // A bad byte in the first half comes earlier in the text, so it is reported first.
    return bad != std::string_view::npos ? bad : secondBad;
}

// Returns the end of the NUL run starting at from. For example, 11 NULs at 100 take one word to
// 108, then three single bytes to 111, and bytes 100 to 110 become kMaskedNul. A false from
// MarkRange is treated as running out of memory.
size_t XmlInput::MaskRun(uint8_t* text, size_t from, size_t to, size_t size, NulMarks& marks) {
    // A word at a time while whole words are NULs: values made of them are read as fast as
    // any other text.
    size_t end = from;
    uint64_t word = 0;
    while (to - end >= sizeof word && (std::memcpy(&word, text + end, sizeof word), word == 0)) {
        end += sizeof word;
    }
    while (end < to && text[end] == 0) {
        ++end;
    }
    std::memset(text + from, kMaskedNul, end - from);
    if (!marks.MarkRange(from, end, size)) {
        throw std::bad_alloc();
    }
    return end;
}

// Returns the offset of the first byte where no valid UTF-8 sequence starts, or npos. Along the
// way it masks NUL runs into marks and leaves lastXmlns at the last "xmlns" start in the range.
size_t XmlInput::CheckRange(uint8_t* text, size_t from, size_t to, size_t size, NulMarks& marks,
                            size_t& lastXmlns) {
    // One pass for all three, which skips plain ASCII a vector at a time.
    const auto skip = Simd::Active().SkipPlainBytes;
    size_t i = from;
    while (i < to) {
        // skip returns the next byte it does not pass over, and the tests below handle whatever it
        // stops on, including ASCII.
        i = skip(text, i, to);
        if (i >= to) {
            break;
        }
        if (text[i] != 0 && text[i] < 0x80 && text[i] != 'x') {
            ++i;
            continue;
        }
        if (text[i] == 0) {
            i = MaskRun(text, i, to, size, marks);
            continue;
        }
        // Each later match overwrites lastXmlns, so it ends at the last match in the range.
        if (text[i] == 'x') {
            if (XmlnsAt(text, i, to)) {
                lastXmlns = i;
            }
            ++i;
            continue;
        }
        // Two-byte sequences (accented Latin letters) are most of what is not ASCII.
        if (text[i] >= 0xC2 && text[i] <= 0xDF && i + 1 < to && (text[i + 1] & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        const size_t length = Utf8SequenceLength(text + i, to - i);
        // 0 means no valid sequence starts at i within the range, and that byte's offset is the
        // result.
        if (length == 0) {
            return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

// The parser's offset is relative to the buffer it was given, and base turns it into a Text()
// offset.
AdoResult XmlInput::CheckParsed(const pugi::xml_parse_result& parsed, size_t base) {
    if (!parsed) {
        return FaultAt(AdoError::NotARecordset, std::string(parsed.description()) + " at ",
                       base + static_cast<size_t>(parsed.offset));
    }
    return AdoResult::Success();
}

AdoResult XmlInput::CheckDocument() {
    for (pugi::xml_node node = document_.first_child(); node; node = node.next_sibling()) {
        // parse_doctype makes a DOCTYPE appear as a node so that it can be refused here.
        if (node.type() == pugi::node_doctype) {
            document_.reset();
            return AdoResult::Failure(AdoError::NotARecordset,
                                      "document type declarations are not accepted");
        }
    }
    if (!Root()) {
        return AdoResult::Failure(AdoError::NotARecordset, "the document has no element");
    }
    return AdoResult::Success();
}

AdoResult XmlInput::ParseDocument() {
    // The document keeps pointers into text_, so text_ must not move or change until Clear.
    const pugi::xml_parse_result parsed = document_.load_buffer_inplace(
        text_.get() + begin_, size_ - begin_, pugi::parse_minimal | pugi::parse_doctype,
        pugi::encoding_utf8);
    if (AdoResult r = CheckParsed(parsed, 0); !r) {
        document_.reset();
        return r;
    }
    return CheckDocument();
}

// Requires that contentBegin - 1 is the '>' of "<rs:data>" and that "</rs:data>" starts at
// contentEnd. For example, in "<r><rs:data>AB</rs:data></r>", contentBegin is 12 and contentEnd is
// 14, which gives headFirst_ 11, headRest_ 24 and head_ "<r><rs:data/></r>".
AdoResult XmlInput::ParseHead(size_t contentBegin, size_t contentEnd) {
    static constexpr std::string_view kEndTag = "</rs:data>";
    const std::string_view text = Text();
    // "<rs:data>" + content + "</rs:data>" becomes "<rs:data/>".
    headFirst_ = contentBegin - 1;
    headRest_ = contentEnd + kEndTag.size();
    head_.clear();
    head_.reserve(headFirst_ + 2 + (text.size() - headRest_));
    head_.append(text.substr(0, headFirst_));
    head_.append("/>");
    head_.append(text.substr(headRest_));
    const pugi::xml_parse_result parsed = document_.load_buffer_inplace(
        head_.data(), head_.size(), pugi::parse_minimal | pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed) {
        const auto offset = static_cast<size_t>(parsed.offset);
        document_.reset();
        return FaultAt(AdoError::NotARecordset, std::string(parsed.description()) + " at ",
                       offset < headFirst_ ? offset : headRest_ + offset - headFirst_ - 2);
    }
    return CheckDocument();
}

AdoResult XmlInput::ParseChunk(size_t from, size_t to, pugi::xml_document& chunk) {
    // A fragment parse writes into text_, and its offsets are relative to from.
    const pugi::xml_parse_result parsed =
        chunk.load_buffer_inplace(text_.get() + begin_ + from, to - from,
                                  pugi::parse_minimal | pugi::parse_fragment, pugi::encoding_utf8);
    return CheckParsed(parsed, from);
}

AdoResult XmlInput::ParseCopy(size_t from, size_t to, pugi::xml_document& chunk) {
    // The chunk may still point into copy_, so it is reset before copy_ is overwritten. Parsing a
    // copy leaves text_ unchanged, and copyFrom_ lets OffsetOf map positions back.
    chunk.reset();
    copy_.assign(Text().substr(from, to - from));
    copyFrom_ = from;
    const pugi::xml_parse_result parsed =
        chunk.load_buffer_inplace(copy_.data(), copy_.size(),
                                  pugi::parse_minimal | pugi::parse_fragment, pugi::encoding_utf8);
    return CheckParsed(parsed, from);
}

bool XmlInput::DeclaresNoNamespaceAfter(size_t offset) const {
    // lastXmlns_ is a text_ offset, so it is compared with begin_ + offset. The result is true
    // when no "xmlns" starts at or after offset.
    return offset <= Text().size() &&
           (lastXmlns_ == std::string_view::npos || lastXmlns_ < begin_ + offset);
}

size_t XmlInput::OffsetOf(const char* position) const {
    const char* text = text_.get() + begin_;
    // The end is inclusive, so a position just past a buffer still maps. Positions in no buffer
    // give npos.
    if (text_ && position >= text && position <= text_.get() + size_) {
        return static_cast<size_t>(position - text);
    }
    if (!head_.empty() && position >= head_.data() && position <= head_.data() + head_.size()) {
        const auto offset = static_cast<size_t>(position - head_.data());
        // The same mapping ParseHead uses for its errors.
        return offset < headFirst_ ? offset : headRest_ + offset - headFirst_ - 2;
    }
    if (!copy_.empty() && position >= copy_.data() && position <= copy_.data() + copy_.size()) {
        return copyFrom_ + static_cast<size_t>(position - copy_.data());
    }
    return std::string_view::npos;
}

void XmlInput::Clear() {
    // The document goes first because it points into text_ or head_.
    document_.reset();
    text_.reset();
    {
        // Release and RestoreAll also read regions_, and they hold the same lock.
        const std::lock_guard<std::mutex> held(releaseLock_);
        regions_.clear();
    }
    refill_ = nullptr;
    converted_ = false;
    lazy_ = false;
    window_ = 0;
    headFilled_ = 0;
    headChecked_ = 0;
    tailFrom_ = 0;
    size_ = 0;
    // Swapping with an empty string frees the capacity, which clear() would keep.
    std::string().swap(head_);
    std::string().swap(copy_);
    begin_ = 0;
    lastXmlns_ = std::string_view::npos;
    nuls_.Clear();
}

AdoResult XmlInput::Fault(AdoError error, std::string before, const char* position,
                          std::string_view after) const {
    return FaultAt(error, std::move(before), OffsetOf(position), after);
}

AdoResult XmlInput::FaultAt(AdoError error, std::string before, size_t offset,
                            std::string_view after) {
    AdoResult r = AdoResult::Failure(error, std::move(before));
    // PlaceAt is where Tell inserts the place; offset is a Text() offset.
    r.PlaceAt = r.Detail.size();
    r.Offset = offset;
    r.Detail.append(after);
    return r;
}

AdoResult XmlInput::Tell(AdoResult r) {
    if (r.PlaceAt == AdoResult::kNoPlace || r.PlaceAt > r.Detail.size()) {
        return r;
    }
    // Counted here, once, rather than by each reading thread as it gives text back.
    const bool known =
        r.Offset != AdoResult::kNoPlace && r.Offset <= Text().size() && !lazy_ && RestoreAll().Ok();
    r.Detail.insert(r.PlaceAt, known ? Place(r.Offset) : "an unknown position");
    r.PlaceAt = AdoResult::kNoPlace;
    return r;
}

std::string XmlInput::Place(size_t offset) const {
    const std::string_view text = Text();
    const size_t line = 1 + Simd::Active().CountLineBreaks(text.data(), offset);
    const void* lastBreak = offset == 0 ? nullptr : memrchr(text.data(), '\n', offset);
    const size_t lineStart =
        lastBreak ? static_cast<size_t>(static_cast<const char*>(lastBreak) - text.data()) + 1 : 0;
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

size_t XmlInput::OpenRegion(size_t from) {
    const std::lock_guard<std::mutex> held(releaseLock_);
    Region r;
    r.Start = r.End = std::min(from, Text().size());
    // Pages start at the first boundary at or after Start, so a page shared with the text before
    // is never given back by this region.
    r.PagesBegin = r.PagesEnd = HugePageUp(Text().data() + r.Start);
    regions_.push_back(r);
    return regions_.size() - 1;
}

void XmlInput::Release(size_t region, size_t upTo, Cursor* keepFor) {
    const std::lock_guard<std::mutex> held(releaseLock_);
    const std::string_view text = Text();
    // An unknown region, an end past the text, or an end not ahead of the region's end leaves
    // everything as it is.
    if (region >= regions_.size() || upTo > text.size() || upTo <= regions_[region].End) {
        return;
    }
    Region& r = regions_[region];
    const size_t end = upTo;
    r.End = end;
    const char* first = std::max(r.PagesBegin, r.PagesEnd);
    // Only pages that lie wholly before upTo are released, from where the last release stopped.
    const char* last = HugePageDown(text.data() + end);
    if (last > first) {
        for (const char* page = first; page < last; page += kHugePageBytes) {
            // While a lazy cursor is still filling, its Kept slots take the pages for Fetch to
            // reuse ahead. Once they are full, pages are given back.
            if (lazy_ && keepFor && !Done(*keepFor) && keepFor->KeptCount < keepFor->Kept.size()) {
                keepFor->Kept[keepFor->KeptCount++] = const_cast<char*>(page);
            } else {
                GiveBackHugePages(page, page + kHugePageBytes);
            }
        }
        r.PagesEnd = last;
    }
}

AdoResult XmlInput::RestoreAll() {
    const std::lock_guard<std::mutex> held(releaseLock_);
    for (const Region& r : regions_) {
        if (r.PagesEnd <= r.PagesBegin) {
            continue;
        }
        auto* const text = reinterpret_cast<uint8_t*>(text_.get());
        // PagesBegin and PagesEnd point into text_, so these are text_ offsets for refill_.
        const size_t from = static_cast<size_t>(r.PagesBegin - text_.get());
        const size_t to = static_cast<size_t>(r.PagesEnd - text_.get());
        const AdoResult changed = AdoResult::Failure(
            AdoError::ReadFile,
            "the source changed while it was read (at byte " + std::to_string(from) + ")");
        // Bytes that cannot be read back, or that come back different, are reported as a changed
        // source.
        if (!CanRefill() || !refill_(from, text_.get() + from, to - from)) {
            return changed;
        }
        // Checked again from the character around the first byte read to the one around the
        // last, which also masks and marks its NULs once more.
        size_t checkFrom = from;
        // The check widens to whole characters, since page boundaries can cut them.
        while (checkFrom > begin_ && (text[checkFrom] & 0xC0) == 0x80) {
            --checkFrom;
        }
        size_t checkTo = to;
        while (checkTo < size_ && (text[checkTo] & 0xC0) == 0x80) {
            ++checkTo;
        }
        // The text is what it was, so its namespace declarations are too.
        size_t xmlns = lastXmlns_;
        if (CheckRange(text, checkFrom, checkTo, size_, nuls_, xmlns) != std::string_view::npos) {
            return changed;
        }
    }
    regions_.clear();
    return AdoResult::Success();
}

bool XmlInput::Value(pugi::xml_attribute attribute, std::string& scratch, std::string_view& out,
                     AdoResult& refused) const {
    return Value(std::string_view(attribute.value()), scratch, out, refused);
}

// There are three cases. Without a marked NUL or a reference, out views the raw text. With NULs
// only, a copy has its marked runs zeroed. With references, they are decoded into the scratch.
bool XmlInput::Value(std::string_view value, std::string& scratch, std::string_view& out,
                     AdoResult& refused, bool references) const {
    const char* raw = value.data();
    const size_t length = value.size();
    // NULs are marked by their offsets in text_; Text() offsets are begin_ smaller.
    const size_t offset = nuls_.Any() ? OffsetOf(raw) : std::string_view::npos;
    const size_t base = offset == std::string_view::npos ? 0 : offset + begin_;
    const bool hasNul = offset != std::string_view::npos && nuls_.AnyIn(base, length);
    const bool hasReference = references && std::memchr(raw, '&', length) != nullptr;
    if (!hasNul && !hasReference) {
        out = std::string_view(raw, length);
        return true;
    }
    if (!hasReference) {
        scratch.assign(raw, length);
        nuls_.ForEachRun(base, length, [&](size_t first, size_t end) {
            std::memset(scratch.data() + (first - base), 0, end - first);
        });
        out = scratch;
        return true;
    }
    // What a value reads as is never longer than it is written (a reference is longer than
    // the character it stands for), so it is written into the scratch in place.
    if (scratch.size() < length) {
        scratch.resize(length);
    }
    char* const start = scratch.data();
    const bool wide = firstlook::Wide();
    char* o = start;
    size_t i = 0;
    while (i < length) {
        if (!hasNul) {
            // As used here, it copies up to the next '&' and leaves i there, or at length.
            o = firstlook::CopyToAmpersand(wide, raw, i, length, o);
            if (i == length) {
                break;
            }
        } else if (raw[i] != '&') {
            const char c = raw[i];
            *o++ = c == kMaskedNul && nuls_.Test(base + i) ? '\0' : c;
            ++i;
            continue;
        }
        size_t semi = i + 1;
        while (semi < length && raw[semi] != ';') {
            ++semi;
        }
        if (semi == length) {
            refused = Fault(AdoError::NotARecordset,
                            "an '&' that starts no character reference at ", raw + i);
            return false;
        }
        const std::string_view name(raw + i + 1, semi - i - 1);
        uint32_t cp = 0;
        if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            // From 1 to 8 digits, so cp cannot overflow before the range test: 99999999 and
            // 0xFFFFFFFF both fit in 32 bits.
            if (digits.empty() || digits.size() > 8) {
                refused =
                    Fault(AdoError::NotARecordset, "a malformed character reference at ", raw + i);
                return false;
            }
            for (char d : digits) {
                int v;
                if (d >= '0' && d <= '9') {
                    v = d - '0';
                } else if (hex && d >= 'a' && d <= 'f') {
                    v = d - 'a' + 10;
                } else if (hex && d >= 'A' && d <= 'F') {
                    v = d - 'A' + 10;
                } else {
                    refused = Fault(AdoError::NotARecordset, "a malformed character reference at ",
                                    raw + i);
                    return false;
                }
                cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
            }
            // For example, &#x10FFFF; is accepted, while &#x110000; and &#xD800; are refused.
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
                refused = Fault(AdoError::NotARecordset,
                                "a character reference to no character at ", raw + i);
                return false;
            }
        } else if (name == "lt") {
            cp = '<';
        } else if (name == "gt") {
            cp = '>';
        } else if (name == "amp") {
            cp = '&';
        } else if (name == "apos") {
            cp = '\'';
        } else if (name == "quot") {
            cp = '"';
        } else {
            refused = Fault(AdoError::NotARecordset,
                            "a reference to the undeclared entity " + QuotedInput(name) + " at ",
                            raw + i);
            return false;
        }
        // The output is never longer than the reference. "&amp;" takes 5 bytes and writes 1, and
        // "&#x1F600;" takes 9 and writes 4.
        o = WriteUtf8CodePoint(cp, o);
        i = semi + 1;
    }
    out = std::string_view(start, static_cast<size_t>(o - start));
    return true;
}

// Returns the count of bindings held before this element's declarations. While frozen_ is set,
// nothing is added.
size_t XmlNamespaces::Enter(pugi::xml_node element, const XmlInput& input) {
    const size_t mark = bindings_.size();
    if (frozen_) {
        return mark;
    }
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        // Rows have many attributes and hardly ever a declaration: test the first letter
        // before the whole prefix.
        if (name[0] != 'x' || std::strncmp(name, "xmlns", 5) != 0 ||
            (name[5] != '\0' && name[5] != ':')) {
            continue;
        }
        std::string scratch;
        AdoResult refused;
        std::string_view uri;
        // A value that cannot be read is bound as an empty URI, which Classify makes None.
        if (!input.Value(a, scratch, uri, refused)) {
            uri = {};
        }
        // A default declaration is stored under the empty prefix.
        bindings_.emplace_back(name[5] == ':' ? std::string(name + 6) : std::string(),
                               Classify(uri));
    }
    return mark;
}

XmlNs XmlNamespaces::Classify(std::string_view uri) {
    // These two URIs are compared ignoring ASCII case; the two below must match exactly.
    if (EqualsNoCase(uri, "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882")) {
        return XmlNs::Schema;
    }
    if (EqualsNoCase(uri, "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882")) {
        return XmlNs::DataType;
    }
    if (uri == "urn:schemas-microsoft-com:rowset") {
        return XmlNs::Rowset;
    }
    if (uri == "#RowsetSchema") {
        return XmlNs::RowsetSchema;
    }
    return uri.empty() ? XmlNs::None : XmlNs::Other;
}

XmlNs XmlNamespaces::Lookup(std::string_view prefix) const {
    // Searching from the newest binding lets an inner declaration shadow an outer one. An unbound
    // prefix gives Other, and the unbound default gives None.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
        if (it->first == prefix) {
            return it->second;
        }
    }
    return prefix.empty() ? XmlNs::None : XmlNs::Other;
}

std::pair<XmlNs, std::string_view> XmlNamespaces::Element(std::string_view name) const {
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
        // An unprefixed element takes the default namespace.
        return {Lookup({}), name};
    }
    return {Lookup(name.substr(0, colon)), name.substr(colon + 1)};
}

std::pair<XmlNs, std::string_view> XmlNamespaces::Attribute(std::string_view name) const {
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
        // An unprefixed attribute is in no namespace, whatever the default is.
        return {XmlNs::None, name};
    }
    return {Lookup(name.substr(0, colon)), name.substr(colon + 1)};
}
