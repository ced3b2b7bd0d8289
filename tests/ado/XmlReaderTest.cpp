// What the reader accepts and refuses, with ADO's verdicts: the probes' reader matrix (as
// small hand-written inputs), documents that are not recordsets, the forms XML allows, and
// the values and states a file's rows load into.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "XmlTestSupport.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "ado/xml/ValueParser.h"
#include "base/Text.h"

namespace {

using testsupport::AdoFixture;
using testsupport::ReadAll;
using testsupport::ReadCsv;

// A one-column recordset in ADO's own layout; `column` is the AttributeType's content and
// `rows` the rows of rs:data.
std::string Document(const std::string& datatype, const std::string& rows,
                     const std::string& columnAttributes = "rs:nullable='true'") {
    // Builds a two-column document: ID is an int declared rs:maybenull='false', V's AttributeType
    // gets columnAttributes, and its s:datatype element gets the datatype text as attributes. Rows
    // are pasted verbatim between the rs:data tags, so callers may pass malformed or nested markup
    // there. For example, Document("dt:type='int'", "<z:row ID='1' V='2'/>") yields one row whose
    // V is 2.
    return "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
           "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
           "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
           "\txmlns:z='#RowsetSchema'>\n"
           "<s:Schema id='RowsetSchema'>\n"
           "<s:ElementType name='row' content='eltOnly'>\n"
           "<s:AttributeType name='ID' rs:number='1'>\n"
           "<s:datatype dt:type='int' dt:maxLength='4' rs:maybenull='false'/>\n"
           "</s:AttributeType>\n"
           "<s:AttributeType name='V' rs:number='2' " +
           columnAttributes + ">\n<s:datatype " + datatype +
           "/>\n</s:AttributeType>\n"
           "<s:extends type='rs:rowbase'/>\n"
           "</s:ElementType>\n"
           "</s:Schema>\n"
           "<rs:data>\n" +
           rows + "\n</rs:data>\n</xml>";
}

// Reads one cell as text for comparison. A failed GetValue is recorded but does not stop the
// function, so it still goes on to convert whatever the variant holds. Other values are turned
// into a BSTR by VariantChangeType and then into UTF-8.
std::string ValueText(const Rowset& rowset, RowId row, size_t column) {
    OleVariant v;
    EXPECT_TRUE(rowset.GetValue(row, column, v.Ptr()).Ok());
    // Null and empty are named before converting: VT_NULL has no string form, and VT_EMPTY would
    // become an empty string that could not be told apart from an empty value.
    if (v.Type() == VT_NULL) {
        return "null";
    }
    if (v.Type() == VT_EMPTY) {
        return "empty";
    }
    OleVariant text;
    EXPECT_EQ(VariantChangeType(text.Ptr(), v.Ptr(), 0, VT_BSTR), S_OK);
    return Utf16ToUtf8(BstrView(text.Raw().bstrVal));
}

// Pairs a hand-written input with the probe row whose recorded outcome it must reproduce.
struct VerdictCase {
    // The case name of fuzz/xml_reader_matrix.csv this input stands for.
    const char* probeCase;
    std::string input;
};

// Each case is looked up by name in the CSV. An "ok" result means the load must succeed; anything
// else must reproduce ADO's error number and description exactly.
TEST(ReaderVerdicts, MatchTheProbesReaderMatrix) {
    const VerdictCase cases[] = {
        {"missing_required_current", Document("dt:type='int' dt:maxLength='4'", "<z:row V='1'/>")},
        {"invalid_int_value", Document("dt:type='int'", "<z:row ID='1' V='twelve'/>")},
        {"invalid_boolean_value", Document("dt:type='boolean'", "<z:row ID='1' V='maybe'/>")},
        {"invalid_bin_hex_value", Document("dt:type='bin.hex'", "<z:row ID='1' V='0g1'/>")},
        {"empty_type", Document("dt:type='empty'", "<z:row ID='1' V='anything'/>")},
        {"error_type", Document("dt:type='error'", "<z:row ID='1' V='5'/>")},
        {"variant_type", Document("dt:type='variant'", "<z:row ID='1' V='plain text'/>")},
        {"number_without_dbtype", Document("dt:type='number'", "<z:row ID='1' V='12.5'/>")},
        {"number_len1_without_dbtype",
         Document("dt:type='number' dt:maxLength='1'", "<z:row ID='1' V='1'/>")},
        {"number_len2_without_dbtype",
         Document("dt:type='number' dt:maxLength='2'", "<z:row ID='1' V='1'/>")},
        {"number_len4_overflow_without_dbtype",
         Document("dt:type='number' dt:maxLength='4'", "<z:row ID='1' V='123456'/>")},
        {"unbraced_uuid_value",
         Document("dt:type='uuid'", "<z:row ID='1' V='01234567-89AB-CDEF-0123-456789ABCDEF'/>")},
        {"invalid_uuid_value", Document("dt:type='uuid'", "<z:row ID='1' V='{not-a-guid}'/>")},
    };
    const auto matrix = ReadCsv(AdoFixture("fuzz/xml_reader_matrix.csv"));
    // Equal sizes, together with the per-case lookup below, mean that a row added to the CSV
    // without a matching input here makes the test fail.
    ASSERT_EQ(matrix.size(), std::size(cases));
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.probeCase);
        auto verdict = std::find_if(matrix.begin(), matrix.end(),
                                    [&](const auto& row) { return row.at("case") == c.probeCase; });
        ASSERT_NE(verdict, matrix.end());
        Rowset rowset;
        const AdoResult r = RowsetReader::Load(c.input, rowset);
        if (verdict->at("result") == "ok") {
            EXPECT_TRUE(r.Ok()) << r.Detail;
        } else {
            // error_number is parsed with std::stol, so the column must hold a decimal integer;
            // anything else throws, and gtest reports the exception.
            EXPECT_EQ(r.Code, std::stol(verdict->at("error_number")));
            EXPECT_EQ(r.Description, verdict->at("error_description")) << r.Detail;
            EXPECT_EQ(rowset.FieldCount(), 0u) << "a failed load leaves the rowset empty";
        }
    }
}

