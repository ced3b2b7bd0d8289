// Every genuine ADO file in the fixtures loads, and saving it again gives ADO's bytes (shape
// files compared modulo line endings); hand-written reader inputs load and re-save as ADO's
// own re-saves.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"

namespace fs = std::filesystem;

namespace {

// Every fixture path below is built under the ado folder of PEDIDOS_FIXTURES_DIR, which the build
// must define for this file to compile.
const fs::path kFixtures = fs::path(PEDIDOS_FIXTURES_DIR) / "ado";

// Reads in binary mode so that CR LF pairs and byte order marks reach the comparison exactly as
// stored.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Drops a CR only when an LF follows it, so a lone CR still counts: "a\r\nb\r" becomes "a\nb\r".
std::string WithoutCr(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Genuine files: everything ADO wrote, that is every XML file outside reader-inputs/.
std::vector<std::string> GenuineFiles() {
    std::vector<std::string> files;
    // Walks every folder below the fixtures, so files in nested folders are found too; only the
    // reader-inputs folder's direct children are left out.
    for (const auto& entry : fs::recursive_directory_iterator(kFixtures)) {
        const fs::path& p = entry.path();
        if (entry.is_regular_file() && p.extension() == ".xml" &&
            p.parent_path().filename() != "reader-inputs") {
            files.push_back(fs::relative(p, kFixtures).string());
        }
    }
    // Sorting keeps the order of the generated tests the same whatever order the directory walk
    // yields.
    std::sort(files.begin(), files.end());
    return files;
}

// Picks the save encoding from the byte order mark: FF FE gives UTF-16LE, FE FF gives UTF-16BE,
// and anything else, a UTF-8 mark included, gives UTF-8.
XmlEncoding EncodingOf(const std::string& bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        return XmlEncoding::Utf16LE;
    }
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        return XmlEncoding::Utf16BE;
    }
    return XmlEncoding::Utf8;
}

class GenuineFile : public testing::TestWithParam<std::string> {};

TEST_P(GenuineFile, LoadsAndSavesBackToTheSameBytes) {
    const std::string original = ReadAll(kFixtures / GetParam());
    Rowset rowset;
    const AdoResult loaded = RowsetReader::Load(original, rowset);
    ASSERT_TRUE(loaded.Ok()) << loaded.Description << " " << loaded.Detail;

    std::string saved;
    // Saving in the file's own encoding is what lets the bytes match.
    const AdoResult r = RowsetWriter::Save(rowset, saved, EncodingOf(original));
    ASSERT_TRUE(r.Ok()) << r.Description << " " << r.Detail;
    // rfind from position 0 is a prefix test, true only for paths that start with "shape/".
    if (GetParam().rfind("shape/", 0) == 0) {
        EXPECT_EQ(WithoutCr(saved), WithoutCr(original));
    } else {
        EXPECT_EQ(saved, original);
    }
}

// Test names may hold only letters, digits and underscores, so each other byte becomes one:
// "shape/a-b.xml" is named "shape_a_b_xml".
INSTANTIATE_TEST_SUITE_P(Fixtures, GenuineFile, testing::ValuesIn(GenuineFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// Hand-written inputs ADO read, with the re-save ADO made of each after opening it
// batch-optimistic (so rs:updatable appears).
class ReaderInput : public testing::TestWithParam<std::string> {};

TEST_P(ReaderInput, LoadsAndSavesAsAdoDid) {
    const std::string name = GetParam();
    Rowset rowset;
    const AdoResult loaded =
        RowsetReader::LoadFile((kFixtures / "reader-inputs" / (name + ".xml")).string(), rowset);
    ASSERT_TRUE(loaded.Ok()) << loaded.Description << " " << loaded.Detail;
    rowset.SetUpdatable(true);
    std::string saved;
    // Saved with the writer's default encoding, then compared with the fuzz folder's re-save of
    // the same name.
    ASSERT_TRUE(RowsetWriter::Save(rowset, saved).Ok());
    EXPECT_EQ(saved, ReadAll(kFixtures / "fuzz" / (name + ".roundtrip.xml")));
}

// Each name needs both reader-inputs/<name>.xml and fuzz/<name>.roundtrip.xml.
INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderInput,
                         testing::Values("doc_minimal_schema", "doc_schema_attribute_refs",
                                         "doc_nullable_attr_matrix", "doc_number_varnumeric"));

}  // namespace
