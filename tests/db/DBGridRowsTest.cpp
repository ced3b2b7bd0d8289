// Rows in the grid: inserting, appending by Down and Tab, dropping untouched new rows,
// deleting after the confirmation box, and moving by keys and clicks.

#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "GridTestSupport.h"
#include "db/DataSetModel.h"

namespace {

class GridRows : public ::testing::Test, public GridFixture {
  protected:
    // Every test starts on two rows, with the current cell at (0,0).
    void SetUp() override { Show(MakeLines(2)); }
};

// Insert at row 1 puts an empty row, marked as inserting, where A2 was, and pushes A2 to row 2.
// Moving up without typing drops the empty row and returns to browse.
TEST_F(GridRows, InsertAddsARowAtTheCurrentOneThatGoesAwayUntouched) {
    Key(Qt::Key_Down);
    Key(Qt::Key_Insert);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(Indicator(1), DataSetModel::kInsertMark);
    EXPECT_EQ(Cell(1, 1), "");
    EXPECT_EQ(Cell(2, 1), "A2");
    Key(Qt::Key_Up);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(CurrentRow(), 0);
}

// Down from the last row appends a row. A second Down on that untouched row adds none. Up drops
// it, and nothing new is posted.
TEST_F(GridRows, DownOnTheLastRowAppendsAndMovingUpWithoutTypingDropsIt) {
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(CurrentRow(), 2);
    EXPECT_EQ(Indicator(2), DataSetModel::kInsertMark);
    Key(Qt::Key_Down);
    EXPECT_EQ(Rows(), 3) << "an untouched new row is not doubled";
    Key(Qt::Key_Up);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(Posted(), "1|A1|10|1.5\n2|A2|20|2.5\n");
}

// The trace runs as follows. Tab goes to column 1. End then Tab wraps to row 1, column 0. End then
// Tab from the last cell appends row 2 in insert. After "3" is typed, Shift+Tab goes back to row
// 1, column 3, posting "3|||".
TEST_F(GridRows, TabMovesThroughTheCellsAndFromTheLastCellOfTheLastRowAppends) {
    Key(Qt::Key_Tab);
    EXPECT_EQ(CurrentColumn(), 1);
    Key(Qt::Key_End);
    Key(Qt::Key_Tab);
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(CurrentColumn(), 0);
    Key(Qt::Key_End);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(CurrentRow(), 2);
    EXPECT_EQ(CurrentColumn(), 0);
    EXPECT_EQ(ds.State(), dsInsert);
    Type("3");
    Key(Qt::Key_Backtab);
    EXPECT_EQ(CurrentRow(), 1) << "Shift+Tab from the first cell goes to the row above";
    EXPECT_EQ(CurrentColumn(), 3);
    EXPECT_EQ(Posted(), "1|A1|10|1.5\n2|A2|20|2.5\n3|||\n");
}

// From the first cell of the first row, Shift+Tab has no cell to go to, so focus moves to another
// widget.
TEST_F(GridRows, ShiftTabFromTheFirstCellLeavesTheGrid) {
    window.grid->setFocus();
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), window.grid);
}

TEST_F(GridRows, CtrlDeleteAsksAndOnlyOkDeletes) {
    Key(Qt::Key_Down);
    // Answer sets the reply the next confirmation box returns.
    boxes.Answer(mrCancel);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const MessageBoxSpec& box = boxes.Shown()[0];
    EXPECT_EQ(box.Caption, "Confirm");
    EXPECT_EQ(box.Text, "Delete record?");
    EXPECT_EQ(box.Icon, MessageIcon::Question);
    EXPECT_EQ(box.DefaultResult, mrOk);
    EXPECT_EQ(box.EscapeResult, mrCancel);
    EXPECT_EQ(Rows(), 2) << "Cancel keeps the row";

    boxes.Answer(mrOk);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Posted(), "1|A1|10|1.5\n");
    EXPECT_EQ(CurrentRow(), 0);
}

TEST_F(GridRows, AClickOnAnotherRowPostsTheRowLeftAndMovesThere) {
    Key(Qt::Key_Right);
    Type("Nuevo");
    Click(1, 2);
    EXPECT_EQ(Posted(), "1|Nuevo|10|1.5\n2|A2|20|2.5\n");
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(CurrentColumn(), 2);
    EXPECT_FALSE(window.grid->EditorMode());
}

// With 200 rows, PageDown from row 0 posts the typed "9" on the way, and Ctrl+End reaches row 199.
TEST_F(GridRows, PageAndCtrlEndMoveByRowsAndPostOnTheWay) {
    Show(MakeLines(200));
    Type("9");
    Key(Qt::Key_PageDown);
    EXPECT_GT(CurrentRow(), 1);
    EXPECT_EQ(ds.CellText(0, 0), "9");
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(CurrentRow(), 199);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(CurrentRow(), 0);
}

}  // namespace