TEST(ReaderVerdicts, EveryHandWrittenInputAdoReadLoads) {
    // Every file in reader-inputs must load. The file's stem names it in the trace and selects the
    // one exception below.
    for (const auto& entry : std::filesystem::directory_iterator(AdoFixture("reader-inputs"))) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        Rowset rowset;
        const AdoResult r = RowsetReader::LoadFile(entry.path().string(), rowset);
        if (name == "doc_number_varnumeric_small_width") {
            // No verdict was recorded; its numbers do not fit their widths, which the reader
            // refuses as ADO refused number_len4_overflow_without_dbtype.
            EXPECT_EQ(r.Code, E_FAIL);
            EXPECT_EQ(r.Description, AdoErrorDescription(AdoError::ProviderFailed));
        } else {
            EXPECT_TRUE(r.Ok()) << r.Detail;
        }
    }
}

TEST(ReaderVerdicts, RefuseWhatIsNotAPersistedRecordset) {
    // The refused inputs are cut or edited from a genuine saved file, so each differs from a
    // loadable document in one respect. Every case must give E_FAIL with the not-a-recordset
    // description, never a provider failure.
    const std::string genuine = ReadAll(AdoFixture("exhaustive/flat_Integer_states.xml"));
    // The replace lengths are the lengths of the matched text: 17 for id='RowsetSchema' and 10 for
    // name='row'. The UTF-16 case is eight bytes spelling <xml low byte first, with no mark before
    // it.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"blank", "   \r\n"},
        {"truncated", genuine.substr(0, genuine.size() / 2)},
        {"binary", std::string("\x00\x01\x02\x03\xFF\xFE\x00", 7)},
        {"half a byte-order mark", "\xFE"},
        {"a byte-order mark alone", "\xFF\xFE"},
        {"ADTG-like bytes", std::string("TG\x01\x00\x00\x00", 6)},
        {"another XML document", "<html><body>hello</body></html>"},
        {"schema without data", genuine.substr(0, genuine.find("<rs:data>")) + "</xml>"},
        {"wrong schema id",
         std::string(genuine).replace(genuine.find("id='RowsetSchema'"), 17, "id='Other'")},
        {"no row element type",
         std::string(genuine).replace(genuine.find("name='row'"), 10, "name='col'")},
        {"an undeclared entity",
         Document("dt:type='string' dt:maxLength='9'", "<z:row ID='1' V='&nbsp;'/>")},
        {"a DTD with an external entity",
         "<!DOCTYPE xml [<!ENTITY e SYSTEM 'file:///etc/passwd'>]>\n" +
             Document("dt:type='string' dt:maxLength='99'", "<z:row ID='1' V='&e;'/>")},
        {"a DTD without entities", "<!DOCTYPE xml>\n" + genuine},
        {"UTF-16 without a byte-order mark", std::string("<\0x\0m\0l\0", 8)},
        {"a declared encoding the text is not in",
         "<?xml version='1.0' encoding='ISO-8859-1'?>" + genuine},
        {"mismatched end tag", Document("dt:type='int'", "<z:row ID='1'></z:rox>")},
    };
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        Rowset rowset;
        const AdoResult r = RowsetReader::Load(input, rowset);
        EXPECT_EQ(r.Code, E_FAIL);
        EXPECT_EQ(r.Description, AdoErrorDescription(AdoError::NotARecordset)) << r.Detail;
        // A non-empty Detail carries the specific reason behind the shared description.
        EXPECT_FALSE(r.Detail.empty());
    }
}

