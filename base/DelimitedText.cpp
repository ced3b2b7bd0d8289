#include "base/DelimitedText.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

DelimitedReader::DelimitedReader(std::string_view text, char separator)
    : text_(text), separator_(separator) {
    if (text_.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        pos_ = kUtf8Bom.size();
    }
}

bool DelimitedReader::AtRowEnd() const {
    return pos_ >= text_.size() || text_[pos_] == '\n' ||
           (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n');
}

bool DelimitedReader::Next(std::vector<std::string>& cells) {
    cells.clear();
    if (pos_ >= text_.size()) {
        return false;
    }
    rowLine_ = line_;
    for (;;) {
        std::string& cell = cells.emplace_back();
        if (pos_ < text_.size() && text_[pos_] == '"') {
            ReadQuoted(cell);
        } else {
            ReadPlain(cell);
        }
        if (pos_ < text_.size() && text_[pos_] == separator_) {
            ++pos_;
            continue;
        }
        break;
    }
    // The row ends at a line end (consumed) or at the end of the text.
    if (pos_ < text_.size()) {
        pos_ += text_[pos_] == '\r' ? 2 : 1;
        ++line_;
    }
    return true;
}

void DelimitedReader::ReadPlain(std::string& cell) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != separator_ && !AtRowEnd()) {
        ++pos_;
    }
    cell.append(text_.substr(start, pos_ - start));
}

void DelimitedReader::ReadQuoted(std::string& cell) {
    // Find the closing quote first: when there is none, the opening quote is an ordinary
    // character and the cell is read as plain text.
    std::size_t scan = pos_ + 1;
    std::size_t lines = 0;
    for (;;) {
        const std::size_t quote = text_.find('"', scan);
        if (quote == std::string_view::npos) {
            ReadPlain(cell);
            return;
        }
        if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
            scan = quote + 2;
            continue;
        }
        for (std::size_t i = pos_ + 1; i < quote; ++i) {
            lines += text_[i] == '\n' ? 1 : 0;
        }
        for (std::size_t i = pos_ + 1; i < quote; ++i) {
            cell.push_back(text_[i]);
            if (text_[i] == '"') {
                ++i;  // the second quote of a doubled pair
            }
        }
        line_ += lines;
        pos_ = quote + 1;
        // Text between the closing quote and the next separator belongs to the cell as written.
        ReadPlain(cell);
        return;
    }
}

char DetectSeparator(std::string_view text) {
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '\t') {
            return '\t';
        } else if (c == '\n') {
            break;
        } else if (c == ',') {
            ++commas;
        } else if (c == ';') {
            ++semicolons;
        }
    }
    return semicolons > commas ? ';' : ',';
}

std::vector<std::vector<std::string>> ParseDelimited(std::string_view text, char separator) {
    std::vector<std::vector<std::string>> rows;
    DelimitedReader reader(text, separator);
    std::vector<std::string> cells;
    while (reader.Next(cells)) {
        rows.push_back(cells);
    }
    return rows;
}
