#pragma once
// Helpers the model and XML tests share: fixture paths, whole-file reads, the probe CSV
// tables, and a quick way to build a variant.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ado/xml/simd/Simd.h"
#include "com/OleVariant.h"

namespace testsupport {

// The start of a hand-written document in ADO's layout, up to the row's AttributeTypes.
inline constexpr const char* kDocumentStart =
    "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
    "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
    "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
    "\txmlns:z='#RowsetSchema'>\n"
    "<s:Schema id='RowsetSchema'>\n"
    "<s:ElementType name='row' content='eltOnly'>\n";

// Every table of vector kernels the processor can run, narrowest first.
inline std::vector<const SimdKernels*> EveryKernelTable() {
    std::vector<const SimdKernels*> tables;
    for (const SimdLevel level : {SimdLevel::Portable, SimdLevel::Sse2, SimdLevel::Avx2}) {
        if (const SimdKernels* kernels = Simd::Find(level)) {
            tables.push_back(kernels);
        }
    }
    return tables;
}

inline std::filesystem::path AdoFixture(const std::string& relative) {
    return std::filesystem::path(PEDIDOS_FIXTURES_DIR) / "ado" / relative;
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The rows of a probe CSV (a header line, then quoted or plain fields), as column -> value.
inline std::vector<std::map<std::string, std::string>> ReadCsv(const std::filesystem::path& path) {
    std::istringstream in(ReadAll(path));
    auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (char c : line) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields.push_back(field);
                field.clear();
            } else if (c != '\r') {
                field.push_back(c);
            }
        }
        fields.push_back(field);
        return fields;
    };
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = split(line);
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string> fields = split(line);
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < header.size() && i < fields.size(); ++i) {
            row[header[i]] = fields[i];
        }
        rows.push_back(row);
    }
    return rows;
}

inline OleVariant Str(std::u16string_view s) {
    return OleVariant::FromString(s);
}

template <class T>
OleVariant Make(VARTYPE vt, T value) {
    OleVariant v;
    VARIANT* p = v.Ptr();
    p->vt = vt;
    static_assert(sizeof(T) <= 16);
    std::memcpy(&p->llVal, &value, sizeof(T));
    return v;
}

}  // namespace testsupport
