// The delimited-text import's whole road: the decoding of the bytes, the rows split into cells,
// each value converted into a structure's field, and the messages of every refusal.
//   - Every input splits into rows without faults, and no byte of a cell comes from nowhere: the
//     cells of a text without quotes join back, with their separators and line ends, to the text.
//   - The import either refuses with a short message that holds no control character and no
//     byte that is not UTF-8 (whatever the file held, a terminal shows the message safely), or
//     gives rows that save as a recordset file that loads again.
// The first byte picks the structure and whether a header naming its fields comes before the
// rest, so that the fuzzer reaches the conversion of values at once.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ado/model/Rowset.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "base/DelimitedText.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "com/Activation.h"
#include "com/Locale.h"
#include "tools/rsxml/DelimitedImport.h"

namespace {

// A message a person reads at a terminal: bounded, UTF-8, no control character (C0, DEL, C1).
bool Harmless(const std::string& message) {
    if (message.size() > 2048 || FirstInvalidUtf8(message) != std::string::npos) {
        return false;
    }
    for (size_t i = 0; i < message.size(); ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        if (c < 0x20 || c == 0x7F ||
            (c == 0xC2 && i + 1 < message.size() &&
             static_cast<unsigned char>(message[i + 1]) < 0xA0)) {
            return false;
        }
    }
    return true;
}

void CheckTokenizer(std::string_view text) {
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
                       text.find('\r') == std::string_view::npos &&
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
}

struct Structure {
    const char* file;
    const char* header;
};

const Structure kStructures[] = {
    {PEDIDOS_FIXTURES_DIR "/ado/generated/nulls.xml", "ID,MAYBE_TEXT,MAYBE_INT\n"},
    {PEDIDOS_FIXTURES_DIR "/ado/generated/types_basic.xml", "ID;FLAG;AMOUNT;RATIO;WHEN_AT\n"},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CoInitialize(nullptr);
    OverrideUserDefaultLCID(LCID_ES_AR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckTokenizer(input);
    if (input.empty()) {
        return 0;
    }
    const auto mode = static_cast<unsigned char>(input[0]);
    const Structure& structure = kStructures[mode % 2];
    // Every other input gets the structure's header, and every fourth the other locale.
    std::string bytes = (mode & 2) != 0 ? structure.header : "";
    bytes.append(input.substr(1));
    OverrideUserDefaultLCID((mode & 4) != 0 ? LCID_EN_US : LCID_ES_AR);
    Rowset rows;
    try {
        ImportDelimitedText(structure.file, std::move(bytes), "data.csv", rows);
    } catch (const Exception& e) {
        if (!Harmless(e.Message)) {
            std::abort();
        }
        return 0;
    }
    std::string saved;
    Rowset back;
    if (!RowsetWriter::Save(rows, saved) || !RowsetReader::Load(saved, back) ||
        back.StoredCount() != rows.StoredCount()) {
        std::abort();
    }
    return 0;
}
