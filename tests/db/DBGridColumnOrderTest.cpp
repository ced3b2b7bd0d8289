// Columns dragged into another order: everything the operator does by what is seen goes by the
// order shown (paste, copy, fills, the block's figures, the moving keys, find), undo of a
// paste or a fill gives back the rows before, and the data set keeps the structure's order.

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>

#include "DbTestSupport.h"
#include "GridTestSupport.h"
#include "db/GridFindBar.h"

namespace {

// The rows Posted() gives for the two bound lines before any change, with fields in the
// structure's order Renglon|Articulo|Cantidad|Precio; each undo below must come back to exactly
// this text.
const std::string kTwoLines = "1|A1|10|1.5\n2|A2|20|2.5\n";

class GridColumnOrder : public ::testing::Test, public GridFixture {
  protected:
    // Home after the drag puts the current cell on Cantidad, the leftmost column shown, so every
    // test starts there; the boxes are cleared so only message boxes raised by the test itself
    // count.
    void SetUp() override {
        Show(MakeLines(2));
        // Cantidad dragged to the left: Cantidad, Renglon, Articulo, Precio.
        window.grid->horizontalHeader()->moveSection(2, 0);
        Key(Qt::Key_Home);
        boxes.Clear();
    }
    // The paste goes through the grid's own Ctrl+V handling rather than a direct call, so it
    // follows the operator's path.
    void PasteText(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        Key(Qt::Key_V, Qt::ControlModifier);
    }
};

TEST_F(GridColumnOrder, PasteCopyAndFillsGoByTheShownOrderAndUndoGivesTheRowsBack) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string rows;
    };
    // Expected rows stay in the structure's order: "7\t8\tZ\t9.5" pasted from Cantidad fills
    // Cantidad 7, Renglon 8, Articulo Z and Precio 9.5, which Posted() reads as 8|Z|7|9.5.
    const std::vector<Case> cases = {
        {"a pasted row lands left to right as shown", [&] { PasteText("7\t8\tZ\t9.5\n"); },
         "8|Z|7|9.5\n2|A2|20|2.5\n"},
        {"pasted rows from the second column shown",
         [&] {
             Key(Qt::Key_Right);
             PasteText("8\tZ\n9\tY\n");
         },
         "8|Z|10|1.5\n9|Y|20|2.5\n"},
        {"one value fills the block shown",
         [&] {
             Key(Qt::Key_Right, Qt::ShiftModifier);
             PasteText("5");
         },
         "5|A1|5|1.5\n2|A2|20|2.5\n"},
        {"fill right from the leftmost column shown",
         [&] {
             // Shift+End stretches the block to Precio, the rightmost shown, and Ctrl+R copies the
             // leftmost shown value, Cantidad's 10, into all four fields.
             Key(Qt::Key_End, Qt::ShiftModifier);
             Key(Qt::Key_R, Qt::ControlModifier);
         },
         "10|10|10|10\n2|A2|20|2.5\n"},
        {"fill down of the two columns shown first",
         [&] {
             // The block is Cantidad and Renglon over both rows; Ctrl+D copies row 0's 10 and 1
             // down into row 1.
             Key(Qt::Key_Right, Qt::ShiftModifier);
             Key(Qt::Key_Down, Qt::ShiftModifier);
             Key(Qt::Key_D, Qt::ControlModifier);
         },
         "1|A1|10|1.5\n1|A2|10|2.5\n"},
    };
    for (const Case& c : cases) {
        // Each case moved the cell, so the first row's leftmost shown cell is taken again before
        // the next case.
        Key(Qt::Key_Home, Qt::ControlModifier);
        Key(Qt::Key_Home);
        c.act();
        EXPECT_EQ(Posted(), c.rows) << c.what;
        EXPECT_TRUE(boxes.Shown().empty()) << c.what;
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Posted(), kTwoLines) << c.what << ": undone";
    }

    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    // The copy lists Cantidad before Renglon: 10 and 1 on the first line, 20 and 2 on the second.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "10\t1\n20\t2\n");
    EXPECT_EQ(window.grid->SelectedBlock(), (CellBlock{0, 0, 1, 1}));
    // The block's figures cover its four cells: 10 + 1 + 20 + 2 = 33.
    EXPECT_TRUE(window.grid->StatusLine()->text().endsWith("Recuento: 4    Suma: 33"))
        << window.grid->StatusLine()->text().toStdString();
}

TEST_F(GridColumnOrder, MovingKeysAndFindGoThroughTheColumnsAsShown) {
    // CurrentColumn gives the field number, not the position: 2 is Cantidad.
    EXPECT_EQ(CurrentColumn(), 2) << "Home: the leftmost shown";
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
        int column;
    } moves[] = {
        {Qt::Key_Right, Qt::NoModifier, 0, 0}, {Qt::Key_End, Qt::NoModifier, 0, 3},
        {Qt::Key_Tab, Qt::NoModifier, 1, 2},   {Qt::Key_Backtab, Qt::ShiftModifier, 0, 3},
        {Qt::Key_Left, Qt::NoModifier, 0, 1},  {Qt::Key_Home, Qt::NoModifier, 0, 2},
    };
    // The shown order is Cantidad(2), Renglon(0), Articulo(1), Precio(3): Right from Cantidad
    // reaches Renglon, End reaches Precio, Tab from the last shown wraps to the next row's
    // Cantidad, Backtab returns to row 0's Precio, Left from Precio reaches Articulo, and Home
    // reaches Cantidad again.
    for (const auto& m : moves) {
        Key(m.key, m.modifiers);
        EXPECT_EQ(CurrentRow(), m.row) << m.key;
        EXPECT_EQ(CurrentColumn(), m.column) << m.key;
    }

    // From Cantidad "10": Renglon "1", Articulo "A1", Precio "1.5", then round to "10".
    window.grid->FindBar()->TextEdit()->setText("1");
    std::vector<int> found;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(window.grid->FindNext(true));
        EXPECT_EQ(CurrentRow(), 0);
        found.push_back(CurrentColumn());
    }
    EXPECT_EQ(found, (std::vector<int>{0, 1, 3, 2}));
    // Going backwards from Cantidad, the leftmost shown, the search wraps to the rightmost shown
    // cell of the row, Precio.
    ASSERT_TRUE(window.grid->FindNext(false));
    EXPECT_EQ(CurrentColumn(), 3) << "back";
}

TEST_F(GridColumnOrder, ADragLeavesTheCurrentCellAloneSelectedAndTheSavedFileAsItWas) {
    TempFolder folder;
    Show(MakeLines(2));
    // The file saved before the drag is the reference that the one saved after it must match
    // exactly.
    ds.SaveToFile(folder.File("before.xml"), pfXML);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    // The drag collapses the two-cell block made by Shift+Right to the current cell.
    window.grid->horizontalHeader()->moveSection(0, 3);
    EXPECT_TRUE(window.grid->SelectedBlock().SingleCell());
    EXPECT_EQ(CurrentColumn(), 0);
    ds.SaveToFile(folder.File("after.xml"), pfXML);
    EXPECT_EQ(ReadWholeFile(folder.File("after.xml")), ReadWholeFile(folder.File("before.xml")));
    EXPECT_EQ(ds.Fields(0).FieldName(), "Renglon") << "the data set keeps its fields' order";
}

}  // namespace