TEST(ReaderVerdicts, SurviveHostileNesting) {
    // Deep nesting inside the data section: well-formed, ignored, and never recursed into.
    std::string deep;
    // 200000 nested <a> levels inside rs:data is a depth at which recursing once per element risks
    // overflowing the call stack. The load must still succeed, and it yields no visible rows
    // because <a> is not a row.
    for (int i = 0; i < 200000; ++i) {
        deep += "<a>";
    }
    for (int i = 0; i < 200000; ++i) {
        deep += "</a>";
    }
    Rowset rowset;
    EXPECT_TRUE(RowsetReader::Load(Document("dt:type='int'", deep), rowset).Ok());
    EXPECT_EQ(rowset.VisibleCount(), 0u);

    // Nested ElementTypes beyond the depth bound are refused, not followed.
    std::string schema;
    // i runs from 0 to kMaxDepth + 1 inclusive, so kMaxDepth + 2 levels are added. They are placed
    // just before <s:extends, inside the row ElementType, one level deeper still.
    for (int i = 0; i <= RowsetReader::kMaxDepth + 1; ++i) {
        schema += "<s:ElementType name='c" + std::to_string(i) + "'>";
    }
    for (int i = 0; i <= RowsetReader::kMaxDepth + 1; ++i) {
        schema += "</s:ElementType>";
    }
    std::string doc = Document("dt:type='int'", "");
    doc.insert(doc.find("<s:extends"), schema);
    // The rowset still holds the successful load above, so this also loads into a rowset that
    // already has fields.
    EXPECT_EQ(RowsetReader::Load(doc, rowset).Code, E_FAIL);
}

