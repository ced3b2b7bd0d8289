// rsxml show: columns line up by the terminal columns text takes, CJK and emoji taking two.

#include "tools/rsxml/RecordsetTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/Text.h"
#include "com/OleVariant.h"
#include "tools/rsxml/DisplayWidth.h"

namespace {

// Widths are counted from UTF-8 text. A combining accent adds nothing, and each ideograph and the
// four-byte emoji take two columns. Halfwidth katakana take one each, and an invalid byte still
// takes one.
TEST(DisplayWidth, CountsTerminalColumns) {
    const struct {
        std::string text;
        size_t width;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"Ñandú", 5},
        {"北京", 4},
        {"ｶﾀｶﾅ", 4},
        {"e\xCC\x81", 1},
        {"\xF0\x9F\x98\x80", 2},
        {"\xff", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
    }
}

// The long name is cut after 19 ideographs (38 columns) and marked with "~", fitting the 40-column
// Nombre column. Each column is padded by display width and followed by two spaces. "inserted" is
// the state of every added row, and the rows are closed by a count.
TEST(RecordsetTable, AlignsColumnsByDisplayWidth) {
    Rowset rowset;
    ASSERT_TRUE(rowset.AppendField("Nombre", adVarWChar, 60, adFldIsNullable));
    ASSERT_TRUE(rowset.AppendField("Id", adInteger, 4, adFldIsNullable));
    const char* names[] = {"北京", "abcd", "Ñandú",
                           "東京都庁舎前の郵便局と本屋さんと花屋さんと角のパン屋"};
    for (int i = 0; i < 4; ++i) {
        const RowId row = rowset.AddRow();
        OleVariant name = OleVariant::FromString(Utf8ToUtf16(names[i]));
        ASSERT_TRUE(rowset.SetValue(row, 0, name.Raw()));
        ASSERT_TRUE(rowset.SetValue(row, 1, OleVariant::FromI4(i + 1).Raw()));
    }
    std::ostringstream out;
    RecordsetTable(rowset).WriteRows(out);
    EXPECT_EQ(out.str(),
              "state     Nombre                                    Id  \n"
              "inserted  北京                                      1   \n"
              "inserted  abcd                                      2   \n"
              "inserted  Ñandú                                     3   \n"
              "inserted  東京都庁舎前の郵便局と本屋さんと花屋さ~   4   \n"
              "4 rows\n");
}

}  // namespace
