// Large files are read a run of rows at a time: where the runs are cut, and that reading in
// runs gives exactly what reading the whole document gives, errors and their places included.

#include <gtest/gtest.h>

#include <string>

#include "XmlTestSupport.h"
#include "ado/xml/DataChunks.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"

namespace {

using testsupport::Str;

// DataChunks::Find looks only at the data section, so a bare xml element around rs:data is enough.
std::string Wrap(const std::string& content) {
    return "<xml><rs:data>" + content + "</rs:data></xml>";
}

// The content of each run, for a one-byte target (so every top-level element ends a run).
std::vector<std::string> Runs(const std::string& content) {
    const std::string text = Wrap(content);
    // With a one-byte target, each top-level element reaches the target and ends a run. Runs are
    // cut from ContentBegin to each successive end in Ends.
    const auto split = DataChunks::Find(text, 1);
    EXPECT_TRUE(split.has_value());
    std::vector<std::string> runs;
    if (split) {
        size_t from = split->ContentBegin;
        for (size_t to : split->Ends) {
            runs.push_back(text.substr(from, to - from));
            from = to;
        }
    }
    return runs;
}

TEST(DataRuns, EndOnlyAfterWholeTopLevelElements) {
    using Runs_ = std::vector<std::string>;
    EXPECT_EQ(Runs("<z:row a='1'/><z:row a='2'/>"), (Runs_{"<z:row a='1'/>", "<z:row a='2'/>"}));
    // A '>' or '/>' inside a quoted value ends nothing. Whitespace before an element goes with it,
    // and whitespace after the last element makes a run of its own.
    EXPECT_EQ(Runs("\r\n\t<z:row a='>/>'/>\r\n"), (Runs_{"\r\n\t<z:row a='>/>'/>", "\r\n"}));
    EXPECT_EQ(Runs("<z:row a=\"'/>\" b='\"'/>"), (Runs_{"<z:row a=\"'/>\" b='\"'/>"}));
    // Rows nested in rs:update and its rs:original stay in one run with their enclosing element.
    EXPECT_EQ(Runs("<rs:update><rs:original><z:row a='1'/></rs:original><z:row/></rs:update>"),
              (Runs_{"<rs:update><rs:original><z:row a='1'/></rs:original><z:row/></rs:update>"}));
    // A child element stays within its row, while a comment at top level is a run of its own.
    EXPECT_EQ(Runs("<z:row a='1'><Lines b='2'/></z:row><!-- <z:row> --><z:row/>"),
              (Runs_{"<z:row a='1'><Lines b='2'/></z:row>", "<!-- <z:row> -->", "<z:row/>"}));
    // Empty content still gives one run, and that run is empty.
    EXPECT_EQ(Runs(""), (Runs_{""}));
}

TEST(DataRuns, GiveUpOnAnythingUnexpected) {
    // Unbalanced tags, an unclosed quote, a DOCTYPE or a '<' inside a tag make Find give up, and
    // so does a self-closed rs:data.
    for (const char* content :
         {"<z:row a='1'>", "</z:row>", "<z:row a='1/>", "<!DOCTYPE x>", "<z:row <z:row/>"}) {
        SCOPED_TRACE(content);
        EXPECT_FALSE(DataChunks::Find(Wrap(content), 1).has_value());
    }
    EXPECT_FALSE(DataChunks::Find("<xml><rs:data/></xml>", 1).has_value());
}

// A recordset large enough to be read in runs, with every kind of row and awkward text.
void BuildLarge(Rowset& rowset, size_t rows) {
    // Every fifth row leaves the text null, and every seventh gets a 200-character Bytes value.
    // After AcceptChanges, every 97th row's Amount is set to null, every 101st row from row 50 is
    // deleted, and one inserted row is added, so the saved file holds changed, deleted and
    // inserted rows.
    ASSERT_TRUE(rowset.AppendField("ID", adInteger, 0, adFldUnspecified).Ok());
    ASSERT_TRUE(rowset.AppendField("Text Name", adVarWChar, 100, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.AppendField("Amount", adCurrency, 0, adFldIsNullable).Ok());
    ASSERT_TRUE(rowset.AppendField("Bytes", adVarBinary, 300, adFldIsNullable).Ok());
    const std::u16string texts[] = {u"plain", u"a&b <c> 'd' \"e\"", u"\u00f1and\u00fa \U0001F600",
                                    u"tab\there\r\nnext"};
    for (size_t i = 0; i < rows; ++i) {
        const RowId row = rowset.AddRow();
        ASSERT_TRUE(rowset.SetValue(row, 0, OleVariant::FromI4(static_cast<LONG>(i)).Raw()).Ok());
        if (i % 5 != 0) {
            ASSERT_TRUE(rowset.SetValue(row, 1, Str(texts[i % 4]).Raw()).Ok());
        }
        ASSERT_TRUE(rowset.SetValue(row, 2, OleVariant::FromR8(i * 0.25).Raw()).Ok());
        if (i % 7 == 0) {
            ASSERT_TRUE(rowset.SetValue(row, 3, Str(std::u16string(200, u'a')).Raw()).Ok());
        }
    }
    rowset.AcceptChanges();
    for (RowId row = 0; row < rows; row += 97) {
        ASSERT_TRUE(rowset.SetValue(row, 2, OleVariant::Null().Raw()).Ok());
    }
    for (RowId row = 50; row < rows; row += 101) {
        ASSERT_TRUE(rowset.DeleteRow(row).Ok());
    }
    ASSERT_TRUE(rowset.SetValue(rowset.AddRow(), 0, OleVariant::FromI4(-1).Raw()).Ok());
}

TEST(DataRuns, ReadLargeFilesAsTheWholeDocumentWouldBe) {
    Rowset original;
    BuildLarge(original, 40000);
    std::string saved;
    ASSERT_TRUE(RowsetWriter::Save(original, saved).Ok());
    // More than three targets' worth of text means the document is read in several runs.
    ASSERT_GT(saved.size(), 3 * DataChunks::kTargetBytes) << "large enough to be read in runs";

    Rowset inRuns;
    const AdoResult r = RowsetReader::Load(saved, inRuns);
    ASSERT_TRUE(r.Ok()) << r.Detail;
    // The same document, spelled so that the data section is not found literally: read
    // whole.
    std::string respelled = saved;
    // 9 is the length of <rs:data>. The added space keeps the tag well-formed but defeats the
    // literal search, so this copy is read whole.
    respelled.replace(respelled.find("<rs:data>"), 9, "<rs:data >");
    Rowset whole;
    ASSERT_TRUE(RowsetReader::Load(respelled, whole).Ok());

    std::string fromRuns, fromWhole;
    ASSERT_TRUE(RowsetWriter::Save(inRuns, fromRuns).Ok());
    ASSERT_TRUE(RowsetWriter::Save(whole, fromWhole).Ok());
    // Both must save back to exactly the text that was read.
    EXPECT_EQ(fromRuns, saved);
    EXPECT_EQ(fromWhole, saved);
    EXPECT_EQ(inRuns.VisibleCount(), original.VisibleCount());
}

TEST(DataRuns, ReportErrorsWhereTheyAreInTheFile) {
    Rowset original;
    BuildLarge(original, 40000);
    std::string saved;
    ASSERT_TRUE(RowsetWriter::Save(original, saved).Ok());
    const size_t at = saved.find("ID='25000'");
    ASSERT_NE(at, std::string::npos);
    // Lines count from one: the newlines before the row, plus one.
    const size_t line =
        static_cast<size_t>(std::count(saved.begin(), saved.begin() + at, '\n')) + 1;

    std::string badValue = saved;
    badValue.replace(at, 10, "ID='25x00'");
    Rowset rowset;
    const AdoResult value = RowsetReader::Load(badValue, rowset);
    // A bad value is a provider failure whose Detail names the row's line, followed by a comma.
    EXPECT_EQ(value.Description, AdoErrorDescription(AdoError::ProviderFailed));
    EXPECT_NE(value.Detail.find("line " + std::to_string(line) + ","), std::string::npos)
        << value.Detail;

    std::string badMarkup = saved;
    badMarkup.replace(at, 10, "ID='25000'></z:rox");
    const AdoResult markup = RowsetReader::Load(badMarkup, rowset);
    // Broken markup well into the file is refused as not a recordset, and the rowset is left
    // without fields.
    EXPECT_EQ(markup.Description, AdoErrorDescription(AdoError::NotARecordset));
    EXPECT_EQ(rowset.FieldCount(), 0u);
}

}  // namespace