TEST(ReaderForms, AcceptWhatXmlAllows) {
    // The reference is the genuine file loaded and saved again. Each variant must load, and the
    // byte-order-mark variant must save to exactly that text.
    const std::string genuine = ReadAll(AdoFixture("fuzz/text_escapes.xml"));
    Rowset reference;
    ASSERT_TRUE(RowsetReader::Load(genuine, reference).Ok());
    std::string expected;
    ASSERT_TRUE(RowsetWriter::Save(reference, expected).Ok());

    std::string doubleQuoted = ReadAll(AdoFixture("exhaustive/flat_Integer_states.xml"));
    // Every apostrophe in the file becomes a double quote, delimiters and any other apostrophes
    // alike.
    for (char& c : doubleQuoted) {
        c = c == '\'' ? '"' : c;
    }
    std::string lfOnly = ReadAll(AdoFixture("exhaustive/flat_Integer_states.xml"));
    // Erasing one byte at each CRLF found drops the CR. The search starts over from the beginning
    // each time, until none is left.
    for (size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) {
        lfOnly.erase(at, 1);
    }
    // replace(0, 5, ...) swaps the leading "<xml " for a start tag that also binds the s prefix's
    // URI to q, so one namespace is declared under two prefixes.
    const std::pair<const char*, std::string> cases[] = {
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + genuine},
        {"an XML declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + genuine},
        {"a comment and a processing instruction", "<!-- saved -->" + genuine},
        {"double quotes", doubleQuoted},
        {"LF line breaks", lfOnly},
        {"other prefixes",
         Document("dt:type='int'", "<z:row ID='1' V='2'/>")
             .replace(0, 5, "<xml xmlns:q='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' ")},
    };
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        Rowset rowset;
        const AdoResult r = RowsetReader::Load(input, rowset);
        EXPECT_TRUE(r.Ok()) << r.Detail;
    }
    // The mark is carried into neither the loaded rows nor the written output: saving gives the
    // same bytes as the file without it.
    Rowset withBom;
    ASSERT_TRUE(RowsetReader::Load("\xEF\xBB\xBF" + genuine, withBom).Ok());
    std::string saved;
    ASSERT_TRUE(RowsetWriter::Save(withBom, saved).Ok());
    EXPECT_EQ(saved, expected);
}

// Row 1 covers every predefined entity, decimal and hex references, and one reference beyond the
// Basic Multilingual Plane. Row 2 holds a raw tab, CRLF and control bytes. Row 3 holds an embedded
// NUL, which needs the explicit length 28 because a const char* constructor would stop at the NUL.
TEST(ReaderForms, ReadEveryCharacterReferenceAndRawControls) {
    const std::string doc =
        Document("dt:type='string' dt:maxLength='99'",
                 "<z:row ID='1' V='&apos;&#39;&#x27;&quot;&amp;&lt;&gt;&#xE9;&#233;&#x1F600;'/>\n"
                 "<z:row ID='2' V='a\tb\r\nc\x01\x1f'/>\n" +
                     std::string("<z:row ID='3' V='nul\0here'/>", 28));
    Rowset rowset;
    const AdoResult r = RowsetReader::Load(doc, rowset);
    ASSERT_TRUE(r.Ok()) << r.Detail;
    EXPECT_EQ(ValueText(rowset, 0, 1), "'''\"&<>\u00e9\u00e9\U0001F600");
    // Tab and CRLF come back as written rather than being turned into spaces, as XML's
    // attribute-value normalisation would do.
    EXPECT_EQ(ValueText(rowset, 1, 1), "a\tb\r\nc\x01\x1f");
    // The NUL row is checked through Text's string_view with an explicit length of 8, so the bytes
    // after the NUL count too.
    EXPECT_EQ(rowset.Current().Text(2, 1), std::string_view("nul\0here", 8));

    // A reference at every place of a value longer than the blocks its plain text is copied
    // in, and one beside a NUL, each read in place of what it stands for.
    const std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKL";
    std::string rows;
    std::vector<std::string> expected;
    // at runs from 0 to 48 over the 48-character plain, giving 49 rows. For at = 3 the value is
    // abc&#xE9;defg...L&lt; and the expected text is abcédefg...L<, so the reference passes across
    // every block boundary.
    for (size_t at = 0; at <= plain.size(); ++at) {
        rows += "<z:row ID='" + std::to_string(at) + "' V='" + plain.substr(0, at) + "&#xE9;" +
                plain.substr(at) + "&lt;'/>\n";
        expected.push_back(plain.substr(0, at) + "\u00e9" + plain.substr(at) + "<");
    }
    // sizeof counts the terminator, so sizeof - 1 keeps both embedded NULs, which a plain string
    // constructor would cut at.
    constexpr char kNulRow[] = "<z:row ID='99' V='a\0&amp;\0b'/>";
    rows += std::string(kNulRow, sizeof kNulRow - 1);
    Rowset placed;
    const AdoResult read =
        RowsetReader::Load(Document("dt:type='string' dt:maxLength='99'", rows), placed);
    ASSERT_TRUE(read.Ok()) << read.Detail;
    // 49 placed rows plus the NUL row make 50.
    ASSERT_EQ(placed.StoredCount(), expected.size() + 1);
    for (size_t row = 0; row < expected.size(); ++row) {
        EXPECT_EQ(ValueText(placed, static_cast<RowId>(row), 1), expected[row]) << row;
    }
    // Row 49 is the NUL row: the &amp; between the two NULs reads as &, leaving the five bytes a,
    // NUL, &, NUL, b.
    EXPECT_EQ(placed.Current().Text(static_cast<RowId>(expected.size()), 1),
              std::string_view("a\0&\0b", 5));
}

