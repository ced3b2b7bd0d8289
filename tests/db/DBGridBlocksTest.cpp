// Work on a block: Ctrl+D fills it down from its top row and Ctrl+R right from its left
// column, all or nothing and one step to undo; Ctrl+Delete on several rows asks once how
// many and deletes them all; Shift with Up, Down, Page Up and Page Down in the open editor
// writes its text into the row and extends a block from its cell.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include "DbTestSupport.h"
#include "GridTestSupport.h"
#include "db/GridUndo.h"

namespace {

const std::string kFourLines = "1|A1|10|1.5\n2|A2|20|2.5\n3|A3|30|3.5\n4|A4|40|4.5\n";

class GridBlocks : public ::testing::Test, public GridFixture {
  protected:
    void SetUp() override {
        Show(MakeLines(4));
        boxes.Clear();
    }
    // A block from the current cell (row, column) to the far corner (row + down, column +
    // right), selected as the operator selects it.
    void SelectFrom(int row, int column, int down, int right) {
        Key(Qt::Key_Home, Qt::ControlModifier);
        Key(Qt::Key_Home);
        for (int r = 0; r < row; ++r) {
            Key(Qt::Key_Down);
        }
        for (int c = 0; c < column; ++c) {
            Key(Qt::Key_Right);
        }
        for (int r = 0; r < std::abs(down); ++r) {
            Key(down > 0 ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier);
        }
        for (int c = 0; c < std::abs(right); ++c) {
            Key(right > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::ShiftModifier);
        }
    }
};

TEST_F(GridBlocks, FillsDownFromTheTopRowAndRightFromTheLeftColumnAsOneStep) {
    struct Case {
        const char* what;
        int row, column, down, right;
        Qt::Key key;
        std::string rows;
    };
    const std::vector<Case> cases = {
        {"down from the current row", 0, 1, 2, 1, Qt::Key_D,
         "1|A1|10|1.5\n2|A1|10|2.5\n3|A1|10|3.5\n4|A4|40|4.5\n"},
        {"down, the current row at the bottom", 3, 2, -2, 0, Qt::Key_D,
         "1|A1|10|1.5\n2|A2|20|2.5\n3|A3|20|3.5\n4|A4|20|4.5\n"},
        {"right, across types, read as typing reads the text", 1, 0, 1, 3, Qt::Key_R,
         "1|A1|10|1.5\n2|2|2|2\n3|3|3|3\n4|A4|40|4.5\n"},
        {"a block of one row fills nothing down", 1, 0, 0, 3, Qt::Key_D, kFourLines},
    };
    for (const Case& c : cases) {
        Show(MakeLines(4));
        SelectFrom(c.row, c.column, c.down, c.right);
        const CellBlock block = window.grid->SelectedBlock();
        const int steps = window.grid->UndoSteps().Count();
        Key(c.key, Qt::ControlModifier);
        EXPECT_EQ(Posted(), c.rows) << c.what;
        EXPECT_EQ(ds.State(), dsBrowse) << c.what;
        EXPECT_EQ(CurrentRow(), c.row) << c.what;
        EXPECT_EQ(window.grid->SelectedBlock(), block) << c.what;
        if (c.rows != kFourLines) {
            EXPECT_EQ(window.grid->UndoSteps().Count(), steps + 1) << c.what;
            Key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(Posted(), kFourLines) << c.what << ": one undo takes the fill back";
        }
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(GridBlocks, AFillAValueDoesNotFitChangesNothingAndSaysSoOnce) {
    SelectFrom(1, 1, 1, 1);  // Articulo into Cantidad: "A2" is no integer
    Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"No se puede rellenar la fila 2, columna Cantidad ('A2' is "
                                       "not a valid integer value for field 'Cantidad')."});
    EXPECT_EQ(Posted(), kFourLines);
    EXPECT_FALSE(window.grid->UndoSteps().CanUndo());

    Show(MakeLines(4, adLockReadOnly));
    boxes.Clear();
    SelectFrom(0, 0, 2, 0);
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"No se puede rellenar: la grilla no admite cambios."});
    EXPECT_EQ(Posted(), kFourLines);
}

TEST_F(GridBlocks, CtrlDeleteOnSeveralRowsAsksOnceHowManyAndDeletesThemAll) {
    SelectFrom(1, 2, 2, -1);  // rows 2 to 4, part of them
    boxes.Answer(mrCancel);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const MessageBoxSpec& box = boxes.Shown()[0];
    EXPECT_EQ(box.Caption, "Confirm");
    EXPECT_EQ(box.Text, "Delete 3 records?");
    EXPECT_EQ(box.Icon, MessageIcon::Question);
    EXPECT_EQ(box.DefaultResult, mrOk);
    EXPECT_EQ(box.EscapeResult, mrCancel);
    EXPECT_EQ(Posted(), kFourLines) << "Cancel keeps them";

    boxes.Answer(mrOk);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Posted(), "1|A1|10|1.5\n");
    EXPECT_EQ(CurrentRow(), 0);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Posted(), kFourLines) << "one step brings the three back";

    // A new row being typed among them goes with them; one row keeps the one-row box.
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Insert);
    Type("9");
    Key(Qt::Key_Return);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    boxes.Clear();
    boxes.Answer(mrOk);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Delete 2 records?"});
    EXPECT_EQ(Posted(), "2|A2|20|2.5\n3|A3|30|3.5\n4|A4|40|4.5\n");
    boxes.Clear();
    boxes.Answer(mrOk);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Delete record?"});
}

TEST_F(GridBlocks, ShiftMovesInTheOpenEditorSettleItAndExtendABlockFromItsCell) {
    struct Case {
        Qt::Key key;
        CellBlock block;
    };
    for (const Case& c :
         {Case{Qt::Key_Down, {1, 1, 2, 1}}, Case{Qt::Key_Up, {0, 1, 1, 1}},
          Case{Qt::Key_PageDown, {1, 1, 3, 1}}, Case{Qt::Key_PageUp, {0, 1, 1, 1}}}) {
        Show(MakeLines(4));
        Key(Qt::Key_Down);
        Key(Qt::Key_Right);
        Click(1, 1);  // a click on the current cell opens its editor
        ASSERT_TRUE(window.grid->EditorMode());
        Type("Zz");
        Key(c.key, Qt::ShiftModifier);
        EXPECT_FALSE(window.grid->EditorMode()) << c.key;
        EXPECT_EQ(ds.FieldByName("Articulo").Text(), "Zz") << c.key << ": written into the row";
        EXPECT_EQ(CurrentRow(), 1) << c.key;
        EXPECT_EQ(window.grid->SelectedBlock(), c.block) << c.key;
    }
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "A1\nZz\n") << "the block is copied whole";
}

}  // namespace
