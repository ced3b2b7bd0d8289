// Column widths: each column is sized once when the grid is bound, to fit its title and the
// text of the rows first shown, between 40 and 300 pixels at 96 DPI; the operator's own
// widths are kept until the next binding.

#include <gtest/gtest.h>

#include <QHeaderView>

#include "DbTestSupport.h"
#include "GridTestSupport.h"

namespace {

class GridColumnWidths : public ::testing::Test, public GridFixture {
  protected:
    int Width(int column) const { return window.grid->horizontalHeader()->sectionSize(column); }
    int TextWidth(const QString& text) const {
        return window.grid->fontMetrics().horizontalAdvance(text);
    }
    int TitleWidth(const QString& text) const {
        return window.grid->horizontalHeader()->fontMetrics().horizontalAdvance(text);
    }
};

TEST_F(GridColumnWidths, FitTheTitleAndTheRowsFirstShownWithinBounds) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 100; ++i) {
        rows.push_back({"1", "Tornillo", std::string(i == 0 ? 120 : 3, 'x'), "5"});
    }
    rows.push_back({"1", "Tornillo con cabeza hexagonal", "x", "5"});  // far below
    Show(MakeRecordset({{"N", adInteger, 4},
                        {"Articulo", adVarWChar, 40},
                        {"Descripcion", adVarWChar, 200},
                        {"CantidadPedidaPorElCliente", adInteger, 4}},
                       rows));
    ASSERT_EQ(window.logicalDpiY(), 96);
    EXPECT_EQ(Width(0), 40) << "the narrowest";
    EXPECT_GE(Width(1), TextWidth("Tornillo"));
    EXPECT_LT(Width(1), TextWidth("Tornillo con cabeza hexagonal")) << "only the rows shown";
    EXPECT_EQ(Width(2), 300) << "the widest";
    EXPECT_GE(Width(3), TitleWidth("CantidadPedidaPorElCliente"));
    EXPECT_LE(Width(3), TitleWidth("CantidadPedidaPorElCliente") + 20);
}

TEST_F(GridColumnWidths, ADateColumnHasRoomForADateBeforeAnyRowHoldsOne) {
    Show(MakeRecordset({{"N", adInteger, 4}, {"Fecha", adDBDate, 6}}, {}));
    Key(Qt::Key_Right);
    Type("12/12/2028");  // a date in either order of day and month
    Key(Qt::Key_Return);
    const QString shown = Cell(0, 1);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_GE(Width(1), TextWidth(shown));
}

TEST_F(GridColumnWidths, TheOperatorsWidthsAreKeptUntilTheNextBinding) {
    Show(MakeLines(3));
    const int first = Width(1);
    window.grid->horizontalHeader()->resizeSection(1, first + 77);
    Key(Qt::Key_Right);
    Type("Nuevo");
    Key(Qt::Key_Down);
    Key(Qt::Key_Insert);
    Key(Qt::Key_Up);
    EXPECT_EQ(Width(1), first + 77);
    Show(MakeLines(3));
    EXPECT_EQ(Width(1), first);
}

}  // namespace
