// The status line under a grid's rows: the current row and the row count, and for a selected
// block holding numbers their count and sum, as a spreadsheet shows them.

#include <gtest/gtest.h>

#include <QLabel>

#include "DbTestSupport.h"
#include "GridTestSupport.h"
#include "db/BlockFigures.h"

namespace {

// Status reads only the text of the grid's status label, so every check compares the whole line.
class GridStatusLine : public ::testing::Test, public GridFixture {
  protected:
    QString Status() const { return window.grid->StatusLine()->text(); }
};

TEST_F(GridStatusLine, ShowsTheCurrentRowAndTheRowCount) {
    EXPECT_EQ(Status(), "") << "closed";
    Show(MakeRecordset(LineFields(), {}));
    EXPECT_EQ(Status(), "Sin filas");
    Show(MakeLines(300));
    // Rows are shown counting from 1: current row 0 of 300 reads "Fila 1 de 300".
    EXPECT_EQ(Status(), "Fila 1 de 300");
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(Status(), "Fila 3 de 300");
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Status(), "Fila 300 de 300");
    Key(Qt::Key_Down);
    // Down from the last row starts a new row, which counts at once. Up leaves it with nothing
    // typed, and the count drops back to 300.
    EXPECT_EQ(Status(), "Fila 301 de 301") << "the new row counts while it is typed";
    Key(Qt::Key_Up);
    EXPECT_EQ(Status(), "Fila 300 de 300");
    ds.SetRecordset(nullptr);
    EXPECT_EQ(Status(), "");
}

TEST_F(GridStatusLine, ABlockOfNumbersShowsTheirCountAndSum) {
    // MakeLines: Renglon n, Articulo "A<n>", Cantidad n * 10, Precio n + 0.5 (currency).
    Show(MakeRecordset(LineFields(), {{"1", "A1", "10", "1.5"},
                                      {"2", "A2", "", "2.25"},
                                      {"3", "A3", "30", "0.1"},
                                      {"4", "A4", "40", "0.2"}}));
    // Each case places the block as follows. fromColumn counts plain Right presses from column 0.
    // rightKeys and downKeys then widen the block with Shift held. figures is the text expected
    // after the row part.
    struct Case {
        int fromColumn;
        int rightKeys;
        int downKeys;
        QString figures;
    };
    // Worked sums from the rows above. Column 0: 1+2+3+4 = 10. Column 2: 10+30+40 = 80, with the
    // null skipped. Column 3: 1.5+2.25+0.1+0.2 = 4.05. The last block covers rows 0–1 of every
    // column, skipping text and the null: 1+2+10+1.5+2.25 = 16.75 over five numbers.
    const Case cases[] = {
        {0, 0, 0, ""},                                // one cell: no figures
        {0, 0, 3, "    Recuento: 4    Suma: 10"},     // integers
        {2, 0, 3, "    Recuento: 3    Suma: 80"},     // a null is not counted
        {3, 0, 3, "    Recuento: 4    Suma: 4.05"},   // currency adds up exactly
        {1, 0, 3, ""},                                // text holds no numbers
        {0, 3, 1, "    Recuento: 5    Suma: 16.75"},  // integers and currency
    };
    for (const Case& c : cases) {
        // Each case restarts at row 0, column 0 with the grid focused, so that the keys reach the
        // grid and the block starts at the top-left cell.
        ds.First();
        window.grid->setFocus();
        Key(Qt::Key_Home);
        for (int i = 0; i < c.fromColumn; ++i) {
            Key(Qt::Key_Right);
        }
        for (int i = 0; i < c.rightKeys; ++i) {
            Key(Qt::Key_Right, Qt::ShiftModifier);
        }
        for (int i = 0; i < c.downKeys; ++i) {
            Key(Qt::Key_Down, Qt::ShiftModifier);
        }
        // The row part stays "Fila 1 de 4" in every case; only the figures after it change.
        EXPECT_EQ(Status(), "Fila 1 de 4" + c.figures) << "from column " << c.fromColumn;
    }
    // Ctrl+A selects every cell. That gives 4 + 3 + 4 = 11 numbers, summing to 10 + 80 + 4.05 =
    // 94.05.
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Status(), "Fila 1 de 4    Recuento: 11    Suma: 94.05");
}

TEST_F(GridStatusLine, TheSumFollowsAValueTypedIntoTheBlock) {
    Show(MakeLines(3));
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    // The block is Cantidad over three rows: 10 + 20 + 30 = 60.
    EXPECT_EQ(Status(), "Fila 1 de 3    Recuento: 3    Suma: 60");
    ds.Edit();
    // Field 2 is Cantidad. Setting row 0 from 10 to 15 without posting already gives 65, so the
    // sum follows the edit buffer.
    ds.Fields(2).SetText("15");
    EXPECT_EQ(Status(), "Fila 1 de 3    Recuento: 3    Suma: 65");
}

// VT_CY holds an int64 count of ten-thousandths, so 1000 is 0.1 and 25000 is 2.5.
OleVariant Currency(LONGLONG tenThousandths) {
    OleVariant value;
    value.Ptr()->vt = VT_CY;
    value.Ptr()->cyVal.int64 = tenThousandths;
    return value;
}

// Builds a VT_I8 value, large enough to push an exact sum past its range.
OleVariant Int64(LONGLONG n) {
    OleVariant value;
    value.Ptr()->vt = VT_I8;
    value.Ptr()->llVal = n;
    return value;
}

// Each case feeds its values into a fresh BlockFigures and checks three things: the count, the
// variant type of the sum, and the sum's text. Worked examples: three currency 0.1 values give
// exactly 0.3 as VT_CY; 1 plus currency 2.5 gives 3.5 as VT_CY; and any double turns the sum into
// VT_R8.
TEST(BlockFigures, AddsNumbersOfEveryKindAndSkipsTheRest) {
    struct Case {
        const char* what;
        std::vector<OleVariant> values;
        int64_t count;
        VARTYPE sumType;
        std::string sum;
    };
    const LONGLONG big = 900000000000000000;  // the sum of two overflows in ten-thousandths
    const Case cases[] = {
        {"nothing", {}, 0, VT_I8, "0"},
        {"integers", {OleVariant::FromI4(2), OleVariant::FromI4(-5)}, 2, VT_I8, "-3"},
        {"currency, exactly", {Currency(1000), Currency(1000), Currency(1000)}, 3, VT_CY, "0.3"},
        {"integers with currency", {OleVariant::FromI4(1), Currency(25000)}, 2, VT_CY, "3.5"},
        {"a double makes it inexact",
         {OleVariant::FromI4(1), OleVariant::FromR8(0.5)},
         2,
         VT_R8,
         "1.5"},
        {"null, empty, text and Booleans are no numbers",
         {OleVariant::Null(), OleVariant(), OleVariant::FromString(u"7"),
          OleVariant::FromBool(true), OleVariant::FromI4(7)},
         1,
         VT_I8,
         "7"},
        {"an overflowing exact sum goes on inexactly",
         {Int64(big), Int64(big)},
         2,
         VT_R8,
         "1.8E+18"},
    };
    for (const Case& c : cases) {
        BlockFigures figures;
        for (const OleVariant& value : c.values) {
            // Add takes the raw VARIANT. Null, empty, string and Boolean values are passed in too,
            // and only the integer 7 counts.
            figures.Add(value.Raw());
        }
        EXPECT_EQ(figures.Count(), c.count) << c.what;
        EXPECT_EQ(figures.Sum().Raw().vt, c.sumType) << c.what;
        EXPECT_EQ(figures.SumText(), c.sum) << c.what;
    }
}

}  // namespace
