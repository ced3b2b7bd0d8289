/*
 * Gathers the XML text in a buffer that is either the writer's own 64 KiB array, handed to the
 * sink each time it fills, or an OutputBlock installed by WriteInto that doubles in place of
 * flushing. Put and PutLong copy into whatever buffer_ names and call Flush when it is full;
 * Finish ends either mode. OpenTag starts the line count n_, each attribute adds the bytes it
 * writes (UTF-16 bytes when utf16_ is set), and BeginAttribute or SpaceOrBreak wraps once n_
 * reaches kBreakAt. OpenTag and Attribute write straight into the buffer when their worst case
 * fits, and otherwise fall back to piecewise Puts that count the same.
 */
#include "ado/xml/XmlOutput.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "ado/model/TextForms.h"
#include "ado/xml/simd/Simd.h"

namespace {

// The reference ADO writes for each character it escapes; null for the others.
const char* EscapeOf(char c) {
    // Each reference is exactly six bytes long, which Escape relies on when it copies six bytes
    // from the result.
    switch (c) {
        case '\'':
            return "&#x27;";
        case '&':
            return "&#x26;";
        case '<':
            return "&#x3c;";
        case '>':
            return "&#x3e;";
        case '"':
            return "&#x22;";
        default:
            return nullptr;
    }
}

// The five characters ADO escapes, as a table: the scan is one lookup per byte.
constexpr auto kEscaped = [] {
    std::array<bool, 256> table{};
    // The table starts all false and only these five entries are set; indexing through unsigned
    // char keeps every byte value within 0 to 255.
    for (unsigned char c : {'\'', '&', '<', '>', '"'}) {
        table[c] = true;
    }
    return table;
}();

bool NeedsEscape(char c) {
    // The cast maps a non-ASCII byte, negative as a char, to 128 to 255, inside the table.
    return kEscaped[static_cast<unsigned char>(c)];
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

XmlOutput::XmlOutput(Sink sink, bool utf16Counting)
    : sink_(std::move(sink)),
      utf16_(utf16Counting),
      own_(std::make_unique_for_overwrite<char[]>(kCapacity)),
      buffer_(own_.get()),
      capacity_(kCapacity) {}

XmlOutput::~XmlOutput() = default;

// Whatever the own buffer still holds goes to the sink first; otherwise resetting used_ below
// would drop it.
void XmlOutput::WriteInto(OutputBlock& block, size_t expected) {
    if (!block_) {
        Flush();
    }
    // Sized at once rather than doubled up to its size: each doubling is a fresh block and a
    // copy of what the last one held.
    const size_t wanted = std::max(kCapacity, expected);
    if (block.Capacity < wanted) {
        block.Data = std::make_unique_for_overwrite<char[]>(wanted);
        block.Capacity = wanted;
    }
    block.Size = 0;
    block_ = &block;
    buffer_ = block.Data.get();
    capacity_ = block.Capacity;
    // used_ restarts at 0 in the block, but n_ is left alone, so wrapping goes on from the
    // caller's current line.
    used_ = 0;
}

void XmlOutput::Flush() {
    if (block_) {
        // A block is not flushed but grown: it holds its chunk whole until its turn.
        const size_t grown = 2 * capacity_;
        auto data = std::make_unique_for_overwrite<char[]>(grown);
        std::memcpy(data.get(), buffer_, used_);
        block_->Data = std::move(data);
        block_->Capacity = grown;
        buffer_ = block_->Data.get();
        capacity_ = grown;
        return;
    }
    // After the sink fails, later buffers are dropped instead of sent, but used_ still resets so
    // that writing can go on; Finish reports the failure.
    if (used_ != 0 && !failed_ && !sink_(buffer_, used_)) {
        failed_ = true;
    }
    used_ = 0;
}

bool XmlOutput::Finish() {
    if (block_) {
        block_->Size = used_;
        return true;
    }
    Flush();
    return !failed_;
}

void XmlOutput::PutLong(std::string_view text) {
    while (!text.empty()) {
        // Fills whatever room is left and flushes (or grows a block) only when the buffer is full,
        // so text larger than the buffer goes out in buffer-sized pieces.
        if (used_ == capacity_) {
            Flush();
        }
        const size_t n = std::min(text.size(), capacity_ - used_);
        std::memcpy(buffer_ + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

long XmlOutput::Count(std::string_view utf8) const {
    if (!utf16_) {
        // Without UTF-16 counting the count is the byte length; with it, the count is twice what
        // TextForms::Utf16Length gives.
        return static_cast<long>(utf8.size());
    }
    return 2 * static_cast<long>(TextForms::Utf16Length(utf8));
}

void XmlOutput::Tabs(int depth) {
    static constexpr std::string_view kTabs = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    // Writes at most sixteen TABs per Put: depth 20 gives 16 and then 4, and a depth of zero or
    // less writes nothing.
    for (; depth > 0; depth -= static_cast<int>(kTabs.size())) {
        Put(kTabs.substr(0, std::min(static_cast<size_t>(depth), kTabs.size())));
    }
}

void XmlOutput::Raw(std::string_view text) {
    Put(text);
}

void XmlOutput::Pass(std::string_view text) {
    // Flushing first keeps the order, so buffered bytes reach the sink before `text`, which skips
    // the buffer.
    Flush();
    if (!text.empty() && !failed_ && !sink_(text.data(), text.size())) {
        failed_ = true;
    }
}

void XmlOutput::Line(int depth, std::string_view text) {
    Tabs(depth);
    Put(text);
    Put("\r\n");
}

void XmlOutput::OpenTag(int depth, std::string_view name) {
    // A row's start tag, every row of the document: straight into the buffer when it fits.
    const size_t need = static_cast<size_t>(depth) + 1 + name.size();
    // Taken only for UTF-8 counting and at most sixteen TABs; need is then also the count.
    // Example: depth 2 and name "z:row" give 2 + 1 + 5 = 8, so n_ becomes 8.
    if (!utf16_ && depth <= 16 && need <= capacity_ - used_) {
        char* p = buffer_ + used_;
        std::memset(p, '\t', static_cast<size_t>(depth));
        p += depth;
        *p++ = '<';
        std::memcpy(p, name.data(), name.size());
        used_ += need;
        n_ = static_cast<long>(need);
        return;
    }
    Tabs(depth);
    Put('<');
    Put(name);
    // UTF-16 counting doubles each part: depth 2 gives 4 + Count(name) + 2.
    n_ = (utf16_ ? 2 : 1) * depth + Count(name) + (utf16_ ? 2 : 1);
}

void XmlOutput::BreakLine(int continuation) {
    Put("\r\n");
    Tabs(continuation);
}

void XmlOutput::BeginAttribute(std::string_view name, int continuation) {
    const long unit = utf16_ ? 2 : 1;
    // At 108 or more, the attribute moves to a new line of continuation TABs and a space, and the
    // count restarts at 0. Below that, the space adds one unit.
    if (n_ >= kBreakAt) {
        BreakLine(continuation);
        Put(' ');
        n_ = 0;
    } else {
        Put(' ');
        n_ += unit;
    }
    Put(name);
    Put("='");
}

void XmlOutput::Attribute(std::string_view name, std::string_view value, int continuation,
                          bool plain) {
    // The common case, a UTF-8 document with room in the buffer for the attribute however it
    // is escaped or broken, is written in one pass with no call per piece.
    const size_t worst = 2 + static_cast<size_t>(std::max(continuation, 0)) + 1 + name.size() + 2 +
                         6 * value.size() + 1;
    // worst counts CR LF, the TABs, the space, the name, "='", six bytes per value byte as if
    // every byte were escaped, and the closing quote. When that does not fit, the piecewise path
    // below is used.
    if (!utf16_ && worst <= capacity_ - used_) {
        char* p = SpaceOrBreak(buffer_ + used_, std::max(continuation, 0));
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '=';
        *p++ = '\'';
        // start is where the name begins; SpaceOrBreak has already counted the space or reset the
        // count.
        char* const start = p - name.size() - 2;
        if (plain) {
            std::memcpy(p, value.data(), value.size());
            p += value.size();
        } else {
            p = Escape(value, p);
        }
        *p++ = '\'';
        used_ = static_cast<size_t>(p - buffer_);
        // Example: with n_ at 100, name "id" and value "a<b", the space makes 101 and
        // "id='a&#x3c;b'" adds 13, giving 114, so the next attribute wraps.
        n_ += p - start;
        return;
    }
    const long unit = utf16_ ? 2 : 1;
    BeginAttribute(name, continuation);
    long written = Count(name) + 2 * unit;
    if (plain) {
        Put(value);
        written += Count(value);
    } else {
        size_t run = 0;
        long escapes = 0;
        // Writes each run between escaped characters with one Put, and one Put per reference.
        for (size_t i = 0; i < value.size(); ++i) {
            if (NeedsEscape(value[i])) {
                Put(value.substr(run, i - run));
                Put(EscapeOf(value[i]));
                run = i + 1;
                ++escapes;
            }
        }
        Put(value.substr(run));
        // Each reference is six characters where the value had one.
        written += Count(value) + escapes * 5 * unit;
    }
    Put('\'');
    n_ += written + unit;
}

char* XmlOutput::Escape(std::string_view value, char* out) {
    const char* in = value.data();
    const char* const end = in + value.size();
    // The kernel copies up to the next escaped byte and leaves `in` on it.
    const auto copy = Simd::Active().CopyUnescaped;
    while (true) {
        out = copy(in, end, out);
        if (in == end) {
            return out;
        }
        // *in is one of the five characters CopyUnescaped stops at, so EscapeOf gives its six-byte
        // reference.
        std::memcpy(out, EscapeOf(*in), 6);
        out += 6;
        ++in;
    }
}

void XmlOutput::HexAttribute(std::string_view name, std::string_view bytes, int continuation,
                             long threshold) {
    const long unit = utf16_ ? 2 : 1;
    BeginAttribute(name, continuation);
    // The name and "='" are counted here; BeginAttribute counted only the space.
    n_ += Count(name) + 2 * unit;
    for (char c : bytes) {
        if (n_ >= threshold) {
            BreakLine(continuation);
            // The count restarts at -2 units so that it is 0 after this byte's two digits.
            // Example: with threshold 107 and n_ at 107, the line breaks, n_ becomes -2, then 0.
            n_ = -2 * unit;
        }
        const auto b = static_cast<unsigned char>(c);
        Put(kHex[b >> 4]);
        Put(kHex[b & 0xF]);
        n_ += 2 * unit;
    }
    Put('\'');
    n_ += unit;
}

void XmlOutput::CloseTag(bool selfClose) {
    // One four-byte store writes either ending; ">\r\n" carries a NUL that used_ leaves out and
    // the next write overwrites.
    if (capacity_ - used_ >= 4) {
        std::memcpy(buffer_ + used_, selfClose ? "/>\r\n" : ">\r\n\0", 4);
        used_ += selfClose ? 4 : 3;
        n_ = 0;
        return;
    }
    Put(selfClose ? "/>\r\n" : ">\r\n");
    n_ = 0;
}

void XmlOutput::EndTag(int depth, std::string_view name) {
    Tabs(depth);
    Put("</");
    Put(name);
    Put(">\r\n");
}
