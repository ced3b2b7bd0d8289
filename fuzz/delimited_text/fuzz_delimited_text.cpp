// Every input splits into rows without faults, and no byte of a cell comes from nowhere: the
// cells of a text without quotes join back, with their separators and line ends, to the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/DelimitedText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const char separator = DetectSeparator(text);
    DelimitedReader reader(text, separator);
    std::vector<std::string> cells;
    std::string joined;
    std::size_t rows = 0;
    while (reader.Next(cells)) {
        if (cells.empty() || reader.Line() == 0) {
            std::abort();
        }
        if (rows++ > 0) {
            joined += '\n';
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            joined += (i > 0 ? std::string(1, separator) : std::string()) + cells[i];
        }
    }
    const bool plain = text.find('"') == std::string_view::npos &&
                       text.find("\r\n") == std::string_view::npos &&
                       text.substr(0, 3) != "\xEF\xBB\xBF";
    if (plain) {
        std::string expected(text);
        if (!expected.empty() && expected.back() == '\n') {
            expected.pop_back();
        }
        if (joined != expected) {
            std::abort();
        }
    }
    return 0;
}
