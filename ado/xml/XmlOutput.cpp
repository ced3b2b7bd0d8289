#include "ado/xml/XmlOutput.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ado/model/TextForms.h"

namespace {

constexpr long kAttributeBreak = 108;

// The reference ADO writes for each character it escapes; null for the others.
const char* EscapeOf(char c) {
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
    for (unsigned char c : {'\'', '&', '<', '>', '"'}) {
        table[c] = true;
    }
    return table;
}();

bool NeedsEscape(char c) {
    return kEscaped[static_cast<unsigned char>(c)];
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

XmlOutput::XmlOutput(Sink sink, bool utf16Counting)
    : sink_(std::move(sink)), utf16_(utf16Counting), buffer_(new char[kCapacity]) {}

XmlOutput::~XmlOutput() {
    delete[] buffer_;
}

void XmlOutput::Flush() {
    if (used_ != 0 && !failed_ && !sink_(buffer_, used_)) {
        failed_ = true;
    }
    used_ = 0;
}

bool XmlOutput::Finish() {
    Flush();
    return !failed_;
}

void XmlOutput::PutLong(std::string_view text) {
    while (!text.empty()) {
        if (used_ == kCapacity) {
            Flush();
        }
        const size_t n = std::min(text.size(), kCapacity - used_);
        std::memcpy(buffer_ + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

long XmlOutput::Count(std::string_view utf8) const {
    if (!utf16_) {
        return static_cast<long>(utf8.size());
    }
    return 2 * static_cast<long>(TextForms::Utf16Length(utf8));
}

void XmlOutput::Tabs(int depth) {
    static constexpr std::string_view kTabs = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    for (; depth > 0; depth -= static_cast<int>(kTabs.size())) {
        Put(kTabs.substr(0, std::min(static_cast<size_t>(depth), kTabs.size())));
    }
}

void XmlOutput::Raw(std::string_view text) {
    Put(text);
}

void XmlOutput::Line(int depth, std::string_view text) {
    Tabs(depth);
    Put(text);
    Put("\r\n");
}

void XmlOutput::OpenTag(int depth, std::string_view name) {
    Tabs(depth);
    Put('<');
    Put(name);
    n_ = (utf16_ ? 2 : 1) * depth + Count(name) + (utf16_ ? 2 : 1);
}

void XmlOutput::BreakLine(int continuation) {
    Put("\r\n");
    Tabs(continuation);
}

void XmlOutput::BeginAttribute(std::string_view name, int continuation) {
    const long unit = utf16_ ? 2 : 1;
    if (n_ >= kAttributeBreak) {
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
    if (!utf16_ && worst <= kCapacity - used_) {
        char* p = buffer_ + used_;
        if (n_ >= kAttributeBreak) {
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
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '=';
        *p++ = '\'';
        long escapes = 0;
        if (plain) {
            std::memcpy(p, value.data(), value.size());
            p += value.size();
        } else {
            for (const char c : value) {
                if (NeedsEscape(c)) {
                    std::memcpy(p, EscapeOf(c), 6);
                    p += 6;
                    ++escapes;
                } else {
                    *p++ = c;
                }
            }
        }
        *p++ = '\'';
        used_ = static_cast<size_t>(p - buffer_);
        n_ += static_cast<long>(name.size() + value.size()) + 3 + escapes * 5;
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

void XmlOutput::HexAttribute(std::string_view name, std::string_view bytes, int continuation,
                             long threshold) {
    const long unit = utf16_ ? 2 : 1;
    BeginAttribute(name, continuation);
    n_ += Count(name) + 2 * unit;
    for (char c : bytes) {
        if (n_ >= threshold) {
            BreakLine(continuation);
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
    Put(selfClose ? "/>\r\n" : ">\r\n");
    n_ = 0;
}

void XmlOutput::EndTag(int depth, std::string_view name) {
    Tabs(depth);
    Put("</");
    Put(name);
    Put(">\r\n");
}
