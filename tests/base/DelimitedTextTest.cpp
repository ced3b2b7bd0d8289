// Delimited text as spreadsheets and editors put it on the clipboard or in CSV/TSV files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/DelimitedText.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// One table row: a name printed on failure, the input text, and the rows ParseDelimited must
// return.
struct Case {
    const char* name;
    std::string text;
    Rows rows;
};

TEST(DelimitedText, SplitsRowsAndCellsAsSpreadsheetsWriteThem) {
    const std::vector<Case> cases = {
        {"empty text has no rows", "", {}},
        {"one cell", "7", {{"7"}}},
        {"trailing line end ignored once", "a\tb\n", {{"a", "b"}}},
        {"a second line end is an empty row", "a\n\n", {{"a"}, {""}}},
        {"CR LF and LF mixed", "a\tb\r\nc\td\ne\tf", {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
        {"empty cells kept", "\t\tx\t", {{"", "", "x", ""}}},
        {"quoted TAB, line ends and quotes",
         "\"a\tb\"\t\"two\nlines\"\t\"say \"\"hi\"\"\"\r\nz",
         {{"a\tb", "two\nlines", "say \"hi\""}, {"z"}}},
        {"quotes inside a plain cell are text", "5\" pipe\tx", {{"5\" pipe", "x"}}},
        {"an unclosed quote is an ordinary character", "\"open\tx\ny", {{"\"open", "x"}, {"y"}}},
        {"text after a closing quote stays", "\"ab\"cd\te", {{"abcd", "e"}}},
        {"lone CR is data", "a\rb\tc", {{"a\rb", "c"}}},
        {"byte-order mark skipped", "\xEF\xBB\xBFId\tName", {{"Id", "Name"}}},
        {"UTF-8 kept", "Jos\xC3\xA9\t\xE6\x9D\xB1", {{"Jos\xC3\xA9", "\xE6\x9D\xB1"}}},
    };
    // Every case is parsed with TAB as the separator; for example, "a\n\n" gives {"a"} and {""},
    // because only the final line end is dropped.
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDelimited(c.text, '\t'), c.rows) << c.name;
    }
}

TEST(DelimitedText, CommaSeparatedAndLineNumbers) {
    DelimitedReader reader("Id,Name\n1,\"Smith, John\"\n2,\"multi\nline\"\n3,x\n", ',');
    std::vector<std::string> cells;
    std::vector<std::size_t> lines;
    Rows rows;
    while (reader.Next(cells)) {
        rows.push_back(cells);
        lines.push_back(reader.Line());
    }
    EXPECT_EQ(rows, (Rows{{"Id", "Name"}, {"1", "Smith, John"}, {"2", "multi\nline"}, {"3", "x"}}));
    EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 3, 5}));
}

// Only the first line is counted: "Id,Name\n1;2;3" gives ',' despite the semicolons below it; one
// TAB against one comma gives TAB; a quoted TAB is not counted; a line with no separator gives
// ','.
TEST(DelimitedText, DetectsTheSeparatorFromTheFirstLine) {
    EXPECT_EQ(DetectSeparator("Id\tName,Full\n"), '\t');
    EXPECT_EQ(DetectSeparator("Id,Name\n1;2;3"), ',');
    EXPECT_EQ(DetectSeparator("Id;Precio;Desc\n1,5;2"), ';');
    EXPECT_EQ(DetectSeparator("\"a\tb\",c"), ',');
    EXPECT_EQ(DetectSeparator("single"), ',');
}

}  // namespace
