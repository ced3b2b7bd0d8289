// Saving: values that cannot be saved, column names that need aliases, and the atomic file
// replacement (a failed save leaves the old file whole and no temporary file behind).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "ado/xml/ValueFormat.h"
#include "ado/xml/XmlOutput.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using testsupport::AdoFixture;
using testsupport::Make;
using testsupport::ReadAll;
using testsupport::ReadCsv;
using testsupport::Str;
using testsupport::WriteAll;

void OneValueRowset(Rowset& rowset, DataTypeEnum type, const OleVariant& value) {
    ASSERT_TRUE(rowset.AppendField("V", type, 0, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.SetValue(rowset.AddRow(), 0, value.Raw()).Ok());
}

TEST(WriterValues, RefuseFloatSpecialsAsTheProbesShow) {
    for (const auto& row : ReadCsv(AdoFixture("fuzz/float_special_matrix.csv"))) {
        SCOPED_TRACE(row.at("type_name") + " " + row.at("value_name"));
        const double special = row.at("value_name") == "nan"
                                   ? std::numeric_limits<double>::quiet_NaN()
                               : row.at("value_name") == "positive_infinity"
                                   ? std::numeric_limits<double>::infinity()
                                   : -std::numeric_limits<double>::infinity();
        Rowset rowset;
        if (row.at("type_name") == "Single") {
            OneValueRowset(rowset, adSingle, Make(VT_R4, static_cast<float>(special)));
        } else {
            OneValueRowset(rowset, adDouble, Make(VT_R8, special));
        }
        std::string out = "before";
        const AdoResult r = RowsetWriter::Save(rowset, out);
        // The probe saw 0x80004002 for doubles, with the same text; the status of the
        // description is the one this layer gives for both.
        EXPECT_EQ(r.Code, DB_E_ERRORSOCCURRED);
        EXPECT_EQ(r.Description, row.at("error_description"));
        EXPECT_EQ(out, "before");
    }
}

// Rows of every common kind with nulls, escapes and long lines that wrap, accepted so that
// nothing is pending and a large save may take two threads.
void OrderLikeRowset(Rowset& rowset, size_t rows) {
    ASSERT_TRUE(rowset.AppendField("Id", adInteger, 0, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.AppendField("Name", adVarWChar, 200, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.AppendField("Amount", adCurrency, 0, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.AppendField("Rate", adDouble, 0, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.AppendField("When", adDate, 0, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.AppendField("Paid", adBoolean, 0, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.AppendField("Share", adSingle, 0, adFldIsNullable).Ok());
    for (size_t i = 0; i < rows; ++i) {
        const RowId row = rowset.AddRow();
        ASSERT_TRUE(
            rowset.SetValue(row, 0, Make(VT_I4, static_cast<int32_t>(i) - 5000).Raw()).Ok());
        if (i % 7 != 0) {
            std::u16string name = u"Cliente <" + std::u16string(i % 40, u'x') + u"> & 'hijos' ñ";
            ASSERT_TRUE(rowset.SetValue(row, 1, Str(name).Raw()).Ok());
        }
        if (i % 5 != 0) {
            CY amount;
            amount.int64 = static_cast<int64_t>(i) * 12345 - 70000;
            ASSERT_TRUE(rowset.SetValue(row, 2, Make(VT_CY, amount).Raw()).Ok());
        }
        ASSERT_TRUE(rowset.SetValue(row, 3, Make(VT_R8, static_cast<double>(i) / 3.0).Raw()).Ok());
        ASSERT_TRUE(
            rowset.SetValue(row, 4, Make(VT_DATE, 45000.0 + static_cast<double>(i) / 97.0).Raw())
                .Ok());
        ASSERT_TRUE(
            rowset.SetValue(row, 5, Make(VT_BOOL, static_cast<VARIANT_BOOL>(i % 2 ? -1 : 0)).Raw())
                .Ok());
    }
    rowset.AcceptChanges();
}

// One thread's save, and a save of chunks of `chunkRows` on `threads` threads.
SaveOptions OneThread() {
    SaveOptions options;
    options.ThreadsFromRows = SIZE_MAX;
    return options;
}
SaveOptions Threads(unsigned threads, size_t chunkRows) {
    SaveOptions options;
    options.Threads = threads;
    options.ThreadsFromRows = 0;
    options.ChunkRows = chunkRows;
    return options;
}

// A large save goes out in chunks formatted on several threads: the document is the one a
// single thread writes, for chunk counts that wrap the reused buffers many times, a last chunk
// that is short, a single chunk, fewer chunks than threads, and the default chunks.
TEST(WriterThreads, WriteWhatOneThreadWrites) {
    struct Case {
        size_t rows;
        unsigned threads;
        size_t chunkRows;
    };
    for (const Case c : {Case{1, 2, 5}, Case{5, 3, 5}, Case{3 * 7 + 2, 8, 7}, Case{200, 2, 3},
                         Case{200, 3, 1}, Case{200, 8, 2}, Case{6 * 4096 + 17, 0, 4096}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.threads) +
                     " threads, chunks of " + std::to_string(c.chunkRows));
        Rowset rowset;
        OrderLikeRowset(rowset, c.rows);
        std::string one, many;
        ASSERT_TRUE(RowsetWriter::Save(rowset, one, XmlEncoding::Utf8, OneThread()).Ok());
        ASSERT_TRUE(
            RowsetWriter::Save(rowset, many, XmlEncoding::Utf8, Threads(c.threads, c.chunkRows))
                .Ok());
        EXPECT_EQ(one.size(), many.size());
        EXPECT_TRUE(one == many);
    }
}

// A value that cannot be saved fails the save as on one thread: the first such row in row
// order decides, whichever thread met it and whatever it met after, and nothing is written.
TEST(WriterThreads, TheFirstUnsavableRowDecides) {
    Rowset rowset;
    OrderLikeRowset(rowset, 120);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Later in the rows but earlier among the columns, so only row order picks the first;
    // every chunk after it fails too, so threads meet several failures before any is told.
    ASSERT_TRUE(rowset.SetValue(RowId{40}, 6, Make(VT_R4, static_cast<float>(nan)).Raw()).Ok());
    for (RowId row = 41; row < 120; ++row) {
        ASSERT_TRUE(rowset.SetValue(row, 3, Make(VT_R8, nan).Raw()).Ok());
    }
    rowset.AcceptChanges();
    std::string one = "before";
    const AdoResult a = RowsetWriter::Save(rowset, one, XmlEncoding::Utf8, OneThread());
    EXPECT_FALSE(a.Ok());
    EXPECT_NE(a.Detail.find("'Share'"), std::string::npos) << a.Detail;
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::string many = "before";
        const AdoResult b =
            RowsetWriter::Save(rowset, many, XmlEncoding::Utf8, Threads(1 + attempt % 8, 1));
        ASSERT_EQ(a.Code, b.Code) << attempt;
        ASSERT_EQ(a.Detail, b.Detail) << attempt;
        ASSERT_EQ(many, "before") << attempt;
    }
}

// Every file ADO wrote, saved again a row a chunk on three threads, is the one-thread save.
TEST(WriterThreads, ResaveEveryFixtureAsOneThreadDoes) {
    size_t compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(AdoFixture(""))) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml" ||
            entry.path().parent_path().filename() == "reader-inputs") {
            continue;
        }
        Rowset rowset;
        if (!RowsetReader::LoadFile(entry.path().string(), rowset).Ok()) {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        std::string one, many;
        const AdoResult a = RowsetWriter::Save(rowset, one, XmlEncoding::Utf8, OneThread());
        const AdoResult b = RowsetWriter::Save(rowset, many, XmlEncoding::Utf8, Threads(3, 1));
        ASSERT_EQ(a.Code, b.Code);
        ASSERT_TRUE(one == many);
        compared += a.Ok() && rowset.StoredCount() > 1 ? 1 : 0;
    }
    // The fixtures are found: a wrong folder would pass without comparing anything.
    EXPECT_GT(compared, 0u);
}

// The escaping goes sixteen and eight bytes at a time: every reserved character at every
// place of values around those widths, alone, doubled and at both ends, against the plain
// byte-by-byte rule.
TEST(WriterValues, EscapeEachReservedCharacterWhereverItFalls) {
    auto reference = [](std::string_view value) {
        std::string out;
        for (char c : value) {
            switch (c) {
                case '\'':
                    out += "&#x27;";
                    break;
                case '&':
                    out += "&#x26;";
                    break;
                case '<':
                    out += "&#x3c;";
                    break;
                case '>':
                    out += "&#x3e;";
                    break;
                case '"':
                    out += "&#x22;";
                    break;
                default:
                    out += c;
            }
        }
        return out;
    };
    auto escaped = [](std::string_view value) {
        std::string out(6 * value.size(), '\0');
        out.resize(static_cast<size_t>(XmlOutput::Escape(value, out.data()) - out.data()));
        return out;
    };
    for (size_t length = 0; length <= 40; ++length) {
        const std::string plain(length, 'a');
        ASSERT_EQ(escaped(plain), plain);
        for (const char reserved : std::string_view("'&<>\"")) {
            for (size_t at = 0; at < length; ++at) {
                std::string value = plain;
                value[at] = reserved;
                ASSERT_EQ(escaped(value), reference(value)) << length << " at " << at;
                value[length - 1 - at] = '&';
                ASSERT_EQ(escaped(value), reference(value)) << length << " at " << at;
            }
        }
    }
    const std::string mixed = "\xc3\xa9<\t'\r\n\"&>\xf0\x9f\x98\x80 <<>>''\"\"&&z";
    EXPECT_EQ(escaped(mixed), reference(mixed));
}

// Integers are written digit pairs at a time from a digit count found by bit length: every
// count's edges, both signs, and the limits, against the standard library.
TEST(WriterValues, IntegersOfEveryLength) {
    std::vector<int64_t> values = {0, std::numeric_limits<int64_t>::min(),
                                   std::numeric_limits<int64_t>::max()};
    for (int64_t p = 1; p <= INT64_MAX / 10; p *= 10) {
        for (int64_t v : {p - 1, p, p + 1, 2 * p, 9 * p}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (const int64_t v : values) {
        char out[ValueFormat::kBufferSize];
        char expected[32];
        const auto end = std::to_chars(expected, expected + sizeof expected, v).ptr;
        EXPECT_EQ(std::string_view(out, ValueFormat::Int64(v, out)),
                  std::string_view(expected, static_cast<size_t>(end - expected)));
    }
    for (const uint64_t v :
         {uint64_t{0}, uint64_t{9}, uint64_t{10}, uint64_t{10000000000000000000u},
          uint64_t{9999999999999999999u}, std::numeric_limits<uint64_t>::max()}) {
        char out[ValueFormat::kBufferSize];
        EXPECT_EQ(std::string_view(out, ValueFormat::UInt64(v, out)), std::to_string(v));
    }
}

TEST(WriterValues, HierarchicalRecordsetsWithPendingChangesAreRefused) {
    Rowset rowset;
    ASSERT_TRUE(
        RowsetReader::LoadFile(AdoFixture("shape/orders_empty_lines_shape.xml").string(), rowset)
            .Ok());
    ASSERT_TRUE(rowset.SetValue(0, 0, OleVariant::FromI4(5).Raw()).Ok());
    std::string out;
    EXPECT_EQ(RowsetWriter::Save(rowset, out).Code, DB_E_ERRORSOCCURRED);
}

TEST(WriterNames, AliasNamesThatAreNotPlainOrRepeatOrClash) {
    Rowset rowset;
    ASSERT_TRUE(rowset.AppendField("Plain_1", adInteger, 0, 0).Ok());
    ASSERT_TRUE(rowset.AppendField("c2", adInteger, 0, 0).Ok());
    ASSERT_TRUE(rowset.AppendField("with space", adInteger, 0, 0).Ok());
    ASSERT_TRUE(rowset.AppendField("1st", adInteger, 0, 0).Ok());
    ASSERT_TRUE(rowset.AppendField("Caf\xC3\xA9", adInteger, 0, 0).Ok());
    std::string out;
    ASSERT_TRUE(RowsetWriter::Save(rowset, out).Ok());
    EXPECT_NE(out.find("name='Plain_1' rs:number='1'"), std::string::npos);
    EXPECT_NE(out.find("name='c2' rs:number='2'"), std::string::npos);
    // "c2" is taken by a real column, so column 3's alias must differ from it.
    EXPECT_NE(out.find("name='c2_' rs:name='with space' rs:number='3'"), std::string::npos);
    EXPECT_NE(out.find("name='c3' rs:name='1st'"), std::string::npos);
    EXPECT_NE(out.find("name='c4' rs:name='Caf\xC3\xA9'"), std::string::npos);
    Rowset back;
    ASSERT_TRUE(RowsetReader::Load(out, back).Ok());
    EXPECT_EQ(back.Field(2).Name, "with space");
}

TEST(WriterFiles, ReplaceTheOldFileOnlyWithACompleteNewOne) {
    TempFolder folder;
    const fs::path target = fs::path(folder.File("PedEnc.xml"));
    WriteAll(target, "old contents");
    ::chmod(target.c_str(), 0640);

    Rowset good;
    OneValueRowset(good, adInteger, OleVariant::FromI4(7));
    ASSERT_TRUE(RowsetWriter::SaveFile(good, target.string()).Ok());
    std::string expected;
    ASSERT_TRUE(RowsetWriter::Save(good, expected).Ok());
    EXPECT_EQ(ReadAll(target), expected);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folder.Entries(), 1u);

    Rowset bad;
    OneValueRowset(bad, adDouble, Make(VT_R8, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(RowsetWriter::SaveFile(bad, target.string()).Code, DB_E_ERRORSOCCURRED);
    EXPECT_EQ(ReadAll(target), expected);
    EXPECT_EQ(folder.Entries(), 1u);
}

TEST(WriterFiles, ReportFoldersThatCannotTakeTheFile) {
    TempFolder folder;
    WriteAll(fs::path(folder.File("plain")), "x");
    Rowset rowset;
    OneValueRowset(rowset, adInteger, OleVariant::FromI4(1));
    const AdoResult underFile = RowsetWriter::SaveFile(rowset, folder.File("plain/PedEnc.xml"));
    EXPECT_EQ(underFile.Code, adErrOpeningFile);
    EXPECT_EQ(underFile.Description, "File could not be opened.");
    fs::create_directory(fs::path(folder.File("sub")));
    EXPECT_EQ(RowsetWriter::SaveFile(rowset, folder.File("sub")).Code, adErrOpeningFile);
    EXPECT_EQ(RowsetWriter::SaveFile(rowset, folder.File("missing/x.xml")).Code, adErrOpeningFile);
    EXPECT_EQ(folder.Entries(), 2u);
}

TEST(WriterFiles, WriteThroughLinksAndLeavePipesAlone) {
    TempFolder folder;
    WriteAll(fs::path(folder.File("real.xml")), "old");
    fs::create_symlink(fs::path(folder.File("real.xml")), fs::path(folder.File("link.xml")));
    ASSERT_EQ(::mkfifo((fs::path(folder.File("pipe"))).c_str(), 0600), 0);
    Rowset rowset;
    OneValueRowset(rowset, adInteger, OleVariant::FromI4(1));
    ASSERT_TRUE(RowsetWriter::SaveFile(rowset, folder.File("link.xml")).Ok());
    EXPECT_TRUE(fs::is_symlink(fs::path(folder.File("link.xml"))));
    EXPECT_NE(ReadAll(fs::path(folder.File("real.xml"))), "old");
    EXPECT_EQ(RowsetWriter::SaveFile(rowset, folder.File("pipe")).Code, adErrOpeningFile);
    EXPECT_TRUE(fs::is_fifo(fs::path(folder.File("pipe"))));
    EXPECT_EQ(folder.Entries(), 3u);
}

}  // namespace
