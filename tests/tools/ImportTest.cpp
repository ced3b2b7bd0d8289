// rsxml import: spreadsheet rows typed into a structure's fields and saved as ADO saves rows
// added to a fabricated recordset, checked against ADO's own files; the separators, the
// header's freedom, nulls, the locale; and every refusal naming its place and writing nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "ado/model/Rowset.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "com/Activation.h"
#include "com/Bstr.h"
#include "com/Locale.h"
#include "com/VarConv.h"
#include "tests/tools/TestFiles.h"
#include "tools/rsxml/DelimitedImport.h"

namespace fs = std::filesystem;

namespace {

// Builds the huge inputs below with a single allocation.
std::string Repeated(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// This folder holds ADO's own files; they serve both as expected output and, with their rows cut
// away, as the structures to import into.
const fs::path kGenerated = fs::path(PEDIDOS_FIXTURES_DIR) / "ado" / "generated";

// ADO's file of rows added to a fabricated recordset, without its rows: the structure it
// was made from.
std::string WithoutRows(const std::string& file) {
    // The cut runs from the tab before <rs:insert> through the end of the line holding
    // </rs:insert>, leaving the schema and the rest of the file as they were.
    const size_t begin = file.find("\t<rs:insert>");
    const size_t end = file.find('\n', file.find("</rs:insert>"));
    EXPECT_NE(end, std::string::npos) << "no inserted rows";
    return file.substr(0, begin) + file.substr(end + 1);
}

// Every row's values as the English text of their automation conversion ("" for null).
std::vector<std::string> Rows(const std::string& file) {
    // Rows are visited by absolute position from 1 and fields from 0, joined with | and with no
    // trailing one; a null gives an empty piece, as in 1||10.
    ComPtr<_Recordset> rs = CoRecordset::Create();
    RecordsetOpenFile(rs.Get(), file);
    std::vector<std::string> rows;
    const LONG fields = RecordsetFieldCount(rs.Get());
    for (LONG r = 1; r <= RecordsetRecordCount(rs.Get()); ++r) {
        RecordsetSetAbsolutePosition(rs.Get(), r);
        std::string row;
        for (LONG f = 0; f < fields; ++f) {
            const OleVariant value = FieldValue(RecordsetField(rs.Get(), f).Get());
            OleVariant text;
            if (!value.IsNull() &&
                SUCCEEDED(VariantChangeTypeEx(text.Ptr(), value.Ptr(), 0x0409, 0, VT_BSTR))) {
                row += Utf16ToAnsi(BstrView(text.Raw().bstrVal));
            }
            row += f + 1 < fields ? "|" : "";
        }
        rows.push_back(row);
    }
    return rows;
}

class ImportTest : public ::testing::Test {
  protected:
    // Each test starts with COM started, the user default locale pinned, its own mkdtemp folder,
    // and lines_Str.xml, the structure of nulls.xml, as the default target.
    void SetUp() override {
        CoInitialize(nullptr);
        OverrideUserDefaultLCID(LCID_EN_US);
        std::string pattern = (fs::temp_directory_path() / "pedidos-import-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        WriteFile(Path("lines_Str.xml"), WithoutRows(ReadFile(kGenerated / "nulls.xml")));
    }
    void TearDown() override {
        // Teardown undoes SetUp in reverse: the locale override, then COM, then the folder.
        OverrideUserDefaultLCID(0);
        CoUninitialize();
        fs::remove_all(folder);
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    // Imports `csv` into the structure `structure`; the error's text, "" on success.
    std::string Import(const std::string& csv, const std::string& structure = "lines_Str.xml") {
        WriteFile(Path("data.csv"), csv);
        try {
            ImportDelimited(Path(structure), Path("data.csv"), Path("out.xml"));
        } catch (const Exception& e) {
            return e.Message;
        }
        return {};
    }

    fs::path folder;
};

TEST_F(ImportTest, WritesExactlyWhatAdoWritesForRowsAddedToAFabricatedRecordset) {
    const std::string ado = ReadFile(kGenerated / "types_basic.xml");
    WriteFile(Path("types_Str.xml"), WithoutRows(ado));
    // The header in another order and case; values as a user types them in English.
    ASSERT_EQ(Import("when_at,Id,flag,Amount,RATIO\r\n"
                     "2/3/2001 4:05:06 AM,1,True,\"1,234.56\",3.14159\r\n"
                     "12/31/1999 11:59:58 PM,-2,False,-7.89,-0.25\r\n",
                     "types_Str.xml"),
              "");
    // The output must match ADO's file byte for byte, although the header gives the fields in
    // another order and case.
    EXPECT_EQ(ReadFile(Path("out.xml")), ado);
    // Values come back in the structure's field order, not the header's; True is stored as -1, and
    // the quoted "1,234.56" survives the comma separator.
    EXPECT_EQ(Rows(Path("out.xml")),
              (std::vector<std::string>{"1|-1|1234.56|3.14159|2/3/2001 4:05:06 AM",
                                        "-2|0|-7.89|-0.25|12/31/1999 11:59:58 PM"}));
}

TEST_F(ImportTest, SeparatorsMarksQuotesNullsAndEmptyRows) {
    struct Case {
        const char* what;
        std::string csv;
        std::vector<std::string> rows;
    };
    // The separator is taken from the header line. With MAYBE_INT,ID the row ,1 gives ID 1 with
    // both other fields null (1||), and 7,2 gives 2||7.
    const Case cases[] = {
        {"comma", "ID,MAYBE_TEXT,MAYBE_INT\n1,uno,10\n2,dos,20\n", {"1|uno|10", "2|dos|20"}},
        {"TAB with a byte-order mark and CR LF",
         "\xEF\xBB\xBFID\tMAYBE_TEXT\tMAYBE_INT\r\n1\tuno; dos, tres\t10\r\n",
         {"1|uno; dos, tres|10"}},
        {"semicolon, quoted separators, quotes and a line break",
         "ID;MAYBE_TEXT\n1;\"a;b \"\"c\"\"\nd\"\n",
         {"1|a;b \"c\"\nd|"}},
        {"fields not named and empty cells stay null", "MAYBE_INT,ID\n,1\n7,2\n", {"1||", "2||7"}},
        {"rows with every cell empty are skipped",
         "ID,MAYBE_TEXT\n1,a\n,\n\n2,b\n",
         {"1|a|", "2|b|"}},
        {"non-ASCII text",
         "ID,MAYBE_TEXT\n1,\xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x98\x80 \xC3\xB1\n",
         {"1|\xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x98\x80 \xC3\xB1|"}},
        {"a header and no rows", "ID,MAYBE_TEXT\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Import(c.csv), "");
        EXPECT_EQ(Rows(Path("out.xml")), c.rows);
        // Every row is a pending insert.
        const std::string out = ReadFile(Path("out.xml"));
        // The output holds an insert section exactly when rows were imported.
        EXPECT_EQ(out.find("<rs:insert>") != std::string::npos, !c.rows.empty());
    }
}

TEST_F(ImportTest, ValuesFollowTheLocaleAsTypingIntoTheGridDoes) {
    WriteFile(Path("types_Str.xml"), WithoutRows(ReadFile(kGenerated / "types_basic.xml")));
    // In this locale 1.234,56 is 1234.56, and 3/2/2001 16:05 is day first, so it is the 3rd of
    // February, shown by Rows as 2/3/2001 4:05:00 PM.
    OverrideUserDefaultLCID(LCID_ES_AR);
    // Truth values take the platform's English words in every locale, as the grid does.
    ASSERT_EQ(Import("ID;FLAG;AMOUNT;RATIO;WHEN_AT\n"
                     "1;true;1.234,56;3,5;3/2/2001 16:05\n",
                     "types_Str.xml"),
              "");
    EXPECT_EQ(Rows(Path("out.xml")),
              (std::vector<std::string>{"1|-1|1234.56|3.5|2/3/2001 4:05:00 PM"}));
    // In English the comma groups thousands, in threes only.
    OverrideUserDefaultLCID(LCID_EN_US);
    // 3,500 is read as 3500 here, and 0 as false.
    ASSERT_EQ(Import("ID;FLAG;AMOUNT;RATIO;WHEN_AT\n1;0;0;3,500;1/1/2000\n", "types_Str.xml"), "");
    EXPECT_EQ(Rows(Path("out.xml")), std::vector<std::string>{"1|0|0|3500|1/1/2000"});
}

TEST_F(ImportTest, NumbersAndDatesAreReadOnlyInTheLocalesFormAsTheGridReadsThem) {
    WriteFile(Path("types_Str.xml"), WithoutRows(ReadFile(kGenerated / "types_basic.xml")));
    const std::string csv = Path("data.csv");
    struct Case {
        LCID locale;
        const char* row;  // ID;FLAG;AMOUNT;RATIO;WHEN_AT
        const char* stored;
        const char* error;
    };
    // Each locale's decimal mark and date order are enforced: 2,5 is refused in English because
    // the comma groups only threes, and 2.5 is refused in the other locale, as are dates in the
    // other order.
    const Case cases[] = {
        {LCID_EN_US, "1;0;1,234.5;2;12/31/2026", "1|0|1234.5|2|12/31/2026", ""},
        {LCID_EN_US, "1;0;0;2,5;1/1/2000", "",
         ", line 2, column 4 (RATIO): '2,5' is not a valid floating point value for field "
         "'RATIO'"},
        {LCID_EN_US, "1;0;1.234,50;0;1/1/2000", "",
         ", line 2, column 3 (AMOUNT): '1.234,50' is not a valid currency value for field "
         "'AMOUNT'"},
        {LCID_EN_US, "1;0;0;0;31/12/2026", "",
         ", line 2, column 5 (WHEN_AT): '31/12/2026' is not a valid date and time value for "
         "field 'WHEN_AT'"},
        {LCID_ES_AR, "1;0;0;2,5;31/12/2026", "1|0|0|2.5|12/31/2026", ""},
        {LCID_ES_AR, "1;0;0;2.5;1/1/2000", "",
         ", line 2, column 4 (RATIO): '2.5' is not a valid floating point value for field "
         "'RATIO'"},
        {LCID_ES_AR, "1;0;0;0;12/31/2026", "",
         ", line 2, column 5 (WHEN_AT): '12/31/2026' is not a valid date and time value for "
         "field 'WHEN_AT'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        OverrideUserDefaultLCID(c.locale);
        // The output is preset, so a refusal can be shown to leave it untouched.
        WriteFile(Path("out.xml"), "earlier contents");
        const std::string error =
            Import(std::string("ID;FLAG;AMOUNT;RATIO;WHEN_AT\n") + c.row + "\n", "types_Str.xml");
        if (*c.error) {
            // Every message starts with the data file's full path.
            EXPECT_EQ(error, csv + c.error);
            EXPECT_EQ(ReadFile(Path("out.xml")), "earlier contents");
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(Rows(Path("out.xml")), std::vector<std::string>{c.stored});
        }
    }
}

// A long run of digits is judged by the whole cell, though only as much of it is converted as
// the refusal needs: leading zeros before a small value, or a stray character at the very end,
// change the answer.
TEST_F(ImportTest, ALongIntegerCellIsJudgedByItsWholeText) {
    const std::string csv = Path("data.csv");
    // This is 1,048,576 nines, far beyond the 32-bit range of ID.
    const std::string huge(1 << 20, '9');
    struct Case {
        const char* what;
        std::string cell;
        std::string error;  // "" when the cell is read as 7
    };
    const Case cases[] = {
        {"zeros before the value", std::string(1000, '0') + "7", ""},
        {"a negative value past the range", "-" + huge,
         ", line 2, column 1 (ID): '-" + std::string(59, '9') +
             "\xE2\x80\xA6' is not a valid value for field 'ID'. The allowed range is "
             "-2147483648 to 2147483647"},
        {"a letter at the end of the digits", huge + "x",
         ", line 2, column 1 (ID): '" + std::string(60, '9') +
             "\xE2\x80\xA6' is not a valid integer value for field 'ID'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = Import("ID\n" + c.cell + "\n");
        if (c.error.empty()) {
            EXPECT_EQ(error, "");
            // Only ID was given, so the other two fields are null.
            EXPECT_EQ(Rows(Path("out.xml")), std::vector<std::string>{"7||"});
        } else {
            EXPECT_EQ(error, csv + c.error);
        }
    }
}

// Every refusal names its place and quotes what the file holds bounded and escaped.
TEST_F(ImportTest, ARefusalNamesItsPlaceAndLeavesTheOutputAsItWas) {
    const std::string csv = Path("data.csv");
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"empty file", "",
         csv + ": the file is empty; its first row must name fields of the "
               "structure"},
        {"unknown field", "ID,Nombre\n1,x\n",
         csv + ", line 1, column 2: 'Nombre' is not a field of the structure (ID, MAYBE_TEXT, "
               "MAYBE_INT)"},
        {"field named twice", "ID,maybe_int,MAYBE_INT\n",
         csv + ", line 1, column 3: field 'MAYBE_INT' is named twice, also in column 2"},
        {"too many cells", "ID,MAYBE_INT\n1,2\n3,4,5\n",
         csv + ", line 3: 3 values where the header names 2 fields"},
        {"too few cells", "ID,MAYBE_INT\n1\n",
         csv + ", line 2: 1 value where the header names 2 fields"},
        {"not a number, after a quoted line break", "MAYBE_TEXT,ID\n\"a\nb\",1\nc,x\n",
         csv + ", line 4, column 2 (ID): 'x' is not a valid integer value for field 'ID'"},
        {"out of range", "ID\n99999999999\n",
         csv + ", line 2, column 1 (ID): '99999999999' is not a valid value for field 'ID'. The "
               "allowed range is -2147483648 to 2147483647"},
        {"too long", "ID,MAYBE_TEXT\n1," + std::string(41, 'x') + "\n",
         csv + ", line 2, column 2 (MAYBE_TEXT): '" + std::string(41, 'x') +
             "' is too long for field 'MAYBE_TEXT': at most 40 characters"},
        // Text the import does not read, and what the file holds quoted safely.
        {"a stray byte", "ID,MAYBE_TEXT\n1,\xc3\x28\xff\n",
         csv + ", line 2, column 2: the text is not valid UTF-8 (byte 0xC3 in '\\xc3(\\xff'); save "
               "the file as UTF-8, or as UTF-16 with a byte-order mark"},
        {"an overlong form in the header", "ID,MAYBE_\xC0\xAF\n",
         csv + ", line 1, column 2: the text is not valid UTF-8 (byte 0xC0 in "
               "'MAYBE_\\xc0\\xaf'); save the file as UTF-8, or as UTF-16 with a byte-order mark"},
        {"an encoded surrogate on a quoted cell's second line",
         "MAYBE_TEXT,ID\n\"a\nb\xED\xA0\x80\",1\n",
         csv + ", line 3, column 1: the text is not valid UTF-8 (byte 0xED in "
               "'a\\nb\\xed\\xa0\\x80'); save the file as UTF-8, or as UTF-16 with a byte-order "
               "mark"},
        {"UTF-16 cut short", "\xFF\xFEI\0D",
         csv + ": the UTF-16 text ends in the middle of a character"},
        {"UTF-16 with a lone surrogate", std::string("\xFF\xFEI\0\x00\xD8", 6),
         csv + ": the UTF-16 text holds a surrogate without its pair (0xD800 at byte 4)"},
        {"UTF-32", std::string("\xFF\xFE\0\0I\0\0\0", 8),
         csv + ": the text is UTF-32, which is not read; save it as UTF-8 or UTF-16"},
        {"terminal commands in a header cell", "ID,\x1b]0;pwned\x07\x1b[2J\n",
         csv + ", line 1, column 2: '\\x1b]0;pwned\\x07\\x1b[2J' is not a field of the structure "
               "(ID, MAYBE_TEXT, MAYBE_INT)"},
        {"a huge text, with a character cut where the conversion stops",
         "ID,MAYBE_TEXT\n1," + Repeated("\xC3\xA9", 5 << 20) + "\n",
         csv + ", line 2, column 2 (MAYBE_TEXT): '" + Repeated("\xC3\xA9", 60) +
             "\xE2\x80\xA6' is too long for field 'MAYBE_TEXT': at most 40 characters"},
        {"a huge value", "ID\n" + std::string(10 << 20, '9') + "\n",
         csv + ", line 2, column 1 (ID): '" + std::string(60, '9') +
             "\xE2\x80\xA6' is not a valid value for field 'ID'. The allowed range is "
             "-2147483648 to 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Path("out.xml"), "earlier contents");
        EXPECT_EQ(Import(c.text), c.error);
        EXPECT_EQ(ReadFile(Path("out.xml")), "earlier contents");
    }
    // When out.xml did not exist beforehand, a refused import does not create it.
    fs::remove(Path("out.xml"));
    EXPECT_NE(Import("ID\nx\n"), "");
    EXPECT_FALSE(fs::exists(Path("out.xml")));

    // Files that cannot be read.
    WriteFile(Path("data.csv"), "ID\n1\n");
    EXPECT_THROW(ImportDelimited(Path("missing_Str.xml"), csv, Path("out.xml")), Exception);
    try {
        ImportDelimited(Path("lines_Str.xml"), Path("missing.csv"), Path("out.xml"));
        ADD_FAILURE() << "a missing data file was imported";
    } catch (const Exception& e) {
        // The message is the path followed by the system's text for the failure.
        EXPECT_EQ(e.Message, Path("missing.csv") + ": No such file or directory");
    }
    // Neither a missing structure nor a missing data file leaves an output behind.
    EXPECT_FALSE(fs::exists(Path("out.xml")));
}

// UTF-16 as spreadsheets save "Unicode text", and CR line ends as older ones wrote them, read
// as the same rows as UTF-8 with LF; an all-empty row is counted.
TEST_F(ImportTest, EncodingsAndLineEndsGiveTheSameRowsAndEmptyRowsAreCounted) {
    // The lambda writes the BOM and then each 16-bit unit in the chosen byte order; I (0x0049)
    // becomes 49 00 little-endian. The emoji is already two units in the u16string.
    const auto utf16 = [](const std::u16string& text, bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t unit : text) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return bytes;
    };
    // The row of a lone tab is two empty cells, so it is the one empty row; the quoted a CR LF b
    // keeps its CR LF inside the value.
    const std::u16string wide = u"ID\tMAYBE_TEXT\r\n1\tÑandú \U0001F600\r\n\t\r\n2\t\"a\r\nb\"\r\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> rows;
        long emptyRows;
    };
    const Case cases[] = {
        {"UTF-16, little-endian", utf16(wide, false), {"1|Ñandú \U0001F600|", "2|a\r\nb|"}, 1},
        {"UTF-16, big-endian", utf16(wide, true), {"1|Ñandú \U0001F600|", "2|a\r\nb|"}, 1},
        {"CR line ends", "ID,MAYBE_TEXT\r1,uno\r,\r2,\"a\rb\"\r", {"1|uno|", "2|a\nb|"}, 1},
        {"a row of many empty cells",
         "ID,MAYBE_TEXT\n1,x\n" + std::string(100000, ',') + "\n\n",
         {"1|x|"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Path("data.csv"), c.text);
        ImportCounts counts;
        ASSERT_NO_THROW(
            counts = ImportDelimited(Path("lines_Str.xml"), Path("data.csv"), Path("out.xml")));
        EXPECT_EQ(Rows(Path("out.xml")), c.rows);
        // Rows counts only the imported rows, never the skipped empty ones.
        EXPECT_EQ(counts.Rows, static_cast<long>(c.rows.size()));
        EXPECT_EQ(counts.EmptyRows, c.emptyRows);
    }
}

// The in-memory import gives the rows the file import saves, and leaves its rowset as it was
// when it refuses.
TEST_F(ImportTest, ImportsIntoARowsetInMemory) {
    WriteFile(Path("data.csv"), "MAYBE_INT,ID\n7,1\n,2\n");
    Rowset rows;
    const ImportCounts counts = ImportDelimitedRows(Path("lines_Str.xml"), Path("data.csv"), rows);
    EXPECT_EQ(counts.Rows, 2);
    // The structure has three fields; the second row's ID is 2 and its MAYBE_INT, field 2, is null
    // from the empty cell.
    ASSERT_EQ(rows.FieldCount(), 3u);
    ASSERT_EQ(rows.VisibleCount(), 2u);
    // An imported row carries the Inserted status, as it does in the saved file.
    EXPECT_EQ(rows.Status(rows.VisibleRow(0)), RowStatus::Inserted);
    OleVariant id;
    ASSERT_TRUE(rows.GetValue(rows.VisibleRow(1), 0, id.Ptr()));
    EXPECT_EQ(id.Raw().lVal, 2);
    EXPECT_TRUE(rows.IsNull(rows.VisibleRow(1), 2));

    WriteFile(Path("data.csv"), "ID\nx\n");
    EXPECT_THROW(ImportDelimitedRows(Path("lines_Str.xml"), Path("data.csv"), rows), Exception);
    // The refused import leaves the two rows from before as they were.
    EXPECT_EQ(rows.VisibleCount(), 2u);
}

// What is not a data file is refused at once with words that say so.
TEST_F(ImportTest, RefusesAPipeADeviceAndAFolderAtOnce) {
    // A pipe would hold the import forever, a device fill the memory: both are refused at
    // once, as a folder is.
    ASSERT_EQ(mkfifo(Path("fifo.csv").c_str(), 0600), 0);
    fs::create_directory(Path("folder.csv"));
    const struct {
        std::string file;
        std::string error;
    } files[] = {
        {Path("fifo.csv"), Path("fifo.csv") + " is a pipe, not a file"},
        {"/dev/zero", "/dev/zero is a device, not a file"},
        {Path("folder.csv"), Path("folder.csv") + " is a folder, not a file"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        try {
            ImportDelimited(Path("lines_Str.xml"), f.file, Path("out.xml"));
            ADD_FAILURE() << "imported";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, f.error);
        }
    }
}

// The save names ADO's words for a file that cannot be written, with the reason, and leaves a
// link to nothing a link.
TEST_F(ImportTest, AnOutputThatCannotBeWrittenIsRefusedInAdosWords) {
    // The link points at a file that does not exist; the save must refuse, leaving the link in
    // place and creating no target.
    fs::create_symlink(Path("gone.xml"), Path("out.xml"));
    EXPECT_EQ(Import("ID\n1\n"), Path("out.xml") + ": Write to file failed. ('" + Path("out.xml") +
                                     "' is a link to '" + Path("gone.xml") +
                                     "', which cannot be reached: No such file or directory)");
    EXPECT_TRUE(fs::is_symlink(Path("out.xml")));
    EXPECT_FALSE(fs::exists(Path("gone.xml")));
}

}  // namespace
