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
#include <string_view>

class XmlOutput {
  public:
    // Receives full buffers; returns false when it could not take them (the output then
    // stops and Failed() says so).
    using Sink = std::function<bool(const char* data, size_t size)>;

    // `utf16Counting`: count the line as UTF-16 bytes (the document will be converted to
    // UTF-16), else as UTF-8 bytes.
    XmlOutput(Sink sink, bool utf16Counting);
    ~XmlOutput();
    XmlOutput(const XmlOutput&) = delete;
    XmlOutput& operator=(const XmlOutput&) = delete;

    // Literal text, uncounted (the fixed lines of the document).
    void Raw(std::string_view text);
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

    // Hands the rest of the buffer to the sink; false when the sink failed at any point.
    bool Finish();
    bool Failed() const { return failed_; }

  private:
    void Put(char c) {
        if (used_ == kCapacity) {
            Flush();
        }
        buffer_[used_++] = c;
    }
    void Put(std::string_view text) {
        if (text.size() <= kCapacity - used_) {
            std::memcpy(buffer_ + used_, text.data(), text.size());
            used_ += text.size();
        } else {
            PutLong(text);
        }
    }
    void PutLong(std::string_view text);
    void Flush();
    void Tabs(int depth);
    void BreakLine(int continuation);
    // The break or space before an attribute, its name, '=' and the opening quote; counts
    // the break or space only.
    void BeginAttribute(std::string_view name, int continuation);
    long Count(std::string_view utf8) const;

    static constexpr size_t kCapacity = 64 * 1024;

    Sink sink_;
    bool utf16_;
    bool failed_ = false;
    char* buffer_;
    size_t used_ = 0;
    long n_ = 0;
};
