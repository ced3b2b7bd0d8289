#pragma once
// The writer's output stage: one small buffer flushed to a sink, ADO's escaping (five
// characters as lower-case hexadecimal references, everything else raw), CR LF line breaks,
// and ADO's wrapping of long start tags, which counts bytes of the output encoding on the
// current line:
//   - before an attribute, when the line holds 108 bytes or more, break, indent by the
//     continuation TABs and one space, and count from 0 (TABs and space not counted);
//   - a bin.hex value goes out one byte (two digits) at a time; before a byte, when the count
//     has reached 107, break with the continuation TABs alone and count from -2;
//   - raw CR or LF inside a value does not restart the count.

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Bytes laid out for later: a chunk of rows formatted ahead of its turn. The storage is
// kept from one use to the next.
struct OutputBlock {
    std::unique_ptr<char[]> Data;
    size_t Size = 0;
    size_t Capacity = 0;
};

class XmlOutput {
  public:
    // Receives full buffers; returns false when it could not take them (the output then
    // stops and Failed() says so).
    using Sink = std::function<bool(const char* data, size_t size)>;

    // `utf16Counting`: count the line as UTF-16 bytes (the document will be converted to
    // UTF-16), else as UTF-8 bytes.
    XmlOutput(Sink sink, bool utf16Counting);
    ~XmlOutput();

    // From now until the next call, writes into `block` (emptied first) instead of the
    // sink, growing it as needed from at least `expected` bytes; Finish then sets its size.
    // The count of the current line goes on as it was.
    void WriteInto(OutputBlock& block, size_t expected = 0);
    XmlOutput(const XmlOutput&) = delete;
    XmlOutput& operator=(const XmlOutput&) = delete;

    // Literal text, uncounted (the fixed lines of the document).
    void Raw(std::string_view text);
    // Text already laid out elsewhere (rows formatted on another thread), handed to the sink
    // as it is after what the buffer holds.
    void Pass(std::string_view text);
    void Pass(const OutputBlock& block) { Pass(std::string_view(block.Data.get(), block.Size)); }
    bool CountsUtf16() const { return utf16_; }
    // `depth` TABs, the text, and a line break.
    void Line(int depth, std::string_view text);

    // `depth` TABs, '<' and the name; starts the count.
    void OpenTag(int depth, std::string_view name);
    // One attribute; `value` is escaped unless `plain` (digits and other safe text).
    // `continuation` is the TAB depth of a wrapped line.
    void Attribute(std::string_view name, std::string_view value, int continuation,
                   bool plain = false);
    // A bin.hex attribute, wrapped inside the value; `threshold` is the count at which a
    // byte moves to the next line (107 for values).
    void HexAttribute(std::string_view name, std::string_view bytes, int continuation,
                      long threshold = 107);
    // Ends the start tag: "/>" or ">", then a line break.
    void CloseTag(bool selfClose);
    // `depth` TABs, "</name>" and a line break.
    void EndTag(int depth, std::string_view name);

    // The row writer's path for one attribute: `head` is the name with "='" already joined,
    // its bytes readable for at least kHeadPadding (see PaddedHead), and `format(char* at)` writes
    // at most `valueRoom` bytes of value there and returns its end. Formats straight into the
    // buffer, wrapping as Attribute does; false, writing nothing, when that cannot be done in place
    // (UTF-16 counting, or a value whose worst case is larger than the buffer), and Attribute must
    // be used.
    template <typename Format>
    bool AttributeInPlace(std::string_view head, size_t valueRoom, int continuation,
                          Format&& format) {
        const size_t worst =
            2 + static_cast<size_t>(continuation) + 1 + head.size() + valueRoom + 1 + kSlack;
        if (utf16_ || worst > kCapacity) {
            return false;
        }
        if (worst > capacity_ - used_) {
            Flush();
        }
        char* p = SpaceOrBreak(buffer_ + used_, continuation);
        char* const start = p;
        CopyHead(p, head);
        p = format(p + head.size());
        *p++ = '\'';
        n_ += p - start;
        used_ = static_cast<size_t>(p - buffer_);
        return true;
    }
    // `value` escaped as Attribute escapes it, written at `out`, which has room for six bytes
    // a byte; returns the end.
    static char* Escape(std::string_view value, char* out);

    // Bytes a fast copy may write past what it means to (never past the room asked for).
    static constexpr size_t kSlack = 16;
    static constexpr size_t kHeadPadding = 2 * kSlack;
    // `name` followed by "='" and padding, for AttributeInPlace: the head is the first
    // name.size() + 2 bytes of the result.
    static std::string PaddedHead(std::string_view name) {
        std::string head(name);
        head += "='";
        head.append(kHeadPadding, '\0');
        return head;
    }

    // Hands the rest of the buffer to the sink; false when the sink failed at any point.
    bool Finish();
    bool Failed() const { return failed_; }

  private:
    void Put(char c) {
        if (used_ == capacity_) {
            Flush();
        }
        buffer_[used_++] = c;
    }
    void Put(std::string_view text) {
        if (text.size() <= capacity_ - used_) {
            std::memcpy(buffer_ + used_, text.data(), text.size());
            used_ += text.size();
        } else {
            PutLong(text);
        }
    }
    void PutLong(std::string_view text);
    // What goes before an attribute written in place, at `p`: the space, or the wrap when the
    // line is full; counted as BeginAttribute counts. Returns where the name goes.
    char* SpaceOrBreak(char* p, int continuation) {
        if (n_ >= kBreakAt) {
            *p++ = '\r';
            *p++ = '\n';
            for (int k = 0; k < continuation; ++k) {
                *p++ = '\t';
            }
            n_ = 0;
        } else {
            n_ += 1;
        }
        *p++ = ' ';
        return p;
    }
    // Copies a head in one or two fixed 16-byte moves, which beat a call to memcpy on names
    // this short; the source is padded (kHeadPadding readable bytes whatever its size).
    static void CopyHead(char* to, std::string_view head) {
        if (head.size() <= kSlack) {
            std::memcpy(to, head.data(), kSlack);
        } else if (head.size() <= 2 * kSlack) {
            std::memcpy(to, head.data(), 2 * kSlack);
        } else {
            std::memcpy(to, head.data(), head.size());
        }
    }
    void Flush();
    void Tabs(int depth);
    void BreakLine(int continuation);
    // The break or space before an attribute, its name, '=' and the opening quote; counts
    // the break or space only.
    void BeginAttribute(std::string_view name, int continuation);
    long Count(std::string_view utf8) const;

    static constexpr size_t kCapacity = 64 * 1024;
    static constexpr long kBreakAt = 108;

    Sink sink_;
    bool utf16_;
    bool failed_ = false;
    std::unique_ptr<char[]> own_;
    // Where bytes go: the buffer of its own, flushed to the sink, or a block being filled.
    char* buffer_;
    size_t capacity_;
    OutputBlock* block_ = nullptr;
    size_t used_ = 0;
    long n_ = 0;
};