TEST(ReaderForms, ReadUtf16StreamsOfEitherByteOrder) {
    // LoadFile is given only a path, so the reader must tell the byte order from the file itself;
    // only a non-empty result is checked.
    for (const char* name : {"fuzz/utf16_xml_stream.xml", "fuzz/utf16be_xml_stream.xml"}) {
        SCOPED_TRACE(name);
        Rowset rowset;
        ASSERT_TRUE(RowsetReader::LoadFile(AdoFixture(name).string(), rowset).Ok());
        EXPECT_GT(rowset.VisibleCount(), 0u);
    }
}

// Currency is read straight into ten-thousandths in the form ADO writes, and by way of a
// decimal otherwise: both ways agree at their border, and the decimal way keeps the range.
TEST(ReaderValues, CurrencyInEveryForm) {
    // Values are in ten-thousandths: 1.5 gives 15000, and 1.23456 rounds its fifth decimal to give
    // 12346. The bounds are INT64_MAX and INT64_MIN read as four-decimal numbers, so one
    // ten-thousandth past the top is refused. Surrounding whitespace is allowed; a comma or a
    // second point is not.
    const struct {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {
        {"0", true, 0},
        {"-0", true, 0},
        {"1", true, 10000},
        {"1.5", true, 15000},
        {"-1.2345", true, -12345},
        {"0.0001", true, 1},
        {"007.50", true, 75000},
        {"99999999999999.9999", true, 999999999999999999},
        {"123456789012345.5807", true, 1234567890123455807},
        {"922337203685477.5807", true, INT64_MAX},
        {"-922337203685477.5808", true, INT64_MIN},
        {"922337203685477.5808", false, 0},
        {"1.23456", true, 12346},
        {" 12.5\t", true, 125000},
        {"", false, 0},
        {"-", false, 0},
        {"1,5", false, 0},
        {"1.2.3", false, 0},
        {"abc", false, 0},
    };
    for (const auto& c : cases) {
        CY out{};
        EXPECT_EQ(ValueParser::ParseCurrency(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out.int64, c.value) << c.text;
        }
    }
}

// Date-times are read at fixed places in the form ADO writes and by the general reading
// otherwise; both keep the same range and calendar.
TEST(ReaderValues, DateTimesInEveryForm) {
    // Fraction is in billionths, so .5 gives 500000000. The calendar check refuses 29 February
    // 2023, year 0000, month 13, hour 24 and second 60. A space in place of the T, or a date
    // without a time, is read.
    const struct {
        const char* text;
        bool ok;
        DbTimestamp value;
    } cases[] = {
        {"2024-01-02T03:04:05", true, {2024, 1, 2, 3, 4, 5, 0}},
        {"9999-12-31T23:59:59", true, {9999, 12, 31, 23, 59, 59, 0}},
        {"2024-02-29T00:00:00", true, {2024, 2, 29, 0, 0, 0, 0}},
        {"2023-02-29T00:00:00", false, {}},
        {"0000-01-01T00:00:00", false, {}},
        {"2024-13-01T00:00:00", false, {}},
        {"2024-01-02T24:00:00", false, {}},
        {"2024-01-02T03:04:60", false, {}},
        {"2024-01-02T03:04:5x", false, {}},
        {"+024-01-02T03:04:05", false, {}},
        {"2024-01-02T03:04:05.5", true, {2024, 1, 2, 3, 4, 5, 500000000}},
        {"2024-01-02 03:04:05", true, {2024, 1, 2, 3, 4, 5, 0}},
        {"2024-01-02", true, {2024, 1, 2, 0, 0, 0, 0}},
        {"2024-1-02T03:04:05", false, {}},
    };
    for (const auto& c : cases) {
        DbTimestamp out{};
        EXPECT_EQ(ValueParser::ParseTimestamp(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::make_tuple(out.Year, out.Month, out.Day, out.Hour, out.Minute,
                                      out.Second, out.Fraction),
                      std::make_tuple(c.value.Year, c.value.Month, c.value.Day, c.value.Hour,
                                      c.value.Minute, c.value.Second, c.value.Fraction))
                << c.text;
        }
    }
    // The form ADO writes with any one place spoiled: a letter, or a digit where a
    // separator stands.
    const std::string plain = "2024-01-02T03:04:05";
    for (size_t at = 0; at < plain.size(); ++at) {
        // The separators of plain stand at 4, 7, 10, 13 and 16, where a digit or a slash is tried.
        // Elsewhere a letter, a colon or a slash is tried, giving 2 × 5 + 3 × 14 = 52 spoiled
        // texts, each of which must be refused.
        const bool separator = plain[at] < '0' || plain[at] > '9';
        for (const char c : separator ? std::string("0/") : std::string("a:/")) {
            std::string spoiled = plain;
            spoiled[at] = c;
            DbTimestamp out{};
            EXPECT_FALSE(ValueParser::ParseTimestamp(spoiled, out)) << spoiled;
        }
    }
}

TEST(ReaderRows, LoadPendingChangesWithTheirStates) {
    Rowset rowset;
    ASSERT_TRUE(RowsetReader::LoadFile(
                    AdoFixture("exhaustive/flat_Integer_null_states.xml").string(), rowset)
                    .Ok());
    // The file holds four stored rows, one in each pending state. The deleted one is stored but
    // not visible, so 4 stored rows give 3 visible, and the modified row keeps its original value
    // 1 in column 0.
    ASSERT_EQ(rowset.StoredCount(), 4u);
    EXPECT_EQ(rowset.Status(0), RowStatus::Modified);
    EXPECT_EQ(rowset.Status(1), RowStatus::Unchanged);
    EXPECT_EQ(rowset.Status(2), RowStatus::Inserted);
    EXPECT_EQ(rowset.Status(3), RowStatus::Deleted);
    EXPECT_EQ(rowset.VisibleCount(), 3u);
    OleVariant original;
    ASSERT_TRUE(rowset.GetOriginalValue(0, 0, original.Ptr()).Ok());
    EXPECT_EQ(original.Raw().lVal, 1);
}

// A row without a value for a column that may not be null is refused however many columns
// the rowset has: here the 67th of 70, in a row (after one that names the rows) giving only
// the 3rd, which a check of one bit a column taken modulo 64 would mistake for it.
TEST(ReaderRows, RefuseAMissingValueAmongManyColumns) {
    std::string columns;
    // Only k == 66, named c66, is required. The check must use its full index, since 66 modulo 64
    // is 2, the bit of c2, which the failing row does supply.
    for (int k = 0; k < 70; ++k) {
        const bool required = k == 66;
        columns += "<s:AttributeType name='c" + std::to_string(k) + "' rs:number='" +
                   std::to_string(k + 1) + "'" + (required ? "" : " rs:nullable='true'") +
                   "><s:datatype dt:type='int' dt:maxLength='4'" +
                   (required ? " rs:maybenull='false'" : "") + "/></s:AttributeType>\n";
    }
    // Built by hand because Document always declares exactly ID and V.
    const auto document = [&](const std::string& rows) {
        return "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
               "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
               "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
               "\txmlns:z='#RowsetSchema'>\n"
               "<s:Schema id='RowsetSchema'>\n"
               "<s:ElementType name='row' content='eltOnly'>\n" +
               columns +
               "<s:extends type='rs:rowbase'/>\n</s:ElementType>\n</s:Schema>\n<rs:data>\n" + rows +
               "\n</rs:data>\n</xml>";
    };
    Rowset missing;
    // The first row gives c66, so it is the second row, with only c2, that must be refused.
    const AdoResult refused =
        RowsetReader::Load(document("<z:row c2='1' c66='1'/>\n<z:row c2='5'/>"), missing);
    EXPECT_FALSE(refused.Ok());
    EXPECT_NE(refused.Detail.find("no value for column 'c66'"), std::string::npos)
        << refused.Detail;
    Rowset given;
    const AdoResult read =
        RowsetReader::Load(document("<z:row c2='1' c66='1'/>\n<z:row c2='5' c66='7'/>"), given);
    ASSERT_TRUE(read.Ok()) << read.Detail;
    EXPECT_EQ(ValueText(given, 1, 66), "7");
}

TEST(ReaderRows, ReadAliasesForceNullsAndIgnoreUnknownAttributes) {
    // V is renamed s1 below, so rows name the column s1 while rs:name gives the field its name.
    // The update's original carries ID 1 and s1 5, and its changed row forces s1 to null. The
    // insert adds an unknown attribute extra and also forces s1 to null.
    const std::string doc = Document("dt:type='int'",
                                     "<rs:update><rs:original><z:row ID='1' s1='5'/></rs:original>"
                                     "<z:row rs:forcenull='s1'/></rs:update>"
                                     "<rs:insert><z:row ID='2' extra='x' rs:forcenull='s1'/>"
                                     "</rs:insert>",
                                     "rs:name='Real Name' rs:nullable='true'")
                                .replace(0, 0, "");
    std::string aliased = doc;
    // 8 is the length of name='V'; the first match is V's own name attribute, since rs:name
    // follows it.
    aliased.replace(aliased.find("name='V'"), 8, "name='s1'");
    Rowset rowset;
    const AdoResult r = RowsetReader::Load(aliased, rowset);
    ASSERT_TRUE(r.Ok()) << r.Detail;
    EXPECT_EQ(rowset.Field(1).Name, "Real Name");
    EXPECT_EQ(ValueText(rowset, 0, 1), "null");
    // Forcing null counts as assigning the cell, while the original value still holds 5.
    EXPECT_TRUE(rowset.IsAssigned(0, 1));
    OleVariant original;
    ASSERT_TRUE(rowset.GetOriginalValue(0, 1, original.Ptr()).Ok());
    EXPECT_EQ(original.Raw().lVal, 5);
    EXPECT_EQ(ValueText(rowset, 1, 1), "null");
}

TEST(ReaderFiles, ReportMissingAndUnreadableFiles) {
    Rowset rowset;
    // A path that does not exist and a directory both report adErrOpeningFile rather than a parse
    // error.
    const AdoResult missing = RowsetReader::LoadFile("/nonexistent/folder/PedEnc.xml", rowset);
    EXPECT_EQ(missing.Code, adErrOpeningFile);
    EXPECT_EQ(missing.Description, "File could not be opened.");
    const AdoResult folder = RowsetReader::LoadFile(PEDIDOS_FIXTURES_DIR, rowset);
    EXPECT_EQ(folder.Code, adErrOpeningFile);
}

}  // namespace
